// The server connection of the send run over a client library of the test's
// own: the connection dialog's record, the connection data after the dialog,
// queries and their answers, sends, the notifications and the version check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "dialogs/common/form_types.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "messages/actions/act_system.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "tools/tavitext/user_client.h"

using namespace tavitext;
using namespace TaviAPI_Namespace;

namespace {

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(2048);
  int32_t error = 0, used = 0;
  EXPECT_TRUE(CTaviMessage::WriteBinary(message, bytes.data(), 2048, error, used));
  bytes.resize(static_cast<size_t>(used));
  message->Release();
  return bytes;
}

// The two libraries as the test sets them up; every call is recorded.
class TTestApi : public IUserClientApi {
 public:
  TTestApi() : m_former(SetUserClientApi(this)) {}
  ~TTestApi() override { SetUserClientApi(m_former); }

  int32_t InterfaceVersion() override { return Version; }
  bool DialogConnect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) override {
    Params = params;
    *handle = 7;
    IsConnected = DialogAnswer;
    return DialogAnswer;
  }
  bool DialogDisconnect(int32_t* handle) override {
    Calls.push_back("disconnect " + std::to_string(*handle));
    IsConnected = false;
    return true;
  }
  bool Connected(int32_t, bool* connected) override {
    *connected = IsConnected;
    return true;
  }
  bool SetCBNotification(int32_t, TaviAPI_NotificationCallback callback, void* userData) override {
    Callback = callback;
    UserData = userData;
    return true;
  }
  bool GetAliasname(int32_t, const char** alias) override {
    *alias = "Head office";
    return true;
  }
  bool GetAddress(int32_t, const char** address) override {
    *address = "10.0.0.5";
    return true;
  }
  bool GetUsername(int32_t, const char** user, const char** second) override {
    *user = "admin";
    *second = "";
    return true;
  }
  bool GetPassword(int32_t, const char**, const char**) override { return false; }
  bool SendToMessage(int32_t, const char* recipient, const void* buffer, int32_t size) override {
    Sent.emplace_back(recipient, std::vector<uint8_t>(static_cast<const uint8_t*>(buffer),
                                                      static_cast<const uint8_t*>(buffer) + size));
    return AcceptSends;
  }
  bool SendQuery(int32_t, const void*, int32_t, void** answer, int32_t* answerSize, int32_t timeout) override {
    Timeout = timeout;
    if (Answer.empty()) return false;
    auto* block = new uint8_t[Answer.size()];
    std::memcpy(block, Answer.data(), Answer.size());
    *answer = block;
    *answerSize = static_cast<int32_t>(Answer.size());
    Handed.push_back(block);
    return true;
  }
  bool Destroy(int32_t handle) override {
    Calls.push_back("destroy " + std::to_string(handle));
    return true;
  }
  bool FreeArray(void* block) override {
    Freed.push_back(block);
    delete[] static_cast<uint8_t*>(block);
    return true;
  }
  bool EncodeString(char* destination, const char* source, int32_t size) override {
    std::snprintf(destination, static_cast<size_t>(size), "digest of %s", source);
    return true;
  }
  int32_t LastErrorCode() override { return 10061; }

  int32_t Version = 0x10001;
  bool DialogAnswer = true;
  bool IsConnected = false;
  bool AcceptSends = true;
  TaviAPIDlgs_ConnectParams Params{};
  TaviAPI_NotificationCallback Callback = nullptr;
  void* UserData = nullptr;
  std::vector<std::string> Calls;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Sent;
  std::vector<uint8_t> Answer;
  std::vector<void*> Handed;
  std::vector<void*> Freed;
  int32_t Timeout = 0;

 private:
  IUserClientApi* m_former;
};

}  // namespace

TEST(ConnectParams, HoldAtMost127CaptionCharactersAndTheWindowCutTo32Bits) {
  const TaviAPIDlgs_ConnectParams params = MakeConnectParams(0x123456789ull, std::string(200, 'x'));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&params);
  EXPECT_EQ(params.Size, 136);
  EXPECT_EQ(params.OwnerWindow, 0x23456789);
  EXPECT_EQ(std::string(params.Caption), std::string(127, 'x'));
  EXPECT_EQ(bytes[4 + 126], 'x');
  EXPECT_EQ(bytes[131], 0);
  const TaviAPIDlgs_ConnectParams shortOne = MakeConnectParams(0, "Halcyra login");
  EXPECT_EQ(std::string(shortOne.Caption), "Halcyra login");
  for (size_t i = 4 + 13; i < 132; ++i) EXPECT_EQ(reinterpret_cast<const uint8_t*>(&shortOne)[i], 0) << i;
}

TEST(UserClient, ACancelledDialogLeavesTheDefaultsAndOpenFails) {
  TTestApi api;
  api.DialogAnswer = false;
  {
    TTaviUserClient client(42, "Halcyra login");
    EXPECT_EQ(std::string(api.Params.Caption), "Halcyra login");
    EXPECT_EQ(client.AliasName, "New connection");
    EXPECT_EQ(client.Address, "localhost");
    EXPECT_EQ(client.UserName, "");
    EXPECT_EQ(client.Password, "");
    EXPECT_FALSE(client.Open());
    EXPECT_EQ(api.Callback, nullptr);
  }
  // Not connected: only destroyed.
  EXPECT_EQ(api.Calls, std::vector<std::string>{"destroy 7"});
}

