// TAlarmCommands: the main window's alarm commands, each one alarm action sent
// through the window's send routine (any answer released): the first int64
// parameter 0, the first of two texts empty, the given text last. The window's
// "Alarms" button (page "Video/DigIO") shows the alarm dialog or hides it, and
// the server's alarm actions are posted to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TAlarmDlg;
class TForm_TaviAPITestMain;
class TServerNotification;

class TAlarmCommands {
 public:
  // Binds the click of BtnShowAlarms.
  explicit TAlarmCommands(TForm_TaviAPITestMain& window);

  // The dialog that the button shows and the alarm actions reach; none: they are dropped.
  void SetDialog(TAlarmDlg* dialog) { m_dialog = dialog; }
  TAlarmDlg* Dialog() const { return m_dialog; }

  void SendPopUpNextAlarm(int32_t monitorGroup);
  // With the all flag the acknowledge-all (quit-all) action of the group in place of the single one.
  void SendAckAlarmByMG(int32_t monitorGroup, const std::string& text, bool all);
  void SendQuitAlarmByMG(int32_t monitorGroup, const std::string& text, bool all);
  void SendPopUpAlarm(int32_t monitorGroup, int64_t instance);
  void SendAckAlarmByInstance(const std::string& text, int64_t instance);
  void SendQuitAlarmByInstance(const std::string& text, int64_t instance);
  void SendAckAlarmByType(int32_t alarmType, const std::string& text);
  void SendQuitAlarmByType(int32_t alarmType, const std::string& text);
  void SendStartAlarm(int32_t alarmType, const std::string& text);

  // Shows the dialog when it is hidden, hides it when it is shown.
  void BtnShowAlarmsClick();
  // An event kEventAlarmAction for the dialog; released when there is none.
  void PostAlarmAction(std::unique_ptr<TServerNotification> event);

 private:
  TForm_TaviAPITestMain& m_window;
  TAlarmDlg* m_dialog = nullptr;
};
