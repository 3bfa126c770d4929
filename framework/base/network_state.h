#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"

// What the network state broadcast announces of a process and the table of
// the participants heard from.

namespace Zantor {

// The record announced by a participant (value-list keys in the comments).
class NetworkStateInfo {
 public:
  NetworkStateInfo() = default;
  // A copy starts without received info; an assignment keeps the target's.
  NetworkStateInfo(const NetworkStateInfo& other);
  NetworkStateInfo& operator=(const NetworkStateInfo& other);

  std::string name;           // "name"
  std::string network_name;   // "nwname"
  std::string guid;           // "guid"
  int32_t special_state = 0;  // "spstate"
  int32_t state = -1;         // "state"
  std::string received_info;  // set by the receiving side, never sent
  std::string version;        // "version"
  std::string process_id;     // "pid"
};

// Who sent an announcement, as the broadcast hands it in.
struct NetworkStateSender {
  std::u16string host_name;
  std::u16string address_text;
  uint8_t address[16] = {};
  int32_t port = 0;
  int32_t kind = 0;
};

struct NetworkStateEntry {
  TZantorDateTime last_update;
  NetworkStateSender sender;
  NetworkStateInfo info;
};

class NetworkStateTable {
 public:
  NetworkStateTable() : lock_(1000) {}

  // False for a new participant (guid, name, network name), true when its entry was updated.
  bool AddOrUpdate(const NetworkStateSender& sender, const NetworkStateInfo& info);
  // Appends a copy of every entry in key order.
  void Snapshot(std::vector<NetworkStateEntry>& out);

 private:
  CriticalSection lock_;
  std::map<std::string, NetworkStateEntry> entries_;
};

}  // namespace Zantor
