// Sending: the text form logged, the binary form handed to the library by the
// message's kind, the recipient options, queries with their answers, and the
// error lines.
#include <string>
#include <vector>

#include "messages/actions/act_system.h"
#include "messages/transfer_buffer.h"
#include "sending_support.h"

namespace testclient_test {
namespace {

// Drives the sender through the window's controls or by calling Sender() directly, then compares
// the log lines without their stamps, the calls and bytes recorded by the api_ double, and the
// Lab_MessagesSent caption. Expected lines and bytes mostly come from the message model itself
// through TextForm and BinaryForm, so a test fixes what was sent without spelling out the byte
// layout. The double's Answer and QueryBlock decide how the library responds and must be set
// before the send they are meant for. The last test replaces the double with the real client
// object and a window of its own.
TEST_F(SendingTest, ATypedCrossSwitchLogsOneSendLineCountsAndSendsItsBinaryForm) {
  const std::string form = TextForm("CrossSwitch(1,1,0)");
  // TextForm returns "(no message)" when parsing fails, so this makes sure the comparisons below
  // work with a real text form.
  ASSERT_EQ(form, "CrossSwitch(1,1,0)");
  Command("CrossSwitch(1,1,0)");
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(Lines(), Texts{Send(form)});
  EXPECT_EQ(MessagesSent(), "1");
  // The 3 is kHandle, which SetUp gives to the window.
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(1,1,0)"));
  // KindOf gives 0 for fewer than four bytes, so a 1 also shows that a message really went out and
  // that the comparison above did not match two empty buffers.
  EXPECT_EQ(KindOf(api_.Sent), 1);
  EXPECT_EQ(RecipientOf(api_.Sent), 0);
}

TEST_F(SendingTest, ALowerCaseCommandIsLoggedInTheModelsOwnTextForm) {
  // The line is written from the parsed message and not from the typed text, so the lower case and
  // the tail after the closing bracket both disappear.
  Command("crossswitch(4,2,0) and more");
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(Lines(), Texts{Send("CrossSwitch(4,2,0)")});
}

struct TSendToCase {
  const char* Name;
  bool SendTo;
  bool ByName;
  // Written to the spin edit in each case, even where the name or no recipient is expected to win.
  int Id;
  const char* Recipient;
  const char* Command;
  // The one library call expected, as the double records it: the handle first, then the name for a
  // send by name.
  const char* Call;
  // The expected recipient in the sent bytes: the id when sent by id, -1 when sent by name, 0 when
  // the message is not addressed.
  int64_t Header;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failing case would print as raw bytes.
void PrintTo(const TSendToCase& c, std::ostream* out) { *out << c.Name; }

class SendToTest : public SendingTest, public ::testing::WithParamInterface<TSendToCase> {};

TEST_P(SendToTest, TheRecipientOptionsAddressActionsAndActivitiesOnly) {
  const TSendToCase& c = GetParam();
  // The radio buttons are disabled until the box is checked, so the box is clicked first.
  if (c.SendTo) window_->Click("CB_SendTo");
  if (c.ByName) window_->Click("RB_SendTo_Name");
  // Both inputs are filled whatever the options say. The case "Unchecked" therefore has 5 and
  // "Anna" on the form and still expects a plain SendMessage with recipient 0.
  Form().Get<TSpinEditState>("SE_SendTo").SetValue(c.Id);
  Form().Get<TEditState>("ED_SendTo").Text = c.Recipient;
  Command(c.Command);
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(api_.Calls, Texts{c.Call});
  EXPECT_EQ(RecipientOf(api_.Sent), c.Header);
  EXPECT_EQ(Lines().at(0), Send(TextForm(c.Command)));
}

// The id widens from 32 to 64 bits with its sign: -2 must arrive as -2, where a zero extension
// would give 4294967294. Choosing the name but leaving it empty falls back to an unaddressed send,
// not to the id 5 that is also on the form. State queries go through SendQuery with recipient 0,
// whichever option is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendToTest,
    ::testing::Values(TSendToCase{"ById", true, false, 5, "Anna", "CrossSwitch(1,1,0)", "SendMessage(3)", 5},
                      TSendToCase{"ByNegativeIdSignExtended", true, false, -2, "", "CrossSwitch(1,1,0)",
                                  "SendMessage(3)", -2},
                      TSendToCase{"ByName", true, true, 5, "Anna", "CrossSwitch(1,1,0)", "SendToMessage(3,Anna)", -1},
                      TSendToCase{"ActivityByName", true, true, 0, "Anna", "@CrossSwitch(1,1,0)",
                                  "SendToMessage(3,Anna)", -1},
                      TSendToCase{"ByNameWithoutAName", true, true, 5, "", "CrossSwitch(1,1,0)", "SendMessage(3)", 0},
                      TSendToCase{"Unchecked", false, false, 5, "Anna", "CrossSwitch(1,1,0)", "SendMessage(3)", 0},
                      TSendToCase{"StateQueryKeepsItsRecipient", true, false, 5, "", "?GetVideoOutput(1)",
                                  "SendQuery(3,-1)", 0},
                      TSendToCase{"StateQueryByName", true, true, 5, "Anna", "?GetVideoOutput(1)",
                                  "SendQuery(3,-1)", 0}),
    [](const ::testing::TestParamInfo<TSendToCase>& info) { return std::string(info.param.Name); });

TEST_F(SendingTest, ARecipientNameIsCutTo999BytesWithoutSplittingACharacter) {
  window_->Click("CB_SendTo");
  window_->Click("RB_SendTo_Name");
  // The two-byte character takes bytes 999 and 1000. A plain cut at 999 would keep its first byte
  // alone, so the whole character is dropped and 998 bytes remain.
  Form().Get<TEditState>("ED_SendTo").Text = std::string(998, 'a') + "\xC3\xA4" + "tail";
  Command("CrossSwitch(1,1,0)");
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(api_.Calls, Texts{"SendToMessage(3," + std::string(998, 'a') + ")"});
}

TEST_F(SendingTest, AFailedSendWritesItsErrorLineAfterTheSendLine) {
  // The double now refuses what it is given; the call is still made, so the send line is logged
  // before the error line.
  api_.Answer = false;
  Command("CrossSwitch(1,1,0)");
  window_->Click("Btn_SendCmd1");
  // The second send goes by name, which is a different library call with its own error text,
  // "SendTo action!".
  window_->Click("CB_SendTo");
  window_->Click("RB_SendTo_Name");
  Form().Get<TEditState>("ED_SendTo").Text = "Anna";
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(Lines(), (Texts{Send("CrossSwitch(1,1,0)"), Error("Send action!"), Send("CrossSwitch(1,1,0)"),
                            Error("SendTo action!")}));
  // Refused sends count as well: two clicks, two messages.
  EXPECT_EQ(MessagesSent(), "2");
}

TEST_F(SendingTest, TheRecipientControlsFollowTheBoxAndTheRadioButtons) {
  // Packs the four controls into one string: + or - for enabled, then w for the window colour, b
  // for the button face and ? for another colour. Radio buttons get no colour letter, so
  // "SE_SendTo-b" reads as a disabled, greyed spin edit.
  auto state = [&] {
    std::string s;
    for (const char* name : {"RB_SendTo_ID", "RB_SendTo_Name", "SE_SendTo", "ED_SendTo"}) {
      const TControlState& c = *Form().FindControl(name);
      s += std::string(name) + (c.Enabled ? "+" : "-");
      if (c.Kind != TControlKind::RadioButton) s += c.Colour == TColour::Window ? "w" : c.Colour == TColour::ButtonFace ? "b" : "?";
      s += " ";
    }
    return s;
  };
  EXPECT_FALSE(Form().Get<TCheckBoxState>("CB_SendTo").Checked());
  EXPECT_TRUE(Form().Get<TRadioButtonState>("RB_SendTo_ID").Checked);
  EXPECT_EQ(state(), "RB_SendTo_ID- RB_SendTo_Name- SE_SendTo-b ED_SendTo-b ");
  window_->Click("CB_SendTo");
  EXPECT_EQ(state(), "RB_SendTo_ID+ RB_SendTo_Name+ SE_SendTo+w ED_SendTo-b ");
  window_->Click("RB_SendTo_Name");
  EXPECT_FALSE(Form().Get<TRadioButtonState>("RB_SendTo_ID").Checked);
  EXPECT_EQ(state(), "RB_SendTo_ID+ RB_SendTo_Name+ SE_SendTo-b ED_SendTo+w ");
  window_->Click("CB_SendTo");
  EXPECT_EQ(state(), "RB_SendTo_ID- RB_SendTo_Name- SE_SendTo-b ED_SendTo-b ");
  // Unchecking the box disables the radio buttons but keeps their choice, so checking it again
  // brings back the name edit and not the id.
  window_->Click("CB_SendTo");
  EXPECT_EQ(state(), "RB_SendTo_ID+ RB_SendTo_Name+ SE_SendTo-b ED_SendTo+w ");
  window_->Click("RB_SendTo_ID");
  EXPECT_EQ(state(), "RB_SendTo_ID+ RB_SendTo_Name+ SE_SendTo+w ED_SendTo-b ");
}

TEST_F(SendingTest, TheGlobalOptionsPageHoldsTheBoxesCheckedAndTheirCaptions) {
  for (const char* name : {"CB_ShowStateQueries", "CB_ShowDBQueries", "CB_SendTo", "RB_SendTo_ID", "RB_SendTo_Name",
                           "SE_SendTo", "ED_SendTo", "Spin_CmdDelay", "CB_MacroCycle"})
    EXPECT_EQ(Form().FindControl(name)->Parent, "TabSheet3") << name;
  EXPECT_TRUE(Form().Get<TCheckBoxState>("CB_ShowStateQueries").Checked());
  EXPECT_TRUE(Form().Get<TCheckBoxState>("CB_ShowDBQueries").Checked());
  // In a Windows caption a single & marks the access key, so a visible one is doubled; the stored
  // caption keeps both characters.
  EXPECT_EQ(Form().Get<TCheckBoxState>("CB_ShowStateQueries").Caption, "Show state queries && answers");
  EXPECT_EQ(Form().Get<TCheckBoxState>("CB_ShowDBQueries").Caption, "Show database queries && answers");
  EXPECT_EQ(Form().Get<TCheckBoxState>("CB_SendTo").Caption, "send to");
  const auto& memo = Form().Get<TMemoState>("Memo_Log");
  EXPECT_TRUE(memo.FixedPitch);
  EXPECT_FALSE(memo.WordWrap);
  EXPECT_EQ(memo.ScrollBars, TScrollBars::Both);
  const auto& log = Form().Get<TSpeedButtonState>("Btn_Log");
  EXPECT_TRUE(log.Toggle && log.Down);
}

// A query with its answer, by the two boxes.
struct TQueryCase {
  const char* Name;
  const char* Query;
  // Turned into the binary block that the double hands back as the library's answer.
  const char* AnswerText;
  bool ShowState;
  bool ShowDatabase;
  // The expected lines, stated separately because the query and its answer can depend on different
  // boxes.
  bool QueryLogged;
  bool AnswerLogged;
};

void PrintTo(const TQueryCase& c, std::ostream* out) { *out << c.Name; }

class QueryTest : public SendingTest, public ::testing::WithParamInterface<TQueryCase> {};

TEST_P(QueryTest, TheBoxesDecideWhetherAQueryAndItsAnswerAreLogged) {
  const TQueryCase& c = GetParam();
  Form().Get<TCheckBoxState>("CB_ShowStateQueries").SetChecked(c.ShowState);
  Form().Get<TCheckBoxState>("CB_ShowDBQueries").SetChecked(c.ShowDatabase);
  api_.QueryBlock = BinaryForm(c.AnswerText);
  // BinaryForm returns an empty vector for text that does not parse; stopping here keeps a
  // mistyped case from testing an empty answer.
  ASSERT_FALSE(api_.QueryBlock->empty());
  // A deliberately invalid start value: SendCommandText has to overwrite it, since the pointer is
  // used right after the call.
  CTaviMessage* answer = reinterpret_cast<CTaviMessage*>(1);
  Sender().SendCommandText(c.Query, answer);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetKind(), KindOf(*api_.QueryBlock));
  // The caller receives one reference to the answer and has to drop it.
  answer->Release();
  Texts expected;
  if (c.QueryLogged) expected.push_back(Send(TextForm(c.Query)));
  if (c.AnswerLogged) expected.push_back(Answer(TextForm(c.AnswerText)));
  EXPECT_EQ(Lines(), expected);
  // The boxes affect the log only. Hidden or shown, the query is sent, its answer block is freed
  // once and the message is counted.
  EXPECT_EQ(api_.Calls, (Texts{"SendQuery(3,-1)", "FreeArray"}));
  EXPECT_EQ(api_.Sent, BinaryForm(c.Query));
  EXPECT_EQ(api_.BlocksFreed, 1);
  EXPECT_EQ(MessagesSent(), "1");
}

// The query line follows the query's kind and the answer line the answer's own kind. With only the
// state box checked, a state query answered by "!!DBOk()" logs just the query, while a database
// query answered by "!Nothing()" logs just the answer. An action that comes back as an answer is
// not logged even with both boxes checked, though the caller still receives it.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryTest,
    ::testing::Values(TQueryCase{"StateShown", "?GetVideoOutput(1)", "!Nothing()", true, false, true, true},
                      TQueryCase{"StateHidden", "?GetVideoOutput(1)", "!Nothing()", false, true, false, false},
                      TQueryCase{"BothHidden", "?GetVideoOutput(1)", "!Nothing()", false, false, false, false},
                      TQueryCase{"DatabaseQueryShown", "??CreateAlarmQuery()", "!!DBOk()", false, true, true, true},
                      TQueryCase{"DatabaseQueryHidden", "??CreateAlarmQuery()", "!!DBOk()", true, false, false,
                                 false},
                      TQueryCase{"StateQueryWithDatabaseAnswer", "?GetVideoOutput(1)", "!!DBOk()", true, false, true,
                                 false},
                      TQueryCase{"DatabaseQueryWithStateAnswer", "??CreateAlarmQuery()", "!Nothing()", true, false,
                                 false, true},
                      TQueryCase{"AnActionAsAnswerIsNotLogged", "?GetVideoOutput(1)", "CrossSwitch(1,2,0)", true,
                                 true, true, false}),
    [](const ::testing::TestParamInfo<TQueryCase>& info) { return std::string(info.param.Name); });

