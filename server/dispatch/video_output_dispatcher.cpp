#include "server/dispatch/video_output_dispatcher.h"

#include "base/debug_out.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/runtime_resources.h"
#include "setupmodel/setup_globals.h"
#include "server/server_options.h"

using namespace TaviAPI_Namespace;

namespace {
// A new action made on behalf of another takes its sender and time.
template <class T>
T* Derived(T* action, const CAction& cause) {
  action->SetSender(cause.GetSender());
  action->SetTimeStamp(cause.GetTimeStampMilliseconds(), cause.GetTimeStampDay());
  action->SetDepth(cause.GetDepth());
  action->SetAlarmContext(const_cast<CAction&>(cause).GetAlarmContext());
  return action;
}
}  // namespace

CServerVideoOutput* CVideoOutputDispatcher::FindResource(int32_t number) {
  return dynamic_cast<CServerVideoOutput*>(Setup().Ressources().VideoOutputs().FindByGlobalID(number));
}

CServerVideoInput* CVideoOutputDispatcher::FindCamera(int32_t number) {
  return dynamic_cast<CServerVideoInput*>(Setup().Ressources().VideoInputs().FindByGlobalID(number));
}

bool CVideoOutputDispatcher::Dispatch(CAction* action) {
  const int32_t number = action->GetVideoOutput();
  if (number == 0) return false;
  CServerVideoOutput* monitor = FindResource(number);
  if (monitor == nullptr) return false;
  switch (action->GetTypeId()) {
    case CActCrossSwitch::TypeId:
      return TellPriority(*monitor, *action, CrossSwitch(*monitor, static_cast<CActCrossSwitch&>(*action)));
    case CActCrossSwitchWithAlarm::TypeId:
      return TellPriority(*monitor, *action, CrossSwitchWithAlarm(*monitor, *action));
    case CActClearVideoOutput::TypeId:
      return TellPriority(*monitor, *action, ClearVideoOutput(*monitor, *action));
    case CActCopyCameraOnMonitor::TypeId:
      return CopyCameraOnMonitor(*monitor, static_cast<CActCopyCameraOnMonitor&>(*action));
    case CActClearAlarmFlagVideoOutput::TypeId:
      return ClearAlarmFlagVideoOutput(*monitor, *action);
    case CActVideoTextOut::TypeId:
      return VideoTextOut(*monitor, static_cast<CActVideoTextOut&>(*action));
    case CActVideoClearTextOut::TypeId:
      return VideoClearTextOut(*monitor, *action);
    case CActCameraCycleStart::TypeId:
      return CameraCycleStart(*monitor, static_cast<CActCameraCycleStart&>(*action));
    case CActCameraCycleStop::TypeId:
      return CameraCycleStop(*monitor, *action);
    case CActCameraCyclePause::TypeId:
    case CActCameraCycleResume::TypeId:
    case CActCameraCycleNext::TypeId:
    case CActCameraCyclePrev::TypeId:
      return CameraCycleStep(*monitor, *action);
    default:
      return false;
  }
}

bool CVideoOutputDispatcher::TellPriority(CServerVideoOutput& monitor, CAction& action, bool done) {
  TKameraPrioServer& priority = KameraPrioServer();
  if (!done || !priority.IsEnabled()) return done;
  const PrioControl::Monitor shown(monitor.GetGlobalID());
  if (action.GetTypeId() == CActClearVideoOutput::TypeId) {
    priority.Control().MonitorCleared(shown);
  } else {
    priority.Control().MonitorShowsCamera(PrioControl::User(action.GetSender()),
                                          PrioControl::Camera(monitor.CurrentCamera.load()), shown);
  }
  return true;
}

bool CVideoOutputDispatcher::MonitorQualifies(CServerVideoOutput& monitor) {
  return IsPresent(Setup(), monitor) && (AllowPartialSiwtch.load() || !monitor.RoutingLine.load());
}

bool CVideoOutputDispatcher::CameraQualifies(CServerVideoInput& camera) {
  return IsPresent(Setup(), camera) && (AllowPartialSiwtch.load() || !camera.RoutingLine.load());
}

