/*
 * Supplies the file dialog requests and the print dialog, and adds four edit actions to the main
 * window. An action looks up the current page when it runs, calls that page's command from
 * TextPages and then has the main window update its edit actions. The actions therefore hold no
 * page state of their own.
 */
#include "tools/tavitext/non_visuals.h"

#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

namespace {

// Command is a pointer to a member of TTextPageCommands, so one handler can serve all four actions
// and pick the function from whichever page is shown.
struct TEditAction {
  const char* Name;
  const char* Caption;
  const char* Hint;
  int Image;  // -1 none
  const char* ShortCut;
  std::function<void()> TTextPageCommands::*Command;
};
const TEditAction kEditActions[] = {
    {"EditSelectAll1", "Select &all", "Select all", -1, "Ctrl+A", &TTextPageCommands::SelectAll},
    {"EditPaste1", "&Paste", "Paste", 5, "Ctrl+V", &TTextPageCommands::Paste},
    {"EditCopy1", "&Copy", "Copy", 4, "Ctrl+C", &TTextPageCommands::Copy},
    {"EditCut1", "Cu&t", "Cut", 3, "Ctrl+X", &TTextPageCommands::Cut},
};

}  // namespace

// kEditActions refers to these by position: 3, 4 and 5 give Cut, Copy and Paste the Remove, File
// and Apply icons. Inserting an image earlier would shift them.
const std::array<TStandardIcon, 8> TNonVisuals::kListImages = {
    TStandardIcon::Left,   TStandardIcon::Warning, TStandardIcon::Right,       TStandardIcon::Remove,
    TStandardIcon::File,   TStandardIcon::Apply,   TStandardIcon::Information, TStandardIcon::Edit};

// Accepts existing files only, whereas ExportDialog allows a new name and asks before overwriting.
TFileDialogRequest TNonVisuals::ImportDialog() {
  TFileDialogRequest request;
  request.Title = TaviTextString(TaviTextText::ImportTitle);
  request.Filter = TaviTextString(TaviTextText::FileFilter);
  request.DefaultExt = "rkt";
  request.Options = FileHideReadOnly | FilePathMustExist | FileMustExist;
  return request;
}

TFileDialogRequest TNonVisuals::ExportDialog() {
  TFileDialogRequest request;
  request.Title = TaviTextString(TaviTextText::ExportTitle);
  request.Filter = TaviTextString(TaviTextText::FileFilter);
  request.DefaultExt = "rkt";
  request.Options = FileOverwritePrompt | FileHideReadOnly | FilePathMustExist;
  return request;
}

// The handlers capture this, so the object must live as long as the main window can raise these
// actions.
TNonVisuals::TNonVisuals(TMainForm& mainForm) : m_mainForm(mainForm) {
  TFormState& f = mainForm.Form();
  for (const TEditAction& edit : kEditActions) {
    auto& action = f.Add<TActionState>(edit.Name);
    action.Caption = edit.Caption;
    action.Hint = edit.Hint;
    action.ShortCut = edit.ShortCut;
    if (edit.Image >= 0) action.Icon = kListImages[static_cast<size_t>(edit.Image)];
    const auto command = edit.Command;
    mainForm.On(edit.Name, TEventKind::Execute, [this, command](TFormEvent&) {
      const int page = m_mainForm.CurrentPage();
      // Covers -1, when no navigation button is down, and the groups and positions pages, which
      // have no entry in TextPages.
      if (page < 0 || page > 3) return;
      const auto& run = m_mainForm.TextPages[static_cast<size_t>(page)].*command;
      // A page may leave a command unset; calling an empty std::function would throw.
      if (run) run();
      UpdateActions();
    });
  }
}

// copies goes in as the preset and is overwritten only on confirmation, so a cancelled dialog
// leaves it as it was.
bool TNonVisuals::ExecutePrintDialog(int& copies) {
  TPrintDialogRequest request;
  request.Copies = copies;
  if (!DialogServices().PrintDialog(request)) return false;
  copies = request.Copies;
  return true;
}

void TNonVisuals::UpdateActions() {
  // Select all and Cut have the same update step.
  m_mainForm.UpdateEditActions();
}

}  // namespace tavitext
