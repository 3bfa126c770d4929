// TWindowTargets: where the main window's received actions go by default: the
// panels of the page "Video/DigIO", the dim-level display of the page
// "Illuminators" and, through the alarm commands, the alarm dialog.
#pragma once

#include <memory>

#include "tools/testclient/received_action_targets.h"

class TAlarmCommands;
class TIlluminatorsPage;
class TVideoDigIOPage;

class TWindowTargets : public IReceivedActionTargets {
 public:
  TWindowTargets(TVideoDigIOPage& panels, TIlluminatorsPage& illuminators, TAlarmCommands& alarms)
      : m_panels(panels), m_illuminators(illuminators), m_alarms(alarms) {}

  void ShowCrossSwitch(int32_t input, int32_t output, bool alarm) override;
  void ShowOutputCleared(int32_t output) override;
  void ShowOutputAlarmCleared(int32_t output) override;
  void ShowSyncState(int32_t input, bool failure) override;
  void ShowInputContact(int32_t contact, bool state) override;
  void ShowInputSabotage(int32_t contact) override;
  void ShowOutputContact(int32_t contact, bool closed) override;
  void ShowPositionUnknown(int32_t camera) override;
  void ShowPresetPosition(int32_t camera, int32_t position) override;
  void ShowBasePosition(int32_t camera) override;
  void ShowTelemetryActivity(int32_t camera) override;
  void ShowSensorAlarm(int32_t input, int32_t field, char measureTime) override;
  void ShowSensorAlarmEnd(int32_t input) override;
  void ShowSensorArmed(int32_t input, bool armed) override;
  void ShowDimLevel(CAction& action) override;
  void RefreshAllStates() override;
  void PostAlarmAction(std::unique_ptr<TServerNotification> event) override;

 private:
  TVideoDigIOPage& m_panels;
  TIlluminatorsPage& m_illuminators;
  TAlarmCommands& m_alarms;
};
