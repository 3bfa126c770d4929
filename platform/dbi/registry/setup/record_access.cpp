// Opening, creating and deleting records, kind checks and free order numbers.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

TPlxRegNode* CPlxCommonRegistry::OpenRecord(Guid& guid, const char* path) {
  const auto guard = LockSetup();
  if (!(guid == NewRecordGuid)) return FindNode(guid);
  TPlxRegNode* record = GetNode(path, true)->CreateSubNodeAutoName();
  guid = record->NodeGuid();
  return record;
}

TPlxRegNode* CPlxCommonRegistry::OpenListEntry(const Guid& parent, Guid& entry, const char* list_name,
                                               bool& parent_found) {
  const auto guard = LockSetup();
  if (!(entry == NewRecordGuid)) {
    parent_found = true;
    return FindNode(entry);
  }
  TPlxRegNode* record = FindNode(parent);
  parent_found = record != nullptr;
  if (record == nullptr) return nullptr;
  TPlxRegNode* list = record->FindSubNode(list_name);
  if (list == nullptr) list = record->CreateSubNode(list_name);
  TPlxRegNode* created = list->CreateSubNodeAutoName();
  entry = created->NodeGuid();
  return created;
}

bool CPlxCommonRegistry::IsNodeOfKind(const Guid& guid, int32_t kind) {
  const auto guard = LockSetup();
  const char* list_path = RecordKindListPath(kind);
  const TPlxRegNode* node = FindNode(guid);
  if (list_path == nullptr || node == nullptr || node->Parent() == nullptr) return false;
  const TPlxRegNode* list = GetNode(list_path);
  return list != nullptr && node->Parent()->NodeGuid() == list->NodeGuid();
}

int32_t CPlxCommonRegistry::FirstFreeOrder(const std::vector<Guid>& guids, const char* value_name, int32_t start) {
  const auto guard = LockSetup();
  std::vector<int32_t> taken;
  for (const Guid& guid : guids) {
    const TPlxRegNode* node = FindNode(guid);
    if (node == nullptr || node->FindValue(value_name) == nullptr) continue;
    const int32_t number = node->ReadInt32(value_name);
    if (number >= start) taken.push_back(number);
  }
  std::sort(taken.begin(), taken.end());
  int64_t free = start;
  for (const int32_t number : taken) {
    if (number > free) break;
    if (number == free) ++free;
  }
  return static_cast<int32_t>(free);
}

bool CPlxCommonRegistry::EnumChildrenByOrder(std::vector<Guid>& guids, const char* path) {
  const auto guard = LockSetup();
  return CollectSubNodeGuidsByOrder(guids, path, "Order") < 0;
}

TPlxSetupResult CPlxCommonRegistry::DeleteNodeThroughParent(TPlxRegNode* node) {
  const auto guard = LockSetup();
  if (node == nullptr || node->Parent() == nullptr) return srMissing;
  TPlxRegNode* parent = node->Parent();
  // The parent finds its sub-node by name; a twin of the same name is not
  // this node and stays.
  const std::string name = node->Name();
  if (parent->FindSubNode(name.c_str()) != node) return srMissing;
  return parent->DeleteSubNode(name.c_str()) ? srOk : srMissing;
}

TPlxSetupResult CPlxCommonRegistry::DeleteResource(const Guid& guid) {
  const auto guard = LockSetup();
  return DeleteNodeThroughParent(FindNode(guid));
}