bool CVideoOutputDispatcher::IsClientVirtual(int64_t ownerId) {
  CDispatchUser* client = ClientOf(FindOwnerLogin(Setup(), ownerId));
  return client != nullptr && client->IsVirtualClient();
}

void CVideoOutputDispatcher::ToScheduler(CAction* action, CAction& cause) {
  Services().ToTimeScheduler(Derived(action, cause));
}

void CVideoOutputDispatcher::StopCycle(CServerVideoOutput& monitor, const char* reason_format) {
  NotifyOPC(monitor.GetGlobalID(), OPC_ITEM_MONITOR_CYCLE, 0, 0);
  monitor.CurrentCycle.store(0);
  DebugOut(reason_format, monitor.GetGlobalID());
  Services().ToTimeScheduler(new CActCameraCycleStop(monitor.GetGlobalID()));
}

bool CVideoOutputDispatcher::RouteSwitch(bool with_alarm, CServerVideoInput& camera, CServerVideoOutput& monitor) {
  if (Services().HasVideoRouting()) return Services().RouteSwitch(Setup(), with_alarm, camera, monitor);
  if (camera.GetOwnerID() != monitor.GetOwnerID()) return false;
  CActivity* activity = nullptr;
  if (with_alarm) {
    activity = new CAtyCrossSwitchWithAlarm(camera.GetLocalID(), monitor.GetLocalID());
  } else {
    activity = new CAtyCrossSwitch(camera.GetLocalID(), monitor.GetLocalID(), 0);
  }
  SendActivity(monitor.GetOwnerID(), activity);
  return true;
}

void CVideoOutputDispatcher::ShowCamera(CServerVideoOutput& monitor, int32_t camera, bool with_alarm, bool notify,
                                        CAction& action) {
  monitor.PreviousCamera.store(monitor.CurrentCamera.load());
  monitor.CurrentCamera.store(camera);
  if (with_alarm) monitor.AlarmFlag.store(true);
  monitor.LastSwitchTime.Store(TimeOf(action));
  const int32_t number = monitor.GetGlobalID();
  NotifyKeyboards(
      action.GetSender(), !notify,
      [&](CDispatchUser& keyboard) -> CActivity* {
        int32_t local_monitor = 0;
        int32_t local_camera = 0;
        if (!keyboard.FindLocalVideoOutput(number, local_monitor) ||
            !keyboard.FindLocalVideoInput(camera, local_camera)) {
          return nullptr;
        }
        if (with_alarm) return new CAtyCrossSwitchWithAlarm(local_camera, local_monitor);
        return new CAtyCrossSwitch(local_camera, local_monitor, 0);
      },
      [&]() -> CAction* {
        if (with_alarm) return new CActCrossSwitchWithAlarm(camera, number);
        return new CActCrossSwitch(camera, number, 0);
      });
}

