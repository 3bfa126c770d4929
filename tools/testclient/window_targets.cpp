#include "tools/testclient/window_targets.h"

#include "tools/testclient/alarm_commands.h"
#include "tools/testclient/illuminators_page.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/video_digio_page.h"

void TWindowTargets::ShowCrossSwitch(int32_t input, int32_t output, bool alarm) {
  m_panels.ShowCrossSwitch(input, output, alarm);
}
void TWindowTargets::ShowOutputCleared(int32_t output) { m_panels.ShowOutputCleared(output); }
void TWindowTargets::ShowOutputAlarmCleared(int32_t output) { m_panels.ShowOutputAlarmCleared(output); }
void TWindowTargets::ShowSyncState(int32_t input, bool failure) { m_panels.ShowSyncState(input, failure); }
void TWindowTargets::ShowInputContact(int32_t contact, bool state) { m_panels.ShowInputContact(contact, state); }
void TWindowTargets::ShowInputSabotage(int32_t contact) { m_panels.ShowInputSabotage(contact); }
void TWindowTargets::ShowOutputContact(int32_t contact, bool closed) { m_panels.ShowOutputContact(contact, closed); }
void TWindowTargets::ShowPositionUnknown(int32_t camera) { m_panels.ShowPositionUnknown(camera); }
void TWindowTargets::ShowPresetPosition(int32_t camera, int32_t position) {
  m_panels.ShowPresetPosition(camera, position);
}
void TWindowTargets::ShowBasePosition(int32_t camera) { m_panels.ShowBasePosition(camera); }
void TWindowTargets::ShowTelemetryActivity(int32_t camera) { m_panels.ShowTelemetryActivity(camera); }
void TWindowTargets::ShowSensorAlarm(int32_t input, int32_t field, char measureTime) {
  m_panels.ShowSensorAlarm(input, field, measureTime);
}
void TWindowTargets::ShowSensorAlarmEnd(int32_t input) { m_panels.ShowSensorAlarmEnd(input); }
void TWindowTargets::ShowSensorArmed(int32_t input, bool armed) { m_panels.ShowSensorArmed(input, armed); }
void TWindowTargets::ShowDimLevel(CAction& action) { m_illuminators.ShowDimLevel(action); }
void TWindowTargets::RefreshAllStates() { m_panels.RefreshAllStates(); }
void TWindowTargets::PostAlarmAction(std::unique_ptr<TServerNotification> event) {
  m_alarms.PostAlarmAction(std::move(event));
}
void TWindowTargets::RecordReceivedAction(CAction& action) { m_traces.RecordReceivedAction(action); }
