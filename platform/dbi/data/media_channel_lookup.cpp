#include "platform/dbi/data/media_channel_lookup.h"

namespace Zantor {

Guid FindMediaChannelByMappedID(TPlxRegistry& registry, int64_t id) {
  const TPlxRegNode* channels = registry.GetNode("/System/MediaChannels");
  if (channels == nullptr) return Guid{};
  const int64_t none = -1;
  for (int32_t i = 0; i < channels->SubNodeCount(); ++i) {
    const TPlxRegNode* child = channels->SubNode(i);
    if (child->ReadInt64("MappedID", &none) == id) return child->NodeGuid();
  }
  return Guid{};
}

TPlxNodeLookup ReadHardwareChannelNode(TPlxRegistry& registry, const Guid& media_channel) {
  const TPlxRegNode* channel = registry.FindNode(media_channel);
  if (channel == nullptr) return {kLookupNoMediaChannel, nullptr};
  TPlxRegNode* const none = nullptr;
  TPlxRegNode* target = channel->ReadLink("HardwareChannel", &none);
  if (target == nullptr) return {kLookupNoNode, nullptr};
  const TPlxNodeLookup partner = ReadEdgeRecordingChannelNode(*target);
  return {kLookupFound, partner.code == kLookupFound ? partner.node : target};
}

TPlxNodeLookup ReadEdgeRecordingChannelNode(const TPlxRegNode& node) {
  const bool no = false;
  const TPlxRegNode* parent = node.Parent();
  if (!node.ReadBool("EdgeRecordingChannel", &no) || parent == nullptr) return {kLookupNoEdgePartner, nullptr};
  for (int32_t i = 0; i < parent->SubNodeCount(); ++i) {
    TPlxRegNode* sibling = parent->SubNode(i);
    if (sibling == &node) continue;
    const TPlxRegBase* id = sibling->FindValue("id");
    if (id != nullptr && id->Type() == ntInt32 && sibling->ReadInt32("id") == 0) return {kLookupFound, sibling};
  }
  return {kLookupNoEdgePartner, nullptr};
}

}  // namespace Zantor