bool CVideoOutputDispatcher::CrossSwitch(CServerVideoOutput& monitor, CActCrossSwitch& action) {
  if (!MonitorQualifies(monitor) || monitor.AlarmFlag.load()) return false;
  int32_t camera_number = action.GetVideoInput();
  if (camera_number == 0) {
    camera_number = monitor.PreviousCamera.load();
    action.SetVideoInput(camera_number);
  }
  if (camera_number == -1 || camera_number == -2) {
    const bool next = camera_number == -1;
    if (monitor.CurrentCycle.load() != 0) {
      CAction* step = nullptr;
      if (monitor.CyclePaused.load()) {
        step = next ? static_cast<CAction*>(new CActCameraCycleNext(monitor.GetGlobalID()))
                    : static_cast<CAction*>(new CActCameraCyclePrev(monitor.GetGlobalID()));
      } else {
        step = new CActCameraCyclePause(monitor.GetGlobalID());
        monitor.CyclePaused.store(true);
      }
      Derived(step, action);
      if (Dispatch(step)) {
        QueueFollowUp(step);
      } else {
        step->Release();
      }
      return false;
    }
    CDispatchUser* sender = action.GetSender() != 0 ? Setup().Users().FindByAddress(action.GetSender()) : nullptr;
    std::vector<int32_t> cameras;
    if (IsMDaskSender(action.GetSender())) {
      int32_t local = 0;
      if (!sender->FindLocalVideoOutput(monitor.GetGlobalID(), local)) return false;
      cameras = sender->GetKeyboardVideoInputs();
    } else {
      Setup().Ressources().VideoInputs().ForEach([&](TVideoInput& input) { cameras.push_back(input.GetGlobalID()); });
    }
    camera_number = PickCamera(cameras, monitor, next ? 1 : -1, sender);
    if (camera_number == 0) return false;
    action.SetVideoInput(camera_number);
  }
  const bool cycle_switch = action.SwitchMode() == -1;
  if (cycle_switch) {
    action.SetSwitchMode(0);
    if (monitor.CurrentCycle.load() == 0) return false;
  } else {
    if (monitor.CurrentCycle.load() != 0) StopCycle(monitor, "Stopping the monitor cycle on %d due to manual switch\n");
    if (camera_number == monitor.CurrentCamera.load() && IsMDaskSender(action.GetSender()) &&
        !g_ServerOptions.DisableMdaskCrossSwitchRepeatFilter.load()) {
      return false;
    }
  }
  CServerVideoInput* camera = FindCamera(camera_number);
  if (camera == nullptr || !CameraQualifies(*camera)) return false;
  if (!Services().KVRCrossSwitch(camera_number, monitor.GetGlobalID(), false)) return false;
  if (!RouteSwitch(false, *camera, monitor)) {
    const bool direct_allowed = IsClientVirtual(camera->GetOwnerID()) || IsClientVirtual(monitor.GetOwnerID()) ||
                                g_ServerOptions.DisableCrossSwitchFilter.load();
    if (!direct_allowed) return false;
  }
  const bool notify = !cycle_switch || Setup().Internals().NotifyMDaskOfCameraCycleCrossSwitch;
  ShowCamera(monitor, camera_number, false, notify, action);
  NotifyOPC(monitor.GetGlobalID(), OPC_ITEM_MONITOR_CAMERA, monitor.CurrentCamera.load(), 1);
  return true;
}

int32_t CVideoOutputDispatcher::PickCamera(const std::vector<int32_t>& cameras, CServerVideoOutput& monitor,
                                           int direction, CDispatchUser* sender) {
  const int32_t n = static_cast<int32_t>(cameras.size());
  if (n < 2) return 0;
  int32_t position = 0;
  const int32_t current = monitor.CurrentCamera.load();
  if (current <= 0) {
    position = direction > 0 ? 0 : n - 1;
  } else {
    int32_t found = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (cameras[static_cast<size_t>(i)] == current) {
        found = i;
        break;
      }
    }
    if (found < 0) return 0;
    position = ((found + direction) % n + n) % n;
  }
  for (int32_t step = 0; step < n; ++step) {
    const int32_t number = cameras[static_cast<size_t>(position)];
    CServerVideoInput* camera = FindCamera(number);
    if (camera != nullptr && IsReachable(Setup(), *camera) && camera->GetOwnerID() == monitor.GetOwnerID() &&
        (sender == nullptr || sender->MayUse(TResourceRight::VideoInput, number))) {
      return number;
    }
    position = ((position + direction) % n + n) % n;
  }
  return 0;
}

