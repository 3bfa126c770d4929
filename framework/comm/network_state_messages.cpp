#include "framework/comm/network_state_messages.h"

#include <exception>

namespace Zantor {

namespace {

void Reset(ValueList& list, Buffer& buffer) {
  list.SetName(kNetworkStateListName);
  list.Clear();
  buffer.Clear();
}

// The integers go out as type 6 values.
Variant Number(int32_t value) { return Variant(static_cast<uint32_t>(value)); }

}  // namespace

void WriteStateRequest(ValueList& list, Buffer& buffer, const char* type) {
  Reset(list, buffer);
  list.Add(kInfoTypeKey, type);
  list.WriteToBuffer(buffer);
}

void WriteStateAnnouncement(ValueList& list, Buffer& buffer, const NetworkStateInfo& info) {
  Reset(list, buffer);
  list.Add("name", info.name);
  list.Add("guid", info.guid);
  list.Add("nwname", info.network_name);
  list.Add("state", Number(info.state));
  list.Add("spstate", Number(info.special_state));
  list.Add("version", info.version);
  list.Add("pid", info.process_id);
  list.Add(kInfoTypeKey, kInfoAnnouncement);
  list.WriteToBuffer(buffer);
}

void ReadStateAnnouncement(ValueList& list, NetworkStateInfo& info) {
  try {
    [&] {
      if (!list.TryGetString("name", info.name)) return;
      if (!list.TryGetString("guid", info.guid)) info.guid = "unknown";
      if (!list.TryGetString("nwname", info.network_name)) return;
      if (!list.TryGetInt32("state", info.state)) return;
      if (!list.TryGetInt32("spstate", info.special_state)) return;
      if (!list.TryGetString("version", info.version)) info.version = "unknown";
      if (!list.TryGetString("pid", info.process_id)) info.process_id.clear();
    }();
  } catch (const std::exception&) {
    // An entry that does not convert ends the reading like a missing one.
  }
  list.Clear();
}

}  // namespace Zantor
