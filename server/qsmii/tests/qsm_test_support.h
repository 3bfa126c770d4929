// Around the link in tests: setups with Quasmere II servers, a dispatcher
// that keeps what reaches "dispatch normal", and the stand-in
// library's files in a folder of the test process.
#pragma once

#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "messages/actions/act_qsm.h"
#include "server/global_vars.h"
#include "server/scheduler/tests/server_fakes.h"
#include "setupmodel/server_setup.h"

namespace qsm_test {

using namespace TaviAPI_Namespace;
using Clock = std::chrono::steady_clock;

struct EventTypeNode {
  int32_t Id;
  std::string Name;
};

struct ServerNode {
  int32_t Id;
  std::string Name;
  std::vector<EventTypeNode> Types;
  bool Enabled = true;
  std::string Password = "pw";
};

inline std::unique_ptr<CServerServerSetup> MakeSetup(const std::vector<ServerNode>& servers) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode* list = tree.Root().OpenKey("QsmIIServer", true);
  int n = 0;
  for (const ServerNode& server : servers) {
    TQsmRegNode* node = list->OpenKey(std::to_string(++n), true);
    node->WriteInt("ServerID", server.Id);
    node->WriteString("Name", server.Name);
    node->WriteString("Description", "");
    node->WriteString("Password", server.Password);
    node->WriteBool("Enabled", server.Enabled);
    TQsmRegNode* types = node->OpenKey("EventTypes", true);
    int t = 0;
    for (const EventTypeNode& type : server.Types) {
      TQsmRegNode* item = types->OpenKey(std::to_string(++t), true);
      item->WriteInt("EventTypeID", type.Id);
      item->WriteString("Name", type.Name);
      item->WriteString("Description", "");
      item->WriteBool("Enabled", true);
    }
  }
  auto setup = std::make_unique<CServerServerSetup>();
  setup->LoadFromTree(tree);
  return setup;
}

// Keeps every action that reaches "dispatch normal".
class KeepingDispatcher final : public CServerDispatchObjectRef {
 public:
  using CServerDispatchObjectRef::CServerDispatchObjectRef;
  ~KeepingDispatcher() override {
    for (CTaviMessage* message : m_got) message->Release();
  }
  bool Start(int32_t, int32_t& state) override { return (state = 0) == 0; }
  bool Stop(int32_t, int32_t& state) override { return (state = 0) == 0; }
  void Dispatch(CTaviMessage* message) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_got.push_back(message);
  }
  void DispatchPrior(CTaviMessage* message) override { message->Release(); }
  void GetStatistics(int32_t values[6]) override {
    for (int i = 0; i < 6; ++i) values[i] = 0;
  }
  void ClearQueues() override {}

  // The actions of type T so far, in order (borrowed).
  template <class T>
  std::vector<T*> Of() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<T*> found;
    for (CTaviMessage* message : m_got) {
      if (auto* action = dynamic_cast<T*>(message)) found.push_back(action);
    }
    return found;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_got.size();
  }
  // Polls until `count` actions of type T arrived or the deadline passed.
  template <class T>
  bool WaitFor(size_t count, int ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Of<T>().size() < count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::mutex m_lock;
  std::vector<CTaviMessage*> m_got;
};

// The stand-in's files in a folder of the test process; HALCYRA_LIB_DIR names
// the stand-in's folder (or an empty one for a run without it).
class StandIn {
 public:
  explicit StandIn(bool present = true) {
    char pattern[] = "/tmp/qsmlinkXXXXXX";
    m_folder = mkdtemp(pattern);
    setenv("HALCYRA_LIB_DIR", present ? HALCYRA_OUTSIDE_DIR : m_folder.c_str(), 1);
    setenv("HALCYRA_QSMDBI_DOWN", Path("down").c_str(), 1);
    setenv("HALCYRA_QSMDBI_EVENTS", Path("events").c_str(), 1);
    setenv("HALCYRA_QSMDBI_LOG", Path("log").c_str(), 1);
  }
  ~StandIn() {
    for (const char* name : {"down", "events", "log"}) unlink(Path(name).c_str());
    rmdir(m_folder.c_str());
  }

  std::string Path(const char* name) const { return m_folder + "/" + name; }
  void SetDown(const std::string& lines) { std::ofstream(Path("down"), std::ios::trunc) << lines; }
  void Raise(const std::string& line) { std::ofstream(Path("events"), std::ios::app) << line << "\n"; }
  std::vector<std::string> Log() const {
    std::ifstream file(Path("log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  size_t CountLog(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& line : Log()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  std::string m_folder;
};

inline TTaviGuid Md5Guid(const std::string& text) {
  TTaviGuid guid{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), guid.Bytes, &length, EVP_md5(), nullptr);
  return guid;
}

inline bool SameGuid(const TTaviGuid& a, const TTaviGuid& b) { return std::memcmp(a.Bytes, b.Bytes, 16) == 0; }

}  // namespace qsm_test
