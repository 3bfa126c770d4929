// The send dialog headless over a client library of the test's own: the port
// and speed lists, the table boxes, the clock pickers, and server mode with
// the list of matrix interface clients the server answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "tools/tavitext/send_form.h"
#include "tools/tavitext/user_client.h"

using namespace tavitext;
using namespace TaviAPI_Namespace;

namespace {

const char* kNoInterfaces = "There are no RK4/RK6 interfaces!";

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(2048);
  int32_t error = 0, used = 0;
  EXPECT_TRUE(CTaviMessage::WriteBinary(message, bytes.data(), 2048, error, used));
  bytes.resize(static_cast<size_t>(used));
  message->Release();
  return bytes;
}

std::vector<uint8_t> Client(int64_t number, const char* name, int32_t kind) {
  return Binary(new CSAClientInfo(number, name, name, "", kind, 0, false, 1, 0));
}

// A server behind the client library: the answer to the client query of each
// client number (none: the query times out), the queries asked, the calls made.
class TServerApi : public IUserClientApi {
 public:
  TServerApi() : m_former(SetUserClientApi(this)) {}
  ~TServerApi() override { SetUserClientApi(m_former); }

  int32_t InterfaceVersion() override { return 0x10001; }
  bool DialogConnect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) override {
    Captions.push_back(params.Caption);
    *handle = 3;
    m_connected = LoginSucceeds;
    return LoginSucceeds;
  }
  bool DialogDisconnect(int32_t*) override {
    ++Disconnects;
    m_connected = false;
    return true;
  }
  bool Connected(int32_t, bool* connected) override {
    *connected = m_connected;
    return true;
  }
  bool SetCBNotification(int32_t, TaviAPI_NotificationCallback, void*) override { return true; }
  bool GetAliasname(int32_t, const char**) override { return false; }
  bool GetAddress(int32_t, const char**) override { return false; }
  bool GetUsername(int32_t, const char**, const char**) override { return false; }
  bool GetPassword(int32_t, const char**, const char**) override { return false; }
  bool SendToMessage(int32_t, const char*, const void*, int32_t) override { return true; }
  bool SendQuery(int32_t, const void* buffer, int32_t size, void** answer, int32_t*answerSize,
                 int32_t timeout) override {
    int32_t error = 0, used = 0;
    CTaviMessage* query = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(buffer), size, error, used);
    auto* next = dynamic_cast<CSQGetNextClient*>(query);
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(timeout, 1000);
    if (!next) return false;
    EXPECT_FALSE(next->OnlyLoggedIn());
    const int64_t client = next->Client();
    query->Release();
    Asked.push_back(client);
    auto found = Answers.find(client);
    if (found == Answers.end()) return false;
    auto* block = new uint8_t[found->second.size()];
    std::memcpy(block, found->second.data(), found->second.size());
    *answer = block;
    *answerSize = static_cast<int32_t>(found->second.size());
    return true;
  }
  bool Destroy(int32_t) override {
    ++Destroyed;
    return true;
  }
  bool FreeArray(void* block) override {
    delete[] static_cast<uint8_t*>(block);
    return true;
  }
  bool EncodeString(char*, const char*, int32_t) override { return false; }
  int32_t LastErrorCode() override { return 0; }

  bool LoginSucceeds = true;
  std::map<int64_t, std::vector<uint8_t>> Answers;
  std::vector<int64_t> Asked;
  std::vector<std::string> Captions;
  int Disconnects = 0;
  int Destroyed = 0;

 private:
  bool m_connected = false;
  IUserClientApi* m_former;
};

class SendForm : public ::testing::Test {
 protected:
  SendForm() {
    form.Create();
    form.BeginShow(true);
  }
  ~SendForm() override { form.EndShow(); }

  bool Visible(const char* name) { return form.Form().FindControl(name)->Visible; }
  std::string ButtonCaption() { return form.Form().Get<TButtonState>("HalcyraButton").Caption; }
  std::vector<std::string> Interfaces() {
    std::vector<std::string> names;
    for (const auto& item : form.Form().Get<TComboBoxState>("CbHalcyraInterface").Items) names.push_back(item.Text);
    return names;
  }

  TScriptedDialogServices dialogs;
  TServerApi server;
  TSendForm form;
};

