// The text list pages of the main window: TInputTextFrame, TAlarmTextFrame,
// TOutputTextFrame and TMacroTextFrame, one per text table (pages 0 to 3).
// Each shows its table as a titled list of numbered entries beside the button
// column "&Edit...", "&Send..." (and the hidden "&Add..." and "&Delete"), with
// the popup menu "Edit...", "Delete", "Cut", "Copy", "Paste", "Select all".
// The entries are edited in the shared text editor TEditTextForm.
#pragma once

#include <string>

#include "dialogs/common/form_state.h"

struct TListItem;
struct TListViewState;
struct TFormEvent;

namespace tavitext {

class TMainForm;
struct TTableEntry;

// What tells the four pages apart.
struct TTextPageKind {
  int Page;                 // 0 input, 1 alarm, 2 output, 3 macro texts
  const char* Title;        // the title bar and the editor's caption
  const char* NumberColumn; // the caption of the number column
  const char* NumberLabel;  // the title of the editor's number label
};

class TTextFrame {
 public:
  TTextFrame(TMainForm& mainForm, int page);
  virtual ~TTextFrame() = default;
  TTextFrame(const TTextFrame&) = delete;
  TTextFrame& operator=(const TTextFrame&) = delete;

  // The page's controls in the main window, in tab order.
  static void Build(TFormState& form, int page);
  static const TTextPageKind& KindOf(int page);
  // The control names of the page's list ("InputList") plus a suffix.
  static std::string Control(int page, const char* suffix);

  // The commands of the page.
  void Edit();
  void Delete();
  void Cut();
  void Copy();
  void Paste();
  void SelectAll();
  void Send();
  void UpdatePopup();

  // How the next Edit fills the editor: the whole text of the entry selected,
  // or the typed character kept with the caret after it.
  void StartEdit(bool selectAll);

 private:
  TListViewState& List();
  static TTableEntry& EntryOf(const TListItem& item);
  void FocusList();
  void KeyDown(TFormEvent& event);
  void KeyPress(TFormEvent& event);
  // The entry takes the text (object first, then the cell); false with the
  // data model's message shown when it refuses the text.
  bool SetEntryText(TListItem& item, const std::string& text);
  void ClearSelected();

  TMainForm& m_mainForm;
  const int m_page;
};

class TInputTextFrame : public TTextFrame {
 public:
  explicit TInputTextFrame(TMainForm& mainForm) : TTextFrame(mainForm, 0) {}
};

class TAlarmTextFrame : public TTextFrame {
 public:
  explicit TAlarmTextFrame(TMainForm& mainForm) : TTextFrame(mainForm, 1) {}
};

class TOutputTextFrame : public TTextFrame {
 public:
  explicit TOutputTextFrame(TMainForm& mainForm) : TTextFrame(mainForm, 2) {}
};

class TMacroTextFrame : public TTextFrame {
 public:
  explicit TMacroTextFrame(TMainForm& mainForm) : TTextFrame(mainForm, 3) {}
};

}  // namespace tavitext
