// The runtime model of alarms on monitor groups: the server's alarm and monitor
// group objects (the setup classes plus their live state), the lists that tie
// them together, the measures taken over those lists, the choice of a monitor
// group for a new alarm, and the process-wide message scratch buffer.
//
// Membership: a group is in an alarm's group list exactly when the alarm is in
// the group's queue; an alarm in a group's presented list is also in its queue.
// None of the lists owns what it lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/critical_section.h"
#include "base/ptr_vector.h"
#include "messages/query_messages.h"
#include "server/dispatch/runtime_resources.h"
#include "server/match/setup_action_lists.h"
#include "setupmodel/alarm.h"
#include "setupmodel/monitor_group.h"

class CMatchActionList;
class CServerAlarm;
class CServerMonitorGroup;

// Alarms in insertion order (oldest first); the item after the last is the
// first again. Frees only its slots.
class CServerMGAlarmQueue : public CTPtrVectorBase<CServerAlarm, 16, 16> {
 public:
  ~CServerMGAlarmQueue() override { RemoveAll(); }
  int32_t Clear() override {
    const int32_t n = Count();
    RemoveAll();
    return n;
  }
  bool Holds(const CServerAlarm* alarm) {
    CAutoLock<CServerMGAlarmQueue> lock(*this);
    return Find(alarm) >= 0;
  }
  void Append(CServerAlarm* alarm) {
    CAutoLock<CServerMGAlarmQueue> lock(*this);
    Add(alarm);
  }
  void Remove(CServerAlarm* alarm) {
    CAutoLock<CServerMGAlarmQueue> lock(*this);
    RemoveElement(alarm);
  }
  int32_t Length() {
    CAutoLock<CServerMGAlarmQueue> lock(*this);
    return Count();
  }
  // The items in list order, taken under the lock.
  std::vector<CServerAlarm*> Items();

  // Measures (each under the lock): the summed camera counts; the smallest
  // priority of the active, unacknowledged alarms (100 when none); over the
  // active alarms the smallest priority (100), whether all are acknowledged and
  // the smallest instance id (INT64_MAX).
  int32_t CamerasInUse();
  int32_t LowestShownPriority();
  void ShownSummary(int32_t& lowestPriority, bool& allAcknowledged, int64_t& oldestInstance);
};

// A snapshot of a queue or presented list, walked while the list changes.
class CServerMGPresented {
 public:
  explicit CServerMGPresented(CServerMGAlarmQueue& list) : m_items(list.Items()) {}
  std::vector<CServerAlarm*> Items() const { return m_items; }
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

 private:
  std::vector<CServerAlarm*> m_items;
};

// The groups whose queue holds an alarm. Frees only its slots; adding and
// removing leave the groups' reference counts alone.
class CServerlAlarmMGList : public CTPtrVectorBase<CServerMonitorGroup, 16, 16> {
 public:
  ~CServerlAlarmMGList() override { RemoveAll(); }
  int32_t Clear() override {
    const int32_t n = Count();
    RemoveAll();
    return n;
  }
  bool Holds(const CServerMonitorGroup* group) {
    CAutoLock<CServerlAlarmMGList> lock(*this);
    return Find(group) >= 0;
  }
  void Append(CServerMonitorGroup* group) {
    CAutoLock<CServerlAlarmMGList> lock(*this);
    if (Find(group) < 0) Add(group);
  }
  void Remove(CServerMonitorGroup* group) {
    CAutoLock<CServerlAlarmMGList> lock(*this);
    RemoveElement(group);
  }
  int32_t Length() {
    CAutoLock<CServerlAlarmMGList> lock(*this);
    return Count();
  }
  std::vector<CServerMonitorGroup*> Items();
};

class CServerAlarm : public CAlarm, public CRuntimeRessource {
 public:
  CServerAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description, bool enabled,
               const TRessourceFactory& factory);
  ~CServerAlarm() override;

  // Builds the companion lists (named actions replaced by their templates).
  void ResolveReferences(TSetupRessources& setup) override;
  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup,
                                                    TaviAPI_Namespace::CStateQuery* query) override;
  // An alarm takes over nothing from the setup it replaces.
  void TakeOverRuntimeState(TRessource&) override {}
  // Back to inactive: out of every group, camera locks returned.
  void ReinitialiseRuntime() override;

  CServerMonitorGroup* HomeGroup() const;
  int32_t CameraCount() const { return Cameras().Count(); }
  // The video inputs of the alarm in list order.
  std::vector<CServerVideoInput*> CameraInputs() const;
  // Adds delta to each camera's alarm lock count (a decrement only while above 0).
  void ChangeCameraLocks(int32_t delta);

  // Companions of "StartBy", "AckBy", "QuitBy" (null before resolving).
  CMatchActionList* ResolvedStartBy() const { return m_resolved[0]; }
  CMatchActionList* ResolvedAckBy() const { return m_resolved[1]; }
  CMatchActionList* ResolvedQuitBy() const { return m_resolved[2]; }

  bool AckGuard = false;
  int32_t StartingGroup = 0;
  std::atomic<int64_t> InstanceID{0};
  std::atomic<bool> Active{false};
  std::atomic<bool> Acknowledged{false};
  bool Displayed = false;
  int64_t StartTime = 0;
  int64_t AckTime = 0;
  int64_t QuitTime = 0;
  int64_t StartingClient = 0;
  CServerlAlarmMGList Groups;
  CServerMonitorGroup* TimeoutGroup = nullptr;
  int64_t TimeoutStart = 0;
  bool NotPresentedDone = false;
  bool NotAckDone = false;

 private:
  CResolvedTemplateLists<3> m_resolved;
};

