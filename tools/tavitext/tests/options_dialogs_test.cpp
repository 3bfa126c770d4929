// The Options commands: changing the list sizes with their shrink questions,
// and the special texts dialog with its key filter, paste and macro menu.
#include <gtest/gtest.h>

#include "tools/tavitext/file_storage.h"
#include "tools/tavitext/options_forms.h"
#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using namespace tavitext::testing;

namespace {

// Handed to ExpectMessage as the wording of the question for the input side. The output side has
// its own text below, so a test can answer the two questions differently.
constexpr const char* kShrinkInputs =
    "You are about to shrink the input lists. All entries above the new size will be deleted. Do you want to "
    "continue?";
constexpr const char* kShrinkOutputs =
    "You are about to shrink the output lists. All entries above the new size will be deleted. Do you want to "
    "continue?";

class OptionsCommands : public TextPageTest {
 protected:
  // The mark is cleared here so that a later check for Modified proves that the command under test
  // set it, not the fixture's preparation of the document.
  OptionsCommands() { Document().Modified = false; }

  // The size dialog steps its up-down controls to the sizes and closes with OK.
  void ExpectSizes(int inputs, int outputs) {
    // The script is only stored here and runs later, when the command opens the dialog. The sizes
    // are therefore captured by value, because the parameters are gone by then.
    m_dialogs.ExpectModal("TSizeForm", [inputs, outputs](TFormPresenter& form) {
      EXPECT_EQ(form.Form().ActiveControl, "InputEdit");
      for (auto [edit, wanted] : {std::pair{"InputEdit", inputs}, std::pair{"OutputEdit", outputs}}) {
        // Each click moves the value by 32, up or down towards the wanted size: 32 to 96 takes two
        // clicks up. A wanted size that those steps cannot reach would keep the loop running, so
        // pass multiples of 32 when the dialog starts on one.
        auto& spin = form.Form().Get<TSpinEditState>(edit);
        while (spin.Value != wanted) ASSERT_TRUE(form.SpinButton(edit, spin.Value < wanted));
      }
      form.Click("OKBtn");
    });
  }
  // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
  void ChangeSize() { ASSERT_TRUE(Main().Click("OptionsChangeSize")); }
  // The start is a zero-based index while captions count from 1, so a start of 32 gives the
  // captions from number 33 on.
  std::vector<std::string> Captions(int tableKind, int from) {
    std::vector<std::string> captions;
    const auto& list = Document().List(tableKind);
    for (int index = from; index < list.Count(); ++index) captions.push_back(list.Entry(index).Caption);
    return captions;
  }
  // Both ends are included and count from 1. Number 33 gives "33" as a plain number and "0033"
  // with four digits.
  static std::vector<std::string> Numbers(int from, int to, bool fourDigits) {
    std::vector<std::string> numbers;
    for (int number = from; number <= to; ++number)
      numbers.push_back(fourDigits ? EntryCaption(TableInputText, number) : std::to_string(number));
    return numbers;
  }
  void ExpectSpecialTexts(std::function<void(TSpecialTextForm&)> script) {
    // The cast is unchecked and relies on the form name given here belonging to a
    // TSpecialTextForm. The script is copied into the expectation because it runs after this
    // helper has returned.
    m_dialogs.ExpectModal("TSpecialTextForm",
                          [script](TFormPresenter& form) { script(static_cast<TSpecialTextForm&>(form)); });
  }
};

TEST_F(OptionsCommands, OkWithoutAChangeStillMarksTheSettingsModified) {
  // With both sizes already at 32 the stepping loop makes no click, so OK alone must account for
  // the Modified mark.
  ExpectSizes(32, 32);
  ChangeSize();
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(Document().InputSize, 32);
  EXPECT_EQ(Document().List(TableInputText).Count(), 32);
  // Cancel changes nothing.
  Document().Modified = false;
  m_dialogs.ExpectModal("TSizeForm", ModalResult::Cancel);
  ChangeSize();
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(OptionsCommands, GrowingAppendsPlainGroupNumbersAndFourDigitTextNumbersUntilTheNextLoad) {
  ExpectSizes(64, 64);
  ChangeSize();
  EXPECT_EQ(Document().InputSize, 64);
  EXPECT_EQ(Document().OutputSize, 64);
  EXPECT_EQ(Captions(TableInputGroup, 32), Numbers(33, 64, false));
  EXPECT_EQ(Captions(TableOutputGroup, 32), Numbers(33, 64, false));
  for (int kind : {TableInputText, TableAlarmText, TableOutputText}) {
    EXPECT_EQ(Captions(kind, 32), Numbers(33, 64, true)) << kind;
    // Index 40 holds number 41. An appended text entry carries its number from the start, while
    // its cell stays empty until there is a text.
    EXPECT_EQ(Document().List(kind).Entry(40).Text->Number, 41) << kind;
    EXPECT_EQ(Document().List(kind).Entry(40).Cell, "") << kind;
  }
  // An appended group entry, unlike a text entry, has something to show at once: it belongs to the
  // first group.
  EXPECT_EQ(Document().List(TableInputGroup).Entry(40).Cell, "Input group 1");
  EXPECT_FALSE(Document().List(TableInputGroup).Entry(40).Group->SecondGroup);
  // The lists show what the document holds.
  const auto& view = Main().Form().Get<TListViewState>("InputGroupList");
  ASSERT_EQ(view.Count(), 64);
  EXPECT_EQ(view.Item(32).Caption, "33");
  // The macro list follows neither of the two sizes and keeps its 100 entries.
  EXPECT_EQ(Document().List(TableMacroText).Count(), 100);

  TIOModule& io = m_program.Context.IOModule;
  // The round trip goes through a file in the test's own folder instead of the registry. Save and
  // Load both return 0 on success.
  io.UseRegistry = false;
  io.FileName = m_dir / "sizes.txt";
  ASSERT_EQ(io.Save(), 0);
  ASSERT_EQ(io.Load(), 0);
  // Loading gives all the group entries four-digit captions, so the entry at index 32 changes from
  // "33" to "0033" while the size of 64 survives.
  EXPECT_EQ(Captions(TableInputGroup, 0), Numbers(1, 64, true));
  EXPECT_EQ(Main().Form().Get<TListViewState>("InputGroupList").Item(32).Caption, "0033");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(OptionsCommands, ShrinkingAsksPerSideAndNoKeepsThatSide) {
  // The two sides get different sizes, both above 64, so that the next dialog shrinks both and the
  // checks can tell which side was kept.
  ExpectSizes(128, 96);
  ChangeSize();
  // Index 100 lies above the coming size of 64. The text marks the entry, so that growing again
  // later shows whether it was really deleted or merely hidden.
  Document().List(TableInputText).Entry(100).Text->SetText("gone");
  // No for both sides: nothing changes.
  ExpectSizes(64, 64);
  m_dialogs.ExpectMessage("", kShrinkInputs, ModalResult::No);
  m_dialogs.ExpectMessage("", kShrinkOutputs, ModalResult::No);
  ChangeSize();
  EXPECT_EQ(Document().InputSize, 128);
  EXPECT_EQ(Document().OutputSize, 96);
  EXPECT_EQ(Document().List(TableAlarmText).Count(), 128);
  // Yes for the inputs, No for the outputs: the inputs stay changed.
  ExpectSizes(64, 64);
  m_dialogs.ExpectMessage("", kShrinkInputs, ModalResult::Yes);
  m_dialogs.ExpectMessage("", kShrinkOutputs, ModalResult::No);
  ChangeSize();
  EXPECT_EQ(Document().InputSize, 64);
  EXPECT_EQ(Document().OutputSize, 96);
  // The input size governs three lists, the input texts, alarm texts and input groups; the output
  // size governs the two output lists.
  for (int kind : {TableInputText, TableAlarmText, TableInputGroup})
    EXPECT_EQ(Document().List(kind).Count(), 64) << kind;
  for (int kind : {TableOutputText, TableOutputGroup}) EXPECT_EQ(Document().List(kind).Count(), 96) << kind;
  const auto& inputs = Main().Form().Get<TListViewState>("InputList");
  // After the shrink the view has exactly one selected item, the first. The comparison is by
  // address, so it must be the item now in the list.
  EXPECT_EQ(inputs.Selected(), &inputs.Item(0));
  EXPECT_EQ(inputs.SelCount(), 1);
  // Growing again brings back empty entries.
  ExpectSizes(128, 96);
  // No question is expected here, because the inputs grow from 64 to 128 and the outputs stay at
  // 96.
  ChangeSize();
  EXPECT_EQ(Document().List(TableInputText).Entry(100).Text->Text(), "");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(OptionsCommands, ASizeOffTheStepsIsShownAndSteppedByThirtyTwo) {
  // The size is set directly in the document, since the dialog's steps from 32 would never arrive
  // at 100.
  Document().InputSize = 100;
  m_dialogs.ExpectModal("TSizeForm", [](TFormPresenter& form) {
    auto& inputs = form.Form().Get<TSpinEditState>("InputEdit");
    EXPECT_EQ(inputs.Text, "100");
    EXPECT_TRUE(inputs.TextReadOnly);
    // Typing changes nothing.
    form.Type("InputEdit", "7");
    EXPECT_EQ(inputs.Value, 100);
    // The focus is moved away first, so the check below shows that the spin button itself brings
    // it back to its edit. The value becomes 100 + 32 = 132 and is not rounded to a multiple of
    // 32.
    form.Form().ActiveControl = "OKBtn";
    ASSERT_TRUE(form.SpinButton("InputEdit", true));
    EXPECT_EQ(inputs.Text, "132");
    EXPECT_EQ(form.Form().ActiveControl, "InputEdit");
    ASSERT_TRUE(form.SpinButton("InputEdit", true));
    EXPECT_EQ(inputs.Value, 164);
    // The limits hold: 32 to 1024 outputs.
    auto& outputs = form.Form().Get<TSpinEditState>("OutputEdit");
    // A click at the lower limit still counts as handled; only the value stays put.
    ASSERT_TRUE(form.SpinButton("OutputEdit", false));
    EXPECT_EQ(outputs.Value, 32);
    // From 32 it takes 31 steps to reach 1024, so the remaining 9 of the 40 clicks press against
    // the upper limit.
    for (int step = 0; step < 40; ++step) form.SpinButton("OutputEdit", true);
    EXPECT_EQ(outputs.Value, 1024);
    EXPECT_EQ(form.Form().ActiveControl, "OutputEdit");
    form.Click("CancelBtn");
  });
  ChangeSize();
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(OptionsCommands, SpecialTextsFilterKeysPasteAndMacrosAndComeBackUnchanged) {
  // This text has 8 characters, which is the selection length expected below: the dialog opens
  // with the whole date selected.
  Document().DateText = "%D.%M.%Y";
  ExpectSpecialTexts([this](TSpecialTextForm& form) {
    EXPECT_EQ(form.Form().ActiveControl, "DateEdit");
    EXPECT_EQ(form.Form().Get<TEditState>("DateEdit").SelLength, 8);
    // The index follows the order date 0, time 1, video loss 2, sync test 3.
    EXPECT_EQ(form.Text(3), "Sync Test");
    // A key outside the set is dropped with a beep.
    form.SetText(0, "");
    ASSERT_TRUE(form.Type("DateEdit", "A~B"));
    EXPECT_EQ(form.Text(0), "AB");
    EXPECT_EQ(m_dialogs.Beeps(), 1);
    // Paste replaces what the matrix cannot show.
    m_dialogs.Clipboard = "A;B";
    form.SetText(1, "");
    // Opening the menu comes before every first click on its items, because it decides what is
    // enabled and which edit the items act on. Here nothing is selected, so there is nothing to
    // copy.
    form.ContextPopup("TimeEdit", -1, -1);
    EXPECT_TRUE(form.Form().Get<TMenuItemState>("PopupPaste").Enabled);
    EXPECT_FALSE(form.Form().Get<TMenuItemState>("PopupCopy").Enabled);
    EXPECT_FALSE(form.Form().Get<TMenuItemState>("MacroInput").Enabled);
    // Typing drops a character outside the set, but pasting keeps its place: the semicolon in
    // "A;B" becomes "#".
    ASSERT_TRUE(form.Click("PopupPaste"));
    EXPECT_EQ(form.Text(1), "A#B");
    // The input and output codes belong to the video loss and sync test texts.
    form.ContextPopup("DateEdit", -1, -1);
    EXPECT_FALSE(form.Form().Get<TMenuItemState>("MacroInput").Enabled);
    EXPECT_FALSE(form.Form().Get<TMenuItemState>("MacroOutput").Enabled);
    form.SetText(2, "Loss on X");
    auto& loss = form.Form().Get<TEditState>("VideoLossEdit");
    // Offset 8 with length 1 selects just the "X" of "Loss on X", which the input code then
    // replaces.
    loss.SelStart = 8;
    loss.SelLength = 1;
    form.ContextPopup("VideoLossEdit", -1, -1);
    EXPECT_TRUE(form.Form().Get<TMenuItemState>("MacroInput").Enabled);
    EXPECT_TRUE(form.Form().Get<TMenuItemState>("PopupCut").Enabled);
    ASSERT_TRUE(form.Click("MacroInput"));
    EXPECT_EQ(form.Text(2), "Loss on %I");
    // A macro item replaces the selection by its code.
    auto& date = form.Form().Get<TEditState>("DateEdit");
    // The date still reads "AB" from the typing above, so this selects all of it and the time code
    // replaces the whole text.
    date.SelStart = 0;
    date.SelLength = 2;
    form.ContextPopup("DateEdit", -1, -1);
    ASSERT_TRUE(form.Click("MacroTime"));
    EXPECT_EQ(form.Text(0), "%h.%m.%s");
    // There is no new selection, so the code goes in behind the one just inserted. The C++ literal
    // below stands for a backslash followed by a percent sign.
    ASSERT_TRUE(form.Click("MacroPercent"));
    EXPECT_EQ(form.Text(0), "%h.%m.%s\\%");
    form.Click("OKBtn");
  });
  ASSERT_TRUE(Main().Click("OptionsSpecialTexts"));
  EXPECT_EQ(Document().DateText, "%h.%m.%s\\%");
  EXPECT_EQ(Document().TimeText, "A#B");
  EXPECT_EQ(Document().VideoLossText, "Loss on %I");
  EXPECT_EQ(Document().SyncTestText, "Sync Test");
  EXPECT_TRUE(Document().Modified);
  // Cancel takes nothing back.
  Document().Modified = false;
  m_dialogs.ExpectModal("TSpecialTextForm", ModalResult::Cancel);
  ASSERT_TRUE(Main().Click("OptionsSpecialTexts"));
  EXPECT_EQ(Document().TimeText, "A#B");
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(OptionsCommands, ASpecialTextTakesAtMostSixtyThreeCharacters) {
  ExpectSpecialTexts([this](TSpecialTextForm& form) {
    form.SetText(3, std::string(62, 'a') + "\xc3\xa4");  // 63 characters, 64 bytes
    auto& edit = form.Form().Get<TEditState>("SyncTestEdit");
    // The size counts bytes, 64 here, which puts the caret behind the last character. The limit
    // counts characters, so the text is already full at 63 and the typed letter is refused with a
    // beep.
    edit.SelStart = static_cast<int>(edit.Text.size());
    ASSERT_TRUE(form.Type("SyncTestEdit", "b"));
    EXPECT_EQ(form.Text(3), std::string(62, 'a') + "\xc3\xa4");
    EXPECT_EQ(m_dialogs.Beeps(), 1);
    // A paste is cut to the limit.
    m_dialogs.Clipboard = "xyz";
    edit.SelStart = 0;
    // Replacing one "a" by "xyz" would give 3 + 61 + 1 = 65 characters. The cut to 63 falls on the
    // end of the resulting text, so the last "a" and the umlaut go and the pasted part stays
    // whole.
    edit.SelLength = 1;
    form.ContextPopup("SyncTestEdit", -1, -1);
    ASSERT_TRUE(form.Click("PopupPaste"));
    EXPECT_EQ(form.Text(3), "xyz" + std::string(60, 'a'));
    form.Click("CancelBtn");
  });
  ASSERT_TRUE(Main().Click("OptionsSpecialTexts"));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
