// THostApplication: the Qt side of a GUI program for its lifetime: the
// QApplication (unless the process has one), the Qt dialog services and the
// regional settings of the system locale, installed as the process's own.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TFormPresenter;

class THostApplication {
 public:
  // displayName: the application's title (the caption of boxes that have none
  // of their own, such as the box of an escaped error); windows show their
  // own captions alone.
  THostApplication(int& argc, char** argv, const std::string& displayName);
  ~THostApplication();
  THostApplication(const THostApplication&) = delete;
  THostApplication& operator=(const THostApplication&) = delete;

  // A new title, say one that a command line chose.
  void SetDisplayName(const std::string& displayName);

  // The session manager's end-of-session request runs the call (on the GUI
  // thread); the session then ends whatever it did.
  void OnSessionEnd(std::function<void()> call);

  // Shows the main form and runs the event loop until the form closes;
  // answers the loop's exit code.
  int Run(TFormPresenter& mainForm);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};