bool CVideoOutputDispatcher::CrossSwitchWithAlarm(CServerVideoOutput& monitor, CAction& action) {
  if (!MonitorQualifies(monitor)) return false;
  const int32_t camera_number = action.GetVideoInput();
  CServerVideoInput* camera = camera_number > 0 ? FindCamera(camera_number) : nullptr;
  if (camera == nullptr || !CameraQualifies(*camera)) return false;
  if (!Services().KVRCrossSwitch(camera_number, monitor.GetGlobalID(), true)) return false;
  if (!RouteSwitch(true, *camera, monitor)) {
    const bool direct_allowed = IsClientVirtual(camera->GetOwnerID()) || IsClientVirtual(monitor.GetOwnerID()) ||
                                g_ServerOptions.DisableCrossSwitchFilter.load();
    if (!direct_allowed) return false;
  }
  ShowCamera(monitor, camera_number, true, true, action);
  NotifyOPC(monitor.GetGlobalID(), OPC_ITEM_MONITOR_CAMERA, monitor.CurrentCamera.load(), 2);
  return true;
}

bool CVideoOutputDispatcher::ClearVideoOutput(CServerVideoOutput& monitor, CAction& action) {
  if (!MonitorQualifies(monitor) || monitor.AlarmFlag.load()) return false;
  if (!Services().KVRClear(monitor.GetGlobalID())) return false;
  if (monitor.CurrentCycle.load() != 0) {
    StopCycle(monitor, "Stopping the monitor cycle on %d due to manual blank switch\n");
  }
  if (monitor.CurrentCamera.load() <= 0 && IsMDaskSender(action.GetSender()) &&
      !g_ServerOptions.DisableMdaskCrossSwitchRepeatFilter.load()) {
    return false;
  }
  monitor.CurrentCamera.store(0);
  SendActivity(monitor.GetOwnerID(), new CAtyClearVideoOutput(monitor.GetLocalID()));
  monitor.LastSwitchTime.Store(TimeOf(action));
  const int32_t number = monitor.GetGlobalID();
  NotifyKeyboards(
      action.GetSender(), false,
      [&](CDispatchUser& keyboard) -> CActivity* {
        int32_t local = 0;
        return keyboard.FindLocalVideoOutput(number, local) ? new CAtyClearVideoOutput(local) : nullptr;
      },
      [&]() -> CAction* { return new CActClearVideoOutput(number); });
  NotifyOPC(number, OPC_ITEM_MONITOR_CAMERA, 0, 0);
  return true;
}

bool CVideoOutputDispatcher::CopyCameraOnMonitor(CServerVideoOutput& monitor, CActCopyCameraOnMonitor& action) {
  if (!IsPresent(Setup(), monitor)) return false;
  const int32_t camera = monitor.CurrentCamera.load();
  CAction* copy = nullptr;
  if (camera > 0) {
    copy = new CActCrossSwitch(camera, action.VideoOutputTo(), 0);
  } else {
    copy = new CActClearVideoOutput(action.VideoOutputTo());
  }
  Derived(copy, action);
  if (Dispatch(copy)) {
    QueueFollowUp(copy);
    return true;
  }
  copy->Release();
  return false;
}

bool CVideoOutputDispatcher::ClearAlarmFlagVideoOutput(CServerVideoOutput& monitor, CAction& action) {
  if (!IsReachable(Setup(), monitor) || !monitor.AlarmFlag.load()) return false;
  monitor.AlarmFlag.store(false);
  monitor.LastSwitchTime.Store(TimeOf(action));
  return true;
}

bool CVideoOutputDispatcher::VideoTextOut(CServerVideoOutput& monitor, CActVideoTextOut& action) {
  if (!IsReachable(Setup(), monitor)) return false;
  SendActivity(monitor.GetOwnerID(), new CAtyVideoTextOut(monitor.GetLocalID(), action.Text().c_str()));
  monitor.LastSwitchTime.Store(TimeOf(action));
  return true;
}

bool CVideoOutputDispatcher::VideoClearTextOut(CServerVideoOutput& monitor, CAction& action) {
  if (!IsReachable(Setup(), monitor)) return false;
  SendActivity(monitor.GetOwnerID(), new CAtyVideoClearTextOut(monitor.GetLocalID()));
  monitor.LastSwitchTime.Store(TimeOf(action));
  return true;
}

