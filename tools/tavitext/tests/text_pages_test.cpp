// The text list pages: starting an edit by key, double click and button, Edit
// of one and of several entries, Delete, Cut, Copy, Paste with its refusals,
// Select all, and the enabling of the popup menu and the buttons.
#include <gtest/gtest.h>

#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using namespace tavitext::testing;

namespace {

class TextPages : public TextPageTest {
 protected:
  void ExpectMessage(const std::string& text) { m_dialogs.ExpectMessage("", text, ModalResult::Ok); }
};

TEST_F(TextPages, ATypedCharacterStartsTheEditWithItAndEnterWithTheWholeText) {
  SetEntry(0, 3, "Gate");
  Select(0, {3});
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(editor.Text(), "A");
    EXPECT_EQ(EditOf(editor).SelStart, 1);
    EXPECT_EQ(EditOf(editor).SelLength, 0);
    editor.Type(TEditTextForm::kEdit, "rea");
    editor.Click("ButtonOk");
  });
  PressKey(ListName(0), VirtualKey::LetterA, 'A');
  EXPECT_EQ(EntryText(0, 3), "Area");
  EXPECT_EQ(Cell(0, 3), "Area");
  EXPECT_EQ(Main().Form().ActiveControl, ListName(0));
  // A character outside the set starts nothing.
  PressKey(ListName(0), VirtualKey::OemPlus, '#');
  for (int key : {VirtualKey::Return, VirtualKey::F1 + 1}) {
    ExpectEditor([](TEditTextForm& editor) {
      EXPECT_EQ(editor.Text(), "Area");
      EXPECT_EQ(EditOf(editor).SelStart, 0);
      EXPECT_EQ(EditOf(editor).SelLength, 4);
      editor.Click("ButtonCancel");
    });
    PressKey(ListName(0), key, key == VirtualKey::Return ? KeyChar::Return : 0);
  }
  // A double click and the button edit the whole text too.
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(EditOf(editor).SelLength, 4);
    editor.Click("ButtonCancel");
  });
  ASSERT_TRUE(Main().DoubleClick(ListName(0), 3));
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(editor.Text(), "Area");
    EXPECT_EQ(EditOf(editor).SelLength, 4);
    editor.Click("ButtonCancel");
  });
  ASSERT_TRUE(Main().Click(TTextFrame::Control(0, "EditButton")));
  EXPECT_EQ(m_dialogs.ModalForms().size(), 5u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, EditingSeveralEntriesWritesTheSameTextIntoAll) {
  SetEntry(2, 1, "old");
  Select(2, {1, 4, 9});
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(editor.Form().Caption, "Output text");
    EXPECT_EQ(editor.Form().Get<TLabelState>("LabelNoTitle").Caption, "Output No:");
    EXPECT_EQ(editor.NumberLabel(), "Multiselect");
    EXPECT_EQ(editor.Text(), "");
    editor.Type(TEditTextForm::kEdit, "Monitor %O");
    editor.Click("ButtonOk");
  });
  PressKey(ListName(2), VirtualKey::LetterA + ('Q' - 'A'), 'Q');  // the typed character gives way to the empty text
  for (int index : {1, 4, 9}) {
    EXPECT_EQ(EntryText(2, index), "Monitor %O") << index;
    EXPECT_EQ(Cell(2, index), "Monitor %O") << index;
  }
  EXPECT_EQ(EntryText(2, 2), "");
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(List(2).ScrollRequest(), &List(2).Item(1));
  EXPECT_FALSE(m_dialogs.BusyCursor());
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, TheDataModelsRefusalEndsTheEditAndKeepsTheTexts) {
  SetEntry(0, 0, "one");
  SetEntry(0, 1, "two");
  Select(0, {0, 1});
  ExpectEditor([this](TEditTextForm& editor) {
    m_dialogs.Clipboard = "a;b";
    editor.Click("PopupPaste");  // "a#b": "#" previews as a percent sign
    EXPECT_EQ(editor.Text(), "a#b");
    editor.Click("ButtonOk");
  });
  ExpectMessage("The text contains at least one invalid character");
  ASSERT_TRUE(Main().Click(TTextFrame::Control(0, "EditButton")));
  EXPECT_EQ(EntryText(0, 0), "one");
  EXPECT_EQ(EntryText(0, 1), "two");
  EXPECT_EQ(Cell(0, 0), "one");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, EditOrDeleteWithNothingSelectedOnlyBeeps) {
  Select(1, {});
  PressKey(ListName(1), VirtualKey::Return, KeyChar::Return);
  PressKey(ListName(1), VirtualKey::Delete, 0);
  EXPECT_EQ(m_dialogs.Beeps(), 2);
  EXPECT_TRUE(m_dialogs.ModalForms().empty());
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, CutTakesTheFirstTextAndEmptiesEverySelectedEntry) {
  SetEntry(1, 2, "Fire");
  SetEntry(1, 5, "Smoke");
  SetEntry(1, 7, "Door");
  SetEntry(1, 8, "stays");
  Select(1, {2, 5, 7});
  const int updates = List(1).Updates();
  ASSERT_TRUE(Main().Execute("EditCut1"));
  EXPECT_EQ(m_dialogs.Clipboard, "Fire");
  for (int index : {2, 5, 7}) {
    EXPECT_EQ(EntryText(1, index), "") << index;
    EXPECT_EQ(Cell(1, index), "") << index;
  }
  EXPECT_EQ(EntryText(1, 8), "stays");
  EXPECT_EQ(List(1).Updates(), updates + 1);
  EXPECT_TRUE(Document().Modified);
  // Copy of several copies the first only.
  Select(1, {7, 8});
  SetEntry(1, 7, "Door");
  ASSERT_TRUE(Main().Click(TTextFrame::Control(1, "PopupCopy")));
  EXPECT_EQ(m_dialogs.ClipboardTexts().back(), "Door");
  EXPECT_EQ(EntryText(1, 8), "stays");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, PasteRefusesWhatTheEditorWouldAndWritesTheRestUnfiltered) {
  SetMacro(7, "Gate %I");
  SetMacro(9, "Entrance north 12");
  SetEntry(0, 0, "keep");
  Select(0, {0, 1});
  const struct {
    const char* clipboard;
    std::string message;
  } refusals[] = {
      {"%009%12345678", kPasteTooLong},  // 25 in the preview
      {"50%", kInvalidSign},
      {"a\\b", kInvalidSign},
      {"Cam %007%", kMacroInMacro},
      {"Cam;1", "The text contains at least one invalid character"},  // the data model at the first entry
  };
  for (const auto& c : refusals) {
    m_dialogs.Clipboard = c.clipboard;
    ExpectMessage(c.message);
    ASSERT_TRUE(Main().Execute("EditPaste1"));
    EXPECT_EQ(EntryText(0, 0), "keep") << c.clipboard;
    EXPECT_EQ(EntryText(0, 1), "") << c.clipboard;
  }
  EXPECT_FALSE(Document().Modified);
  m_dialogs.Clipboard = "%009%1234567";
  ASSERT_TRUE(Main().Click(TTextFrame::Control(0, "PopupPaste")));
  EXPECT_EQ(EntryText(0, 0), "%009%1234567");
  EXPECT_EQ(Cell(0, 1), "%009%1234567");
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, DeleteOnTheMacroPageEmptiesTheMacrosAndTheirReferencesExpandToNothing) {
  SetMacro(7, "Gate");
  SetMacro(8, "Door");
  SetEntry(0, 0, "Cam %007%%008%");
  Select(3, {6, 7});
  ASSERT_TRUE(Main().Click(TTextFrame::Control(3, "PopupDelete")));
  EXPECT_EQ(EntryText(3, 6), "");
  EXPECT_EQ(Cell(3, 7), "");
  EXPECT_EQ(List(3).Count(), 100);
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(Main().Form().ActiveControl, ListName(3));
  Select(0, {0});
  ExpectEditor([](TEditTextForm& editor) {
    EXPECT_EQ(Preview(editor), "Cam ");
    editor.Click("ButtonCancel");
  });
  PressKey(ListName(0), VirtualKey::Return, KeyChar::Return);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, SelectAllSelectsFourThousandEntriesInOneUpdateAndFocusesTheLast) {
  Document().InputSize = 4096;
  TTableList& inputs = Document().List(0);
  inputs.BeginUpdate();
  inputs.Resize(4096);
  inputs.EndUpdate();
  Select(0, {0});
  TListViewState& list = List(0);
  ASSERT_EQ(list.Count(), 4096);
  const int updates = list.Updates();
  ASSERT_TRUE(Main().Execute("EditSelectAll1"));
  EXPECT_EQ(list.SelCount(), 4096);
  EXPECT_EQ(list.Updates(), updates + 1);
  EXPECT_TRUE(list.Item(4095).Focused);
  EXPECT_FALSE(list.Item(0).Focused);
  EXPECT_EQ(list.ScrollRequest(), &list.Item(4095));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TextPages, ThePopupAndTheButtonsFollowTheSelectionAndTheClipboard) {
  const TFormState& f = Main().Form();
  const auto enabled = [&](const char* suffix) { return f.FindControl(TTextFrame::Control(3, suffix))->Enabled; };
  Select(3, {});
  m_dialogs.Clipboard = "text";
  EXPECT_EQ(Main().ContextPopup(ListName(3), 4, 4), TTextFrame::Control(3, "Popup"));
  for (const char* suffix : {"PopupEdit", "PopupDelete", "PopupCut", "PopupCopy", "PopupPaste", "EditButton"})
    EXPECT_FALSE(enabled(suffix)) << suffix;
  EXPECT_TRUE(enabled("PopupSelectAll"));
  Select(3, {4});  // the selection updates the buttons at once
  EXPECT_TRUE(enabled("EditButton"));
  m_dialogs.Clipboard.clear();
  Main().ContextPopup(ListName(3), 4, 4);
  for (const char* suffix : {"PopupEdit", "PopupDelete", "PopupCut", "PopupCopy", "DeleteButton"})
    EXPECT_TRUE(enabled(suffix)) << suffix;
  EXPECT_FALSE(enabled("PopupPaste"));
  EXPECT_FALSE(f.Get<TButtonState>(TTextFrame::Control(3, "AddButton")).Visible);
  EXPECT_FALSE(f.Get<TButtonState>(TTextFrame::Control(3, "DeleteButton")).Visible);
  EXPECT_EQ(f.Get<TListViewState>(ListName(3)).Columns[1].Caption, "Macro text");
  EXPECT_EQ(f.Get<TListViewState>(ListName(1)).Columns[0].Caption, "Input No.");
  EXPECT_EQ(f.Get<TListViewState>(ListName(1)).Columns[1].Width, 300);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