class CServerMonitorGroup : public CMonitorGroup, public CRuntimeRessource {
 public:
  CServerMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name, std::string description,
                      bool enabled, const TRessourceFactory& factory);
  ~CServerMonitorGroup() override;

  void ResolveReferences(TSetupRessources& setup) override;
  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup,
                                                    TaviAPI_Namespace::CStateQuery* query) override;
  // With "CanBeDisabled" the enabled flag of the group it replaces.
  void TakeOverRuntimeState(TRessource& old_object) override;
  // Queue and presented list emptied, flags back to their start values; the
  // enabled flag stays.
  void ReinitialiseRuntime() override;

  int32_t MonitorCount() const { return Monitors().Count(); }
  // The video outputs of the group in list order.
  std::vector<CServerVideoOutput*> MonitorOutputs() const;
  bool HasMonitor(int32_t globalOutput) const;

  CMatchActionList* ResolvedAckBy() const { return m_resolved[0]; }
  CMatchActionList* ResolvedQuitBy() const { return m_resolved[1]; }
  CMatchActionList* ResolvedShowNextAlarmOn() const { return m_resolved[2]; }

  CServerMGAlarmQueue Queue;
  CServerMGAlarmQueue Presented;
  int64_t LastPresentation = 0;
  bool PresentingGuard = false;
  bool AcknowledgingGuard = false;
  bool QuittingGuard = false;
  bool MayFill = true;
  bool NewSinceAck = false;
  bool MonitorsNormal = true;
  std::atomic<bool> GroupEnabled{true};

 private:
  CResolvedTemplateLists<3> m_resolved;
};

// The groups of an alarm, filtered: presented true gives those that show it,
// false those that hold it without showing it.
class CServerAlarmPresentedOnQueue {
 public:
  CServerAlarmPresentedOnQueue(CServerAlarm& alarm, bool presented);
  std::vector<CServerMonitorGroup*> Items() const { return m_items; }

 private:
  std::vector<CServerMonitorGroup*> m_items;
};

// One candidate group evaluated for an alarm.
struct CServerAppropriateMGEntry {
  CServerAppropriateMGEntry(int32_t cameras, int32_t priority, CServerMonitorGroup* group);

  int32_t Cameras;
  int32_t Priority;
  CServerMonitorGroup* Group;
  bool Free;
  bool CanFill;
  bool AllAcknowledged;
  bool PriorityWins;
  bool BigEnough;
  int32_t LowestShownPriority;
  int32_t QueueLength;
  int64_t OldestShownInstance;
};

class CServerAppropriateMGList : public CTPtrVector<CServerAppropriateMGEntry, 16, 16> {
 public:
  CServerAppropriateMGList(int32_t cameras, int32_t priority) : m_cameras(cameras), m_priority(priority) {}
  // An enabled group not yet listed becomes a candidate.
  void AddCandidate(CServerMonitorGroup* group);
  // Each exchange group of the group; unless forced, nothing for a disabled group.
  void AddExchangeGroups(CServerMonitorGroup* group, bool forced);
  // The entry at the position in list order (null past the end).
  CServerAppropriateMGEntry* EntryAt(int32_t position);

 private:
  int32_t m_cameras;
  int32_t m_priority;
};

// The group with that MGID, or null.
CServerMonitorGroup* FindGroupById(TMonitorGroupList& groups, int32_t mgid);

// A lookup of the monitor group redirection; false when none applies.
using TGroupRedirection = std::function<bool(int32_t from, int32_t& to)>;
// The group on which the alarm is to be started, or null.
CServerMonitorGroup* ChooseMonitorGroup(CServerAlarm& alarm, TMonitorGroupList& groups,
                                        const TGroupRedirection& redirect = nullptr);

// The reset: every active alarm leaves its groups, returns its camera locks
// and becomes inactive; every group's queue and presented list are emptied.
void ResetAlarmRuntime(TAlarmList& alarms);
void ResetMonitorGroupRuntime(TMonitorGroupList& groups);

// The process-wide scratch buffer of the database link: 10000 bytes under one
// lock. Encode refuses a message whose encoding does not fit.
class CTaviMessageBuffer {
 public:
  static constexpr int32_t kSize = 10000;
  static CTaviMessageBuffer& Instance();

  CXCriticalSection& Lock() { return m_lock; }
  // Encodes the message in binary form (lock held by the caller); false with
  // nothing written when it does not fit.
  bool Encode(TaviAPI_Namespace::CTaviMessage* message, int32_t& used);
  const uint8_t* Data() const { return m_data; }

 private:
  CXCriticalSection m_lock;
  uint8_t m_data[kSize] = {};
};
