// The program with new settings behind scripted dialogs, a registry of the
// test's own and the preview clock at 29 February 2024, 23:59:07; helpers to
// fill entries, select them and drive the text editor.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/edit_text_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"
#include "tools/tavitext/text_frame.h"

namespace tavitext::testing {

inline constexpr const char* kMacroHasCodes = "The macro cannot be inserted because it contains other macros.";
inline constexpr const char* kSelfCall = "Self call of macro.";
inline constexpr const char* kMacroInMacro = "Its not possible to insert a macro in a macro";
inline constexpr const char* kTooLong = "The text is too long.";
inline constexpr const char* kInvalidSign = "Invalid percent or \"\\\" - sign in text.";
inline constexpr const char* kPasteTooLong = "Cannot paste text from cliboard. The text is too long";

inline TTextPosition MakePosition(bool active, int line, int vertical, int horizontal) {
  TTextPosition position;
  position.Active = active;
  position.LineNo = line;
  position.VerticalAlign = static_cast<uint8_t>(vertical);
  position.HorizontalAlign = static_cast<uint8_t>(horizontal);
  return position;
}

class TextPageTest : public ::testing::Test {
 protected:
  TextPageTest() : m_registry("HALCYRA_REGISTRY", m_dir / "registry") {
    m_program.Context.TextClock = [] {
      compat::CalendarTime now;
      now.year = 2024;
      now.month = 2;
      now.day = 29;
      now.hour = 23;
      now.minute = 59;
      now.second = 7;
      return now;
    };
    Main().Execute("ActNew");
  }

  TMainForm& Main() { return m_program.MainForm(); }
  TTextTableDocument& Document() { return m_program.Context.Document; }
  TEditTextForm& Editor() { return *m_program.Context.TextEditor; }
  TListViewState& List(int page) { return Main().Form().Get<TListViewState>(TMainForm::kLists[static_cast<size_t>(page)]); }
  std::string ListName(int page) const { return TMainForm::kLists[static_cast<size_t>(page)]; }

  // The entry's text object and cell, shown in the list.
  void SetEntry(int page, int index, const std::string& text) {
    TTableEntry& entry = Document().List(page).Entry(index);
    entry.Text->SetText(text);
    entry.Cell = text;
    TListItem& item = List(page).Item(index);
    item.SubItems = {text};
  }
  std::string EntryText(int page, int index) { return Document().List(page).Entry(index).Text->Text(); }
  std::string Cell(int page, int index) { return List(page).Item(index).SubItems.at(0); }
  void SetMacro(int number, const std::string& text) { SetEntry(3, number - 1, text); }

  // The page shown, exactly these entries selected.
  void Select(int page, const std::vector<int>& indexes) {
    ASSERT_TRUE(Main().Click(TMainForm::kViewItems[static_cast<size_t>(page)]));
    TListViewState& list = List(page);
    list.SelectOnly(nullptr);
    for (int index : indexes) ASSERT_TRUE(Main().SelectItem(ListName(page), index));
    Main().Form().ActiveControl = ListName(page);
  }
  void PressKey(const std::string& control, int key, int character) {
    Main().Key(control, key, character);
    Main().KeyUp(control, key);
  }

  // The next showing of the editor runs the script.
  void ExpectEditor(std::function<void(TEditTextForm&)> script) {
    m_dialogs.ExpectModal("TEditTextForm",
                          [script](TFormPresenter& form) { script(static_cast<TEditTextForm&>(form)); });
  }
  // The editor's preview and status line.
  static std::string Preview(TEditTextForm& editor) { return editor.Form().Get<TLabelState>("PreviewText").Caption; }
  static std::string Status(TEditTextForm& editor) { return editor.Form().Get<TLabelState>("LabelStatus").Caption; }
  static TEditState& EditOf(TEditTextForm& editor) { return editor.Form().Get<TEditState>(TEditTextForm::kEdit); }
  // The edit's whole text replaced as the user would: all selected, typed over.
  static void Retype(TEditTextForm& editor, const std::string& text) {
    TEditState& edit = EditOf(editor);
    edit.SelStart = 0;
    edit.SelLength = static_cast<int>(edit.Text.size());
    editor.Type(TEditTextForm::kEdit, text.empty() ? std::string("\b") : text);
  }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TScriptedDialogServices m_dialogs;
  TTaviTextProgram m_program;
};

}  // namespace tavitext::testing
