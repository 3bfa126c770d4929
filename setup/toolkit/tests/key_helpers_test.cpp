/*
 * Checks the key filters, the maximum limits, the list and check box helpers and the forwarding of
 * dialog keys. The first group changes a key or a control's text in place and beeps on refusal,
 * which TScriptedDialogServices counts. The forwarding tests need a form that has its handlers
 * installed, is being shown and has the focus on the control; only then is a key sent through it.
 * A key or character set to 0 counts as consumed.
 */
#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/toolkit/key_helpers.h"
#include "toolkit_test_support.h"

namespace {

TEST(FilterDigitKey, KeepsControlCharactersSignsAndDigitsAndBeepsForTheRest) {
  struct Case {
    int key;
    bool kept;
  };
  // The refused characters sit right beside the accepted ones: "/" lies between "." and "0", and
  // ":" follows "9". An off-by-one range check would fail here.
  const Case cases[] = {{KeyChar::Back, true}, {'.', true}, {'5', true}, {'0', true}, {'9', true}, {' ', true},
                        {'-', true},          {'/', false}, {'a', false}, {':', false}, {0xE4, false}};
  for (const auto& c : cases) {
    // A new instance for each case starts the beep count at 0.
    TScriptedDialogServices dialogs;
    int key = c.key;
    FilterDigitKey(key);
    EXPECT_EQ(key, c.kept ? c.key : 0) << c.key;
    EXPECT_EQ(dialogs.Beeps(), c.kept ? 0 : 1) << c.key;
  }
}

// The limit is applied after the edit has happened, by undoing it. UserEdit supplies the undo step
// that this relies on.
TEST(LimitEditToMaximum, AValueAboveTheMaximumIsUndoneWithABeep) {
  struct Case {
    std::string before;
    std::string typed;  // the text after the last key
    // Must be 64 bits wide, as some cases use UINT64_MAX. The 21-digit text there equals 6 * 2^64
    // and would read as 0 after wrapping, so the check has to notice the overflow itself.
    uint64_t maximum;
    std::string after;
    int beeps;
  };
  const Case cases[] = {
      {"200000000", "2000000001", 2000000000, "200000000", 1},
      {"200000000", "2000000000", 2000000000, "2000000000", 0},
      {"1844674407370955161", "18446744073709551616", UINT64_MAX, "1844674407370955161", 1},
      {"1844674407370955161", "18446744073709551615", UINT64_MAX, "18446744073709551615", 0},
      // 21 digits read as 64 bits would wrap around below the maximum.
      {"11068046444225730969", "110680464442257309696", UINT64_MAX, "11068046444225730969", 1},
      {"", "", 2000000000, "", 0},
      {"12", "12a", 20, "12a", 0},  // the number ends at the first other character
  };
  for (const auto& c : cases) {
    TScriptedDialogServices dialogs;
    TEditState edit("E_Id");
    edit.Text = c.before;
    edit.UserEdit(c.typed, static_cast<int>(c.typed.size()));
    LimitEditToMaximum(edit, c.maximum);
    EXPECT_EQ(edit.Text, c.after) << c.typed;
    EXPECT_EQ(dialogs.Beeps(), c.beeps) << c.typed;
    // The undo step is gone in both outcomes, so a later undo can't bring a refused text back.
    EXPECT_FALSE(edit.CanUndo()) << c.typed;
    if (c.beeps) {
      // The caret returns to the end of the restored text, which is one character shorter than the
      // typed one.
      EXPECT_EQ(edit.SelStart, static_cast<int>(c.typed.size()) - 1) << c.typed;
    }
  }
}

// Both handlers work together as in a dialog. KeyPress drops "x" before it reaches the text, and
// the digits grow to 2000000000. The final "1" would make 20000000001, so KeyUp undoes it.
TEST(LimitEditToMaximum, TypingIntoTheFieldKeepsItAtTheMaximum) {
  TScriptedDialogServices dialogs;
  TToolkitForm form;
  form.On("E_Id", TEventKind::KeyPress, [](TFormEvent& e) { FilterDigitKey(e.Key); });
  form.On("E_Id", TEventKind::KeyUp, [&](TFormEvent&) { LimitEditToMaximum(form.Form().Get<TEditState>("E_Id"), 2000000000); });
  form.Type("E_Id", "20000x000001");
  EXPECT_EQ(form.Form().Get<TEditState>("E_Id").Text, "2000000000");
  EXPECT_EQ(dialogs.Beeps(), 2);  // "x" and the last "1"
}

TEST(LimitComboToMaximum, TheCharacterBeforeTheCaretGoes) {
  TScriptedDialogServices dialogs;
  TComboBoxState combo("SP_CB_Baud");
  combo.Text = "2560001";
  combo.SelStart = 6;  // after the second "0" from the end
  LimitComboToMaximum(&combo, 256000);
  // The character at index 5, just before the caret, is removed, not the last one typed at the
  // end. One call takes out one character and moves the caret back by one.
  EXPECT_EQ(combo.Text, "256001");
  EXPECT_EQ(combo.SelStart, 5);
  EXPECT_EQ(dialogs.Beeps(), 1);
  combo.Text = "256000";
  LimitComboToMaximum(&combo, 256000);
  EXPECT_EQ(combo.Text, "256000");
  LimitComboToMaximum(nullptr, 1);
  EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST(KeyHelpers, SubItemsAndTriStateBoxes) {
  TListItem item;
  AddCheckSubItem(item, true);
  AddCheckSubItem(item, false);
  AddNumberSubItem(item, 0);
  AddNumberSubItem(item, -12);
  // Zero and false both become an empty cell, yet still add one, so later columns keep their
  // places.
  EXPECT_EQ(item.SubItems, (std::vector<std::string>{"X", "", "", "-12"}));
  struct Case {
    int total, count;
    TCheckState state;
    bool grey;
  };
  for (const auto& c : {Case{3, 0, TCheckState::Unchecked, false}, Case{3, 3, TCheckState::Checked, false},
                        Case{3, 1, TCheckState::Grayed, true}, Case{0, 0, TCheckState::Unchecked, false}}) {
    TCheckBoxState box("CB_Enabled");
    // Starts with the opposite of the expected value, so the helper has to set it in both
    // directions.
    box.AllowGrayed = !c.grey;
    SetCheckBoxTriState(box, c.total, c.count);
    EXPECT_EQ(box.State, c.state) << c.total << " " << c.count;
    EXPECT_EQ(box.AllowGrayed, c.grey) << c.total << " " << c.count;
    // This variant shows the same state but always clears AllowGrayed: grey can be displayed, but
    // the user can't choose it again by clicking. Grey needs a count strictly between 0 and the
    // total, as with 1 of 3; a total of 0 is unchecked.
    TCheckBoxState once("CB_Once");
    once.AllowGrayed = true;
    SetCheckBoxGreyOnce(once, c.total, c.count);
    EXPECT_EQ(once.State, c.state) << c.total << " " << c.count;
    EXPECT_FALSE(once.AllowGrayed) << c.total << " " << c.count;
  }
  EXPECT_TRUE(AcceptAnyItem(nullptr, 0));
}

// Logs the keys that arrive at the list view. A key delivered twice would appear twice in
// ListKeys, and one swallowed on the way would be missing.
class TKeyForm : public TToolkitForm {
 public:
  TKeyForm() {
    InstallDialogKeyHandlers(*this);
    On("LV_Interfaces", TEventKind::KeyDown, [this](TFormEvent& e) { ListKeys += "down " + std::to_string(e.Key) + ";"; });
    On("LV_Interfaces", TEventKind::KeyPress, [this](TFormEvent& e) { ListKeys += "press " + std::to_string(e.Key) + ";"; });
  }
  std::string ListKeys;
};

// The spin edit must not keep Enter and Escape for itself. The forwarded key closes the form with
// Ok or Cancel and is set to 0.
TEST(ForwardFormKeys, EnterAndEscapeInASpinEditReachOkAndCancel) {
  struct Case {
    int key;
    int character;
    int result;
  };
  for (const Case c : {Case{VirtualKey::Return, KeyChar::Return, ModalResult::Ok},
                       Case{VirtualKey::Escape, KeyChar::Escape, ModalResult::Cancel}}) {
    TKeyForm form;
    form.BeginShow(true);
    form.Focus("SP_SE_PortNumber");
    int key = c.key, character = c.character;
    EXPECT_FALSE(form.Key("SP_SE_PortNumber", key, character));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form.ModalResult(), c.result);
    EXPECT_FALSE(form.IsShowing());
  }
}

TEST(ForwardFormKeys, CtrlCAndPlusInASpinEditGoNoFurther) {
  TKeyForm form;
  form.BeginShow(true);
  form.Focus("SP_SE_PortNumber");
  // LetterA + 2 is the key code of C, matching the character CtrlC.
  int key = VirtualKey::LetterA + 2, character = KeyChar::CtrlC;
  EXPECT_FALSE(form.Key("SP_SE_PortNumber", key, character, ShiftCtrl));
  EXPECT_EQ(character, 0);
  key = VirtualKey::OemPlus;
  character = KeyChar::Plus;
  EXPECT_FALSE(form.Key("SP_SE_PortNumber", key, character));
  EXPECT_TRUE(form.IsShowing());
  // Other keys pass.
  key = VirtualKey::Digit0 + 4;
  character = '4';
  EXPECT_TRUE(form.Key("SP_SE_PortNumber", key, character));
}

// A list view with its own key handlers gets Enter and plus itself, and the form stays open. The
// log holds the codes of one press each: 13 for Enter, 187 as key and 43 as character for plus.
TEST(ForwardFormKeys, EnterAndPlusInAListViewGoToItsHandlerOnce) {
  TKeyForm form;
  form.BeginShow(true);
  form.Focus("LV_Interfaces");
  int key = VirtualKey::Return, character = KeyChar::Return;
  EXPECT_FALSE(form.Key("LV_Interfaces", key, character));
  EXPECT_TRUE(form.IsShowing());  // not the default button
  EXPECT_EQ(form.ListKeys, "down 13;press 13;");
  form.ListKeys.clear();
  key = VirtualKey::OemPlus;
  character = KeyChar::Plus;
  form.Key("LV_Interfaces", key, character);
  EXPECT_EQ(form.ListKeys, "down 187;press 43;");
  // A list view without handlers lets Enter reach the default button.
  TToolkitForm plain;
  InstallDialogKeyHandlers(plain);
  plain.BeginShow(true);
  plain.Focus("LV_Interfaces");
  key = VirtualKey::Return;
  character = KeyChar::Return;
  plain.Key("LV_Interfaces", key, character);
  EXPECT_EQ(plain.ModalResult(), ModalResult::Ok);
}

}  // namespace
