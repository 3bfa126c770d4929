// TQtDialogServices: the dialog services of the GUI programs: QMessageBox with
// the message dialogs' button sets ("No to all" and "Yes to all" included) and
// the error box, QInputDialog as the input box, QFileDialog with the callers' filters, modal forms through
// the Qt host, QApplication::beep, the override cursor, Qt timers, the
// clipboard and QDesktopServices.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dialogs/common/dialog_services.h"

class TQtDialogServices : public IDialogServices {
 public:
  TQtDialogServices();
  ~TQtDialogServices() override;
  TQtDialogServices(const TQtDialogServices&) = delete;
  TQtDialogServices& operator=(const TQtDialogServices&) = delete;

  int MessageDialog(const TMessageRequest& request) override;
  void ShowException(const std::string& text) override;
  bool OpenFileDialog(TFileDialogRequest& request) override;
  bool SaveFileDialog(TFileDialogRequest& request) override;
  // The platform's print dialog over the application's printer: the printer
  // or file chosen there takes the later print jobs, as the copy count does.
  bool PrintDialog(TPrintDialogRequest& request) override;
  // On the application's printer (the default printer until the print dialog
  // chose another or a file), or into the PDF file PrintToFile names.
  std::unique_ptr<IPrintCanvas> BeginPrintJob(const std::string& title) override;
  std::string PrintToFile;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) override;
  int ShowModal(TFormPresenter& form) override;
  void ShowForm(TFormPresenter& form) override;
  void Beep() override;
  void SetBusyCursor(bool busy) override;
  void ProcessMessages() override;
  bool IsCtrlHeld() override;
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int id) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool OpenDocument(const std::string& fileOrUrl) override;
  int TextWidth(const std::string& text, int fontHeight) override;

 private:
  bool FileDialog(bool save, TFileDialogRequest& request);
  struct TPrinter;
  // The printer the print dialog sets up, made at its first use.
  TPrinter& ApplicationPrinter();

  struct TTimers;
  std::unique_ptr<TTimers> m_timers;
  std::unique_ptr<TPrinter> m_printer;
  int m_busy = 0;
};

// "Setup files (*.set)|*.set;*.SET|All files (*.*)|*.*" as Qt name filters
// ("Setup files (*.set *.SET)", "All files (*.*)").
std::string QtNameFilters(const std::string& filter);
