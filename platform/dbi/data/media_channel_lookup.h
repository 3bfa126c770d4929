#pragma once

#include <cstdint>

#include "framework/base/guid.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"

// Media channel lookups in a configuration tree. The tree has no lock of its
// own: callers hold the lock of the setup object whose tree they read.

namespace Zantor {

struct TPlxNodeLookup {
  int32_t code;
  TPlxRegNode* node;
};

inline constexpr int32_t kLookupFound = 0;
inline constexpr int32_t kLookupNoNode = 1;
inline constexpr int32_t kLookupNoEdgePartner = 12;
inline constexpr int32_t kLookupNoMediaChannel = 14;

// The GUID of the first child of "/System/MediaChannels" whose int64
// "MappedID" (default -1) is the id; the zero GUID when none is.
Guid FindMediaChannelByMappedID(TPlxRegistry& registry, int64_t id);
// 14 for an unknown GUID; else the target of the link "HardwareChannel" (its
// edge recording partner where it has one): 0 with a node, 1 without.
TPlxNodeLookup ReadHardwareChannelNode(TPlxRegistry& registry, const Guid& media_channel);
// 0 and the first sibling with the int32 "id" 0 when the bool
// "EdgeRecordingChannel" is true; else 12 and no node.
TPlxNodeLookup ReadEdgeRecordingChannelNode(const TPlxRegNode& node);

}  // namespace Zantor
