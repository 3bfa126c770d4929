// Logs actions and alarms into an action database, for the end-to-end checks.
// Usage:
//   actiondb_log_actions ring <path> <actions>   new 64 MiB ring-mode file, log, stop
//   actiondb_log_actions full <path>             new 64 MiB file without ring mode,
//                                                log until a call is refused
//   actiondb_log_actions endless <path> [rate]   new 64 MiB ring-mode file, log about
//                                                rate (250) actions a second until killed;
//                                                prints "logged <key>" lines
//   actiondb_log_actions open <path>             open, log one action, stop
// Prints "name=value" lines and one "callback <action> <text>" line per message
// the engine handed back.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actiondb/db_engine.h"
#include "actiondb/db_exception.h"
#include "messages/action.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_video.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int64_t kFileSize = 64 * 1024 * 1024;

std::mutex g_lock;
std::vector<std::string> g_callbacks;

void OnMessage(void*, bool answer, const TDB_DataBlock* block) {
  if (answer) return;
  int32_t error = 0, used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(block->Data, block->Size, error, used);
  auto* action = dynamic_cast<CAction*>(message);
  std::string line = action ? std::string(action->GetName()) + " " + (action->GetText() ? action->GetText() : "")
                            : std::string("unreadable");
  if (message) message->Release();
  std::lock_guard<std::mutex> guard(g_lock);
  g_callbacks.push_back(line);
}

bool NameResource(void*, uint8_t kind, int32_t id, char* name, char* description, int32_t size) {
  std::snprintf(name, size_t(size), "Resource %d/%d", kind, id);
  std::snprintf(description, size_t(size), "described resource %d of kind %d", id, kind);
  return true;
}

bool NameClient(void*, int32_t low, int32_t high, char* name, char* description, int32_t size) {
  std::snprintf(name, size_t(size), "Client %d", low);
  std::snprintf(description, size_t(size), "client %d:%d", high, low);
  return true;
}

bool NameEventType(void*, int32_t type, char* name, char* description, int32_t size) {
  std::snprintf(name, size_t(size), "Event type %d", type);
  description[0] = 0;
  return true;
}

std::vector<uint8_t> Binary(CAction* action, int64_t sender) {
  action->SetSender(sender);
  std::vector<uint8_t> bytes(4096);
  int32_t error = 0, used = 0;
  bool ok = CTaviMessage::WriteBinary(action, bytes.data(), int32_t(bytes.size()), error, used);
  action->Release();
  if (!ok) {
    std::fprintf(stderr, "cannot encode an action\n");
    std::exit(1);
  }
  bytes.resize(size_t(used));
  return bytes;
}

// A mixed workload: switches with senders and monitors, events, texts, and now
// and then an alarm with its start, one action, acknowledge and quit.
class Workload {
 public:
  explicit Workload(CDB_Engine& engine) : engine_(engine) {}

  // One step: one plain action, sometimes an alarm's actions as well. Returns the
  // plain action's key.
  int64_t Step() {
    ++n_;
    TQsmNativeDateTime now = GetCurrentTimeStamp();
    std::vector<uint8_t> bytes;
    const char* text = nullptr;
    char buffer[64];
    if (n_ % 10 == 0) {
      bytes = Binary(new CActEventStarted(int32_t(n_ % 7) + 1, n_, "event"), 0);
    } else {
      bytes = Binary(new CActCrossSwitch(int32_t(n_ % 50) + 1, int32_t(n_ % 16) + 1, 0), n_ % 8 + 1);
      std::snprintf(buffer, sizeof buffer, "switch number %" PRId64 " by the operator", n_);
      text = buffer;
    }
    int64_t key = engine_.LogAction(bytes.data(), int32_t(bytes.size()), now, text, 0, 0, 0);
    if (n_ % 500 == 0) {
      int64_t alarm = engine_.LogAlarm(now, int32_t(n_ % 4) + 1, int32_t(n_ % 3) + 1, "alarm text");
      int64_t start = engine_.LogAction(bytes.data(), int32_t(bytes.size()), now, "start", alarm, 1, key);
      for (uint8_t kind : {uint8_t(2), uint8_t(3), uint8_t(4)})
        engine_.LogAction(bytes.data(), int32_t(bytes.size()), now, nullptr, alarm, kind, 0);
      (void)start;
    }
    return key;
  }

