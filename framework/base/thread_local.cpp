#include "framework/base/thread_local.h"

#include <pthread.h>
#include <unistd.h>

#include <map>

#include "framework/base/critical_section.h"

namespace Zantor {

namespace {

struct Registry {
  CriticalSection lock{1000};
  std::map<uint32_t, IThreadLocalDeletor*> chains;
  // Its destructor runs when a thread that registered something ends.
  pthread_key_t thread_end_key{};
};

void OnThreadEnd(void*) {
  ThreadLocalDeletorRegistry::RunCurrentThread();
}

Registry& TheRegistry() {
  // Never freed: threads may end while static objects go away.
  static Registry* registry = [] {
    auto* r = new Registry;
    pthread_key_create(&r->thread_end_key, &OnThreadEnd);
    return r;
  }();
  return *registry;
}

void DestroyChain(IThreadLocalDeletor* deletor) {
  while (deletor != nullptr) {
    IThreadLocalDeletor* next = deletor->next;
    delete deletor;
    deletor = next;
  }
}

// Runs every chain at exit.
struct RunAllAtExit {
  ~RunAllAtExit() { ThreadLocalDeletorRegistry::RunAll(); }
} g_run_all_at_exit;

}  // namespace

void ThreadLocalDeletorRegistry::Register(IThreadLocalDeletor* deletor) {
  Registry& registry = TheRegistry();
  ScopedLock guard(registry.lock);
  auto [entry, added] = registry.chains.try_emplace(GetCurrentThreadId(), deletor);
  deletor->next = added ? nullptr : entry->second;
  entry->second = deletor;
  pthread_setspecific(registry.thread_end_key, &registry);
}

void ThreadLocalDeletorRegistry::RunCurrentThread() {
  Registry& registry = TheRegistry();
  IThreadLocalDeletor* chain = nullptr;
  {
    ScopedLock guard(registry.lock);
    auto entry = registry.chains.find(GetCurrentThreadId());
    if (entry == registry.chains.end()) return;
    chain = entry->second;
    registry.chains.erase(entry);
  }
  DestroyChain(chain);
}

void ThreadLocalDeletorRegistry::RunAll() {
  Registry& registry = TheRegistry();
  std::map<uint32_t, IThreadLocalDeletor*> chains;
  {
    ScopedLock guard(registry.lock);
    chains.swap(registry.chains);
  }
  for (auto& [thread, chain] : chains) DestroyChain(chain);
}

size_t ThreadLocalDeletorRegistry::ThreadCount() {
  Registry& registry = TheRegistry();
  ScopedLock guard(registry.lock);
  return registry.chains.size();
}

namespace {

// The id is asked for on every debug line; the kernel is asked once per thread.
// A forked child's only thread has an id of its own.
thread_local uint32_t t_thread_id = 0;

void ForgetThreadId() {
  t_thread_id = 0;
}

}  // namespace

uint32_t GetCurrentThreadId() {
  if (t_thread_id == 0) {
    static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetThreadId) == 0;
    (void)registered;
    t_thread_id = static_cast<uint32_t>(gettid());
  }
  return t_thread_id;
}

}  // namespace Zantor
