// What the test client's headless tests share: a registry folder of their own,
// the keys and values they write and read, a client library double that records
// its calls, and a main window whose pauses are recorded instead of waited.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/md5.h"
#include "compat/registry.h"
#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"

namespace testclient_test {

class TRecordingClientApi : public ITestClientApi {
 public:
  // The real digest, so that the tests see what the library would send.
  bool EncodeString(char* destination, const char* source, int32_t size) override {
    TMD5Result result;
    const std::string digest = MD5Text(result, source);
    Calls.push_back("EncodeString(" + std::string(source) + ")");
    if (size < 33) return false;
    std::memcpy(destination, digest.c_str(), 33);
    return true;
  }
  bool Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password,
              const char* secondUser, const char* secondPassword) override {
    auto text = [](const char* value) { return value ? std::string(value) : std::string("null"); };
    *handle = NextHandle;
    return Record("Create(" + text(alias) + "," + text(address) + "," + text(user) + "," + text(password) + "," +
                  text(secondUser) + "," + text(secondPassword) + ")");
  }
  bool Connect(int32_t handle, int32_t* result) override {
    *result = ConnectResult;
    Calls.push_back("Connect(" + std::to_string(handle) + ")");
    return ConnectAnswer;
  }
  bool SetCBNotification(int32_t handle, TTestClientNotificationCallback callback, void* userData) override {
    Callback = callback;
    CallbackData = userData;
    return Record("SetCBNotification(" + std::to_string(handle) + ")");
  }
  bool SendPing(int32_t handle) override {
    Calls.push_back("SendPing(" + std::to_string(handle) + ")");
    return PingAnswer;
  }
  bool ActivateServerPing(int32_t handle, int32_t interval) override {
    return Record("ActivateServerPing(" + std::to_string(handle) + "," + std::to_string(interval) + ")");
  }
  bool Disconnect(int32_t handle) override { return Record("Disconnect(" + std::to_string(handle) + ")"); }
  bool Destroy(int32_t handle) override { return Record("Destroy(" + std::to_string(handle) + ")"); }
  bool SendMessage(int32_t handle, const void* buffer, int32_t size) override {
    Keep(buffer, size);
    return Record("SendMessage(" + std::to_string(handle) + ")");
  }
  bool SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) override {
    Keep(buffer, size);
    return Record("SendToMessage(" + std::to_string(handle) + "," + recipient + ")");
  }
  // Hands out a copy of the answer block (none when it is unset) in a block of its own.
  bool SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answerSize,
                 int32_t timeout) override {
    Keep(buffer, size);
    *answer = nullptr;
    *answerSize = 0;
    std::optional<std::vector<uint8_t>> given = QueryBlock;
    if (Answers) given = Answers(Sent);
    if (given) {
      auto* block = new uint8_t[given->size() + 1];
      std::memcpy(block, given->data(), given->size());
      *answer = block;
      *answerSize = static_cast<int32_t>(given->size());
      ++BlocksHandedOut;
    }
    return Record("SendQuery(" + std::to_string(handle) + "," + std::to_string(timeout) + ")");
  }
  bool FreeArray(void* block) override {
    delete[] static_cast<uint8_t*>(block);
    ++BlocksFreed;
    Calls.push_back("FreeArray");
    return true;
  }

  std::vector<std::string> Calls;
  bool Answer = true;
  int32_t NextHandle = 7;
  bool ConnectAnswer = true;
  int32_t ConnectResult = 0;
  bool PingAnswer = true;
  TTestClientNotificationCallback Callback = nullptr;
  void* CallbackData = nullptr;
  // The bytes of the last message sent or query asked.
  std::vector<uint8_t> Sent;
  std::optional<std::vector<uint8_t>> QueryBlock;
  // When set, the answer block of each query's bytes in place of QueryBlock.
  std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& query)> Answers;
  int BlocksHandedOut = 0;
  int BlocksFreed = 0;

 private:
  void Keep(const void* buffer, int32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    Sent.assign(bytes, bytes + size);
  }
  bool Record(std::string call) {
    Calls.push_back(std::move(call));
    return Answer;
  }
};

// HKCU of a registry folder of the test's own.
class TestClientTest : public ::testing::Test {
 protected:
  // A main window over the double, made (FormCreate ran) with the arguments.
  std::unique_ptr<TForm_TaviAPITestMain> Window(std::vector<std::string> arguments = {}) {
    TTestClientContext context;
    context.Arguments = std::move(arguments);
    context.Api = &api_;
    context.Clock = Clock;
    context.PostToWindowThread = Post;
    context.Pause = [this](int milliseconds) {
      Pauses.push_back(milliseconds);
      api_.Calls.push_back("Pause(" + std::to_string(milliseconds) + ")");
    };
    auto window = std::make_unique<TForm_TaviAPITestMain>(std::move(context));
    window->Create();
    return window;
  }

  static compat::RegistryKey Key(const std::string& path) { return compat::testing::CurrentUserKey(path); }
  static bool Exists(const std::string& path) { return compat::testing::CurrentUserKeyExists(path); }
  static std::string Values(const std::string& path) { return compat::testing::CurrentUserValues(path); }
  static std::vector<std::string> SubKeys(const std::string& path) { return compat::testing::CurrentUserSubKeys(path); }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  TRecordingClientApi api_;
  std::vector<int> Pauses;
  // The window thread's queue of the windows made after it is set.
  std::function<bool(std::function<void()>)> Post;
  // The communication log's clock for the windows made after it is set.
  std::function<std::chrono::system_clock::time_point()> Clock;
};

inline constexpr char kCurrentKey[] = "\\Software\\Quandrel\\Halcyra\\TaviApiTestClient";
inline constexpr char kLegacyKey[] = "\\Software\\Qu\xC3\xA4ndrel\\Halcyra\\TaviApiTestClient";

}  // namespace testclient_test
