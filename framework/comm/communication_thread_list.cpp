#include "framework/comm/communication_thread_list.h"

#include <cstdlib>
#include <vector>

#include "compat/event.h"
#include "framework/comm/communication_thread.h"

namespace Zantor {

namespace {

struct ListHolder {
  CriticalSection lock{1000};
  ReferencePointer<CommunicationThreadList> list;
};

ListHolder& Holder() {
  static ListHolder* holder = [] {
    auto* h = new ListHolder;  // stays; the list itself is released at exit
    std::atexit([] {
      ReferencePointer<CommunicationThreadList> old;
      {
        ScopedLock guard(Holder().lock);
        old.MoveAssign(Holder().list);
      }
    });
    return h;
  }();
  return *holder;
}

}  // namespace

ReferencePointer<CommunicationThreadList> CommunicationThreadList::Instance() {
  ListHolder& holder = Holder();
  ScopedLock guard(holder.lock);
  if (!holder.list) holder.list = new CommunicationThreadList;
  return holder.list;
}

void CommunicationThreadList::Register(int32_t port, CommunicationThread* thread,
                                       CommunicationThreadPrivateData* data) {
  ScopedLock guard(lock_);
  ports_[port][thread] = Entry(thread, data);
}

void CommunicationThreadList::Unregister(int32_t port, CommunicationThread* thread) {
  Entry removed;  // released after the lock
  ScopedLock guard(lock_);
  auto at = ports_.find(port);
  if (at == ports_.end()) return;
  auto entry = at->second.find(thread);
  if (entry == at->second.end()) return;
  removed = std::move(entry->second);
  at->second.erase(entry);
  if (at->second.empty()) ports_.erase(at);
  guard.Unlock();
}

size_t CommunicationThreadList::CloseByPort(int32_t port) {
  std::vector<ReferencePointer<CommunicationThread>> threads;
  {
    ScopedLock guard(lock_);
    for (auto& [number, map] : ports_) {
      if (port != 0 && number != port) continue;
      for (auto& [thread, entry] : map) threads.push_back(entry.first);
    }
  }
  for (auto& thread : threads) thread->Stop();
  for (auto& thread : threads) thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  return threads.size();
}

size_t CommunicationThreadList::Count(int32_t port) {
  ScopedLock guard(lock_);
  size_t count = 0;
  for (auto& [number, map] : ports_) {
    if (port == 0 || number == port) count += map.size();
  }
  return count;
}

bool CommunicationThreadList::Contains(CommunicationThread* thread) {
  ScopedLock guard(lock_);
  for (auto& [number, map] : ports_) {
    if (map.count(thread) != 0) return true;
  }
  return false;
}

CommunicationThreadRegistration::CommunicationThreadRegistration(int32_t port, CommunicationThread* thread,
                                                                 CommunicationThreadPrivateData* data)
    : list_(CommunicationThreadList::Instance()), port_(port), thread_(thread) {
  list_->Register(port, thread, data);
}

CommunicationThreadRegistration::~CommunicationThreadRegistration() {
  list_->Unregister(port_, thread_);
}

}  // namespace Zantor
