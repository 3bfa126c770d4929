// TScriptedDialogServices: the dialog services of headless tests. A test queues
// the dialogs it expects, in order, each with its answer; every dialog that
// comes is matched against the head of the queue (message dialogs by caption
// and whole text, file dialogs by kind, modal forms by name) and recorded. A
// dialog that does not match, or comes with an empty queue, is recorded as a
// problem and throws TUnexpectedDialog. End a test with
// EXPECT_EQ(dialogs.Problems(), "").
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/dialog_services.h"

class TUnexpectedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct TMessageRecord {
  TMessageType Type = TMessageType::Information;
  std::string Caption;
  std::string Text;
  TMessageButtons Buttons = 0;
  int DefaultResult = 0;
  int Result = 0;
};

struct TFileDialogRecord {
  bool Save = false;
  TFileDialogRequest Request;  // as the caller asked
  bool Chosen = false;
};

class TScriptedDialogServices : public IDialogServices {
 public:
  // Installs itself as the process's services; the former ones come back when
  // it is destroyed.
  TScriptedDialogServices();
  ~TScriptedDialogServices() override;
  TScriptedDialogServices(const TScriptedDialogServices&) = delete;
  TScriptedDialogServices& operator=(const TScriptedDialogServices&) = delete;

  void ExpectMessage(std::string caption, std::string text, int result);
  // A file dialog answered with the path and filter index; an empty path cancels it.
  void ExpectOpenFile(std::string path, int filterIndex = 1);
  void ExpectSaveFile(std::string path, int filterIndex = 1);
  // The input box of that caption and prompt answered with OK and the text
  // (none: Cancel).
  void ExpectInput(std::string caption, std::string prompt, std::optional<std::string> answer);
  // The print dialog confirmed with that number of copies; 0 cancels it.
  void ExpectPrintDialog(int copies);
  // The form is shown modally; the script acts on it as the user would, and
  // its modal result afterwards is the answer. A form still open after the
  // script is a problem (answer 0).
  void ExpectModal(std::string formName, std::function<void(TFormPresenter&)> script);
  // The form's showing is answered with the result; the form is not shown.
  void ExpectModal(std::string formName, int result);

  int MessageDialog(const TMessageRequest& request) override;
  void ShowException(const std::string& text) override;
  bool OpenFileDialog(TFileDialogRequest& request) override;
  bool SaveFileDialog(TFileDialogRequest& request) override;
  bool PrintDialog(TPrintDialogRequest& request) override;
  std::unique_ptr<IPrintCanvas> BeginPrintJob(const std::string& title) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) override;
  int ShowModal(TFormPresenter& form) override;
  // Starts the form's showing (no window) and records it; nothing is expected.
  void ShowForm(TFormPresenter& form) override;
  void Beep() override { ++m_beeps; }
  void SetBusyCursor(bool busy) override;
  void ProcessMessages() override { ++m_processed; }
  bool IsCtrlHeld() override { return CtrlHeld; }
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int id) override { m_timers.erase(id); }
  std::string ClipboardText() override { return Clipboard; }
  void SetClipboardText(const std::string& text) override;
  bool OpenDocument(const std::string& fileOrUrl) override;

  const std::vector<TMessageRecord>& Messages() const { return m_messages; }
  const std::vector<TFileDialogRecord>& FileDialogs() const { return m_fileDialogs; }
  // The copies each print dialog opened with.
  const std::vector<int>& PrintDialogs() const { return m_printDialogs; }
  // The titles of the print jobs begun; each job gets the canvas PrintCanvas
  // makes (none: no printer).
  const std::vector<std::string>& PrintJobs() const { return m_printJobs; }
  std::function<std::unique_ptr<IPrintCanvas>()> PrintCanvas;
  // The initial text of each input box, in order.
  const std::vector<std::string>& InputTexts() const { return m_inputTexts; }
  const std::vector<std::string>& ModalForms() const { return m_modalForms; }
  // The forms shown without modality, in order.
  const std::vector<std::string>& ShownForms() const { return m_shownForms; }
  int Beeps() const { return m_beeps; }
  bool BusyCursor() const { return m_busyDepth > 0; }
  // Every change of the cursor: true busy, false normal.
  const std::vector<bool>& CursorChanges() const { return m_cursorChanges; }
  int ProcessedMessages() const { return m_processed; }
  bool CtrlHeld = false;
  // The caption of the error boxes of escaped exceptions.
  std::string ApplicationTitle;
  // What the clipboard holds; SetClipboardText replaces it.
  std::string Clipboard;
  // Every text put on the clipboard, in order.
  const std::vector<std::string>& ClipboardTexts() const { return m_clipboardTexts; }
  // Every file or URL handed to the desktop, in order, and the answer to each.
  const std::vector<std::string>& OpenedDocuments() const { return m_openedDocuments; }
  bool OpenDocumentResult = true;

  bool IsTimerRunning(int id) const { return m_timers.count(id) != 0; }
  int TimerInterval(int id) const;
  std::vector<int> RunningTimers() const;
  // Runs the timer's tick once; false when it is not running.
  bool FireTimer(int id);

  // "" when every expected dialog came and nothing unexpected did; otherwise
  // one line per problem.
  std::string Problems() const;

 private:
  enum class TKind : uint8_t { Message, OpenFile, SaveFile, Modal, Print, Input };
  struct TExpected {
    TKind Kind;
    std::string Caption;  // message caption or form name
    std::string Text;     // message text, file path, or input prompt
    int Result = 0;       // message result, filter index or modal result
    std::function<void(TFormPresenter&)> Script;
    std::optional<std::string> Answer;  // the input box's text; none cancels it
  };
  // The head of the queue when it matches; what names the dialog in messages.
  TExpected Take(TKind kind, const std::string& caption, const std::string& text, const std::string& what);
  [[noreturn]] void Unexpected(const std::string& what);
  bool FileDialog(bool save, TFileDialogRequest& request);

  IDialogServices* m_former;
  std::deque<TExpected> m_expected;
  std::vector<std::string> m_problems;
  std::vector<TMessageRecord> m_messages;
  std::vector<TFileDialogRecord> m_fileDialogs;
  std::vector<int> m_printDialogs;
  std::vector<std::string> m_printJobs;
  std::vector<std::string> m_inputTexts;
  std::vector<std::string> m_modalForms;
  std::vector<std::string> m_shownForms;
  int m_beeps = 0;
  int m_busyDepth = 0;
  std::vector<bool> m_cursorChanges;
  int m_processed = 0;
  std::vector<std::string> m_clipboardTexts;
  std::vector<std::string> m_openedDocuments;
  struct TTimer {
    int Interval;
    std::function<void()> Tick;
  };
  std::map<int, TTimer> m_timers;
  int m_nextTimer = 1;
};
