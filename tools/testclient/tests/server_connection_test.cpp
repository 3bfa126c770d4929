// Connecting, disconnecting, the client's ping and the right labels of the
// main window, over the recording client double.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "messages/queries/state_answers.h"
#include "notification_support.h"

namespace testclient_test {
namespace {

using TaviAPI_Namespace::CSAClientInfo;
using TaviAPI_Namespace::CSANothing;

// The digest Create must receive for an empty password field; the field's text itself is never
// passed on.
constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

// Gives the bytes of a client info answer, as the double returns them for a query. The cast keeps
// the bits of the rights word, so 0xFFFFFFFF goes in as -1. The bytes are taken before the answer
// is released.
std::vector<uint8_t> ClientInfoBlock(uint32_t rights) {
  auto* answer = new CSAClientInfo(1, "sysadmin", "Administrator", "", 1, 0, false, 1, static_cast<int32_t>(rights));
  std::vector<uint8_t> bytes = BinaryOf(answer);
  answer->Release();
  return bytes;
}

class ConnectionTest : public NotificationTest {
 protected:
  // The base set-up has to run first, because window_ is used right after it. Handle 0 means not
  // connected, so a test starts without a client unless it sets a handle itself.
  void SetUp() override {
    NotificationTest::SetUp();
    window_->SetClientHandle(0);
  }
  void SetText(const char* edit, const std::string& text) { Form().Get<TEditState>(edit).Text = text; }
  TColour Shape() { return Form().Get<TShapeState>("Shape_Connected").Brush; }
  // The hints of the lime right labels, left to right.
  Texts LimeRights() {
    Texts rights;
    // With position 0, rfind can match at the start alone, so it serves as a prefix test. The kind
    // is tested before the cast, since only a label may be read as TLabelState.
    for (const auto& control : Form().Controls())
      if (control->Kind == TControlKind::Label && control->Name.rfind("Lab_Right", 0) == 0 &&
          static_cast<const TLabelState&>(*control).Colour == TColour::Lime)
        rights.push_back(control->Hint);
    return rights;
  }
  // Counts what is black instead of what is not lime, so a label left in a third colour breaks the
  // sum of 13.
  int BlackRights() {
    int black = 0;
    for (const auto& control : Form().Controls())
      if (control->Kind == TControlKind::Label && control->Name.rfind("Lab_Right", 0) == 0 &&
          static_cast<const TLabelState&>(*control).Colour == TColour::Black)
        ++black;
    return black;
  }
  // Gives the recorded calls from the first that starts with the given text up to the last, or an
  // empty list when none does.
  Texts CallsFrom(const std::string& first) {
    for (size_t i = 0; i < api_.Calls.size(); ++i)
      if (api_.Calls[i].rfind(first, 0) == 0) return Texts(api_.Calls.begin() + static_cast<long>(i), api_.Calls.end());
    return {};
  }
  TScriptedDialogServices dialogs_;
};

TEST_F(ConnectionTest, AnEmptySecondUserCreatesASingleUserClientAndAnEmptyPasswordIsSentAsTheEmptyDigest) {
  SetText("Ed_Pwd1", "");
  SetText("Ed_Pwd2", "secret");
  window_->Click("Btn_Connect");
  // Both passwords are encoded, yet without a second user Create gets null for that user's name
  // and digest. Callback, rights query and server ping follow after Connect, as they need a
  // connected handle.
  EXPECT_EQ(CallsFrom("EncodeString"),
            (Texts{"EncodeString()", "EncodeString(secret)",
                   std::string("Create(TAVISERVER,127.0.0.1,sysadmin,") + kEmptyDigest + ",null,null)", "Connect(7)",
                   "SetCBNotification(7)", "SendQuery(7,-1)", "ActivateServerPing(7,1000)", "Pause(500)"}));
  // The library is given the address of the port and not of the window, so a callback reaches the
  // port first.
  EXPECT_EQ(api_.CallbackData, &window_->NotificationPort());
  EXPECT_NE(api_.Callback, nullptr);
  EXPECT_EQ(window_->ClientHandle(), 7);
  EXPECT_EQ(Shape(), TColour::Lime);
  EXPECT_EQ(targets_.Calls, Texts{"RefreshAllStates"});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionTest, ASecondUserGoesWithTheDigestOfItsPassword) {
  SetText("Ed_Server", "10.1.2.3");
  SetText("Ed_User1", "guard");
  SetText("Ed_Pwd1", "bravopine");
  SetText("Ed_User2", "chief");
  SetText("Ed_Pwd2", "pw");
  window_->Click("Btn_Connect");
  // The digests of "bravopine" and "pw".
  EXPECT_EQ(CallsFrom("Create").front(),
            "Create(TAVISERVER,10.1.2.3,guard,a782ef5bb7c24623888fe0e8adfc5561,chief,"
            "8fe4c11451281c094a6578e6ddbf5eed)");
}

TEST_F(ConnectionTest, ConnWhileConnectedEndsTheOldClientBeforeTheNewOneIsCreated) {
  window_->SetClientHandle(5);
  // A new handle that differs from the old 5 shows which client each call belongs to.
  api_.NextHandle = 9;
  window_->Click("Btn_Connect");
  // The first password is the installation's default one.
  const Texts expected{"ActivateServerPing(5,0)", "Disconnect(5)", "Destroy(5)", "EncodeString(bravopine)",
                       "EncodeString()"};
  // Without this check the range of five calls below could run past the end of the list.
  ASSERT_GE(api_.Calls.size(), expected.size());
  EXPECT_EQ(Texts(api_.Calls.begin(), api_.Calls.begin() + 5), expected);
  EXPECT_EQ(window_->ClientHandle(), 9);
}

TEST_F(ConnectionTest, AFailedConnectDestroysTheHandleShowsNoBoxAndLeavesTheLabelsBlack) {
  struct TCase {
    bool Answer;
    int32_t Result;
  };
  // Either sign of failure is enough: {false, 0} fails by the answer alone, {true, 3} by the
  // result alone.
  for (const TCase& c : {TCase{false, 0}, TCase{true, 3}, TCase{false, 3}}) {
    SCOPED_TRACE(std::to_string(c.Answer) + " " + std::to_string(c.Result));
    api_.Calls.clear();
    targets_.Calls.clear();
    api_.ConnectAnswer = c.Answer;
    api_.ConnectResult = c.Result;
    // With all rights on offer, black labels show that a failed connect does not evaluate them.
    api_.QueryBlock = ClientInfoBlock(0xFFFFFFFF);
    window_->Click("Btn_Connect");
    // A client that never connected is destroyed without a Disconnect and without switching off a
    // ping.
    EXPECT_EQ(CallsFrom("Connect"), (Texts{"Connect(7)", "Destroy(7)", "Pause(500)"}));
    EXPECT_EQ(window_->ClientHandle(), 0);
    EXPECT_EQ(Shape(), TColour::Black);
    EXPECT_EQ(BlackRights(), 13);
    EXPECT_EQ(targets_.Calls, Texts{"RefreshAllStates"});
  }
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionTest, DconWhileNotConnectedOnlyPaintsBlackAndRefreshes) {
  // Both are lime beforehand, so that black comes from the click and not from the initial state.
  Form().Get<TShapeState>("Shape_Connected").Brush = TColour::Lime;
  Form().Get<TLabelState>("Lab_RightSetup").Colour = TColour::Lime;
  window_->Click("Btn_Disconnect");
  EXPECT_EQ(api_.Calls, Texts{});
  EXPECT_EQ(Shape(), TColour::Black);
  EXPECT_EQ(BlackRights(), 13);
  EXPECT_EQ(targets_.Calls, Texts{"RefreshAllStates"});
}

TEST_F(ConnectionTest, DconWhileConnectedEndsTheClient) {
  window_->SetClientHandle(4);
  window_->Click("Btn_Disconnect");
  EXPECT_EQ(api_.Calls, (Texts{"ActivateServerPing(4,0)", "Disconnect(4)", "Destroy(4)"}));
  EXPECT_EQ(window_->ClientHandle(), 0);
}

TEST_F(ConnectionTest, AWindowThatGoesWhileConnectedEndsItsClientFirst) {
  window_->Click("Btn_Connect");
  // Drops the calls of the connect, leaving those made by the window's destruction.
  api_.Calls.clear();
  window_.reset();
  EXPECT_EQ(api_.Calls, (Texts{"ActivateServerPing(7,0)", "Disconnect(7)", "Destroy(7)"}));
}

TEST_F(ConnectionTest, TheRightsWordLightsTheLabelsOfItsBits) {
  struct TCase {
    uint32_t Rights;
    Texts Lime;
  };
  // The labels are listed in the form's order, not by bit: bits 1, 8 and 20 give Supervisor (bit
  // 8) before Setup (bit 1). Bits 0, 2 and 19 light nothing, and a full word lights all 13.
  const TCase cases[] = {
      {0, {}},
      {(1u << 1) | (1u << 8) | (1u << 20), {"Supervisor", "Setup", "Alarm actions"}},
      {(1u << 0) | (1u << 2) | (1u << 19), {}},
      {(1u << 9) | (1u << 10) | (1u << 11), {"Multi login", "Access database", "Control database"}},
      {(1u << 12) | (1u << 16) | (1u << 17) | (1u << 18),
       {"DirectAction", "Special actions", "Generic 1", "Generic 5"}},
      {0xFFFFFFFF,
       {"Supervisor", "Setup", "Multi login", "Access database", "Control database", "DirectAction",
        "Special actions", "Alarm actions", "Generic 1", "Generic 2", "Generic 3", "Generic 4", "Generic 5"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rights);
    api_.QueryBlock = ClientInfoBlock(c.Rights);
    // From the second case on the window is still connected, so the old client ends first and its
    // lime labels must go black again: the third case follows three lit labels and expects none.
    window_->Click("Btn_Connect");
    EXPECT_EQ(LimeRights(), c.Lime);
    EXPECT_EQ(BlackRights(), 13 - static_cast<int>(c.Lime.size()));
  }
  // The query names the first user.
  const Texts lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), Send(TextForm("?GetClientByName(\"sysadmin\")"))), lines.end());
}

