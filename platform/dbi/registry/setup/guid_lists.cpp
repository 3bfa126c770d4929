// GUID lists of the setup's list nodes: into a vector or handed to a receiver.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr TPlxEntryListing kModuleChannels{"modulechannels", nullptr, false, srModuleNotFound};

// The children holding the value, in its ascending order (stable: equal
// values keep child order). Every value is read before anything is returned.
std::vector<Guid> ChildrenByValue(const TPlxRegNode& node, const char* value_name) {
  std::vector<std::pair<int32_t, Guid>> pairs;
  for (int32_t i = 0; i < node.SubNodeCount(); ++i) {
    const TPlxRegNode* child = node.SubNode(i);
    if (child->FindValue(value_name) == nullptr) continue;
    pairs.emplace_back(child->ReadInt32(value_name), child->NodeGuid());
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Guid> guids;
  guids.reserve(pairs.size());
  for (const auto& pair : pairs) guids.push_back(pair.second);
  return guids;
}

std::vector<Guid> Children(const TPlxRegNode& node) {
  std::vector<Guid> guids;
  guids.reserve(static_cast<size_t>(node.SubNodeCount()));
  for (int32_t i = 0; i < node.SubNodeCount(); ++i) guids.push_back(node.SubNode(i)->NodeGuid());
  return guids;
}

int32_t HandOut(TPlxGuidListReceiver& receiver, const std::vector<Guid>& guids) {
  receiver.BeginList();
  for (const Guid& guid : guids) receiver.AddGuid(guid);
  return static_cast<int32_t>(guids.size());
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::CollectListEntryGuids(TPlxSetupResult absent_code, const Guid& parent,
                                                          const char* list_name, std::vector<Guid>& guids,
                                                          const char* order_name) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(parent);
  if (record == nullptr) return absent_code;
  const TPlxRegNode* list = record->FindSubNode(list_name);
  if (list == nullptr) return srMissing;
  guids.clear();
  guids = order_name != nullptr ? ChildrenByValue(*list, order_name) : Children(*list);
  return srOk;
}

int32_t CPlxCommonRegistry::CollectSubNodeGuidsByOrder(std::vector<Guid>& guids, const char* path,
                                                       const char* order_name) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = GetNode(path);
  if (node == nullptr) return -1;
  // Emptied first: a failing read leaves an empty list.
  guids.clear();
  guids = ChildrenByValue(*node, order_name);
  return static_cast<int32_t>(guids.size());
}

int32_t CPlxCommonRegistry::CollectSubNodeGuids(std::vector<Guid>& guids, const char* path) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = GetNode(path);
  if (node == nullptr) return -1;
  guids = Children(*node);
  return static_cast<int32_t>(guids.size());
}

bool CPlxCommonRegistry::CollectMediaChannelGuids(std::vector<Guid>& guids) {
  const auto guard = LockSetup();
  return CollectSubNodeGuidsByOrder(guids, "/System/MediaChannels", "GlobalNumber") < 0;
}

int32_t CPlxCommonRegistry::HandOutSubNodeGuidsByValue(TPlxGuidListReceiver& receiver, const char* path,
                                              const char* value_name) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = GetNode(path);
  if (node == nullptr) return -1;
  return HandOut(receiver, ChildrenByValue(*node, value_name));
}

int32_t CPlxCommonRegistry::HandOutSubNodeGuids(TPlxGuidListReceiver& receiver, const char* path) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = path != nullptr ? GetNode(path) : nullptr;
  if (node == nullptr) return -1;
  return HandOut(receiver, Children(*node));
}

namespace {

TPlxSetupResult Enumerate(CPlxCommonRegistry& setup, const TPlxEntryListing& list, const Guid& parent,
                          std::vector<Guid>& guids) {
  return setup.CollectListEntryGuids(list.not_found, parent, list.list_name, guids, list.order_name);
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::EnumModuleChannels(const Guid& module, std::vector<Guid>& guids) {
  return Enumerate(*this, kModuleChannels, module, guids);
}

TPlxSetupResult CPlxCommonRegistry::EnumTourPositions(const Guid& tour, std::vector<Guid>& guids) {
  return Enumerate(*this, kTourPositionListing, tour, guids);
}

TPlxSetupResult CPlxCommonRegistry::EnumCycleChannels(const Guid& cycle, std::vector<Guid>& guids) {
  return Enumerate(*this, kCycleChannelListing, cycle, guids);
}

TPlxSetupResult CPlxCommonRegistry::EnumTimerMainTicks(const Guid& timer, std::vector<Guid>& guids) {
  return Enumerate(*this, kMainTickListing, timer, guids);
}

TPlxSetupResult CPlxCommonRegistry::EnumTimerEmbeddedTicks(const Guid& timer, std::vector<Guid>& guids) {
  return Enumerate(*this, kEmbeddedTickListing, timer, guids);
}