// Goes through three failures: accepted without a block, refused without a block, and refused with
// one. Each gives the same error line and a null answer, and the unchecked boxes suppress the send
// lines but not the errors.
TEST_F(SendingTest, AFailingQueryWritesSendQueryEvenWithBothBoxesUnchecked) {
  Form().Get<TCheckBoxState>("CB_ShowStateQueries").SetChecked(false);
  Form().Get<TCheckBoxState>("CB_ShowDBQueries").SetChecked(false);
  CTaviMessage* answer = nullptr;
  Sender().SendCommandText("?GetVideoOutput(1)", answer);  // no answer block
  api_.Answer = false;
  Sender().SendCommandText("?GetVideoOutput(2)", answer);
  api_.QueryBlock = BinaryForm("!Nothing()");  // refused, with a block all the same
  Sender().SendCommandText("?GetVideoOutput(3)", answer);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(Lines(), (Texts{Error("Send query!"), Error("Send query!"), Error("Send query!")}));
  EXPECT_EQ(api_.BlocksHandedOut, 1);
  // The block that came with the refusal must be freed too, or it would leak.
  EXPECT_EQ(api_.BlocksFreed, 1);
}

TEST_F(SendingTest, AnswerBytesThatDoNotDecodeWriteQueryAnswerAndAreFreedOnce) {
  // Three bytes do not even fill the four-byte kind field, so no message can be built from them.
  // The library call itself succeeded, which is why the error is "Query answer!" and not "Send
  // query!".
  api_.QueryBlock = std::vector<uint8_t>{1, 2, 3};
  CTaviMessage* answer = nullptr;
  Sender().SendCommandText("?GetVideoOutput(1)", answer);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(Lines(), (Texts{Send(TextForm("?GetVideoOutput(1)")), Error("Query answer!")}));
  EXPECT_EQ(api_.Calls, (Texts{"SendQuery(3,-1)", "FreeArray"}));
  EXPECT_EQ(api_.BlocksFreed, 1);
}