TEST_F(SendForm, CreationListsTheComPortsAndChoosesTheFastestSpeed) {
  const auto& ports = form.Form().Get<TComboBoxState>("PortCombo");
  ASSERT_EQ(ports.Items.size(), 255u);
  EXPECT_EQ(ports.Items[0].Text, "COM1");
  EXPECT_EQ(ports.Items[254].Text, "COM255");
  EXPECT_EQ(ports.ItemIndex, 0);
  EXPECT_EQ(ports.Text, "COM1");
  const auto& speed = form.Form().Get<TComboBoxState>("SpeedCombo");
  ASSERT_EQ(speed.Items.size(), 8u);
  EXPECT_EQ(speed.Items[6].Text, "56600 Baud");
  EXPECT_EQ(speed.Text, "115200 Baud");
  EXPECT_EQ(speed.ItemIndex, 7);
  EXPECT_FALSE(form.Form().Get<TCheckBoxState>("SpecialCheck").Checked());
  // The showing starts in serial mode with no connection.
  EXPECT_TRUE(Visible("GbCommunicationSettings"));
  EXPECT_FALSE(Visible("GbHalcyra"));
  EXPECT_EQ(ButtonCaption(), "Send via &Halcyra");
  EXPECT_EQ(form.Connection(), nullptr);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SendForm, SendAllChecksAndDisablesTheBoxesAndFollowingLeavesOnlyTheInputTexts) {
  auto boxes = [&] {
    std::string states;
    for (const char* name : TSendForm::kBoxes) {
      const auto& box = form.Form().Get<TCheckBoxState>(name);
      states += box.Checked() ? (box.Enabled ? 'X' : 'x') : (box.Enabled ? 'O' : 'o');
    }
    return states;
  };
  ASSERT_TRUE(form.Click("SendSelected"));
  EXPECT_EQ(boxes(), "XOOOOOO");
  form.Click("MacroCheck");
  EXPECT_EQ(boxes(), "XOOXOOO");
  ASSERT_TRUE(form.Click("SendAll"));
  EXPECT_EQ(boxes(), "xxxxxxx");
  ASSERT_TRUE(form.Click("SendSelected"));
  EXPECT_EQ(boxes(), "XOOOOOO");
}

TEST_F(SendForm, TheClockControlsFollowTheBoxAndTheTimerUntilTheTimeIsEdited) {
  compat::CalendarTime now{2026, 12, 30, 6, 45, 10, 0};
  form.Clock = [&] { return now; };
  const char* clockControls[] = {"DateLabel", "DatePicker", "TimePicker", "TimeLabel"};
  for (const char* name : clockControls) EXPECT_FALSE(form.Form().FindControl(name)->Enabled) << name;
  form.Click("SetRTCCheck");
  for (const char* name : clockControls) EXPECT_TRUE(form.Form().FindControl(name)->Enabled) << name;

  auto& date = form.Form().Get<TDateTimePickerState>("DatePicker");
  auto& time = form.Form().Get<TDateTimePickerState>("TimePicker");
  ASSERT_TRUE(form.Timer("UpdateTimer"));
  EXPECT_EQ(date.Date, (TDateValue{2026, 12, 30}));
  EXPECT_EQ(time.Time, (TTimeValue{6, 45, 10, 0}));
  // A changed date is overwritten by the next tick.
  date.Date = {2027, 1, 1};
  form.Change("DatePicker");
  now.second = 11;
  ASSERT_TRUE(form.Timer("UpdateTimer"));
  EXPECT_EQ(date.Date, (TDateValue{2026, 12, 30}));
  EXPECT_EQ(time.Time, (TTimeValue{6, 45, 11, 0}));
  // A changed time stops the refresh of both pickers.
  time.Time = {22, 0, 0, 0};
  form.Change("TimePicker");
  now = {2026, 12, 31, 8, 0, 0, 0};
  EXPECT_FALSE(form.Timer("UpdateTimer"));
  EXPECT_EQ(date.Date, (TDateValue{2026, 12, 30}));
  EXPECT_EQ(time.Time, (TTimeValue{22, 0, 0, 0}));
  // The next showing refreshes again.
  form.EndShow();
  form.BeginShow(true);
  ASSERT_TRUE(form.Timer("UpdateTimer"));
  EXPECT_EQ(date.Date, (TDateValue{2026, 12, 31}));
  EXPECT_EQ(time.Time, (TTimeValue{8, 0, 0, 0}));
}