void CVideoOutputDispatcher::NotifyCycle(CServerVideoOutput& monitor, int32_t cycle, const std::string& name,
                                         bool start, CAction& action) {
  const int32_t number = monitor.GetGlobalID();
  NotifyKeyboards(
      action.GetSender(), false,
      [&](CDispatchUser& keyboard) -> CActivity* {
        int32_t local = 0;
        if (!keyboard.FindLocalVideoOutput(number, local)) return nullptr;
        if (start) return new CAtyCameraCycleStart(local, cycle, name.c_str());
        return new CAtyCameraCycleStop(local);
      },
      [&]() -> CAction* {
        if (start) return new CActCameraCycleStart(number, cycle, name.c_str());
        return new CActCameraCycleStop(number);
      });
}

bool CVideoOutputDispatcher::CameraCycleStart(CServerVideoOutput& monitor, CActCameraCycleStart& action) {
  if (!MonitorQualifies(monitor) || !Services().HasTimeScheduler()) return false;
  CMonitorCycleList& cycles = Setup().Ressources().MonitorCycles();
  CMonitorCycle* cycle = nullptr;
  if (!action.CycleName().empty()) {
    cycle = dynamic_cast<CMonitorCycle*>(cycles.FindByName(action.CycleName()));
    if (cycle == nullptr) return false;
    action.SetCycleID(cycle->GetGlobalID());
  } else if (action.CycleID() != 0) {
    cycle = cycles.Find(action.CycleID());
    if (cycle == nullptr) return false;
    action.SetCycleName(cycle->GetName());
  } else {
    if (!monitor.GetDefaultCycle(cycle) || cycle == nullptr) return false;
    if (cycle->GetGlobalID() == monitor.CurrentCycle.load() && !monitor.CyclePaused.load() &&
        IsMDaskSender(action.GetSender())) {
      return false;
    }
    action.SetCycleID(cycle->GetGlobalID());
    action.SetCycleName(cycle->GetName());
  }
  if (!cycle->IsEnabled()) return false;
  const int32_t number = cycle->GetGlobalID();
  const std::string name = cycle->GetName();
  if (number == monitor.CurrentCycle.load() && monitor.CyclePaused.load()) {
    monitor.CyclePaused.store(false);
    ToScheduler(new CActCameraCycleResume(monitor.GetGlobalID()), action);
  } else {
    ToScheduler(new CActCameraCycleStart(monitor.GetGlobalID(), number, name.c_str()), action);
  }
  monitor.CurrentCycle.store(number);
  monitor.LastSwitchTime.Store(TimeOf(action));
  monitor.CyclePaused.store(false);
  NotifyCycle(monitor, number, name, true, action);
  NotifyOPC(monitor.GetGlobalID(), OPC_ITEM_MONITOR_CYCLE, monitor.CurrentCycle.load(), 0);
  return true;
}

bool CVideoOutputDispatcher::CameraCycleStop(CServerVideoOutput& monitor, CAction& action) {
  if (!MonitorQualifies(monitor) || !Services().HasTimeScheduler()) return false;
  if (monitor.CurrentCycle.load() == 0) {
    action.AddRef();
    Services().ToTimeScheduler(&action);
    return false;
  }
  ToScheduler(new CActCameraCycleStop(monitor.GetGlobalID()), action);
  monitor.CurrentCycle.store(0);
  monitor.LastSwitchTime.Store(TimeOf(action));
  NotifyCycle(monitor, 0, std::string(), false, action);
  NotifyOPC(monitor.GetGlobalID(), OPC_ITEM_MONITOR_CYCLE, 0, 0);
  return true;
}

bool CVideoOutputDispatcher::CameraCycleStep(CServerVideoOutput& monitor, CAction& action) {
  if (!MonitorQualifies(monitor) || !Services().HasTimeScheduler()) return false;
  if (monitor.CurrentCycle.load() == 0) return false;
  if (action.GetTypeId() == CActCameraCyclePause::TypeId) monitor.CyclePaused.store(true);
  if (action.GetTypeId() == CActCameraCycleResume::TypeId) monitor.CyclePaused.store(false);
  action.AddRef();
  Services().ToTimeScheduler(&action);
  return true;
}
