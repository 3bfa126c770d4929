// TAlarmDlg, "Alarms": the server's alarms on its monitor groups as a grid of
// up to 14 alarm instances (rows) by 7 monitor groups (columns), painted by one
// paint box (PB_Alarms), and the commands below it: acknowledge, quit and show
// on the current monitor group (L_ActualMG) or alarm instance (L_ActualAlarm),
// by alarm type, copy and move, enable and disable a group, and two refreshes
// that rebuild the grid from state queries. The server's alarm actions come
// posted from the main window and change the grid as they arrive. Everything
// is sent through the main window's alarm commands and send routine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "tools/testclient/alarm/alarm_handler.h"
#include "tools/testclient/server_notifications.h"

class TForm_TaviAPITestMain;
namespace TaviAPI_Namespace {
class CTaviMessage;
}

inline constexpr char kAlarmDialogFormName[] = "TAlarmDlg";

class TAlarmDlg : public TFormPresenter {
 public:
  // The dialog of the window's alarm commands; posted calls run through post.
  TAlarmDlg(TForm_TaviAPITestMain& window, TWindowThreadPost post);
  ~TAlarmDlg() override;

  // The grid; none before FormCreate.
  CAlarmHandler* Grid() const { return m_grid.get(); }

  // From any thread: the event's alarm action reaches HandleAlarmAction on the
  // window thread (released unrun when the dialog went).
  bool PostAlarmAction(std::unique_ptr<TServerNotification> event);
  // Applies an alarm action to the grid and releases it in every case.
  void HandleAlarmAction(TaviAPI_Namespace::CTaviMessage* message);
  // Rebuilds the grid from the server; mode 1 asks for the further monitor
  // groups of an alarm by index, mode 2 by each column's group.
  void Refresh(int mode);
  using TFormPresenter::Refresh;

  // The figures of the grid in PB_Alarms, from the grid.
  void PaintGrid();
  // The figure indexes in PB_Alarms.
  static int HeaderFigure(int column);
  static int IndicatorFigure(int row);
  static int LabelFigure(int row);
  static int CellFigure(int row, int column);

 protected:
  void FormCreate() override;

 private:
  void BuildControls();
  void BindCommands();
  void GridMouseDown(int figure, TMouseButton button);
  // L_ActualMG and L_ActualAlarm as numbers; false for a text that is none.
  bool CurrentMonitorGroup(int32_t& group) const;
  bool CurrentInstance(int64_t& instance) const;
  // Copy and move: the action of the chosen radio button.
  void CopyOrMove(bool copy);
  // The effects of the alarm actions.
  void AlarmStarted(int64_t instance, int32_t monitorGroup);
  void MarkOnMonitorGroup(int64_t instance, int32_t monitorGroup, bool presented);
  void MovedOrCopied(int64_t instance, int32_t from, int32_t to, bool copied);
  void RefreshMonitorGroups();
  void RefreshAlarms(int mode);

  TForm_TaviAPITestMain& m_window;
  std::unique_ptr<CAlarmHandler> m_grid;
  TNotificationPort m_port;
};