TEST_F(SendForm, ServerModeListsTheMatrixInterfaceClientsAndAnyOtherAnswerEndsTheList) {
  struct TCase {
    const char* name;
    std::map<int64_t, std::vector<uint8_t>> answers;
    std::vector<std::string> interfaces;
    std::vector<int64_t> asked;
  };
  const TCase cases[] = {
      {"two matrix interfaces among others",
       {{1, Client(4, "Operator", 1)}, {4, Client(6, "Matrix A", 9)}, {6, Client(9, "Matrix B", 9)},
        {9, Client(12, "Recorder", 3)}},
       {"Matrix A", "Matrix B"},
       {1, 4, 6, 9, 12}},
      {"a query that times out ends the list", {{1, Client(5, "Matrix A", 9)}}, {"Matrix A"}, {1, 5}},
      {"an answer of another type ends the list",
       {{1, Client(2, "Matrix A", 9)}, {2, Binary(new CSQGetNextClient(false, 3))}, {3, Client(4, "Matrix B", 9)}},
       {"Matrix A"},
       {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Answers = c.answers;
    server.Asked.clear();
    ASSERT_TRUE(form.Click("HalcyraButton"));
    ASSERT_NE(form.Connection(), nullptr);
    EXPECT_EQ(Interfaces(), c.interfaces);
    EXPECT_EQ(server.Asked, c.asked);
    EXPECT_EQ(form.Form().Get<TComboBoxState>("CbHalcyraInterface").Text, c.interfaces.front());
    EXPECT_FALSE(Visible("GbCommunicationSettings"));
    EXPECT_TRUE(Visible("GbHalcyra"));
    EXPECT_EQ(ButtonCaption(), "Send via COM &port");
    // The second click goes back to serial mode.
    const int disconnects = server.Disconnects;
    form.Click("HalcyraButton");
    EXPECT_EQ(form.Connection(), nullptr);
    EXPECT_EQ(server.Disconnects, disconnects + 1);
    EXPECT_TRUE(Visible("GbCommunicationSettings"));
    EXPECT_FALSE(Visible("GbHalcyra"));
    EXPECT_EQ(ButtonCaption(), "Send via &Halcyra");
  }
  EXPECT_EQ(server.Captions, std::vector<std::string>(3, "Halcyra login"));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SendForm, AServerWithoutMatrixInterfacesGivesTheErrorAndStaysInSerialMode) {
  server.Answers = {{1, Client(2, "Operator", 1)}, {2, Client(3, "Recorder", 3)}};
  dialogs.ExpectMessage("", kNoInterfaces, ModalResult::Ok);
  ASSERT_TRUE(form.Click("HalcyraButton"));
  EXPECT_EQ(form.Connection(), nullptr);
  EXPECT_EQ(server.Disconnects, 1);
  EXPECT_EQ(server.Destroyed, 1);
  EXPECT_TRUE(Visible("GbCommunicationSettings"));
  EXPECT_FALSE(Visible("GbHalcyra"));
  EXPECT_EQ(ButtonCaption(), "Send via &Halcyra");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SendForm, AFailedLoginStaysInSerialModeWithoutAMessage) {
  server.LoginSucceeds = false;
  ASSERT_TRUE(form.Click("HalcyraButton"));
  EXPECT_EQ(form.Connection(), nullptr);
  EXPECT_EQ(server.Destroyed, 1);
  EXPECT_TRUE(server.Asked.empty());
  EXPECT_TRUE(Visible("GbCommunicationSettings"));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(SendFormShowing, ThePickersStartAtThePresentMoment) {
  TScriptedDialogServices dialogs;
  TSendForm form;
  form.Clock = [] { return compat::CalendarTime{2026, 12, 30, 6, 55, 1, 0}; };
  form.Create();
  EXPECT_EQ(form.Form().Get<TDateTimePickerState>("DatePicker").Date, (TDateValue{2026, 12, 30}));
  EXPECT_EQ(form.Form().Get<TDateTimePickerState>("TimePicker").Time, (TTimeValue{6, 55, 1, 0}));
}

TEST(SendFormShowing, TheChoicesGoInAndComeBackAndCancelClosesTheConnection) {
  TScriptedDialogServices dialogs;
  TServerApi server;
  server.Answers = {{1, Client(2, "Matrix A", 9)}};
  TSendForm form;
  form.Create();
  TSendDialogChoice& choice = form.Choice();
  choice.SendAll = false;
  choice.Boxes = {false, false, true, false, false, false, false};
  dialogs.ExpectModal("TSendForm", [&](TFormPresenter& shown) {
    EXPECT_TRUE(shown.Form().Get<TRadioButtonState>("SendSelected").Checked);
    EXPECT_TRUE(shown.Form().Get<TCheckBoxState>("OutputCheck").Checked());
    EXPECT_FALSE(shown.Form().Get<TCheckBoxState>("InputCheck").Checked());
    EXPECT_TRUE(shown.Form().Get<TCheckBoxState>("OutputCheck").Enabled);
    shown.ChooseItem("PortCombo", 2);
    shown.ChooseItem("SpeedCombo", 6);
    shown.Click("CbHandshake");
    shown.Click("HalcyraButton");
    shown.Click("OKButton");
  });
  ASSERT_EQ(form.ShowModal(), ModalResult::Ok);
  EXPECT_FALSE(choice.SendAll);
  EXPECT_EQ(choice.Boxes, (std::array<bool, 7>{false, false, true, false, false, false, false}));
  EXPECT_EQ(choice.PortName, "COM3");
  EXPECT_EQ(choice.SpeedIndex, 6);
  EXPECT_TRUE(choice.HandshakeDisabled);
  EXPECT_EQ(choice.Connection, form.Connection());
  EXPECT_NE(choice.Connection, nullptr);
  EXPECT_EQ(choice.InterfaceName, "Matrix A");
  form.ReleaseConnection();
  EXPECT_EQ(form.Connection(), nullptr);
  EXPECT_EQ(server.Disconnects, 1);

  dialogs.ExpectModal("TSendForm", [&](TFormPresenter& shown) {
    shown.Click("HalcyraButton");
    shown.Click("CancelButton");
  });
  EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
  EXPECT_EQ(form.Connection(), nullptr);
  EXPECT_EQ(server.Disconnects, 2);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
