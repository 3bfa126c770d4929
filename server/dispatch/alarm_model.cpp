#include "server/dispatch/alarm_model.h"

#include <climits>

#include "base/debug_out.h"
#include "messages/queries/query_classes.h"
#include "server/match/match_action_list.h"
#include "server/match/setup_action_lists.h"
#include "server/match/setup_templates.h"
#include "setupmodel/server_setup.h"

using namespace TaviAPI_Namespace;

namespace {
constexpr int32_t kNoPriority = 100;
constexpr int32_t QUERY_ALARM_ON_MG = 100;
constexpr int32_t QUERY_ALARM_ON_MG_BY_INDEX = 101;
}  // namespace

// ---- lists ----

std::vector<CServerAlarm*> CServerMGAlarmQueue::Items() {
  CAutoLock<CServerMGAlarmQueue> lock(*this);
  std::vector<CServerAlarm*> items;
  ForEach([&](CServerAlarm* alarm) { items.push_back(alarm); });
  return items;
}

int32_t CServerMGAlarmQueue::CamerasInUse() {
  int32_t cameras = 0;
  for (CServerAlarm* alarm : Items()) cameras += alarm->CameraCount();
  return cameras;
}

int32_t CServerMGAlarmQueue::LowestShownPriority() {
  int32_t lowest = kNoPriority;
  for (CServerAlarm* alarm : Items()) {
    if (alarm->Active.load() && !alarm->Acknowledged.load() && alarm->Priority < lowest) lowest = alarm->Priority;
  }
  return lowest;
}

void CServerMGAlarmQueue::ShownSummary(int32_t& lowestPriority, bool& allAcknowledged, int64_t& oldestInstance) {
  lowestPriority = kNoPriority;
  allAcknowledged = true;
  oldestInstance = INT64_MAX;
  for (CServerAlarm* alarm : Items()) {
    if (!alarm->Active.load()) continue;
    if (alarm->Priority < lowestPriority) lowestPriority = alarm->Priority;
    if (!alarm->Acknowledged.load()) allAcknowledged = false;
    if (alarm->InstanceID.load() < oldestInstance) oldestInstance = alarm->InstanceID.load();
  }
}

std::vector<CServerMonitorGroup*> CServerlAlarmMGList::Items() {
  CAutoLock<CServerlAlarmMGList> lock(*this);
  std::vector<CServerMonitorGroup*> items;
  ForEach([&](CServerMonitorGroup* group) { items.push_back(group); });
  return items;
}

CServerAlarmPresentedOnQueue::CServerAlarmPresentedOnQueue(CServerAlarm& alarm, bool presented) {
  for (CServerMonitorGroup* group : alarm.Groups.Items()) {
    if (group->Presented.Holds(&alarm) == presented) m_items.push_back(group);
  }
}

// ---- CServerAlarm ----

CServerAlarm::CServerAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description,
                           bool enabled, const TRessourceFactory& factory)
    : CAlarm(owner, alarmId, std::move(name), std::move(description), enabled, factory) {}

CServerAlarm::~CServerAlarm() = default;

void CServerAlarm::ResolveReferences(TSetupRessources& setup) {
  CAlarm::ResolveReferences(setup);
  m_resolved.Resolve({&StartBy(), &AckBy(), &QuitBy()}, setup);
}

CServerMonitorGroup* CServerAlarm::HomeGroup() const { return dynamic_cast<CServerMonitorGroup*>(GetMonitorGroup()); }

std::vector<CServerVideoInput*> CServerAlarm::CameraInputs() const {
  std::vector<CServerVideoInput*> inputs;
  TCameraList& cameras = Cameras();
  CAutoLock<TCameraList> lock(cameras);
  cameras.ForEach([&](CCameraListEntry* entry) {
    inputs.push_back(dynamic_cast<CServerVideoInput*>(entry->GetVideoInput()));
  });
  return inputs;
}

void CServerAlarm::ChangeCameraLocks(int32_t delta) {
  for (CServerVideoInput* camera : CameraInputs()) {
    if (camera == nullptr) continue;
    if (delta > 0) {
      camera->AlarmLockCount.fetch_add(delta);
      continue;
    }
    int32_t count = camera->AlarmLockCount.load();
    while (count > 0 && !camera->AlarmLockCount.compare_exchange_weak(count, count - 1)) {
    }
  }
}

void CServerAlarm::ReinitialiseRuntime() {
  if (Active.load()) ChangeCameraLocks(-1);
  for (CServerMonitorGroup* group : Groups.Items()) {
    group->Queue.Remove(this);
    group->Presented.Remove(this);
  }
  Groups.Clear();
  Active.store(false);
  Acknowledged.store(false);
  AckGuard = false;
  Displayed = false;
  TimeoutGroup = nullptr;
  TimeoutStart = 0;
  NotPresentedDone = false;
  NotAckDone = false;
}

