/*
 * Checks the combo box fillers, the message dialogs, the text table and the modal form runner
 * without opening a window. Combo tests fill a TComboBoxState and read its items, index and text
 * back. Dialog tests create a TScriptedDialogServices first, queue the expected caption, text and
 * answer, and then call the helper, which is not handed the scripted object and so depends on it
 * already being alive. Problems() compares the calls with the script and is empty when both agree.
 */
#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/toolkit/combo_helpers.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

namespace {

// Reduces the items to pairs of text and attached number, so that one comparison covers the order,
// the wording and the values.
std::vector<std::pair<std::string, int64_t>> Items(const TComboBoxState& combo) {
  std::vector<std::pair<std::string, int64_t>> items;
  for (const auto& item : combo.Items) items.emplace_back(item.Text, item.Object);
  return items;
}

// The same combo is refilled throughout, so each exact list also proves that a filler drops the
// items of the one before.
TEST(ComboHelpers, ThePortCombosHoldTheirItemsInOrder) {
  TComboBoxState combo("SP_CB_Parity");
  FillParityCombo(&combo, 0);
  EXPECT_EQ(Items(combo), (std::vector<std::pair<std::string, int64_t>>{
                              {"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}}));
  // The value 0 leaves the combo without a selection, although "None" carries 0 as well.
  EXPECT_EQ(combo.ItemIndex, -1);
  FillHandshakeCombo(&combo, 4);
  EXPECT_EQ(Items(combo), (std::vector<std::pair<std::string, int64_t>>{
                              {"None", 0}, {"Software", 1}, {"Hardware", 2}, {"Both", 4}}));
  // Selection goes by the attached number and not by position: the handshake value 4 belongs to
  // "Both", the fourth item, hence index 3.
  EXPECT_EQ(combo.ItemIndex, 3);
  EXPECT_EQ(combo.Text, "Both");
  FillDataBitsCombo(&combo, 7);
  EXPECT_EQ(Items(combo), (std::vector<std::pair<std::string, int64_t>>{{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}));
  EXPECT_EQ(GetSelectedValue(&combo), 7);
  FillStopBitsCombo(&combo, 2);
  // Here text and number differ: "1" carries 0, "1.5" carries 1 and "2" carries 2. Code that
  // stores the shown text instead of the number would store another setting.
  EXPECT_EQ(Items(combo), (std::vector<std::pair<std::string, int64_t>>{{"1", 0}, {"1.5", 1}, {"2", 2}}));
  EXPECT_EQ(GetSelectedValue(&combo), 2);
  // A value the list lacks selects the first item; an empty list selects nothing.
  SelectItemByValue(&combo, 9);
  EXPECT_EQ(combo.ItemIndex, 0);
  combo.Clear();
  SelectItemByValue(&combo, 1);
  EXPECT_EQ(combo.ItemIndex, -1);
  // Without a selection, or without a combo, the answer is 0. A caller can't tell this from a
  // selected item whose number is 0, such as "None".
  EXPECT_EQ(GetSelectedValue(&combo), 0);
  EXPECT_EQ(GetSelectedValue(nullptr), 0);
  FillParityCombo(nullptr, 1);
}

TEST(ComboHelpers, BaudListsAndRatesTheyLack) {
  TComboBoxState combo("SP_CB_Baud");
  combo.Style = TComboStyle::DropDown;
  // The second argument chooses between two lists: false gives 15 rates from 110 to 256000, true
  // gives 10 rates from 300 to 115200.
  FillBaudCombo(&combo, false, 0);
  ASSERT_EQ(combo.Items.size(), 15u);
  EXPECT_EQ(combo.Items.front().Text, "110");
  EXPECT_EQ(combo.Items[10].Text, "56000");
  EXPECT_EQ(combo.Items.back().Object, 256000);
  FillBaudCombo(&combo, true, 9600);
  ASSERT_EQ(combo.Items.size(), 10u);
  EXPECT_EQ(combo.Items.front().Text, "300");
  EXPECT_EQ(combo.Items.back().Text, "115200");
  EXPECT_EQ(combo.Text, "9600");
  EXPECT_EQ(combo.ItemIndex, 5);
  // A rate the list lacks is kept as text with index -1. GetBaud must therefore read the text,
  // since no selected item could supply 31250.
  SelectBaud(&combo, 31250);
  EXPECT_EQ(combo.ItemIndex, -1);
  EXPECT_EQ(combo.Text, "31250");
  EXPECT_EQ(GetBaud(&combo), 31250);
}

// Two rules meet here. A valid rate lies between 110 and 256000 inclusive. GetBaud returns
// whatever whole number the text holds, even 109 or 256001, and falls back to 110 if the text is
// no number, is empty, contains other characters or is too large, as 99999999999 is for 32 bits.
// Callers need IsBaudValid to learn about the range.
TEST(ComboHelpers, BaudTextsAreCheckedAsDecimalNumbers) {
  struct Case {
    const char* text;
    bool valid;
    int baud;
  };
  const Case cases[] = {{"110", true, 110},     {"256000", true, 256000}, {"109", false, 109},
                        {"256001", false, 256001}, {"abc", false, 110},   {"", false, 110},
                        {"96 00", false, 110},  {"9600x", false, 110},    {"99999999999", false, 110}};
  TComboBoxState combo("SP_CB_Baud");
  for (const auto& c : cases) {
    combo.Text = c.text;
    EXPECT_EQ(IsBaudValid(&combo), c.valid) << c.text;
    EXPECT_EQ(GetBaud(&combo), c.baud) << c.text;
  }
  EXPECT_FALSE(IsBaudValid(nullptr));
  EXPECT_EQ(GetBaud(nullptr), 110);
}

// The three calls share caption and text and differ only in the detail. "B" is appended after a
// blank line, while "0" and the empty string both give plain "A", so a numeric detail of zero
// never shows.
TEST(MessageDialogs, TheDetailFollowsAnEmptyLineUnlessItIsEmptyOrZero) {
  TScriptedDialogServices dialogs;
  dialogs.ExpectMessage("C", "A\n\nB", ModalResult::Ok);
  dialogs.ExpectMessage("C", "A", ModalResult::Ok);
  dialogs.ExpectMessage("C", "A", ModalResult::Ok);
  EXPECT_EQ(ShowMessageDialog(TMessageType::Warning, "C", "A", "B", ButtonsOK, 0), ModalResult::Ok);
  EXPECT_EQ(ShowMessageDialog(TMessageType::Warning, "C", "A", "0", ButtonsOK, 0), ModalResult::Ok);
  EXPECT_EQ(ShowMessageDialog(TMessageType::Warning, "C", "A", "", ButtonsOK, 0), ModalResult::Ok);
  EXPECT_EQ(dialogs.Problems(), "");
}

// An id of 0 means different things by position: as caption it gives "TaviSet", as text or detail
// it gives nothing. The "Mark" question shows the second case with an empty body.
TEST(MessageDialogs, TextsByIdWithTheProgramsCaptionForIdZero) {
  TScriptedDialogServices dialogs;
  dialogs.ExpectMessage("TaviSet", "Odd\n\nEven", ModalResult::Ok);
  dialogs.ExpectMessage("Mark", "", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", "Space", ModalResult::Ok);
  dialogs.ExpectMessage("TaviSet", "None", ModalResult::Ok);
  dialogs.ExpectMessage("TaviSet", "Both", ModalResult::Ok);
  ErrorDialogById(0, TaviSetText::Odd, TaviSetText::Even, ButtonsOK, 0);
  ConfirmDialogById(TaviSetText::Mark, 0, 0, ButtonsYesNo, ModalResult::Yes);
  InfoDialogById(0, TaviSetText::Space, 0, ButtonsOK, 0);
  WarningDialogById(0, TaviSetText::None, 0, ButtonsOK, 0);
  MessageDialogById(TMessageType::Error, 0, TaviSetText::Both, 0, ButtonsOK, ModalResult::Ok);
  EXPECT_EQ(dialogs.Problems(), "");
  ASSERT_EQ(dialogs.Messages().size(), 5u);
  const TMessageType types[] = {TMessageType::Error, TMessageType::Confirmation, TMessageType::Information,
                                TMessageType::Warning, TMessageType::Error};
  // The four named helpers differ in the message type they pass on, which the texts checked above
  // can't reveal; the fifth call passes its type itself.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(dialogs.Messages()[i].Type, types[i]) << i;
  EXPECT_EQ(dialogs.Messages()[1].Buttons, ButtonYes | ButtonNo);
}

// The flag tells whether more items may follow, and only then are Cancel and the two "to all"
// buttons offered. The name "100%s" must come out unchanged: it is inserted into the question and
// not read as a format again.
TEST(MessageDialogs, TheRemovalQuestion) {
  TScriptedDialogServices dialogs;
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Cam 1?", ModalResult::YesToAll);
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove 100%s?", ModalResult::No);
  EXPECT_EQ(ConfirmRemove("Cam 1", true), ModalResult::YesToAll);
  EXPECT_EQ(ConfirmRemove("100%s", false), ModalResult::No);
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  const TMessageRecord& several = dialogs.Messages()[0];
  EXPECT_EQ(several.Type, TMessageType::Confirmation);
  EXPECT_EQ(ButtonNames(several.Buttons), "Yes, No, Cancel, No to all, Yes to all");
  EXPECT_EQ(several.DefaultResult, ModalResult::Yes);
  EXPECT_EQ(ButtonNames(dialogs.Messages()[1].Buttons), "Yes, No");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(TaviSetStrings, TheShellsTextsAndTheEmptyTextForUnknownIds) {
  EXPECT_EQ(TaviSetString(TaviSetText::Caption), "TaviSet");
  EXPECT_EQ(TaviSetString(10207), "Are you sure you want to remove %s?");
  EXPECT_EQ(TaviSetString(10124), "1.5");
  // An id close to used ones can still have no text. Like 0 and the largest 32-bit id, it gives an
  // empty string.
  EXPECT_EQ(TaviSetString(10107), "");
  EXPECT_EQ(TaviSetString(0), "");
  EXPECT_EQ(TaviSetString(4294967295u), "");
}

// A form whose FormShow always throws, used to see what ShowModal makes of an exception.
class TThrowingForm : public TFormPresenter {
 public:
  TThrowingForm() : TFormPresenter("TThrowingForm") {}

 protected:
  void FormShow() override { throw std::runtime_error("cannot show"); }
};

TEST(DialogManager, ShowingAnswersTheResultOrZero) {
  TScriptedDialogServices dialogs;
  // A manager built without a form has nothing to show and answers 0.
  CQX_DialogManager none;
  EXPECT_EQ(none.ShowModal(), 0);
  CQX_DialogManager throwing(std::make_unique<TThrowingForm>());
  // Scripted with a callback, the showing runs into the exception from FormShow. ShowModal must
  // catch it and answer 0, or it would end the test here.
  dialogs.ExpectModal("TThrowingForm", [](TFormPresenter&) {});
  EXPECT_EQ(throwing.ShowModal(), 0);
  CQX_DialogManager answered(std::make_unique<TThrowingForm>());
  dialogs.ExpectModal("TThrowingForm", ModalResult::Ok);
  EXPECT_EQ(answered.ShowModal(), ModalResult::Ok);
  // An unexpected showing is a problem of the test, still answered 0.
  EXPECT_EQ(answered.ShowModal(), 0);
  EXPECT_EQ(dialogs.Problems(), "unexpected form TThrowingForm\n");
}

}  // namespace
