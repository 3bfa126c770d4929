// IReceivedActionTargets: where the main window hands what the server notified:
// the state panels' setters, the illuminators' dim-level display, the alarm
// dialog's window, the trace recorder and the panels' refresh. Every call does
// nothing here; the pages that show them override it.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/testclient/server_notifications.h"

namespace TaviAPI_Namespace {
class CAction;
}

class IReceivedActionTargets {
 public:
  using CAction = TaviAPI_Namespace::CAction;

  virtual ~IReceivedActionTargets() = default;

  virtual void ShowCrossSwitch(int32_t /*input*/, int32_t /*output*/, bool /*alarm*/) {}
  virtual void ShowOutputCleared(int32_t /*output*/) {}
  virtual void ShowOutputAlarmCleared(int32_t /*output*/) {}
  virtual void ShowSyncState(int32_t /*input*/, bool /*failure*/) {}
  virtual void ShowInputContact(int32_t /*contact*/, bool /*state*/) {}
  virtual void ShowInputSabotage(int32_t /*contact*/) {}
  virtual void ShowOutputContact(int32_t /*contact*/, bool /*closed*/) {}
  virtual void ShowPositionUnknown(int32_t /*camera*/) {}
  virtual void ShowPresetPosition(int32_t /*camera*/, int32_t /*position*/) {}
  virtual void ShowBasePosition(int32_t /*camera*/) {}
  virtual void ShowTelemetryActivity(int32_t /*camera*/) {}
  virtual void ShowSensorAlarm(int32_t /*input*/, int32_t /*field*/, char /*measureTime*/) {}
  virtual void ShowSensorAlarmEnd(int32_t /*input*/) {}
  virtual void ShowSensorArmed(int32_t /*input*/, bool /*armed*/) {}
  // An IlluminatorDimLevel action.
  virtual void ShowDimLevel(CAction& /*action*/) {}
  // Every panel's states asked anew from the server.
  virtual void RefreshAllStates() {}
  // The event kEventAlarmAction with an alarm action and a reference of its
  // own, for the alarm dialog's window; dropped (and released) here.
  virtual void PostAlarmAction(std::unique_ptr<TServerNotification> /*event*/) {}
  // Every received action, for the trace recorder while it runs.
  virtual void RecordReceivedAction(CAction& /*action*/) {}
};
