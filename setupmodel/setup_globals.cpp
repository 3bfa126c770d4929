#include "setupmodel/setup_globals.h"

#include <algorithm>

#include "setupmodel/match_templates.h"
#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_values.h"

CGenericRights::CGenericRights() {
  for (int i = 0; i < kCount; ++i) Names[i] = "Generic " + std::to_string(i + 1);
}

void CGenericRights::Load(const TQsmRegNode& node) {
  int n = 0;
  TQsmRegBase* value = nullptr;
  for (int32_t i = node.FirstValue(value); i >= 0 && n < kCount; i = node.NextValue(i, value)) {
    std::string text;
    if (node.ReadString(value->Name(), text, SETUP_TEXT_MAX)) Names[n++] = text;
  }
}

void CGenericRights::Save(TQsmRegNode& node) const {
  for (int i = 0; i < kCount; ++i) node.WriteString(NumberedName("Generic%d", i + 1), Names[i]);
}

void CTimeRangeOptions::Load(const TQsmRegNode& node) {
  CAutoCriticalSection lock(m_lock);
  node.ReadInt("CheckTime", CheckTime);
  m_items.clear();
  ForEachNumberedChild(node, [this](const TQsmRegNode& child) {
    CTimeRangeOptionItem item;
    if (!child.ReadInt64("GlobalID", item.GlobalID)) return;
    if (!child.ReadBool("UnconditionalChange", item.UnconditionalChange)) return;
    if (!child.ReadBool("DeleteDatabaseQueue", item.DeleteDatabaseQueue)) return;
    m_items.push_back(item);
  });
}

void CTimeRangeOptions::Save(TQsmRegNode& node) const {
  CAutoCriticalSection lock(m_lock);
  node.WriteInt("CheckTime", CheckTime);
  int n = 1;
  for (const CTimeRangeOptionItem& item : m_items) {
    TQsmRegNode* child = NumberedChild(node, n++);
    if (child == nullptr) continue;
    child->WriteInt64("GlobalID", item.GlobalID);
    child->WriteBool("UnconditionalChange", item.UnconditionalChange);
    child->WriteBool("DeleteDatabaseQueue", item.DeleteDatabaseQueue);
  }
}

CTimeRangeOptionItem* CTimeRangeOptions::Find(int64_t timeRangeId) {
  for (CTimeRangeOptionItem& item : m_items) {
    if (item.GlobalID == timeRangeId) return &item;
  }
  return nullptr;
}

void TServerInternals::Load(const TQsmRegNode& node) {
  LoadSetupValues(&node, *this);
  DatabaseSize = std::max(DatabaseSize, 0);
  RegistrySize = std::min(RegistrySize, DatabaseSize);
  AlarmRingPercent = std::clamp(AlarmRingPercent, 10, 90);
  PTZExclusiveInterval = std::clamp(PTZExclusiveInterval, 1, 9);
}

void TServerInternals::Save(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

void TStoredSetupNode::Load(const TQsmRegNode* node) {
  while (m_node.ChildCount() > 0) {
    const TQsmRegBase* child = m_node.ChildAt(0);
    if (child->IsNode())
      m_node.DeleteKey(child->Name());
    else
      m_node.DeleteValue(child->Name());
  }
  if (node != nullptr) CopyRegNodeEntries(*node, m_node);
}

void TStoredSetupNode::Save(TQsmRegNode& node) const { CopyRegNodeEntries(m_node, node); }
