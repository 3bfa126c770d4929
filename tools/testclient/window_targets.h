// TWindowTargets: where the main window's received actions go by default: the
// panels of the page "Video/DigIO", the dim-level display of the page
// "Illuminators", through the alarm commands the alarm dialog, and the trace
// recorder of the page "Q-MakroPlayer".
#pragma once

#include <memory>

#include "tools/testclient/received_action_targets.h"

class TAlarmCommands;
class TIlluminatorsPage;
class TVideoDigIOPage;
namespace testclient {
class TMakroTracePage;
}

class TWindowTargets : public IReceivedActionTargets {
 public:
  TWindowTargets(TVideoDigIOPage& panels, TIlluminatorsPage& illuminators, TAlarmCommands& alarms,
                 testclient::TMakroTracePage& traces)
      : m_panels(panels), m_illuminators(illuminators), m_alarms(alarms), m_traces(traces) {}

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
  void RecordReceivedAction(CAction& action) override;

 private:
  TVideoDigIOPage& m_panels;
  TIlluminatorsPage& m_illuminators;
  TAlarmCommands& m_alarms;
  testclient::TMakroTracePage& m_traces;
};