CStateAnswer* CServerAlarm::BuildStateAnswer(CDispatchSetup& /*setup*/, CStateQuery* query) {
  std::vector<CServerMonitorGroup*> groups = Groups.Items();
  const bool held = Active.load() && !groups.empty();
  if (query == nullptr) {
    if (!held) return new CSAAlarmInfo(GetGlobalID(), GetName().c_str(), GetDescription().c_str(), 0, false, false, 0, 0,
                                       false);
    CServerMonitorGroup* first = groups.front();
    return new CSAAlarmInfo(GetGlobalID(), GetName().c_str(), GetDescription().c_str(), InstanceID.load(), true,
                            Acknowledged.load(), static_cast<int32_t>(groups.size()), first->GetGlobalID(),
                            first->Presented.Holds(this));
  }
  CServerMonitorGroup* found = nullptr;
  if (query->GetTypeId() == QUERY_ALARM_ON_MG) {
    auto* on = dynamic_cast<CSQGetAlarmOnMGInfo*>(query);
    if (on == nullptr) return nullptr;
    for (CServerMonitorGroup* group : groups) {
      if (group->GetGlobalID() == on->MonitorGroup()) {
        found = group;
        break;
      }
    }
  } else if (query->GetTypeId() == QUERY_ALARM_ON_MG_BY_INDEX) {
    auto* at = dynamic_cast<CSQGetAlarmOnMGByIndex*>(query);
    if (at == nullptr) return nullptr;
    if (at->Index() >= 0 && at->Index() < static_cast<int32_t>(groups.size())) found = groups[at->Index()];
  }
  if (found == nullptr) return nullptr;
  return new CSAAlarmOnMGInfo(found->GetGlobalID(), true, found->Presented.Holds(this));
}

// ---- CServerMonitorGroup ----

CServerMonitorGroup::CServerMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name,
                                         std::string description, bool enabled, const TRessourceFactory& factory)
    : CMonitorGroup(owner, groupId, std::move(name), std::move(description), enabled, factory) {
  GroupEnabled.store(enabled);
}

CServerMonitorGroup::~CServerMonitorGroup() = default;

void CServerMonitorGroup::ResolveReferences(TSetupRessources& setup) {
  CMonitorGroup::ResolveReferences(setup);
  m_resolved.Resolve({&AckBy(), &QuitBy(), &ShowNextAlarmOn()}, setup);
}

void CServerMonitorGroup::TakeOverRuntimeState(TRessource& old_object) {
  auto* old = dynamic_cast<CServerMonitorGroup*>(&old_object);
  if (old != nullptr && CanBeDisabled) GroupEnabled.store(old->GroupEnabled.load());
}

void CServerMonitorGroup::ReinitialiseRuntime() {
  Queue.Clear();
  Presented.Clear();
  LastPresentation = 0;
  PresentingGuard = false;
  AcknowledgingGuard = false;
  QuittingGuard = false;
  MayFill = true;
  NewSinceAck = false;
  MonitorsNormal = true;
}

std::vector<CServerVideoOutput*> CServerMonitorGroup::MonitorOutputs() const {
  std::vector<CServerVideoOutput*> outputs;
  TMonitorList& monitors = Monitors();
  CAutoLock<TMonitorList> lock(monitors);
  monitors.ForEach([&](CMonitorEntry* entry) {
    outputs.push_back(dynamic_cast<CServerVideoOutput*>(entry->GetVideoOutput()));
  });
  return outputs;
}

bool CServerMonitorGroup::HasMonitor(int32_t globalOutput) const {
  for (CServerVideoOutput* output : MonitorOutputs()) {
    if (output != nullptr && output->GetGlobalID() == globalOutput) return true;
  }
  return false;
}

CStateAnswer* CServerMonitorGroup::BuildStateAnswer(CDispatchSetup& /*setup*/, CStateQuery* query) {
  if (query != nullptr) return nullptr;
  return new CSAMonitorGroupInfo(GetGlobalID(), GetName().c_str(), GetDescription().c_str(), GroupEnabled.load(),
                                 IsEnabled(), Presented.Length(), Queue.Length());
}

// ---- choice of a group ----

CServerAppropriateMGEntry::CServerAppropriateMGEntry(int32_t cameras, int32_t priority, CServerMonitorGroup* group)
    : Cameras(cameras), Priority(priority), Group(group) {
  QueueLength = group->Queue.Length();
  Free = QueueLength == 0;
  const int32_t monitors = group->MonitorCount();
  CanFill = group->MayFill && group->TryToFill && monitors >= group->Presented.CamerasInUse() + cameras;
  group->Presented.ShownSummary(LowestShownPriority, AllAcknowledged, OldestShownInstance);
  PriorityWins = priority < LowestShownPriority;
  BigEnough = monitors >= cameras;
}

void CServerAppropriateMGList::AddCandidate(CServerMonitorGroup* group) {
  if (group == nullptr || !group->GroupEnabled.load()) return;
  CAutoLock<CServerAppropriateMGList> lock(*this);
  bool listed = false;
  ForEach([&](CServerAppropriateMGEntry* entry) { listed = listed || entry->Group == group; });
  if (!listed) Add(new CServerAppropriateMGEntry(m_cameras, m_priority, group));
}

