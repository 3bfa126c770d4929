// The text editor: its preview and status, the refusals of OK, the undoing of
// a self call and of a macro with codes while typing, the popup menu and the
// macro chooser, shown from the text pages as the user starts an edit.
#include <gtest/gtest.h>

#include "tools/tavitext/makro_list.h"
#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using namespace tavitext::testing;

namespace {

// Drives the text editor from the text pages as a user would and checks the preview, the status
// line, the refusals and what ends up in the document. EditEntry selects an entry, registers a
// script and presses Enter; the script then acts inside the open editor, and the test looks at the
// stored entry once the editor has closed. A message has to be expected before the click or key
// that brings it up, because it is answered while that call still runs. Page 0 holds the input
// texts and page 3 the macros, and indexes count from 0 while the numbers shown count from 1.
class TextEditor : public TextPageTest {
 protected:
  // Edits the entry of the page with Enter; the script acts in the editor.
  void EditEntry(int page, int index, std::function<void(TEditTextForm&)> script) {
    // The script is registered before the key is sent, since the Enter key opens the editor and
    // the script runs before PressKey returns.
    Select(page, {index});
    ExpectEditor(std::move(script));
    PressKey(ListName(page), VirtualKey::Return, KeyChar::Return);
  }
  void ExpectMessage(const char* text) { m_dialogs.ExpectMessage("", text, ModalResult::Ok); }
};

TEST_F(TextEditor, ShowsTheNumberThePreviewAndItsLength) {
  SetEntry(0, 4, "Cam %D.%M.%Y");
  EditEntry(0, 4, [](TEditTextForm& editor) {
    const TFormState& f = editor.Form();
    EXPECT_EQ(f.Caption, "Input text");
    EXPECT_EQ(f.Get<TLabelState>("LabelNoTitle").Caption, "Input No:");
    // Index 4 is shown as number 5, padded to four digits; macro numbers have three.
    EXPECT_EQ(f.Get<TLabelState>("LabelNo").Caption, "0005");
    EXPECT_EQ(Preview(editor), "Cam 29.02.24");
    EXPECT_EQ(Status(editor), "12 characters of 24");
    EXPECT_EQ(f.ActiveControl, TEditTextForm::kEdit);
    // Eleven typed characters become thirteen: eight for the time, a blank and the four digits of
    // %I. The status line counts the preview.
    Retype(editor, "%h:%m:%s %I");
    EXPECT_EQ(Preview(editor), "23:59:07 0000");
    EXPECT_EQ(Status(editor), "13 characters of 24");
    editor.Click("ButtonCancel");
  });
  // Cancel drops the retyped text, so neither the entry nor the Modified flag changes.
  EXPECT_EQ(EntryText(0, 4), "Cam %D.%M.%Y");
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, OkCountsThePreviewNotTheTypedText) {
  SetMacro(1, "Entrance north 12");  // 17 characters
  EditEntry(0, 0, [this](TEditTextForm& editor) {
    // The reference expands to 17 characters and seven digits follow, which is just 24, although
    // only 12 characters are typed. One more digit makes 25 and OK refuses.
    Retype(editor, "%001%1234567");  // 24 in the preview
    EXPECT_EQ(Status(editor), "24 characters of 24");
    Retype(editor, "%001%12345678");
    EXPECT_EQ(Status(editor), "25 characters of 24");
    ExpectMessage(kTooLong);
    editor.Click("ButtonOk");
    // A refused OK leaves the editor open so that the text can be corrected, which the next lines
    // do.
    ASSERT_TRUE(editor.IsShowing());
    Retype(editor, "%001%1234567");
    editor.Click("ButtonOk");
    EXPECT_FALSE(editor.IsShowing());
  });
  EXPECT_EQ(EntryText(0, 0), "%001%1234567");
  EXPECT_EQ(Cell(0, 0), "%001%1234567");
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, OkRefusesAStrayPercentOrBackslashWithTheFocusInTheEdit) {
  EditEntry(1, 0, [this](TEditTextForm& editor) {
    // The four texts cover a lone percent sign, a lone backslash, a reference to no macro, and a
    // stray sign in front of a code that is valid by itself.
    for (const char* text : {"50%", "a\\b", "%000%", "%x %I"}) {
      Retype(editor, text);
      // The focus is moved to the button first; otherwise the check that it returns to the edit
      // would pass without anything having moved it.
      editor.Form().ActiveControl = "ButtonOk";
      ExpectMessage(kInvalidSign);
      editor.Click("ButtonOk");
      ASSERT_TRUE(editor.IsShowing()) << text;
      EXPECT_EQ(editor.Form().ActiveControl, TEditTextForm::kEdit) << text;
    }
    Retype(editor, "50\\%");
    EXPECT_EQ(Preview(editor), "50%");
    editor.Click("ButtonOk");
  });
  // The entry keeps the escaped form as typed; only the preview shows the plain sign.
  EXPECT_EQ(EntryText(1, 0), "50\\%");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, AMacroInUseMayNotGetCodes) {
  // Index 6 on the macro page is macro 007, so this input text uses the macro edited next. A code
  // in it would then put a code inside a macro that is in use.
  SetEntry(0, 2, "Cam %007%");
  EditEntry(3, 6, [this](TEditTextForm& editor) {
    EXPECT_EQ(editor.Form().Get<TLabelState>("LabelNoTitle").Caption, "Macro No:");
    EXPECT_EQ(editor.NumberLabel(), "007");
    Retype(editor, "Cam %I");
    TEditState& edit = EditOf(editor);
    // The caret position shows where the refusal puts the selection: "Cam %I" has six characters,
    // so from position 2 only four are left to select.
    edit.SelStart = 2;
    ExpectMessage(kMacroInMacro);
    editor.Click("ButtonOk");
    ASSERT_TRUE(editor.IsShowing());
    EXPECT_EQ(edit.SelStart, 2);
    EXPECT_EQ(edit.SelLength, 4);  // five characters from the caret, as far as the text goes
    editor.Click("ButtonCancel");
  });
  EXPECT_EQ(EntryText(3, 6), "");
  // Without a use the same text is taken.
  SetEntry(0, 2, "Cam %008%");
  EditEntry(3, 6, [](TEditTextForm& editor) {
    Retype(editor, "Cam %I");
    editor.Click("ButtonOk");
    EXPECT_FALSE(editor.IsShowing());
  });
  EXPECT_EQ(EntryText(3, 6), "Cam %I");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, TypingASelfCallIsUndoneAtTheClosingPercent) {
  EditEntry(3, 6, [this](TEditTextForm& editor) {
    Retype(editor, "X%007");
    // PreviousText follows each accepted change. It is what the edit falls back to when the next
    // key makes a forbidden reference.
    EXPECT_EQ(editor.PreviousText, "X%007");
    ExpectMessage(kSelfCall);
    editor.Type(TEditTextForm::kEdit, "%");
    TEditState& edit = EditOf(editor);
    EXPECT_EQ(edit.Text, "X%007");
    // The caret returns to the end of the restored text, position 5 in "X%007".
    EXPECT_EQ(edit.SelStart, 5);
    EXPECT_EQ(editor.PreviousText, "X%007");
    // Another macro is fine.
    editor.Type(TEditTextForm::kEdit, "\b8%");
    EXPECT_EQ(edit.Text, "X%008%");
    editor.Click("ButtonOk");
  });
  EXPECT_EQ(EntryText(3, 6), "X%008%");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, AReferenceToAMacroWithCodesIsUndoneAsItIsTyped) {
  SetMacro(7, "Gate %I");
  EditEntry(0, 0, [this](TEditTextForm& editor) {
    Retype(editor, "Cam %007");
    // The reference is only complete with the closing sign, so retyping "Cam %007" passes and the
    // message belongs to the single key that follows.
    ExpectMessage(kMacroHasCodes);
    editor.Type(TEditTextForm::kEdit, "%");
    EXPECT_EQ(EditOf(editor).Text, "Cam %007");
    EXPECT_EQ(EditOf(editor).SelStart, 8);
    EXPECT_EQ(Preview(editor), "Cam %007");
    editor.Click("ButtonCancel");
  });
  // Once macro 7 holds plain text, the same reference is accepted and its text appears in the
  // preview.
  SetMacro(7, "Gate");
  EditEntry(0, 0, [](TEditTextForm& editor) {
    Retype(editor, "Cam %007%");
    EXPECT_EQ(Preview(editor), "Cam Gate");
    editor.Click("ButtonOk");
  });
  EXPECT_EQ(EntryText(0, 0), "Cam %007%");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, SeveralEntriesShowMultiselectAndNeitherMacroTestMatches) {
  // This input text uses macro 007, one of the two selected below. With a single entry the text
  // "Cam %I" would be refused for that reason; with several there is no single number to look for.
  SetEntry(0, 0, "In %007%");
  Select(3, {6, 7});
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(editor.NumberLabel(), "Multiselect");
    EXPECT_EQ(editor.Text(), "");
    editor.Type(TEditTextForm::kEdit, "%007%");  // no self call
    EXPECT_EQ(editor.Text(), "%007%");
    Retype(editor, "Cam %I");
    editor.Click("ButtonOk");  // no use found
    EXPECT_FALSE(editor.IsShowing());
  });
  // The key after F1 is F2. It carries no character, hence the 0, and it opens the editor for the
  // whole selection, so that one OK writes both entries.
  PressKey(ListName(3), VirtualKey::F1 + 1, 0);
  EXPECT_EQ(EntryText(3, 6), "Cam %I");
  EXPECT_EQ(EntryText(3, 7), "Cam %I");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, KeysOutsideTheSetAreDroppedWithTheWarningSound) {
  EditEntry(0, 0, [this](TEditTextForm& editor) {
    editor.Type(TEditTextForm::kEdit, "a#b;c\xc3\xa4_\b");
    EXPECT_EQ(editor.Text(), "abc");  // "#", ";" and "_" dropped, "ä" taken, then deleted
    EXPECT_EQ(m_dialogs.Beeps(), 3);
    // At 63 characters the edit takes no more.
    Retype(editor, std::string(63, 'x'));
    // The limit of 63 applies to the typed text and is separate from the 24 characters allowed in
    // the preview.
    editor.Type(TEditTextForm::kEdit, "y");
    EXPECT_EQ(editor.Text(), std::string(63, 'x'));
    editor.Click("ButtonCancel");
  });
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, ThePopupMenuActsOnTheEditAndPasteCleansTheText) {
  SetEntry(0, 0, "Gate");
  EditEntry(0, 0, [this](TEditTextForm& editor) {
    const TFormState& f = editor.Form();
    m_dialogs.Clipboard.clear();
    // The states of the menu items are checked only after the menu has been opened. Paste is off
    // here because the clipboard was emptied just before.
    EXPECT_EQ(editor.ContextPopup(TEditTextForm::kEdit, 5, 5), TEditTextForm::kPopup);
    EXPECT_FALSE(f.Get<TMenuItemState>("PopupSelectAll").Enabled);  // all of it is selected
    EXPECT_TRUE(f.Get<TMenuItemState>("PopupCut").Enabled);
    EXPECT_FALSE(f.Get<TMenuItemState>("PopupPaste").Enabled);
    ASSERT_TRUE(editor.Click("PopupCopy"));
    EXPECT_EQ(m_dialogs.Clipboard, "Gate");
    // A code item in place of the selection.
    ASSERT_TRUE(editor.Click("MacroDate"));
    // The whole text was selected, so the code replaces "Gate" instead of being added to it.
    EXPECT_EQ(editor.Text(), "%D.%M.%Y");
    EXPECT_EQ(Preview(editor), "29.02.24");
    editor.ContextPopup(TEditTextForm::kEdit, 5, 5);
    EXPECT_TRUE(f.Get<TMenuItemState>("PopupSelectAll").Enabled);
    // After the insertion nothing is selected, so there is nothing to copy, while "Gate" from the
    // earlier copy makes Paste available.
    EXPECT_FALSE(f.Get<TMenuItemState>("PopupCopy").Enabled);
    EXPECT_TRUE(f.Get<TMenuItemState>("PopupPaste").Enabled);
    m_dialogs.Clipboard = "Cam;1";
    ASSERT_TRUE(editor.Click("PopupPaste"));
    // The pasted semicolon arrives as "#", a character that is dropped when typed. Pasted text is
    // thus converted and not filtered key by key.
    EXPECT_EQ(editor.Text(), "%D.%M.%YCam#1");
    // Ctrl+A and Ctrl+X through the menu's short cuts.
    int key = VirtualKey::LetterA;
    // Ctrl+A comes with character 1 and Ctrl+X with character 24. Neither may reach the filter for
    // typed characters as a refused key, which the count of 0 beeps below confirms.
    int character = 1;
    editor.Key(TEditTextForm::kEdit, key, character, ShiftCtrl);
    key = VirtualKey::LetterA + ('X' - 'A');
    character = 24;
    editor.Key(TEditTextForm::kEdit, key, character, ShiftCtrl);
    editor.KeyUp(TEditTextForm::kEdit, key, ShiftCtrl);
    EXPECT_EQ(editor.Text(), "");
    EXPECT_EQ(m_dialogs.Clipboard, "%D.%M.%YCam#1");
    EXPECT_EQ(Status(editor), "0 characters of 24");
    EXPECT_EQ(m_dialogs.Beeps(), 0);
    ASSERT_TRUE(editor.Click("MacroPercent"));
    EXPECT_EQ(Preview(editor), "%");
    editor.Click("ButtonCancel");
  });
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, TheChooserListsMacrosWithoutCodesButNotTheOneEdited) {
  SetMacro(1, "Door");
  SetMacro(2, "Gate %I");
  SetEntry(3, 2, "%005%");
  EditEntry(3, 2, [this](TEditTextForm& editor) {
    m_dialogs.ExpectModal("TMakrolist", [](TFormPresenter& chooser) {
      const auto& combo = chooser.Form().Get<TComboBoxState>("ComboBox1");
      ASSERT_EQ(combo.Items.size(), 98u);
      EXPECT_EQ(combo.Items[0].Text, "001    Door");
      EXPECT_EQ(combo.Items[1].Text, "004    ");
      EXPECT_EQ(combo.Items[2].Text, "005    ");
      EXPECT_EQ(combo.ItemIndex, 2);  // the selected "%005%"
      ASSERT_TRUE(chooser.ChooseItem("ComboBox1", 1));
      ASSERT_TRUE(chooser.Click("Button1"));
    });
    ASSERT_TRUE(editor.Click("MacroTexts"));
    EXPECT_EQ(editor.Text(), "%004%");
    // Macro 004 is empty, so the inserted reference expands to nothing.
    EXPECT_EQ(Preview(editor), "");
    // No reference selected: the first line.
    EditOf(editor).SelLength = 0;
    m_dialogs.ExpectModal("TMakrolist", [](TFormPresenter& chooser) {
      EXPECT_EQ(chooser.Form().Get<TComboBoxState>("ComboBox1").ItemIndex, 0);
      chooser.Close(ModalResult::Cancel);
    });
    ASSERT_TRUE(editor.Click("MacroTexts"));
    // Cancelling the chooser leaves the text as it was.
    EXPECT_EQ(editor.Text(), "%004%");
    editor.Click("ButtonOk");
  });
  EXPECT_EQ(EntryText(3, 2), "%004%");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextEditor, AnEmptyChooserInsertsTwoPercentSignsThatOkRefuses) {
  // Macro 1 is edited and all others get a code, so no macro is left to offer.
  for (int number = 2; number <= 100; ++number) SetMacro(number, "%I");
  EditEntry(3, 0, [this](TEditTextForm& editor) {
    m_dialogs.ExpectModal("TMakrolist", [](TFormPresenter& chooser) {
      EXPECT_TRUE(chooser.Form().Get<TComboBoxState>("ComboBox1").Items.empty());
      ASSERT_TRUE(chooser.Click("Button1"));
    });
    ASSERT_TRUE(editor.Click("MacroTexts"));
    // With no line chosen the two signs of a reference enclose no number. They form no valid code,
    // and OK treats them as stray signs.
    EXPECT_EQ(editor.Text(), "%%");
    ExpectMessage(kInvalidSign);
    editor.Click("ButtonOk");
    ASSERT_TRUE(editor.IsShowing());
    editor.Click("ButtonCancel");
  });
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