TEST_F(SendingTest, TextThatIsNoMessageWritesParseErrorAndSendsNothing) {
  for (const char* text : {"Foo(", "", "CrossSwitch(1,"}) {
    // The invalid start value shows that a parse error sets the answer to null instead of leaving
    // it untouched.
    CTaviMessage* answer = reinterpret_cast<CTaviMessage*>(1);
    Sender().SendCommandText(text, answer);
    EXPECT_EQ(answer, nullptr) << text;
  }
  EXPECT_EQ(Lines(), (Texts{Error("Parse error!"), Error("Parse error!"), Error("Parse error!")}));
  EXPECT_TRUE(api_.Calls.empty());
  // Text that does not parse is not counted, unlike a message the library refuses.
  EXPECT_EQ(MessagesSent(), "0");
}

// An action with as many parameters as asked, so that its forms outgrow the
// buffer (the model cuts each string, so no catalogue action does).
class TLongAction : public TaviAPI_Namespace::CAction {
 public:
  explicit TLongAction(int parameters) : CAction(1, 401), m_parameters(parameters) {}
  // Both the text form and the binary form are produced through this method, so m_parameters sets
  // the size of each.
  bool Write(TaviAPI_Namespace::CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
    WriteStart(buffer);
    // Each parameter adds two characters ("7,") to the text but four bytes to the binary form, so
    // a count can be chosen at which only the binary form is too long.
    for (int i = 0; i < m_parameters; ++i) buffer.WriteInt32Param(7);
    return FinishWrite(buffer, error, used);
  }
  const char* GetName() const override { return "CustomAction"; }

