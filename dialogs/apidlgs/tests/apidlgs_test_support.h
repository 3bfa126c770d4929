// What the tests of the saved connections share: a registry folder of their
// own, the keys and values they write, and a client API that records its
// calls (the digests still come from libTaviProcAPI.so).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/tests/registry_test_support.h"
#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/connections_registry.h"
#include "dialogs/apidlgs/dial_up_connection.h"
#include "registry_folder.h"

namespace apidlgs_test {

// HALCYRA_REGISTRY in a temporary folder for the lifetime of the test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = std::make_unique<TRegistryFolder>(); }
  void TearDown() override { folder_.reset(); }

  // The key below HKCU, created.
  static compat::RegistryKey Key(const std::string& path) { return compat::testing::CurrentUserKey(path); }
  static compat::RegistryKey Connection(const std::string& name) { return Key(std::string(kConnectionsKey) + "\\" + name); }
  static bool Exists(const std::string& path) { return compat::testing::CurrentUserKeyExists(path); }
  // The values of a key as "name=type:data" lines in stored order (dwords as numbers).
  static std::string Values(const std::string& path) { return compat::testing::CurrentUserValues(path); }
  static std::string ConnectionValues(const std::string& name) { return Values(std::string(kConnectionsKey) + "\\" + name); }
  // The current user's hive file as it is on disk.
  std::string HiveFile() const {
    std::ifstream in(Folder() + "/HKCU.reg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& Folder() const { return folder_->Folder(); }

 private:
  std::unique_ptr<TRegistryFolder> folder_;
};

// Writes a whole saved connection as the table gives it.
inline void WriteConnection(const compat::RegistryKey& key, const std::string& address, const std::string& user,
                            int32_t save, const std::string& digest, int32_t type) {
  key.WriteString("Address", address);
  key.WriteString("UserName", user);
  key.WriteDword("ConfigBool", static_cast<uint32_t>(save));
  key.WriteDword("AutoConnect", 0);
  key.WriteString("ConfigState", digest);
  key.WriteDword("ConnectionType", static_cast<uint32_t>(type));
}

inline constexpr char kDigestOfGeheim[] = "e8636ea013e682faf61f56ce1cb1ab5c";  // md5("geheim")
inline constexpr char kDigestOfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";  // md5("")

// The warning when a connection is named as another one is.
inline constexpr char kNameTaken[] = "This name is already used by another connection! Specify another name.";

// Records every family call as "TaviAPI_Database_Create(Office, 10.0.0.5, ...)".
class TRecordingClientApi : public TProcApiClient {
 public:
  static std::string Family(int32_t kind) {
    switch (kind) {
      case ClientKind::Database: return "TaviAPI_Database_";
      case ClientKind::Setup: return "TaviAPI_SetupClient_";
      case ClientKind::Device: return "TaviAPI_DeviceClient_";
      default: return "TaviAPI_Unknown_";
    }
  }
  bool Create(int32_t kind, int32_t* handle, const char* alias, const char* address, const char* user,
              const char* password, const char* secondUser, const char* secondPassword) override {
    std::string call = Family(kind) + "Create(";
    for (const char* text : {alias, address, user, password, secondUser, secondPassword}) {
      if (call.back() != '(') call += ", ";
      call += text ? "\"" + std::string(text) + "\"" : "null";
    }
    Calls.push_back(call + ")");
    if (!CreateWorks) return false;
    *handle = NextHandle++;
    return true;
  }
  bool Connect(int32_t kind, int32_t handle, int32_t* result) override {
    Calls.push_back(Family(kind) + "Connect(" + std::to_string(handle) + ")");
    if (!ConnectWorks) return false;
    *result = Result;
    return true;
  }
  bool Disconnect(int32_t kind, int32_t handle) override {
    Calls.push_back(Family(kind) + "Disconnect(" + std::to_string(handle) + ")");
    return true;
  }
  bool Destroy(int32_t kind, int32_t handle) override {
    Calls.push_back(Family(kind) + "Destroy(" + std::to_string(handle) + ")");
    return true;
  }
  bool ReadSetup(int32_t handle, int fd) override { return Transfer("ReadSetup", handle, fd); }
  bool WriteSetup(int32_t handle, int fd) override { return Transfer("WriteSetup", handle, fd); }

  std::vector<std::string> Calls;
  // Runs inside a transfer call, while it blocks.
  std::function<void()> DuringTransfer;
  bool TransferWorks = true;
  bool CreateWorks = true;
  bool ConnectWorks = true;
  int32_t Result = 0;
  int32_t NextHandle = 41;

 private:
  bool Transfer(const char* what, int32_t handle, int fd) {
    Calls.push_back(std::string("TaviAPI_SetupClient_") + what + "(" + std::to_string(handle) + ", " + std::to_string(fd) + ")");
    if (DuringTransfer) DuringTransfer();
    return TransferWorks;
  }
};

// Records the dial-up calls; the links it makes are numbered. Its dial-up
// settings dialog answers with Settings (when Accept) and records what it
// was opened with.
class TRecordingLinks : public IDialUpLinks {
 public:
  TRecordingLinks() : m_former(SetDialUpLinks(this)) {}
  ~TRecordingLinks() override { SetDialUpLinks(m_former); }
  TRecordingLinks(const TRecordingLinks&) = delete;
  TRecordingLinks& operator=(const TRecordingLinks&) = delete;
  bool Establish(TDialUpConnection& c) override {
    Calls.push_back("Establish " + c.Entry);
    if (Works) c.Link = 900;
    return Works;
  }
  void HangUp(TDialUpConnection& c) override {
    Calls.push_back("HangUp " + std::to_string(c.Link));
    c.Link = 0;
  }
  void Forget(TDialUpConnection& c) override { Calls.push_back("Forget " + c.Entry); }
  bool EditDialUpSettings(TDialUpSettings& settings) override {
    Calls.push_back("Settings " + settings.Entry + " " + std::to_string(settings.Attempts) + " " +
                    std::to_string(settings.Delay));
    if (Accept) settings = Settings;
    return Accept;
  }
  std::vector<std::string> Calls;
  bool Works = true;
  bool Accept = true;
  TDialUpSettings Settings{"ISP", 3, 20};

 private:
  IDialUpLinks* m_former;
};

// Remote access on or off for the lifetime of the object.
class TRasAvailable {
 public:
  explicit TRasAvailable(bool available) : m_former(RasAvailable()) { SetRasAvailable(available); }
  ~TRasAvailable() { SetRasAvailable(m_former); }
  TRasAvailable(const TRasAvailable&) = delete;
  TRasAvailable& operator=(const TRasAvailable&) = delete;

 private:
  bool m_former;
};

}  // namespace apidlgs_test
