// The server dispatcher's operations on state profiles, the current time range,
// timers and events.
#include <strings.h>

#include <vector>

#include "base/debug_out.h"
#include "messages/actions/actions.h"
#include "messages/command_message.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/server_dispatcher.h"
#include "setupmodel/setup_globals.h"
#include "setupmodel/time_ranges.h"
#include "setupmodel/tours_cycles.h"

using namespace TaviAPI_Namespace;

namespace {

// Monitor states and assignment kinds of a state profile.
constexpr int32_t kMonitorDark = 2;
constexpr int32_t kMonitorCamera = 3;
constexpr int32_t kMonitorCycle = 4;
constexpr int32_t kMonitorPreAlarm = 5;
constexpr int32_t kAssignNone = 1;
// PTZ head states.
constexpr int32_t kPTZPosition = 2;
constexpr int32_t kPTZTour = 3;
constexpr int32_t kPTZAutoPan = 4;
// Video sensor states.
constexpr int32_t kSensorArmed = 2;
constexpr int32_t kSensorDisarmed = 3;
// Output contact states.
constexpr int32_t kContactClosed = 2;
constexpr int32_t kContactOpened = 3;
constexpr int32_t kContactBlinking = 4;

// fn(entry) for each entry of a profile list, under the list's lock.
template <class List, class Fn>
void WalkLocked(List& list, Fn fn) {
  list.Lock();
  try {
    for (int32_t i = 0, n = list.Count(); i < n; ++i) {
      if (auto* entry = list.Get(i)) fn(*entry);
    }
  } catch (...) {
    list.Unlock();
    throw;
  }
  list.Unlock();
}

// The monitor's assignment after an alarm, from the profile entry.
void AssignAfterAlarm(CServerVideoOutput& monitor, const CVideoOutputEntry& entry) {
  int32_t mode = kAssignNone;
  int32_t camera = 0;
  int32_t cycle = 0;
  switch (entry.StateAA) {
    case kMonitorDark:
    case kMonitorPreAlarm:
      mode = entry.StateAA;
      break;
    case kMonitorCamera:
      if (entry.GetStateAACamera() != nullptr) {
        mode = kMonitorCamera;
        camera = entry.GetStateAACamera()->GetGlobalID();
      }
      break;
    case kMonitorCycle:
      if (entry.GetStateAACycle() != nullptr) {
        mode = kMonitorCycle;
        cycle = entry.GetStateAACycle()->GetGlobalID();
      }
      break;
    default:
      break;
  }
  monitor.AfterAlarmMode.store(mode);
  if (mode == kMonitorCamera) monitor.AfterAlarmCamera.store(camera);
  if (mode == kMonitorCycle) monitor.AfterAlarmCycle.store(cycle);
}

}  // namespace

std::vector<CAction*> BuildStateProfileActions(CStateProfile& profile) {
  std::vector<CAction*> actions;
  WalkLocked(profile.VideoOutputs(), [&](CVideoOutputEntry& entry) {
    TVideoOutput* output = entry.GetVideoOutput();
    if (output == nullptr) return;
    const int32_t monitor = output->GetGlobalID();
    switch (entry.State) {
      case kMonitorDark:
        actions.push_back(new CActClearVideoOutput(monitor));
        break;
      case kMonitorCamera:
        if (entry.GetStateCamera() != nullptr) {
          actions.push_back(new CActCrossSwitch(entry.GetStateCamera()->GetGlobalID(), monitor, 0));
        }
        break;
      case kMonitorCycle:
        if (entry.GetStateCycle() != nullptr) {
          actions.push_back(new CActCameraCycleStart(monitor, entry.GetStateCycle()->GetGlobalID(), ""));
        }
        break;
      default:
        break;
    }
    if (auto* runtime = dynamic_cast<CServerVideoOutput*>(output)) AssignAfterAlarm(*runtime, entry);
  });
  WalkLocked(profile.PTZHeads(), [&](CPTZEntry& entry) {
    if (entry.GetVideoInput() == nullptr) return;
    const int32_t camera = entry.GetGlobalID();
    switch (entry.State) {
      case kPTZPosition:
        actions.push_back(new CActPrePosCallUp(camera, entry.Position));
        break;
      case kPTZTour:
        if (entry.GetTour() != nullptr) actions.push_back(new CActCameraTourStart(camera, entry.GetTour()->GetGlobalID(), ""));
        break;
      case kPTZAutoPan:
        actions.push_back(new CActPanAuto(camera, 0));
        break;
      default:
        break;
    }
  });
  WalkLocked(profile.VideoSensors(), [&](CVSEntry& entry) {
    if (entry.GetVideoInput() == nullptr) return;
    if (entry.State == kSensorArmed) actions.push_back(new CActVSSetArmed(entry.GetGlobalID(), true));
    if (entry.State == kSensorDisarmed) actions.push_back(new CActVSSetArmed(entry.GetGlobalID(), false));
  });
  WalkLocked(profile.OutputContacts(), [&](COutputContactEntry& entry) {
    TOutputContact* contact = entry.GetOutputContact();
    if (contact == nullptr) return;
    const int32_t number = contact->GetGlobalID();
    switch (entry.State) {
      case kContactClosed:
        actions.push_back(new CActCloseContact(number));
        break;
      case kContactOpened:
        actions.push_back(new CActOpenContact(number));
        break;
      case kContactBlinking:
        actions.push_back(new CActAlternateContact(number, contact->GetBlinkPeriod(), contact->GetBlinkOnTime()));
        break;
      default:
        break;
    }
  });
  return actions;
}