 private:
  int m_parameters;
};

TEST_F(SendingTest, AMessageTooLongForTheBufferIsCountedAndReleasedButNotSent) {
  // 2,100 parameters: a text form of more than 4,096 bytes.
  Sender().SendAction(new TLongAction(2100));
  // Without a text form there is no send line, only the error, yet the message is counted.
  EXPECT_EQ(Lines(), Texts{Error("Send action!")});
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(MessagesSent(), "1");
  // 1,100: the text form fits (2,200 bytes and more), the binary one does not
  // (4,400 bytes and more): logged, recorded, refused.
  window_->Macro().Btn_RecMacroClick();
  Sender().SendAction(new TLongAction(1100));
  ASSERT_EQ(Lines().size(), 3u);
  // rfind with position 0 matches only at the start of the line, so this compares the beginning
  // and leaves out the long parameter list.
  EXPECT_EQ(Lines()[1].rfind(Send("CustomAction(7,7,7,7,7,7,7,"), 0), 0u) << Lines()[1].substr(0, 40);
  EXPECT_EQ(Lines()[2], Error("Send action!"));
  // The action is recorded before its binary form is tried, so one that cannot be sent still
  // leaves a macro line.
  EXPECT_EQ(window_->Macro().LineCount(), 1u);
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(MessagesSent(), "2");
  // 1,000 fit both.
  Sender().SendAction(new TLongAction(1000));
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  // 24 + 1,000 * 4 = 4,024 bytes, just under the 4,096 of the buffer.
  EXPECT_EQ(api_.Sent.size(), 24u + 4000u);  // header and type id, then the parameters
}

