// THostApplication: the Qt side of a GUI program for its lifetime: the
// QApplication (unless the process has one), the Qt dialog services and the
// regional settings of the system locale, installed as the process's own.
#pragma once

#include <memory>
#include <string>

class TFormPresenter;

class THostApplication {
 public:
  // displayName: the application's title (message captions of escaped errors).
  THostApplication(int& argc, char** argv, const std::string& displayName);
  ~THostApplication();
  THostApplication(const THostApplication&) = delete;
  THostApplication& operator=(const THostApplication&) = delete;

  // Shows the main form and runs the event loop until the form closes;
  // answers the loop's exit code.
  int Run(TFormPresenter& mainForm);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};