bool CIfaceServerDispatcher::ActivateAssignmentProfile(CAction& action) {
  // Actions posted at once, then one batch of this size per second.
  constexpr size_t kBatch = 500;
  constexpr int64_t kBatchDelayMs = 1000;
  auto& activate = static_cast<CActActivateAssignmentProfile&>(action);
  std::string name = activate.ProfileName();
  int32_t id = activate.ProfileID();
  auto* profile =
      dynamic_cast<CStateProfile*>(IdentifyRessource(Setup().Ressources().StateProfiles(), name, id));
  if (profile == nullptr) return false;
  Replace<CActActivateAssignmentProfile>(action, id, name.c_str());
  DebugOutNotice("Activating state profile %s...\n", profile->GetName().c_str());
  const std::vector<CAction*> actions = BuildStateProfileActions(*profile);
  for (size_t n = 0; n < actions.size(); ++n) {
    if (n < kBatch) {
      Services().ToDispatcher(actions[n]);
    } else {
      const auto delay = static_cast<int64_t>(n / kBatch) * kBatchDelayMs;
      Services().ToTimeScheduler(new CCommandDelayedExecute(delay, actions[n]));
    }
  }
  return true;
}

bool CIfaceServerDispatcher::TimeRangeStarted(CAction& action) {
  auto& started = static_cast<CActTimeRangeStarted&>(action);
  TTimeRangeList* ranges = Setup().TimeRanges();
  std::string name = started.TimeRangeName();
  int64_t id = started.ID();
  if (!name.empty()) {
    if (strcasecmp(name.c_str(), CServerServerSetup::kRestOfTimeName) == 0) {
      id = REST_OF_TIME_ID;
    } else {
      TTimeRange* range = ranges != nullptr ? ranges->FindByName(name) : nullptr;
      if (range == nullptr) return false;
      id = range->TimeRangeID;
      name = range->Name;
    }
  } else {
    if (id == REST_OF_TIME_ID) {
      name = CServerServerSetup::kRestOfTimeName;
    } else {
      TTimeRange* range = nullptr;
      if (ranges == nullptr || !ranges->FindByID(id, range) || range == nullptr) return false;
      name = range->Name;
    }
  }
  if (id == Setup().GetActiveTimeRange()) return false;
  bool unconditional = true;
  bool hasOptions = false;
  if (CTimeRangeOptions* options = Setup().TimeRangeOptions()) {
    options->Lock();
    if (CTimeRangeOptionItem* item = options->Find(id)) {
      hasOptions = true;
      unconditional = item->UnconditionalChange;
    }
    options->Unlock();
  }
  if (!hasOptions && id != REST_OF_TIME_ID) return false;
  if (hasOptions && !unconditional && Services().HasActiveAlarms()) {
    const std::string text = "TaviServer: Entering time range '" + name + "' failed due to active alarms";
    Services().ToDispatcher(new CActSystemWarning(0, 1000, 2, text.c_str()));
    return false;
  }
  Setup().SetActiveTimeRange(id);
  Replace<CActTimeRangeStarted>(action, id, started.TimeRangeName().empty() ? name.c_str() : started.TimeRangeName().c_str());
  return true;
}

bool CIfaceServerDispatcher::StartTimer(CAction& action) {
  auto& start = static_cast<CActStartTimer&>(action);
  std::string name = start.TimerName();
  int32_t id = start.TimerID();
  TRessource* timer = IdentifyRessource(Setup().Ressources().SystemTimers(), name, id);
  if (timer == nullptr || !timer->IsEnabled()) return false;
  auto* filled = Replace<CActStartTimer>(action, id, name.c_str());
  filled->AddRef();
  Services().ToTimeScheduler(filled);
  return true;
}

bool CIfaceServerDispatcher::StopTimer(CAction& action) {
  auto& stop = static_cast<CActStopTimer&>(action);
  std::string name = stop.TimerName();
  int32_t id = stop.TimerID();
  TRessource* timer = IdentifyRessource(Setup().Ressources().SystemTimers(), name, id);
  auto* filled = Replace<CActStopTimer>(action, id, name.c_str());
  filled->AddRef();
  Services().ToTimeScheduler(filled);
  return timer != nullptr && timer->IsEnabled();
}

bool CIfaceServerDispatcher::ToEventHandler(CAction& action) {
  action.AddRef();
  Services().ToEventHandler(&action);
  return true;
}
