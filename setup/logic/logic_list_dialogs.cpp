/*
 * Supplies what differs between four resource lists (alarms, monitor groups, camera cycles and
 * system events) to their common base, TResourceListDlg. Each constructor hands the base a
 * description of its form, columns and remove question. Resources picks the setup's list to show,
 * and SubItems turns one of its objects into column texts. RunAdd and RunEdit open the matching
 * settings dialog, looked up in the form registry at each call, and pass callbacks that bring the
 * rows up to date. Where removal touches other objects, CheckAfterYes and RemoveObject delegate to
 * the reference helpers of the toolkit.
 */
#include "setup/logic/logic_list_dialogs.h"

#include "dialogs/common/form_registry.h"
#include "setup/logic/alarm_config_dialog.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/monitor_group_dialog.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setupmodel/alarm.h"
#include "setupmodel/events.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr uint32_t kRemoveAlarm = 10462;
constexpr uint32_t kRemoveMonitorGroup = 10354;
constexpr uint32_t kRemoveCycle = 10458;
constexpr uint32_t kRemoveEvent = 10442;
constexpr uint32_t kEventsKeptInRelations = 10584;

// Shared by the alarm and monitor group lists. SubItems supplies the texts after the ID column, so
// it must return exactly one value fewer than there are columns: here two for three.
std::vector<TListColumn> NameColumns() { return {{"ID", 60}, {"Name", 100}, {"Description", 475}}; }

}  // namespace

// The registry is kept by reference and must outlive the dialog, while the setup source is moved
// into the base class.
TAlarmListDlg::TAlarmListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kAlarmListDialogName, "Alarms", "AL", "AL_LV_AlarmList", "AL_PU_AlarmList", NameColumns(),
                        660, true, kRemoveAlarm},
                       std::move(setup)),
      m_forms(forms) {}

// Looked up at each use instead of being stored, so the settings dialog need not be registered yet
// when this list is constructed.
TAlarmConfigurationDlg* TAlarmListDlg::Dialog() const {
  return m_forms.FindAs<TAlarmConfigurationDlg>(kAlarmConfigurationDialogName);
}

TRessourceList& TAlarmListDlg::Resources(CServerSetupObject& setup) { return setup.Alarms(); }

std::vector<std::string> TAlarmListDlg::SubItems(TRessource& object) {
  return {object.GetName(), object.GetDescription()};
}

// The callback refills the list with the newly made alarm as its argument. The selection is then
// aligned with the focused row before the buttons are updated, because their state follows the
// selection.
void TAlarmListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CAlarm* made) { FillList(made); });
  SelectFocusedRow(List());
  UpdateButtons();
}

// Editing needs no refill: the callback redraws just the row it is given.
void TAlarmListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
}

TMonitorGroupListDlg::TMonitorGroupListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kMonitorGroupListDialogName, "Monitor groups", "MG", "MG_LV_MonitorGroupList",
                        "MG_PU_MonitorGroups", NameColumns(), 660, false, kRemoveMonitorGroup},
                       std::move(setup)),
      m_forms(forms) {}

TMonitorGroupDlg* TMonitorGroupListDlg::Dialog() const {
  return m_forms.FindAs<TMonitorGroupDlg>(kMonitorGroupDialogName);
}

TRessourceList& TMonitorGroupListDlg::Resources(CServerSetupObject& setup) { return setup.MonitorGroups(); }

std::vector<std::string> TMonitorGroupListDlg::SubItems(TRessource& object) {
  return {object.GetName(), object.GetDescription()};
}

void TMonitorGroupListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CMonitorGroup* made) { FillList(made); });
  UpdateButtons();
}

void TMonitorGroupListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
}

// The answer to the remove question is ignored here; the result comes entirely from the reference
// check.
int TMonitorGroupListDlg::CheckAfterYes(CServerSetupObject& setup, TRessource& object, int) {
  return CheckMonitorGroupReferences(setup, dynamic_cast<CMonitorGroup*>(&object));
}

// Replaces the base class's removal, so that references to the group are dealt with along with the
// group itself.
void TMonitorGroupListDlg::RemoveObject(CServerSetupObject& setup, TRessource& object) {
  RemoveMonitorGroupReferences(setup, dynamic_cast<CMonitorGroup*>(&object));
}

TCycleListDlg::TCycleListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kCycleListDialogName,
                        "Camera cycles",
                        "CC",
                        "CC_LV_CycleList",
                        "CC_PU_CycleList",
                        {{"ID", 60}, {"Name", 100}, {"Description", 70}, {"Cycle time [s]", 80}, {"Cameras", 350}},
                        680,
                        true,
                        kRemoveCycle},
                       std::move(setup)),
      m_forms(forms) {}

