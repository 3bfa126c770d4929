// Small parts of the setup kept in "Globals": the names of the generic rights,
// the options of the time ranges and the server internals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "setupmodel/registry.h"

class CGenericRights {
 public:
  static constexpr const char* kNodeName = "GenericRights";
  static constexpr int kCount = 5;

  CGenericRights();
  // The first five text values of the node, in stored order.
  void Load(const TQsmRegNode& node);
  // "Generic1" .. "Generic5".
  void Save(TQsmRegNode& node) const;

  std::string Names[kCount];
};

struct CTimeRangeOptionItem {
  int64_t GlobalID = 0;  // the time range; 0 the rest of time
  bool UnconditionalChange = true;
  bool DeleteDatabaseQueue = false;
};

class CTimeRangeOptions {
 public:
  static constexpr const char* kNodeName = "TimeRangeOptions";

  // "CheckTime" and the items "1", "2", ...; an item needs "GlobalID",
  // "UnconditionalChange" and "DeleteDatabaseQueue".
  void Load(const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const;

  void Lock() { m_lock.Enter(); }
  void Unlock() { m_lock.Leave(); }
  // The item of the time range, or none; under the caller's lock.
  CTimeRangeOptionItem* Find(int64_t timeRangeId);
  void Add(const CTimeRangeOptionItem& item) { m_items.push_back(item); }
  void RemoveAt(size_t index) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index)); }
  size_t Count() const { return m_items.size(); }
  const CTimeRangeOptionItem& At(size_t index) const { return m_items.at(index); }

  int32_t CheckTime = 10000;

 private:
  mutable CXCriticalSection m_lock;
  std::vector<CTimeRangeOptionItem> m_items;
};

// "Internals": sizes of the action database and PTZ handling, clamped on reading.
struct TServerInternals {
  static constexpr const char* kNodeName = "Internals";

  // Reads what is present, then clamps the sizes and PTZ values.
  void Load(const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const;

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& s) {
    v.Int("DatabaseSize", s.DatabaseSize);
    v.Int("RegistrySize", s.RegistrySize);
    v.Int("AlarmRingPercent", s.AlarmRingPercent);
    v.Int("PTZExclusiveInterval", s.PTZExclusiveInterval);
    v.Bool("DatabaseInRingMode", s.DatabaseInRingMode);
    v.Bool("EnablePTZExclusive", s.EnablePTZExclusive);
    v.Bool("EnablePTZAlarmRestrictions", s.EnablePTZAlarmRestrictions);
    v.Bool("PTZMovementOnlyRestrictions", s.PTZMovementOnlyRestrictions);
    v.Bool("NotifyMDaskOfCameraCycleCrossSwitch", s.NotifyMDaskOfCameraCycleCrossSwitch);
  }

  int32_t DatabaseSize = 0;
  int32_t RegistrySize = 16;
  int32_t AlarmRingPercent = 50;
  int32_t PTZExclusiveInterval = 5;
  bool DatabaseInRingMode = false;
  bool EnablePTZExclusive = false;
  bool EnablePTZAlarmRestrictions = false;
  bool PTZMovementOnlyRestrictions = true;
  bool NotifyMDaskOfCameraCycleCrossSwitch = false;
};

// A part of the setup that this model keeps as the node it was read from and
// writes back unchanged.
class TStoredSetupNode {
 public:
  explicit TStoredSetupNode(const char* name) : m_node(name) {}
  // Replaces what is held by a copy of node (none: nothing is held).
  void Load(const TQsmRegNode* node);
  // Copies what is held into node.
  void Save(TQsmRegNode& node) const;
  const TQsmRegNode& Node() const { return m_node; }

 private:
  TQsmRegNode m_node;
};
