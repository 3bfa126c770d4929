#include "server/hop_trace.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace hoptrace {
namespace {

struct TStamp {
  int64_t Nanoseconds;
  const void* Key;
  EHop Hop;
};

// A thread's stamps in blocks, so that a long run moves nothing.
constexpr size_t kBlock = 1 << 16;
struct TThreadStamps {
  long Thread = 0;
  std::vector<std::vector<TStamp>*> Blocks;
};

// Every thread's stamps. Never freed: a thread may end before the dump, and
// the dump runs at exit, after the destructors of later statics.
std::mutex& Registry() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<TThreadStamps*>& Threads() {
  static auto* threads = new std::vector<TThreadStamps*>;
  return *threads;
}

// Stamps kept per thread at most (8M stamps, about 192 MiB).
constexpr size_t kMostBlocks = 128;

void Dump() {
  const char* path = std::getenv("HALCYRA_HOP_TRACE");
  if (path == nullptr) return;
  char name[4096];
  std::snprintf(name, sizeof name, "%s.%ld", path, static_cast<long>(::getpid()));
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) return;
  std::lock_guard<std::mutex> hold(Registry());
  for (const TThreadStamps* thread : Threads())
    for (const std::vector<TStamp>* block : thread->Blocks)
      for (const TStamp& stamp : *block)
        std::fprintf(file, "%ld %d %p %lld\n", thread->Thread, static_cast<int>(stamp.Hop), stamp.Key,
                     static_cast<long long>(stamp.Nanoseconds));
  std::fclose(file);
}

bool Enable() {
  const char* path = std::getenv("HALCYRA_HOP_TRACE");
  if (path == nullptr || *path == '\0') return false;
  Registry();
  Threads();
  std::atexit(Dump);
  return true;
}

}  // namespace

const bool g_enabled = Enable();

void StampAlways(EHop hop, const void* key) {
  thread_local TThreadStamps* mine = nullptr;
  if (mine == nullptr) {
    mine = new TThreadStamps;
    mine->Thread = static_cast<long>(::syscall(SYS_gettid));
    mine->Blocks.reserve(kMostBlocks);
    std::lock_guard<std::mutex> hold(Registry());
    Threads().push_back(mine);
  }
  if (mine->Blocks.empty() || mine->Blocks.back()->size() == kBlock) {
    if (mine->Blocks.size() == kMostBlocks) return;
    auto* block = new std::vector<TStamp>;
    block->reserve(kBlock);
    std::lock_guard<std::mutex> hold(Registry());
    mine->Blocks.push_back(block);
  }
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  mine->Blocks.back()->push_back({static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec, key, hop});
}

}  // namespace hoptrace