TCycleConfigDlg* TCycleListDlg::Dialog() const { return m_forms.FindAs<TCycleConfigDlg>(kCycleConfigDialogName); }

TRessourceList& TCycleListDlg::Resources(CServerSetupObject& setup) { return setup.MonitorCycles(); }

// Builds the four texts after the ID column. The static_cast relies on Resources handing out the
// cycle list, so that the objects arriving here are CMonitorCycle.
std::vector<std::string> TCycleListDlg::SubItems(TRessource& object) {
  auto& cycle = static_cast<CMonitorCycle&>(object);
  std::string cameras;
  TCameraList& list = cycle.Cameras();
  // The camera list stays locked while it is walked, so the joined text describes one consistent
  // state.
  CAutoLock<TCameraList> lock(list);
  list.ForEach([&cameras](CCameraListEntry* entry) {
    if (!cameras.empty()) cameras += ", ";
    // An entry without a video input still takes its place in the text, as 0. Entries with the
    // inputs 4, none and 7 give "4, 0, 7".
    cameras += std::to_string(entry->GetVideoInput() != nullptr ? entry->GetVideoInput()->GetGlobalID() : 0);
  });
  // The stored cycle time is divided by 1000 to suit the column headed in seconds, so 5000 is
  // shown as 5.
  return {cycle.GetName(), cycle.GetDescription(), std::to_string(cycle.GetCycleTime() / 1000), cameras};
}

void TCycleListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CMonitorCycle* made) { FillList(made); });
  UpdateButtons();
}

void TCycleListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
}

// As with monitor groups, the given answer plays no part; the check looks at the state profiles
// that use the cycle.
int TCycleListDlg::CheckAfterYes(CServerSetupObject& setup, TRessource& object, int) {
  return CheckCameraCycleInStateProfiles(setup, dynamic_cast<CMonitorCycle*>(&object));
}

void TCycleListDlg::RemoveObject(CServerSetupObject& setup, TRessource& object) {
  RemoveCameraCycleReferences(setup, dynamic_cast<CMonitorCycle*>(&object));
}

// Ten columns are declared, so SubItems below has to return nine values in this same order. Unlike
// the other three lists, this one also passes a check mode and a text for events that are kept.
TEventListDlg::TEventListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kEventListDialogName,
                        "System events",
                        "SE",
                        "SE_LV_EventList",
                        "SE_PU_EventList",
                        {{"ID", 60},
                         {"Name", 100},
                         {"Description", 80},
                         {"Retriggerable", 81, TAlignment::Center},
                         {"AutoStop", 61, TAlignment::Center},
                         {"Stop after", 61, TAlignment::Right},
                         {"StartBy", 51, TAlignment::Right},
                         {"StopBy", 51, TAlignment::Right},
                         {"OnStart", 51, TAlignment::Right},
                         {"OnStop", 51, TAlignment::Right}},
                        680,
                        true,
                        kRemoveEvent,
                        TRemoveCheck::BeforeEachRemoval,
                        kEventsKeptInRelations},
                       std::move(setup)),
      m_forms(forms) {}

TRessourceList& TEventListDlg::Resources(CServerSetupObject& setup) { return setup.Events(); }

std::vector<std::string> TEventListDlg::SubItems(TRessource& object) {
  // Valid because Resources returns the event list; an object of another type must not reach this
  // cast.
  auto& event = static_cast<CTaviEvent&>(object);
  auto mark = [](bool set) { return std::string(set ? "X" : ""); };
  // A list without entries gives an empty cell instead of "0", so that events with real entries
  // stand out: 0 becomes "", 3 becomes "3".
  auto count = [](const TMatchTemplateList& list) {
    const int32_t entries = list.Count();
    return entries == 0 ? std::string() : std::to_string(entries);
  };
  return {event.GetName(),
          event.GetDescription(),
          mark(event.Retriggerable),
          mark(event.AutoStopAfter),
          std::to_string(event.AutoStopTime),
          count(event.StartBy()),
          count(event.StopBy()),
          count(event.OnStart()),
          count(event.OnStop())};
}

TEventConfigurationDlg* TEventListDlg::Dialog() const {
  return m_forms.FindAs<TEventConfigurationDlg>(kEventConfigurationDialogName);
}

void TEventListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CTaviEvent* made) { FillList(made); });
  SelectFocusedRow(List());
  UpdateButtons();
}

void TEventListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
}

// Passes the answer on, unlike the monitor group and cycle lists, since the way a kept event is
// reported depends on it.
int TEventListDlg::CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer) {
  return CheckEventInRelations(setup, &object, answer);
}