TEST_F(ConnectionTest, AnAnswerOfAnotherTypeOrNoneLeavesTheLabelsBlack) {
  auto* nothing = new CSANothing();
  const std::vector<uint8_t> other = BinaryOf(nothing);
  nothing->Release();
  // The first block decodes to an answer that is no client info; the second is no block at all.
  for (const auto& block : {std::optional<std::vector<uint8_t>>(other), std::optional<std::vector<uint8_t>>()}) {
    Form().Get<TLabelState>("Lab_RightSetup").Colour = TColour::Lime;
    api_.QueryBlock = block;
    window_->Click("Btn_Connect");
    EXPECT_EQ(BlackRights(), 13);
    // Missing rights do not undo the connection, so the shape stays lime.
    EXPECT_EQ(Shape(), TColour::Lime);
  }
  // A block of the wrong type has to be given back to the library as well.
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

TEST_F(ConnectionTest, AFailingClientPingLogsItsErrorAndDisconnects) {
  api_.QueryBlock = ClientInfoBlock(1u << 1);
  window_->Click("Btn_Connect");
  ASSERT_EQ(LimeRights(), Texts{"Setup"});
  api_.Calls.clear();
  targets_.Calls.clear();
  window_->Timer("PingTimer");
  EXPECT_EQ(api_.Calls, Texts{"SendPing(7)"});
  const size_t lines = Lines().size();

  api_.PingAnswer = false;
  window_->Timer("PingTimer");
  ASSERT_EQ(Lines().size(), lines + 1);
  EXPECT_EQ(Lines().back(), Error("PING to server failed!"));
  // The first SendPing(7) is from the good tick before, as the calls were not cleared in between.
  EXPECT_EQ(api_.Calls, (Texts{"SendPing(7)", "SendPing(7)", "ActivateServerPing(7,0)", "Disconnect(7)", "Destroy(7)"}));
  EXPECT_EQ(window_->ClientHandle(), 0);
  EXPECT_EQ(Shape(), TColour::Black);
  EXPECT_EQ(BlackRights(), 13);
  EXPECT_EQ(targets_.Calls, Texts{"RefreshAllStates"});

  // Without a client the tick does nothing.
  api_.Calls.clear();
  window_->Timer("PingTimer");
  EXPECT_EQ(api_.Calls, Texts{});
}

}  // namespace
}  // namespace testclient_test
