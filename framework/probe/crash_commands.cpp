// Crash handling, the system identifier and the network state table.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <iostream>

#include "compat/event.h"
#include "framework/base/crash_dump.h"
#include "framework/base/network_state.h"
#include "framework/base/system_id.h"
#include "framework/comm/thread.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

__attribute__((noinline)) int Recurse(int depth, volatile char* previous) {
  volatile char block[1024];
  block[0] = previous != nullptr ? static_cast<char>(previous[0] + 1) : 0;
  if (depth == 0) return block[0];
  return Recurse(depth - 1, block) + block[0];
}

void Fail(const std::string& kind) {
  if (kind == "segv") {
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
  } else if (kind == "bus") {
    // A mapping past the end of an empty file.
    const int fd = memfd_create("bus", 0);
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED) throw UsageError("mmap failed");
    std::cout << static_cast<int>(page[0]);
  } else if (kind == "fpe") {
    volatile int zero = 0;
    volatile int seven = 7;
    volatile int result = seven / zero;
    (void)result;
  } else if (kind == "ill") {
    __builtin_trap();
  } else if (kind == "stack") {
    std::cout << Recurse(INT_MAX, nullptr);
  } else if (kind == "terminate") {
    std::terminate();
  } else {
    throw UsageError("unknown failure: " + kind);
  }
}

class FailingThread : public Zantor::Thread {
 public:
  explicit FailingThread(std::string kind) : Thread("FailingThread"), kind_(std::move(kind)) {}
  void ThreadMain() override { Fail(kind_); }

 private:
  std::string kind_;
};

// crash <segv|bus|fpe|ill|stack|terminate> [thread]
void Crash(const Args& args) {
  NeedArgs(args, 1);
  std::cout.flush();
  if (args.size() > 1 && args[1] == "thread") {
    Zantor::ReferencePointer<FailingThread> thread(new FailingThread(args[0]));
    thread->Start();
    thread->WaitFor(compat::kInfinite);
  } else {
    Fail(args[0]);
  }
  std::cout << "survived\n";
}

void SystemId(const Args& args) {
  const int count = args.empty() ? 1 : static_cast<int>(ToInt(args[0]));
  for (int i = 0; i < count; ++i) std::cout << Zantor::GetSystemId() << "\n";
}

// netstate-table <guid>:<name>:<network name>... : each AddOrUpdate's result, then the keys.
void NetState(const Args& args) {
  Zantor::NetworkStateTable table;
  for (const std::string& arg : args) {
    const size_t first = arg.find(':');
    const size_t second = first == std::string::npos ? first : arg.find(':', first + 1);
    if (second == std::string::npos) throw UsageError("expected guid:name:nwname");
    Zantor::NetworkStateInfo info;
    info.guid = arg.substr(0, first);
    info.name = arg.substr(first + 1, second - first - 1);
    info.network_name = arg.substr(second + 1);
    std::cout << (table.AddOrUpdate(Zantor::NetworkStateSender(), info) ? "true" : "false") << "\n";
  }
  std::vector<Zantor::NetworkStateEntry> entries;
  table.Snapshot(entries);
  std::cout << "entries " << entries.size() << "\n";
  for (const auto& entry : entries) {
    std::cout << entry.info.guid << "_" << entry.info.name << "_" << entry.info.network_name << "\n";
  }
}

// dump-name <mini|full> [index admin]: the next name, or the name of an index.
void DumpName(const Args& args) {
  NeedArgs(args, 1);
  const auto kind = args[0] == "full" ? Zantor::CrashHandler::DumpKind::kFull : Zantor::CrashHandler::DumpKind::kMini;
  if (args.size() >= 3) {
    std::cout << Zantor::CrashHandler::MakeDumpFileName(kind, static_cast<int>(ToInt(args[1])), args[2] == "1")
              << "\n";
  } else {
    std::cout << Zantor::CrashHandler::NextDumpFileName(kind) << "\n";
  }
}

const Command kCommands[] = {
    {"crash", "<segv|bus|fpe|ill|stack|terminate> [thread]", Crash},
    {"systemid", "[calls]", SystemId},
    {"netstate-table", "<guid:name:nwname>...", NetState},
    {"dump-name", "<mini|full> [index admin(0|1)]", DumpName},
};

const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
