// Typed commands: Enter and "Send", and the history of the command box.
#include <string>

#include "sending_support.h"

namespace testclient_test {
namespace {

class CommandLineTest : public SendingTest {
 protected:
  // The item texts from the top down, so one comparison checks both the content and the order,
  // with item zero first.
  Texts History() {
    Texts items;
    for (const TComboItem& item : Box().Items) items.push_back(item.Text);
    return items;
  }
  TComboBoxState& Box() { return Form().Get<TComboBoxState>("CB_CommandList"); }
};

// The box starts with a text that equals its item zero. Enter sends it, and the history keeps one
// item because the text is already there.
TEST_F(CommandLineTest, EnterWithTheTextOfItemZeroSendsWithoutASecondCopy) {
  EXPECT_EQ(Box().Text, "CrossSwitch(1,1,0)");
  Enter();
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  EXPECT_EQ(History(), Texts{"CrossSwitch(1,1,0)"});
  EXPECT_EQ(Box().ItemIndex, 0);
}

TEST_F(CommandLineTest, EnterWithANewTextSendsItAndMakesItItemZero) {
  window_->Focus("CB_CommandList");
  // The starting text has to go first, or it would run together with what is typed.
  Box().Text.clear();
  window_->Type("CB_CommandList", "CrossSwitch(2,3,0)");
  EXPECT_TRUE(api_.Calls.empty());  // typing sends nothing
  Enter();
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(2,3,0)"));
  EXPECT_EQ(History(), (Texts{"CrossSwitch(2,3,0)", "CrossSwitch(1,1,0)"}));
  EXPECT_EQ(Box().ItemIndex, 0);
  EXPECT_EQ(Box().Text, "CrossSwitch(2,3,0)");
  // The comparison is exact: another case is another command.
  Command("crossswitch(2,3,0)");
  // "crossswitch(2,3,0)" differs from item zero only in case, so it becomes a third item instead
  // of being taken as the second.
  Enter();
  EXPECT_EQ(History(), (Texts{"crossswitch(2,3,0)", "CrossSwitch(2,3,0)", "CrossSwitch(1,1,0)"}));
}

TEST_F(CommandLineTest, EnterWithAnEmptyTextAddsNothingAndSelectsItemZero) {
  Command("");
  Enter();
  // The empty text still goes to the parser, which logs the error, so no call reaches the API. The
  // box then falls back to the text of item zero.
  EXPECT_EQ(Lines(), Texts{Error("Parse error!")});
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(History(), Texts{"CrossSwitch(1,1,0)"});
  EXPECT_EQ(Box().ItemIndex, 0);
  EXPECT_EQ(Box().Text, "CrossSwitch(1,1,0)");
}

TEST_F(CommandLineTest, LeavingTheBoxMakesItsTextItemZeroWithoutSending) {
  window_->Focus("CB_CommandList");
  Command("X");
  window_->Focus("Btn_SendCmd1");
  EXPECT_EQ(History(), (Texts{"X", "CrossSwitch(1,1,0)"}));
  EXPECT_EQ(Box().ItemIndex, 0);
  EXPECT_TRUE(api_.Calls.empty());
  // The empty log shows that leaving the box does not even try to parse "X".
  EXPECT_EQ(Lines(), Texts{});
}

TEST_F(CommandLineTest, AnEmptyHistoryTakesTheTextAsItsFirstItem) {
  Box().Items.clear();
  Command("CrossSwitch(4,4,0)");
  // Called directly, without a key or a change of focus, so just the history step runs on a list
  // without an item zero to compare with.
  window_->CommandLine().UpdateHistory();
  EXPECT_EQ(History(), Texts{"CrossSwitch(4,4,0)"});
  EXPECT_EQ(Box().ItemIndex, 0);
}

TEST_F(CommandLineTest, SendLeavesTheHistoryAndOtherKeysSendNothing) {
  Command("CrossSwitch(5,5,0)");
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  // Unlike Enter, the button leaves the typed text out of the items.
  EXPECT_EQ(History(), Texts{"CrossSwitch(1,1,0)"});
  for (int key : {10, 32, 65, 9, 27}) {
    int k = key, character = 0;
    window_->Key("CB_CommandList", k, character);
  }
  // Still the one call of the click above; none of the five keys added another.
  EXPECT_EQ(api_.Calls.size(), 1u);
}

TEST_F(CommandLineTest, TheAnswerOfATypedQueryIsReleasedAndTheSlotEmptied) {
  api_.QueryBlock = BinaryForm("!Nothing()");
  Command("?GetVideoOutput(1)");
  Enter();
  // The slot is null after Enter, yet the log below holds the answer's text, so the text must be
  // taken before the release.
  EXPECT_EQ(window_->LastQueryAnswer, nullptr);
  EXPECT_EQ(Lines(), (Texts{Send(TextForm("?GetVideoOutput(1)")), Answer(TextForm("!Nothing()"))}));
  EXPECT_EQ(History(), (Texts{"?GetVideoOutput(1)", "CrossSwitch(1,1,0)"}));
}

}  // namespace
}  // namespace testclient_test
