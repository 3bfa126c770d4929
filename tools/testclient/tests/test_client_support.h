// What the test client's headless tests share: a registry folder of their own,
// the keys and values they write and read, a client library double that records
// its calls, and a main window whose pauses are recorded instead of waited.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"

namespace testclient_test {

class TRecordingClientApi : public ITestClientApi {
 public:
  bool ActivateServerPing(int32_t handle, int32_t interval) override {
    return Record("ActivateServerPing(" + std::to_string(handle) + "," + std::to_string(interval) + ")");
  }
  bool Disconnect(int32_t handle) override { return Record("Disconnect(" + std::to_string(handle) + ")"); }
  bool Destroy(int32_t handle) override { return Record("Destroy(" + std::to_string(handle) + ")"); }

  std::vector<std::string> Calls;
  bool Answer = true;

 private:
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
};

inline constexpr char kCurrentKey[] = "\\Software\\Quandrel\\Halcyra\\TaviApiTestClient";
inline constexpr char kLegacyKey[] = "\\Software\\Qu\xC3\xA4ndrel\\Halcyra\\TaviApiTestClient";

}  // namespace testclient_test
