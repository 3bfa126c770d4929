#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bridge/TaviPlavik.h"
#include "platform/bridge/callback_table.h"
#include "platform/dbi/include/PlxDBI.h"

namespace bridge_test {

// The state a connection callback reports when the link to the server is lost.
constexpr int32_t kLost = PLXDBI_PLC_CONNECTION_LOST;

// True once the predicate holds, polled until the time-out.
bool Eventually(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// One call of the action callback.
struct ReceivedAction {
  bool null_alias;
  std::string alias;
  std::string bytes;
  const void* address;
  int32_t live_check;
};

// What the five callbacks were called with, as lines in call order:
// "connection <alias> <state>", "action <alias or (null)> <size> <live check>",
// "states null" or "states <server>/<event>=<state> ...".
class Recorder {
 public:
  // Registers all five callbacks.
  void Register(Plx::CallbackTable& table);
  std::vector<std::string> Reports();
  // The reports of one kind ("connection" or "states").
  std::vector<std::string> Reports(const std::string& kind);
  int WarningsAndErrors();
  // The calls of the action callback, in order.
  std::vector<ReceivedAction> Actions();
  // Forgets the reports so far.
  void Clear();

 private:
  static void OnConnection(void* user, const char* alias, int32_t state);
  static void OnAction(void* user, const char* alias, const void* buffer, int32_t size, int32_t live_check);
  static void OnEventStates(void* user, int32_t count, const TTaviPlavikEventState* states);
  static void OnWarning(void* user, int32_t code, const char* text);
  static void OnError(void* user, int32_t code, const char* text);
  void Add(std::string report);

  std::mutex lock_;
  std::vector<std::string> reports_;
  std::vector<ReceivedAction> actions_;
  int warnings_and_errors_ = 0;
};

// The bridge's debug lines ("ERROR <text>", "WARNG <text>", "INFO <text>") written after the
// mark that LineMark gave.
int64_t LineMark();
std::vector<std::string> BridgeLines(int64_t mark);

// One record of a connection list.
struct ServerEntry {
  std::string alias;
  std::string host = "127.0.0.1:1";
  std::string user = "admin";
  std::string password = "Nsecret";
  int32_t live_check = 0;
  int32_t echo = 0;
};

// A connection list whose records point into its own texts.
class ServerList {
 public:
  ServerList(std::vector<ServerEntry> entries = {});
  ServerList(const ServerList&) = delete;
  ServerList& operator=(const ServerList&) = delete;
  // Null for an empty list.
  const TTaviPlavikServer* Records() const { return records_.empty() ? nullptr : records_.data(); }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }

 private:
  std::vector<ServerEntry> entries_;
  std::vector<TTaviPlavikServer> records_;
};

}  // namespace bridge_test