 private:
  CDB_Engine& engine_;
  int64_t n_ = 0;
};

void Report(CDB_Engine& engine) {
  TDB_PoolInfo info;
  engine.Pool().GetInfo(info);
  std::printf("next_action_id=%" PRId64 "\nnext_alarm_id=%" PRId64 "\naction_ring_counter=%" PRId64
              "\nalarm_ring_counter=%" PRId64 "\nfree_pages=%d\nlost_records=%" PRId64 "\n",
              info.NextActionId, info.NextAlarmId, info.ActionRingCounter, info.AlarmRingCounter, info.FreePages,
              info.LostRecords);
}

void PrintCallbacks() {
  std::lock_guard<std::mutex> guard(g_lock);
  for (const std::string& line : g_callbacks) std::printf("callback %s\n", line.c_str());
}

TDB_EngineSetup Setup(const char* path) {
  TDB_EngineSetup setup;
  setup.ActionCallback = OnMessage;
  setup.Resolvers.Resource = NameResource;
  setup.Resolvers.Client = NameClient;
  setup.Resolvers.EventType = NameEventType;
  setup.Path = path;
  return setup;
}

// Logging pauses while the engine says it is busy, as the host does.
void WaitWhileBusy(const int32_t& busy) {
  while (__atomic_load_n(&busy, __ATOMIC_RELAXED) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Run(const std::string& mode, const char* path, int64_t count) {
  if (mode != "open") CDB_TabFile().Create(path, kFileSize, mode != "full");
  CDB_Engine engine(Setup(path));
  int32_t busy = 0;
  engine.SetBusyMarker(&busy);
  Workload work(engine);
  if (mode == "ring") {
    for (int64_t i = 0; i < count; ++i) {
      WaitWhileBusy(busy);
      work.Step();
    }
  } else if (mode == "full") {
    int64_t logged = 0;
    for (;;) {
      WaitWhileBusy(busy);
      try {
        work.Step();
        ++logged;
      } catch (const DB_Exception& e) {
        std::printf("refused=%d\nlogged_before_refusal=%" PRId64 "\n", e.Code(), logged);
        break;
      }
    }
  } else if (mode == "endless") {
    // 250 actions a second unless told: a page of actions takes seconds to fill,
    // so only the log thread's own write-back puts recent actions on disk.
    const int64_t per_step = std::max<int64_t>(1, (count > 0 ? count : 250) / 25);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      int64_t key = 0;
      for (int64_t i = 0; i < per_step; ++i) key = work.Step();
      next += std::chrono::milliseconds(40);
      std::this_thread::sleep_until(next);
      std::printf("logged %" PRId64 "\n", key);
      std::fflush(stdout);
    }
  } else if (mode == "open") {
    Report(engine);
    int64_t key = work.Step();
    std::printf("new_action_key=%" PRId64 "\n", key);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (mode != "open") Report(engine);
  engine.Stop();
  std::printf("stopped=1\n");
  PrintCallbacks();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ring|full|endless|open <path> [actions]\n", argv[0]);
    return 2;
  }
  try {
    // The figures of a stopped engine come from the file: open it again.
    int result = Run(argv[1], argv[2], argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0);
    if (result != 0 || std::string(argv[1]) == "open") return result;
    CDB_LogQueue queue;
    CDB_TabPool pool(nullptr, nullptr, TDB_Resolvers(), argv[2], queue);
    TDB_PoolInfo info;
    pool.GetInfo(info);
    std::printf("reopened_next_action_id=%" PRId64 "\n", info.NextActionId);
    return 0;
  } catch (const EException& e) {
    std::fprintf(stderr, "error %d (%s): %s\n", e.Code(), DB_ErrorText(e.Code()), e.Message());
    return 1;
  }
}