void CServerAppropriateMGList::AddExchangeGroups(CServerMonitorGroup* group, bool forced) {
  if (group == nullptr) return;
  if (!forced && !group->GroupEnabled.load()) return;
  CExchangeGroups& exchange = group->ExchangeGroups();
  std::vector<CServerMonitorGroup*> groups;
  {
    CAutoLock<CExchangeGroups> lock(exchange);
    exchange.ForEach([&](CMonitorGroupRef* ref) {
      if (auto* target = dynamic_cast<CServerMonitorGroup*>(ref->GetGroup())) groups.push_back(target);
    });
  }
  for (CServerMonitorGroup* target : groups) AddCandidate(target);
}

CServerAppropriateMGEntry* CServerAppropriateMGList::EntryAt(int32_t position) {
  CAutoLock<CServerAppropriateMGList> lock(*this);
  int32_t i = 0;
  CServerAppropriateMGEntry* found = nullptr;
  ForEach([&](CServerAppropriateMGEntry* entry) {
    if (i++ == position) found = entry;
  });
  return found;
}

CServerMonitorGroup* FindGroupById(TMonitorGroupList& groups, int32_t mgid) {
  return dynamic_cast<CServerMonitorGroup*>(groups.FindByGlobalID(mgid));
}

CServerMonitorGroup* ChooseMonitorGroup(CServerAlarm& alarm, TMonitorGroupList& groups,
                                        const TGroupRedirection& redirect) {
  CServerMonitorGroup* group = alarm.HomeGroup();
  if (group == nullptr) return nullptr;
  int32_t to = 0;
  if (redirect && redirect(group->GetGlobalID(), to) && to != group->GetGlobalID()) {
    DebugOutNotice("Alarm redirected from %d to %d\n", group->GetGlobalID(), to);
    group = FindGroupById(groups, to);
    if (group == nullptr) return nullptr;
  }
  CServerAppropriateMGList list(alarm.CameraCount(), alarm.Priority);
  list.AddCandidate(group);
  list.AddExchangeGroups(group, true);

  CServerAppropriateMGEntry* chosen = nullptr;
  for (int32_t i = 0; chosen == nullptr; ++i) {
    CServerAppropriateMGEntry* entry = list.EntryAt(i);
    if (entry == nullptr) break;
    if (entry->Free) {
      chosen = entry;
    } else {
      list.AddExchangeGroups(entry->Group, false);
    }
  }
  if (chosen == nullptr) {
    CServerAppropriateMGEntry* fill = nullptr;
    CServerAppropriateMGEntry* acknowledged = nullptr;
    CServerAppropriateMGEntry* wins = nullptr;
    CServerAppropriateMGEntry* best = nullptr;
    for (int32_t i = 0; fill == nullptr; ++i) {
      CServerAppropriateMGEntry* entry = list.EntryAt(i);
      if (entry == nullptr) break;
      if (entry->CanFill) {
        fill = entry;
        break;
      }
      if (entry->AllAcknowledged &&
          (acknowledged == nullptr || entry->LowestShownPriority < acknowledged->LowestShownPriority)) {
        acknowledged = entry;
      }
      if (entry->PriorityWins && (wins == nullptr || entry->LowestShownPriority < wins->LowestShownPriority)) {
        wins = entry;
      }
      if (best != nullptr && best->BigEnough && !entry->BigEnough) continue;
      if (best == nullptr || (entry->BigEnough && !best->BigEnough) ||
          (entry->BigEnough == best->BigEnough &&
           (entry->QueueLength < best->QueueLength ||
            (entry->QueueLength == best->QueueLength && entry->OldestShownInstance < best->OldestShownInstance)))) {
        best = entry;
      }
    }
    chosen = fill != nullptr ? fill : acknowledged != nullptr ? acknowledged : wins != nullptr ? wins : best;
  }
  CServerMonitorGroup* result = chosen != nullptr ? chosen->Group : group;
  if (!result->GroupEnabled.load()) DebugOutWarning("using deactivated monitor group\n");
  return result;
}

// ---- reset ----

void ResetAlarmRuntime(TAlarmList& alarms) {
  alarms.ForEach([](CAlarm& alarm) {
    auto* server = dynamic_cast<CServerAlarm*>(&alarm);
    if (server != nullptr && server->Active.load()) server->ReinitialiseRuntime();
  });
}

void ResetMonitorGroupRuntime(TMonitorGroupList& groups) {
  groups.ForEach([](CMonitorGroup& group) {
    if (auto* server = dynamic_cast<CServerMonitorGroup*>(&group)) server->ReinitialiseRuntime();
  });
}

// ---- the scratch buffer ----

CTaviMessageBuffer& CTaviMessageBuffer::Instance() {
  static auto* buffer = new CTaviMessageBuffer;
  return *buffer;
}

bool CTaviMessageBuffer::Encode(CTaviMessage* message, int32_t& used) {
  used = 0;
  if (message == nullptr) return false;
  int32_t error = 0;
  if (!CTaviMessage::WriteBinary(message, m_data, kSize, error, used) || used > kSize) {
    DebugOutError("CTaviMessageBuffer: message does not fit into %d bytes (error %d)\n", kSize, error);
    used = 0;
    return false;
  }
  return true;
}
