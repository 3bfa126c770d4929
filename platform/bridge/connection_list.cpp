#include "platform/bridge/connection_list.h"

#include <utility>

#include "platform/bridge/bridge_log.h"
#include "platform/bridge/guards.h"

namespace Plx {

namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

ConnectionList::ConnectionList(std::shared_ptr<BridgeContext> context, uint32_t stop_wait_ms)
    : context_(std::move(context)), stop_wait_ms_(stop_wait_ms) {}

ConnectionList::~ConnectionList() {
  // Left only without a Shutdown before.
  try {
    Zantor::ScopedLock lock(lock_);
    for (auto entry = map_.begin(); entry != map_.end();) entry = Stop(entry);
  } catch (...) {
  }
}

void ConnectionList::Merge(const TTaviPlavikServer* records, int32_t count) {
  Zantor::ScopedLock lock(lock_);
  // Running connections: kept when the first record of their alias has the
  // same settings, else stopped.
  for (auto entry = map_.begin(); entry != map_.end();) {
    const TTaviPlavikServer* match = nullptr;
    for (int32_t i = 0; i < count && match == nullptr; ++i) {
      if (entry->second && EqualNoCase(Text(records[i].Alias), entry->first)) match = &records[i];
    }
    if (match != nullptr) {
      entry->second->SetFlags(match->DeactivateLiveCheck, match->DeactivateEcho);
      if (entry->second->SameServerSettings(*match)) {
        ++entry;
        continue;
      }
    }
    entry = Stop(entry);
  }
  if (count == 0) return;
  // New aliases, in list order; a later record of an alias in the map is ignored.
  for (int32_t i = 0; i < count; ++i) {
    const std::string alias = Text(records[i].Alias);
    if (map_.find(alias) != map_.end()) continue;
    Zantor::ReferencePointer<TTaviPlavikConnectionThread> connection(
        new TTaviPlavikConnectionThread(context_, records[i]));
    map_.emplace(alias, connection);
    LogInfo("TaviPlavik: starting '" + alias + "'...");
    connection->Start();
  }
}

void ConnectionList::Distribute(const char* alias, const void* buffer, int32_t size) {
  Zantor::ScopedLock lock(lock_);
  if (alias == nullptr || alias[0] == '\0') {
    for (const Map::value_type& entry : map_) SendTo(entry, buffer, size);
    return;
  }
  const auto entry = map_.find(alias);
  if (entry != map_.end()) SendTo(*entry, buffer, size);
}

void ConnectionList::SendTo(const Map::value_type& entry, const void* buffer, int32_t size) {
  TTaviPlavikConnectionThread* connection = entry.second.Get();
  // Skipped before its lock is taken: a connect in progress holds it.
  if (connection == nullptr || connection->PlcHandle() == 0 || !connection->IsReady()) return;
  RunStep("Distribute '", entry.first, [&] { connection->SendAction(buffer, size); });
}

void ConnectionList::Shutdown() {
  Zantor::ScopedLock lock(lock_);
  LogInfo("TaviPlavik: terminating working object...");
  for (auto entry = map_.begin(); entry != map_.end();) entry = Stop(entry);
}

ConnectionList::Map::iterator ConnectionList::Stop(Map::iterator entry) {
  const std::string alias = entry->first;
  Zantor::ReferencePointer<TTaviPlavikConnectionThread> connection;
  connection.MoveAssign(entry->second);
  if (connection) {
    LogInfo("TaviPlavik: terminating '" + alias + "'...");
    // A thread that does not end in time lives on, counted by itself, until it ends.
    connection->Stop();
    connection->WaitFor(stop_wait_ms_);
    LogInfo("TaviPlavik: destroying '" + alias + "'...");
  }
  const auto next = map_.erase(entry);
  connection.Release();
  return next;
}

Zantor::ReferencePointer<TTaviPlavikConnectionThread> ConnectionList::Find(const std::string& alias) {
  Zantor::ScopedLock lock(lock_);
  const auto entry = map_.find(alias);
  return entry != map_.end() ? entry->second : Zantor::ReferencePointer<TTaviPlavikConnectionThread>();
}

size_t ConnectionList::Count() {
  Zantor::ScopedLock lock(lock_);
  return map_.size();
}

}  // namespace Plx
