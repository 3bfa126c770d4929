// IDialogServices: the modal steps and desktop services that presenters use:
// message dialogs, the input box, the error box of an escaped exception, file and print dialogs, modal
// and modeless forms, beep, busy cursor, pending messages, the Ctrl key, timers, the
// clipboard and opening documents with the desktop. The program installs the
// Qt services (TQtDialogServices), tests the scripted ones
// (TScriptedDialogServices).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/common/print_canvas.h"

class TFormPresenter;

// None: a plain box without an icon.
enum class TMessageType : uint8_t { Warning = 0, Error = 1, Information = 2, Confirmation = 3, None = 4 };

// Buttons of a message dialog; they show in this order.
enum TMessageButton : uint32_t {
  ButtonYes = 1u << 0,
  ButtonNo = 1u << 1,
  ButtonOk = 1u << 2,
  ButtonCancel = 1u << 3,
  ButtonAbort = 1u << 4,
  ButtonRetry = 1u << 5,
  ButtonIgnore = 1u << 6,
  ButtonAll = 1u << 7,
  ButtonNoToAll = 1u << 8,
  ButtonYesToAll = 1u << 9,
};
using TMessageButtons = uint32_t;

// The modal result of a button (ModalResult namespace), and the button of a result (0 none).
int ButtonResult(TMessageButton button);
TMessageButton ResultButton(int result);
// "Yes, No, Cancel": the buttons' names in their order, for messages and records.
std::string ButtonNames(TMessageButtons buttons);

struct TMessageRequest {
  TMessageType Type = TMessageType::Information;
  std::string Caption;  // empty: the application's display name
  std::string Text;     // the whole text; lines separated by "\n"
  TMessageButtons Buttons = ButtonOk;
  int DefaultResult = 0;  // not 0: the button of that result is the only default and focused one
};

// Options of the file dialogs.
enum TFileDialogOption : uint32_t {
  FileOverwritePrompt = 1u << 0,  // save: ask before replacing a file
  FilePathMustExist = 1u << 1,    // the chosen file's folder must exist
  FileMustExist = 1u << 2,        // open: only an existing file can be chosen
  FileHideReadOnly = 1u << 3,
};

struct TFileDialogRequest {
  std::string Title;
  std::string DefaultExt;  // without the dot; added to a name that has none
  // "Setup files (*.set)|*.set|All files (*.*)|*.*": description and patterns
  // (separated by ";") in pairs.
  std::string Filter;
  int FilterIndex = 1;  // 1-based; the chosen filter on return
  std::string InitialDir;
  std::string FileName;  // the initial name; the chosen path on return
  uint32_t Options = 0;
};

// The platform's print dialog: the number of copies going in and, when the
// user confirmed, coming back.
struct TPrintDialogRequest {
  int Copies = 1;
};

class IDialogServices {
 public:
  virtual ~IDialogServices() = default;

  // Shows the message dialog and answers its modal result.
  virtual int MessageDialog(const TMessageRequest& request) = 0;
  // The standard error box of an exception that escaped an event handler: the
  // error icon, the application's display name as caption, the exception's
  // text and OK.
  virtual void ShowException(const std::string& text) = 0;
  // Open and save dialogs: true when the user chose a file (request.FileName
  // and FilterIndex then hold the choice).
  virtual bool OpenFileDialog(TFileDialogRequest& request) = 0;
  virtual bool SaveFileDialog(TFileDialogRequest& request) = 0;
  // The print dialog: true when the user confirmed it (request.Copies then
  // holds the chosen number).
  virtual bool PrintDialog(TPrintDialogRequest& request) = 0;
  // Starts a print job of that title on the default printer: its canvas, or
  // none when there is no printer. The job ends with the canvas.
  virtual std::unique_ptr<IPrintCanvas> BeginPrintJob(const std::string& title);
  // The input box: the caption, the prompt above one edit that starts with
  // text, OK and Cancel. True with the entered text in text on OK; false and
  // text unchanged on Cancel.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) = 0;
  // Shows the form modally and answers its modal result.
  virtual int ShowModal(TFormPresenter& form) = 0;
  // Shows the form without waiting; it stays until it closes or goes away.
  virtual void ShowForm(TFormPresenter& form) = 0;
  virtual void Beep() = 0;
  // The busy cursor on or off; calls nest.
  virtual void SetBusyCursor(bool busy) = 0;
  // Handles the pending input and paint messages.
  virtual void ProcessMessages() = 0;
  virtual bool IsCtrlHeld() = 0;
  // A timer that calls tick every interval milliseconds until it is stopped;
  // answers its id (never 0).
  virtual int StartTimer(int intervalMs, std::function<void()> tick) = 0;
  virtual void StopTimer(int id) = 0;
  // The clipboard's text (empty when it holds none) and putting text there.
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // Opens a file (a path) or a URL ("https://...", "mailto:...") with the
  // desktop's handler for it; false when there is none or it failed.
  virtual bool OpenDocument(const std::string& fileOrUrl) = 0;
  // The width in pixels of the text in the forms' font of the given pixel
  // height (0 the style's size). Without a font at hand: 7 pixels a character.
  virtual int TextWidth(const std::string& text, int fontHeight);
};

// The services of the process: what the program or the test installed. Throws
// std::logic_error when none are installed.
IDialogServices& DialogServices();
// Installs services (none uninstalls) and answers the former ones.
IDialogServices* SetDialogServices(IDialogServices* services);

// The busy cursor for the lifetime of the object.
class TBusyCursor {
 public:
  TBusyCursor() : m_services(DialogServices()) { m_services.SetBusyCursor(true); }
  ~TBusyCursor() { m_services.SetBusyCursor(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  IDialogServices& m_services;
};
