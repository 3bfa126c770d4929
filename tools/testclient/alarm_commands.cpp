#include "tools/testclient/alarm_commands.h"

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_alarms.h"
#include "tools/testclient/alarm/alarm_dialog.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"
#include "tools/testclient/server_notifications.h"

using namespace TaviAPI_Namespace;

TAlarmCommands::TAlarmCommands(TForm_TaviAPITestMain& window) : m_window(window) {
  window.On("BtnShowAlarms", TEventKind::Click, [this](TFormEvent&) { BtnShowAlarmsClick(); });
}

void TAlarmCommands::SendPopUpNextAlarm(int32_t monitorGroup) {
  m_window.Sender().SendAction(new CActPopUpNextAlarm(monitorGroup, 0));
}

void TAlarmCommands::SendAckAlarmByMG(int32_t monitorGroup, const std::string& text, bool all) {
  if (all)
    m_window.Sender().SendAction(new CActAckAllAlarmsOnMG(0, monitorGroup, "", text.c_str()));
  else
    m_window.Sender().SendAction(new CActAckAlarmByMG(0, monitorGroup, "", text.c_str()));
}

void TAlarmCommands::SendQuitAlarmByMG(int32_t monitorGroup, const std::string& text, bool all) {
  if (all)
    m_window.Sender().SendAction(new CActQuitAllAlarmsOnMG(0, monitorGroup, "", text.c_str()));
  else
    m_window.Sender().SendAction(new CActQuitAlarmByMG(0, monitorGroup, "", text.c_str()));
}

void TAlarmCommands::SendPopUpAlarm(int32_t monitorGroup, int64_t instance) {
  m_window.Sender().SendAction(new CActPopUpAlarm(monitorGroup, 0, instance));
}

void TAlarmCommands::SendAckAlarmByInstance(const std::string& text, int64_t instance) {
  m_window.Sender().SendAction(new CActAckAlarmByInstance(0, instance, text.c_str()));
}

void TAlarmCommands::SendQuitAlarmByInstance(const std::string& text, int64_t instance) {
  m_window.Sender().SendAction(new CActQuitAlarmByInstance(0, instance, text.c_str()));
}

void TAlarmCommands::SendAckAlarmByType(int32_t alarmType, const std::string& text) {
  m_window.Sender().SendAction(new CActAckAlarmByType(0, alarmType, "", text.c_str()));
}

void TAlarmCommands::SendQuitAlarmByType(int32_t alarmType, const std::string& text) {
  m_window.Sender().SendAction(new CActQuitAlarmByType(0, alarmType, "", text.c_str()));
}

void TAlarmCommands::SendStartAlarm(int32_t alarmType, const std::string& text) {
  m_window.Sender().SendAction(new CActStartAlarm(0, alarmType, "", text.c_str()));
}

void TAlarmCommands::BtnShowAlarmsClick() {
  if (!m_dialog) return;
  if (m_dialog->IsShowing()) {
    m_dialog->Close();
    m_dialog->Refresh();
  } else {
    DialogServices().ShowForm(*m_dialog);
  }
}

void TAlarmCommands::PostAlarmAction(std::unique_ptr<TServerNotification> event) {
  if (m_dialog) m_dialog->PostAlarmAction(std::move(event));
}
