// The option records of the server setup below "Globals": the internal options
// ("Internals"), the display names of the five generic rights
// ("GenericRights") and the options per time range ("TimeRangeOptions").
// Readers never fail: a missing or mistyped value keeps the default.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/ptr_vector.h"

class TQsmRegNode;

class TInternalOptions {
 public:
  int32_t DatabaseSize = 0;
  int32_t RegistrySize = 16;
  bool DatabaseInRingMode = false;
  int32_t AlarmRingPercent = 50;
  bool EnablePTZExclusive = false;
  int32_t PTZExclusiveInterval = 5;  // seconds
  bool EnablePTZAlarmRestrictions = false;
  bool PTZMovementOnlyRestrictions = true;
  bool NotifyMDaskOfCameraCycleCrossSwitch = false;

  void Read(const TQsmRegNode& node);
  void Write(TQsmRegNode& node) const;
  // Sets the server-wide PTZ variables of camera control.
  void Publish() const;
};

// The PTZ variables that camera control reads.
struct TPTZGlobals {
  std::atomic<bool> Exclusive{false};
  std::atomic<int32_t> ExclusiveIntervalMs{5000};
  std::atomic<bool> AlarmRestrictions{false};
  std::atomic<bool> MovementOnlyRestrictions{true};
};
extern TPTZGlobals g_PTZGlobals;

class CGenericRights {
 public:
  CGenericRights();
  void Read(const TQsmRegNode& node);
  void Write(TQsmRegNode& node) const;

  std::array<std::string, 5> Names;
};

class CTimeRangeOptionItem {
 public:
  int64_t GlobalID = 0;  // 0: the rest of time
  bool UnconditionalChange = true;
  bool DeleteDatabaseQueue = false;
};

class CTimeRangeOptionList : public CTPtrVector<CTimeRangeOptionItem, 16, 16> {
 public:
  // Under the lock: the first item with that id, or null.
  CTimeRangeOptionItem* Find(int64_t id);
};

class CTimeRangeOptions {
 public:
  int32_t CheckTime = 10000;  // ms
  CTimeRangeOptionList Items;

  void Read(const TQsmRegNode& node);
  void Write(TQsmRegNode& node);
  // Brings the items in line with the setup's time ranges: items of ranges the
  // setup does not have go (id 0 stays), every range and the rest of time get
  // one. has_range(id) tells whether the setup has the range; ids lists them.
  template <class HasRange, class Ids>
  void Align(HasRange has_range, const Ids& ids);
};

template <class HasRange, class Ids>
void CTimeRangeOptions::Align(HasRange has_range, const Ids& ids) {
  CAutoLock<CTimeRangeOptionList> lock(Items);
  Items.ForEach([&](CTimeRangeOptionItem* item) {
    if (item->GlobalID != 0 && !has_range(item->GlobalID)) {
      Items.RemoveElement(item);
      delete item;
    }
  });
  auto ensure = [&](int64_t id) {
    if (Items.Find(id) != nullptr) return;
    auto* item = new CTimeRangeOptionItem;
    item->GlobalID = id;
    Items.Add(item);
  };
  for (int64_t id : ids) ensure(id);
  ensure(0);
}