TEST_F(SendingTest, AStringParameterIsCutByTheMessageModelSoACustomActionOf5000CharactersIsSent) {
  const std::string text(5000, 'x');
  Sender().SendAction(new TaviAPI_Namespace::CActCustomAction(1, text.c_str()));
  // Only 511 of the 5,000 characters survive in the message, so both forms fit the buffer and the
  // send goes through.
  EXPECT_EQ(Lines(), Texts{Send("CustomAction(1,\"" + std::string(511, 'x') + "\")")});
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
}

TEST_F(SendingTest, AnswersAndOtherKindsAreLoggedButNotSent) {
  CTaviMessage* answer = nullptr;
  Sender().SendCommandText("!Nothing()", answer);
  Sender().SendCommandText("!!DBOk()", answer);
  EXPECT_EQ(Lines(), (Texts{Send(TextForm("!Nothing()")), Send(TextForm("!!DBOk()"))}));
  EXPECT_TRUE(api_.Calls.empty());
  // Both were counted although no library call was made.
  EXPECT_EQ(MessagesSent(), "2");
  Form().Get<TCheckBoxState>("CB_ShowStateQueries").SetChecked(false);
  Form().Get<TCheckBoxState>("CB_ShowDBQueries").SetChecked(false);
  Sender().SendCommandText("!Nothing()", answer);
  Sender().SendCommandText("!!DBOk()", answer);
  // The boxes cover typed answers too: the last two commands add no line, so the count stays at
  // the two from before.
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(SendingTest, AResourceQueryAnswersOnlyAStateAnswer) {
  api_.QueryBlock = BinaryForm("!Nothing()");
  // The test does not release the parsed query, so its one reference passes to the sender. The
  // returned answer, by contrast, belongs to the caller.
  CTaviMessage* state = Sender().SendResourceQuery(Parse("?GetVideoOutput(1)"));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetKind(), 8);
  state->Release();
  api_.QueryBlock = BinaryForm("!!DBOk()");
  // A database answer decodes well but is not the state kind 8, so the caller gets null.
  EXPECT_EQ(Sender().SendResourceQuery(Parse("?GetVideoOutput(1)")), nullptr);
  api_.QueryBlock = BinaryForm("CrossSwitch(1,2,0)");
  EXPECT_EQ(Sender().SendResourceQuery(Parse("?GetVideoOutput(1)")), nullptr);
  // Blocks are freed for the rejected answers as well, one for each of the three queries.
  EXPECT_EQ(api_.BlocksFreed, 3);
  Sender().SendAction(Parse("CrossSwitch(5,6,0)"));
  EXPECT_EQ(api_.Calls.back(), "SendMessage(3)");
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(5,6,0)"));
  EXPECT_EQ(MessagesSent(), "4");
}