TEST(UserClient, AConnectionCopiesTheLibrarysDataAndRegistersTheCallback) {
  TTestApi api;
  {
    TTaviUserClient client(0, "Halcyra login");
    EXPECT_EQ(client.AliasName, "Head office");
    EXPECT_EQ(client.Address, "10.0.0.5");
    EXPECT_EQ(client.UserName, "admin");
    // A call that failed copies nothing.
    EXPECT_EQ(client.Password, "");
    ASSERT_TRUE(client.Open());
    EXPECT_EQ(api.UserData, &client);
    client.SetPassword("secret");
    EXPECT_EQ(client.Password, "digest of secret");
    client.SetPassword(nullptr);
    EXPECT_EQ(client.Password, "");
  }
  EXPECT_EQ(api.Calls, (std::vector<std::string>{"disconnect 7", "destroy 7"}));
}

TEST(UserClient, QueriesReturnOnlyStateAnswersAndFreeEveryAnswer) {
  TTestApi api;
  TTaviUserClient client(0, "");
  // A state answer comes back to the caller.
  api.Answer = Binary(new CSAClientInfo(5, "matrix", "Matrix", "", 3, 0, false, 1, 0));
  CTaviMessage* query = new CSQGetNextClient(true, 4);
  CTaviMessage* answer = client.SendQuery(query, 500);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(static_cast<CSAClientInfo*>(answer)->Username(), "matrix");
  answer->Release();
  EXPECT_EQ(api.Timeout, 500);
  // Anything else is dropped; its buffer is freed all the same.
  api.Answer = Binary(new CActSendRawData(0, "x", "y"));
  EXPECT_EQ(client.SendQuery(query, 500), nullptr);
  // No answer at all.
  api.Answer.clear();
  EXPECT_EQ(client.SendQuery(query, 500), nullptr);
  query->Release();
  EXPECT_EQ(api.Freed, api.Handed);
  EXPECT_EQ(api.Freed.size(), 2u);
}

TEST(UserClient, RawDataGoesToTheRecipientAndARefusalTellsTheLibrarysError) {
  TTestApi api;
  TTaviUserClient client(0, "");
  ASSERT_TRUE(client.SendRawData("Matrix", 0, "Matrix", "TSI0\r\n"));
  ASSERT_EQ(api.Sent.size(), 1u);
  EXPECT_EQ(api.Sent[0].first, "Matrix");
  int32_t error = 0, used = 0;
  CTaviMessage* sent = CTaviMessage::CreateFromBinary(api.Sent[0].second.data(),
                                                      static_cast<int32_t>(api.Sent[0].second.size()), error, used);
  ASSERT_NE(sent, nullptr);
  auto* action = dynamic_cast<CActSendRawData*>(sent);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->ClientName(), "Matrix");
  EXPECT_EQ(action->RawData(), "TSI0\r\n");
  sent->Release();
  api.AcceptSends = false;
  EXPECT_FALSE(client.SendRawData("Matrix", 0, "Matrix", "TSA0\r\n"));
  EXPECT_EQ(client.LastError(), 10061);
  // No action, no send.
  EXPECT_FALSE(client.SendToMessage("Matrix", nullptr));
  EXPECT_EQ(api.Sent.size(), 2u);
}

TEST(UserClient, NotificationsReachTheirEventsAndNoExceptionLeavesTheCallback) {
  TTestApi api;
  TTaviUserClient client(0, "");
  std::vector<std::string> seen;
  client.OnSetupModified = [&] { seen.push_back("setup"); };
  client.OnDisconnected = [&] { seen.push_back("lost"); };
  client.OnServerShutdown = [&](int32_t a, int32_t b) { seen.push_back("shutdown " + std::to_string(a) + " " + std::to_string(b)); };
  client.OnMessage = [&](CTaviMessage& message) {
    auto* action = dynamic_cast<CActSendRawData*>(&message);
    seen.push_back(action ? action->RawData() : "another message");
    throw std::runtime_error("not here");
  };
  const int32_t shutdown[2] = {3, 9};
  const std::vector<uint8_t> bytes = Binary(new CActSendRawData(0, "a", "b"));
  const TaviAPI_MessageRecord record{bytes.data(), static_cast<int32_t>(bytes.size())};
  TTaviUserClient::UserClientNotify(&client, 0, 0);
  TTaviUserClient::UserClientNotify(&client, 10, 0);
  TTaviUserClient::UserClientNotify(&client, 11, reinterpret_cast<intptr_t>(shutdown));
  TTaviUserClient::UserClientNotify(&client, 12, reinterpret_cast<intptr_t>(&record));
  TTaviUserClient::UserClientNotify(&client, 5, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"setup", "lost", "shutdown 3 9", "b"}));
}

TEST(ProcApiVersion, OnlyVersion65537IsTaken) {
  for (int32_t version : {65536, 65538, 65537}) {
    TTestApi api;
    api.Version = version;
    TScriptedDialogServices dialogs;
    char path[300] = {};
    ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
    if (version != 65537)
      dialogs.ExpectMessage(path, "Invalid interface version of TaviProcAPI.dll", ModalResult::Ok);
    int exitCode = -1;
    EXPECT_EQ(CheckProcAPIVersion([&](int code) { exitCode = code; }), version == 65537) << version;
    EXPECT_EQ(exitCode, version == 65537 ? -1 : 1) << version;
    EXPECT_EQ(dialogs.Problems(), "") << version;
  }
}
