#pragma once

#include <string>

#include "framework/base/buffer.h"
#include "framework/base/network_state.h"
#include "framework/base/value_list.h"

// The datagrams of the network state broadcast: one value list named "idp"
// each, its "inftype" entry naming the message.

namespace Zantor {

inline constexpr const char* kNetworkStateListName = "idp";
inline constexpr const char* kInfoTypeKey = "inftype";
inline constexpr const char* kInfoRequest = "INFREQUEST";
inline constexpr const char* kInfoRequestBroadcast = "INFREQUESTBRDCAST";
inline constexpr const char* kInfoAnnouncement = "MINF";

// The list and the buffer are emptied first.
void WriteStateRequest(ValueList& list, Buffer& buffer, const char* type = kInfoRequest);
void WriteStateAnnouncement(ValueList& list, Buffer& buffer, const NetworkStateInfo& info);

// Reads the entries of an announcement into info and empties the list. A
// missing "guid" or "version" reads as "unknown", a missing "pid" as empty; a
// missing or unreadable "name", "nwname", "state" or "spstate" ends the
// reading there, the fields after it keeping their defaults.
void ReadStateAnnouncement(ValueList& list, NetworkStateInfo& info);

}  // namespace Zantor
