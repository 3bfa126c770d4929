#include "framework/base/network_state.h"

namespace Zantor {

NetworkStateInfo::NetworkStateInfo(const NetworkStateInfo& other)
    : name(other.name),
      network_name(other.network_name),
      guid(other.guid),
      special_state(other.special_state),
      state(other.state),
      version(other.version),
      process_id(other.process_id) {}

NetworkStateInfo& NetworkStateInfo::operator=(const NetworkStateInfo& other) {
  name = other.name;
  network_name = other.network_name;
  guid = other.guid;
  special_state = other.special_state;
  state = other.state;
  version = other.version;
  process_id = other.process_id;
  return *this;
}

bool NetworkStateTable::AddOrUpdate(const NetworkStateSender& sender, const NetworkStateInfo& info) {
  ScopedLock guard(lock_);
  const std::string key = info.guid + "_" + info.name + "_" + info.network_name;
  auto at = entries_.find(key);
  if (at == entries_.end()) {
    NetworkStateEntry& entry = entries_[key];
    entry.last_update.SetNow();
    entry.sender = sender;
    entry.info = info;
    return false;
  }
  NetworkStateEntry& entry = at->second;
  entry.info = info;
  entry.sender = sender;
  entry.last_update.SetNow();
  return true;
}

void NetworkStateTable::Snapshot(std::vector<NetworkStateEntry>& out) {
  ScopedLock guard(lock_);
  for (const auto& [key, entry] : entries_) out.push_back(entry);
}

}  // namespace Zantor