TEST_F(SendingTest, WithoutAConnectionTheRealLibraryRefusesAndTheErrorLinesAppear) {
  // Declared before the window and therefore destroyed after it, because the context given to the
  // window points to this object.
  TProcTestClientApi library;
  TTestClientContext context;
  context.Api = &library;
  // Replaces the pause with nothing, so the test does not wait.
  context.Pause = [](int) {};
  TForm_TaviAPITestMain window(context);
  window.Create();
  CTaviMessage* answer = nullptr;
  window.Sender().SendCommandText("CrossSwitch(1,1,0)", answer);
  window.Sender().SendCommandText("?GetVideoOutput(1)", answer);
  EXPECT_EQ(answer, nullptr);
  std::string lines;
  // Lines() reads the fixture's window, so the log of this local one is split here.
  const std::string& text = window.Form().Get<TMemoState>("Memo_Log").Text;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The last line may have no line break; it then ends with the text, and the next start lies
    // past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    lines += text.substr(at + kStampLength, end - at - kStampLength) + "|";
    at = end + 1;
  }
  EXPECT_EQ(lines, Send("CrossSwitch(1,1,0)") + "|" + Error("Send action!") + "|" + Send("?GetVideoOutput(1)") + "|" +
                       Error("Send query!") + "|");
  EXPECT_EQ(window.Form().Get<TLabelState>("Lab_MessagesSent").Caption, "2");
}

}  // namespace
}  // namespace testclient_test
