#include "server/dispatch/setup_options.h"

#include <algorithm>
#include <memory>

#include "setupmodel/registry.h"

TPTZGlobals g_PTZGlobals;

void TInternalOptions::Read(const TQsmRegNode& node) {
  node.ReadInt("DatabaseSize", DatabaseSize);
  node.ReadInt("RegistrySize", RegistrySize);
  node.ReadBool("DatabaseInRingMode", DatabaseInRingMode);
  node.ReadInt("AlarmRingPercent", AlarmRingPercent);
  node.ReadBool("EnablePTZExclusive", EnablePTZExclusive);
  node.ReadInt("PTZExclusiveInterval", PTZExclusiveInterval);
  node.ReadBool("EnablePTZAlarmRestrictions", EnablePTZAlarmRestrictions);
  node.ReadBool("PTZMovementOnlyRestrictions", PTZMovementOnlyRestrictions);
  node.ReadBool("NotifyMDaskOfCameraCycleCrossSwitch", NotifyMDaskOfCameraCycleCrossSwitch);
  if (DatabaseSize < 0) DatabaseSize = 0;
  if (RegistrySize > DatabaseSize) RegistrySize = DatabaseSize;
  AlarmRingPercent = std::clamp(AlarmRingPercent, 10, 90);
  PTZExclusiveInterval = std::clamp(PTZExclusiveInterval, 1, 9);
}

void TInternalOptions::Write(TQsmRegNode& node) const {
  node.WriteInt("DatabaseSize", DatabaseSize);
  node.WriteInt("RegistrySize", RegistrySize);
  node.WriteBool("DatabaseInRingMode", DatabaseInRingMode);
  node.WriteInt("AlarmRingPercent", AlarmRingPercent);
  node.WriteBool("EnablePTZExclusive", EnablePTZExclusive);
  node.WriteInt("PTZExclusiveInterval", PTZExclusiveInterval);
  node.WriteBool("EnablePTZAlarmRestrictions", EnablePTZAlarmRestrictions);
  node.WriteBool("PTZMovementOnlyRestrictions", PTZMovementOnlyRestrictions);
  node.WriteBool("NotifyMDaskOfCameraCycleCrossSwitch", NotifyMDaskOfCameraCycleCrossSwitch);
}

void TInternalOptions::Publish() const {
  g_PTZGlobals.Exclusive.store(EnablePTZExclusive);
  g_PTZGlobals.ExclusiveIntervalMs.store(PTZExclusiveInterval * 1000);
  g_PTZGlobals.AlarmRestrictions.store(EnablePTZAlarmRestrictions);
  g_PTZGlobals.MovementOnlyRestrictions.store(PTZMovementOnlyRestrictions);
}

CGenericRights::CGenericRights() : Names{"Generic 1", "Generic 2", "Generic 3", "Generic 4", "Generic 5"} {}

void CGenericRights::Read(const TQsmRegNode& node) {
  constexpr size_t kMaxText = 1023;
  size_t taken = 0;
  TQsmRegBase* value = nullptr;
  for (int32_t i = node.FirstValue(value); i >= 0 && taken < Names.size(); i = node.NextValue(i, value)) {
    std::string text;
    if (node.ReadString(value->Name(), text, kMaxText)) Names[taken] = text;
    ++taken;
  }
}

void CGenericRights::Write(TQsmRegNode& node) const {
  for (size_t i = 0; i < Names.size(); ++i) node.WriteString("Generic" + std::to_string(i + 1), Names[i]);
}

CTimeRangeOptionItem* CTimeRangeOptionList::Find(int64_t id) {
  CAutoLock<CTimeRangeOptionList> lock(*this);
  CTimeRangeOptionItem* found = nullptr;
  ForEach([&](CTimeRangeOptionItem* item) {
    if (found == nullptr && item->GlobalID == id) found = item;
  });
  return found;
}

void CTimeRangeOptions::Read(const TQsmRegNode& node) {
  node.ReadInt("CheckTime", CheckTime);
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    auto item = std::make_unique<CTimeRangeOptionItem>();
    if (!child.ReadInt64("GlobalID", item->GlobalID)) return;
    if (!child.ReadBool("UnconditionalChange", item->UnconditionalChange)) return;
    if (!child.ReadBool("DeleteDatabaseQueue", item->DeleteDatabaseQueue)) return;
    CAutoLock<CTimeRangeOptionList> lock(Items);
    Items.Add(item.release());
  });
}

void CTimeRangeOptions::Write(TQsmRegNode& node) {
  node.WriteInt("CheckTime", CheckTime);
  CAutoLock<CTimeRangeOptionList> lock(Items);
  int32_t n = 0;
  Items.ForEach([&](CTimeRangeOptionItem* item) {
    TQsmRegNode* child = node.OpenKey(std::to_string(++n), true);
    if (child == nullptr) return;
    child->WriteInt64("GlobalID", item->GlobalID);
    child->WriteBool("UnconditionalChange", item->UnconditionalChange);
    child->WriteBool("DeleteDatabaseQueue", item->DeleteDatabaseQueue);
  });
}
