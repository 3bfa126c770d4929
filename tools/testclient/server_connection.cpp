// The main window's connection to the server: one user-port client with one or
// two users, the client's ping of the server and the rights of the first user.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"
#include "tools/testclient/received_action_targets.h"
#include "tools/testclient/server_notifications.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kDigestBufferSize = 33;
constexpr char kServerAlias[] = "TAVISERVER";
constexpr int32_t kServerPingInterval = 1000;
constexpr int kRefreshPause = 500;

// The right labels by the bit of the rights word that lights them.
constexpr std::array<std::pair<int, std::string_view>, 13> kRightBits{{
    {1, "Lab_RightSetup"},
    {8, "Lab_RightSupervisor"},
    {9, "Lab_RightMultiLogin"},
    {10, "Lab_RightAccessDatabase"},
    {11, "Lab_RightControlDatabase"},
    {12, "Lab_RightGeneric1"},
    {13, "Lab_RightGeneric2"},
    {14, "Lab_RightGeneric3"},
    {15, "Lab_RightGeneric4"},
    {16, "Lab_RightGeneric5"},
    {17, "Lab_RightDirectAction"},
    {18, "Lab_RightSpecialActions"},
    {20, "Lab_RightAlarmActions"},
}};

}  // namespace

// Replaces any present connection by a new one. Whatever the outcome, the handle, the lamp and the
// right labels end up agreeing, and the panels are refreshed after a short pause.
void TForm_TaviAPITestMain::Btn_ConnectClick() {
  DisconnectFromServer();
  TFormState& f = Form();
  ITestClientApi& api = Api();
  std::array<char, kDigestBufferSize> digest1{};
  std::array<char, kDigestBufferSize> digest2{};
  api.EncodeString(digest1.data(), f.Get<TEditState>("Ed_Pwd1").Text.c_str(), kDigestBufferSize);
  api.EncodeString(digest2.data(), f.Get<TEditState>("Ed_Pwd2").Text.c_str(), kDigestBufferSize);
  const std::string& user2 = f.Get<TEditState>("Ed_User2").Text;
  // Without a second user name both second arguments are null, even if a second password was
  // typed. The pointers lead into the form's texts and the local digests, so these must stay
  // unchanged until Create returns.
  const char* secondUser = user2.empty() ? nullptr : user2.c_str();
  const char* secondDigest = user2.empty() ? nullptr : digest2.data();

  int32_t handle = 0;
  api.Create(&handle, kServerAlias, f.Get<TEditState>("Ed_Server").Text.c_str(), f.Get<TEditState>("Ed_User1").Text.c_str(),
             digest1.data(), secondUser, secondDigest);
  SetClientHandle(handle);
  int32_t result = -1;
  // Both the call and its result must report success; the start value of -1 makes a result that
  // was never set count as a failure.
  if (api.Connect(handle, &result) && result == 0) {
    // The library gets a bare pointer as user data, so the port has to live as long as callbacks
    // can arrive.
    api.SetCBNotification(handle, NotificationCallback, m_notifications.get());
    f.Get<TShapeState>("Shape_Connected").Brush = TColour::Lime;
    ShowUserRights();
    api.ActivateServerPing(handle, kServerPingInterval);
  } else {
    api.Destroy(handle);
    SetClientHandle(0);
    f.Get<TShapeState>("Shape_Connected").Brush = TColour::Black;
    // With the handle at 0 this only turns the labels black.
    ShowUserRights();
  }
  Pause(kRefreshPause);
  m_targets->RefreshAllStates();
}

void TForm_TaviAPITestMain::Btn_DisconnectClick() {
  DisconnectFromServer();
  m_targets->RefreshAllStates();
  ShowUserRights();
}

void TForm_TaviAPITestMain::PingTimerTimer() {
  // Nothing to do without a connection or after a good ping. A failed one ends the connection just
  // as the button would.
  if (ClientHandle() == 0 || Api().SendPing(ClientHandle())) return;
  Log().LogLine(kLogError, "PING to server failed!");
  Btn_DisconnectClick();
}

// All labels go black first, so each early return leaves them dark instead of showing old rights.
void TForm_TaviAPITestMain::ShowUserRights() {
  TFormState& f = Form();
  for (const auto& [bit, label] : kRightBits) f.Get<TLabelState>(std::string(label)).Colour = TColour::Black;
  if (ClientHandle() == 0) return;
  CTaviMessage* answer = QueryClientByName(f.Get<TEditState>("Ed_User1").Text);
  if (!answer) return;
  // The unchecked cast relies on QueryClientByName letting no other class through. A word of
  // 0x0102 has bits 1 and 8 set and lights Lab_RightSetup and Lab_RightSupervisor.
  const auto rights = static_cast<uint32_t>(static_cast<const CSAClientInfo*>(answer)->AccessProfile());
  for (const auto& [bit, label] : kRightBits)
    if (rights & (1u << bit)) f.Get<TLabelState>(std::string(label)).Colour = TColour::Lime;
  answer->Release();
}

// Gives an answer whose reference the caller must release, or null. An answer of another class is
// released here.
CTaviMessage* TForm_TaviAPITestMain::QueryClientByName(const std::string& user) {
  CTaviMessage* answer = Sender().SendResourceQuery(new CSQGetClientByName(user.c_str()));
  if (answer && !dynamic_cast<CSAClientInfo*>(answer)) {
    answer->Release();
    answer = nullptr;
  }
  return answer;
}
