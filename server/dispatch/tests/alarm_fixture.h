// The alarm thread on a test setup, not started: tests run its passes with an
// alarm clock of their own and read what it posted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/alarm_thread.h"
#include "server/match/setup_templates.h"

namespace dispatch_test {

// What the alarm thread handed on, as text (activities with
// " ->recipient" when addressed; delayed commands as "delay:Name").
class RecordingAlarmServices : public CAlarmServices {
 public:
  void PostPrior(CTaviMessage* message) override;
  void PostNormal(CTaviMessage* message) override { Record(Normal, message); }
  void ToTimeScheduler(CTaviMessage* message) override;
  bool LogAlarm(int32_t alarmType, int32_t group, const char* text, int64_t& instance,
                int32_t& reason) override;

  // Both posts in order, and emptied.
  std::vector<std::string> TakeAll();
  std::vector<std::string> TakePrior();
  std::vector<std::string> TakeNormal();

  bool DatabaseUp = false;
  int64_t NextInstance = 500;
  std::vector<std::string> Prior;
  std::vector<std::string> Normal;
  std::vector<std::string> Scheduler;
  std::vector<std::string> All;
  // The alarm context of every posted action, in order.
  std::vector<int64_t> Contexts;
  // Called with the text of each prior post, after it is recorded, on the posting thread.
  std::function<void(const std::string&)> OnPrior;

 private:
  void Record(std::vector<std::string>& to, CTaviMessage* message);
};

class AlarmHarness {
 public:
  AlarmHarness();
  ~AlarmHarness();

  // A group with these monitors (global numbers; monitors 1-8 exist).
  CServerMonitorGroup* AddGroup(int32_t id, std::vector<int32_t> monitors);
  // An alarm with these cameras (cameras 1-8 exist) and home group.
  CServerAlarm* AddAlarm(int32_t id, const std::string& name, int32_t priority, std::vector<int32_t> cameras,
                         CServerMonitorGroup* home);
  void Exchange(CServerMonitorGroup* group, CServerMonitorGroup* target);
  // Appends the action as a template to the list.
  static void AddTemplate(TMatchTemplateList& list, CAction* action, int32_t delay = 0);

  // One pass with the action (released afterwards) from the sender.
  void Pass(CAction* action, int64_t sender = 1001);
  // The clock moves on, then a pass without an action.
  void Tick(int64_t ms);

  CServerAlarm* Alarm(int32_t id) { return dynamic_cast<CServerAlarm*>(Setup.Ressources().Alarms().FindByGlobalID(id)); }
  CServerMonitorGroup* Group(int32_t id) { return FindGroupById(Setup.Ressources().MonitorGroups(), id); }
  CServerVideoInput* Camera(int32_t id) {
    return dynamic_cast<CServerVideoInput*>(Setup.Ressources().VideoInputs().FindByGlobalID(id));
  }

  TaviServerGlobalVars Globals;
  CMultiLock AlarmLock;
  RecordingAlarmServices Services;
  TestSetup Setup;
  int64_t Now = 1000000;
  CAlarmThread* Thread;

 private:
  TestOwner* m_owner;
};

}  // namespace dispatch_test
