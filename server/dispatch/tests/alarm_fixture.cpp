#include "alarm_fixture.h"

namespace dispatch_test {

void RecordingAlarmServices::Record(std::vector<std::string>& to, CTaviMessage* message) {
  std::string text = TextOf(message);
  if (message->GetRecipient() != 0) text += " ->" + std::to_string(message->GetRecipient());
  if (message->GetKind() == TAVI_KIND_ACTION) Contexts.push_back(static_cast<CAction*>(message)->GetAlarmContext());
  to.push_back(text);
  All.push_back(text);
  message->Release();
}

void RecordingAlarmServices::PostPrior(CTaviMessage* message) {
  const std::string text = TextOf(message);
  Record(Prior, message);
  if (OnPrior) OnPrior(text);
}

void RecordingAlarmServices::ToTimeScheduler(CTaviMessage* message) {
  if (auto* delayed = dynamic_cast<CCommandDelayedExecute*>(message)) {
    Scheduler.push_back(std::to_string(delayed->GetDelay()) + ":" + TextOf(delayed->GetAction()));
  }
  message->Release();
}

bool RecordingAlarmServices::LogAlarm(int32_t alarmType, int32_t group,
                                      const char* text, int64_t& instance, int32_t& reason) {
  if (!DatabaseUp) return CAlarmServices::LogAlarm(alarmType, group, text, instance, reason);
  instance = NextInstance++;
  reason = 0;
  return true;
}

std::vector<std::string> RecordingAlarmServices::TakeAll() {
  std::vector<std::string> out;
  out.swap(All);
  Prior.clear();
  Normal.clear();
  return out;
}

std::vector<std::string> RecordingAlarmServices::TakePrior() {
  std::vector<std::string> out;
  out.swap(Prior);
  All.clear();
  return out;
}

std::vector<std::string> RecordingAlarmServices::TakeNormal() {
  std::vector<std::string> out;
  out.swap(Normal);
  All.clear();
  return out;
}

AlarmHarness::AlarmHarness() : m_owner(new TestOwner(0)) {
  auto* iface = new TestOwner(100);
  for (int32_t n = 1; n <= 8; ++n) {
    Setup.AddCamera(iface, 10 + n, n);
    Setup.AddMonitor(iface, 20 + n, n);
  }
  iface->Release();
  Thread = new CAlarmThread(Globals, Services, [this]() -> CDispatchSetup* { return &Setup; }, AlarmLock);
  Thread->SetClock([this] { return Now; });
}

AlarmHarness::~AlarmHarness() {
  Thread->ReleaseOwner();
  m_owner->Release();
}

CServerMonitorGroup* AlarmHarness::AddGroup(int32_t id, std::vector<int32_t> monitors) {
  auto* group = static_cast<CServerMonitorGroup*>(
      Setup.Factory().NewMonitorGroup(m_owner, id, "Group " + std::to_string(id), "", true));
  for (int32_t monitor : monitors) {
    auto* entry = new CMonitorEntry(Setup.Monitor(monitor), true);
    if (!group->Monitors().AddUnique(entry)) entry->Release();
  }
  EXPECT_TRUE(Setup.Ressources().MonitorGroups().Add(group));
  return group;
}

CServerAlarm* AlarmHarness::AddAlarm(int32_t id, const std::string& name, int32_t priority,
                                     std::vector<int32_t> cameras, CServerMonitorGroup* home) {
  auto* alarm = static_cast<CServerAlarm*>(Setup.Factory().NewAlarm(m_owner, id, name, "", true));
  alarm->Priority = priority;
  for (int32_t camera : cameras) alarm->Cameras().AddEntry(new CCameraListEntry(Camera(camera), true));
  alarm->SetMonitorGroup(home);
  EXPECT_TRUE(Setup.Ressources().Alarms().Add(alarm));
  return alarm;
}

void AlarmHarness::Exchange(CServerMonitorGroup* group, CServerMonitorGroup* target) {
  auto* ref = new CMonitorGroupRef(target->GetGlobalID());
  ref->Bind(target);
  CAutoLock<CExchangeGroups> lock(group->ExchangeGroups());
  group->ExchangeGroups().Add(ref);
}

void AlarmHarness::AddTemplate(TMatchTemplateList& list, CAction* action, int32_t delay) {
  MatchActionListOf(list)->Add(TemplateOf(action, delay));
}

void AlarmHarness::Pass(CAction* action, int64_t sender) {
  action->SetSender(sender);
  Thread->RunPass(action);
  action->Release();
}

void AlarmHarness::Tick(int64_t ms) {
  Now += ms;
  Thread->RunPass(nullptr);
}

}  // namespace dispatch_test
