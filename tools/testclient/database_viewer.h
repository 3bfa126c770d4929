// TDatabaseViewer: the page "DB viewer" of the test client's main window. It
// fetches the server's logged actions and alarms with database queries into
// SG_Actions and SG_Alarms, restricted by the filters of the page "DB filter",
// sends a row of the action grid again, fetches the actions of an alarm row,
// and exports either grid as an HTML page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TForm_TaviAPITestMain;
class TFormState;
class TDatabaseFilterPage;
struct TStringGridState;
namespace TaviAPI_Namespace {
class CDBAActionEntry;
class CDBAAlarmEntry;
class CTaviMessage;
}

class TDatabaseViewer {
 public:
  using CDBAActionEntry = TaviAPI_Namespace::CDBAActionEntry;
  using CDBAAlarmEntry = TaviAPI_Namespace::CDBAAlarmEntry;

  static constexpr int kFetchMin = 1;
  static constexpr int kFetchMax = 10000000;
  static constexpr int kFetchDefault = 10;
  static constexpr int kActionDataColumn = 8;

  // Adds the fetch and export controls to TabSheet5, "Start browser" to the
  // page "Global options", the page "DB filter", and binds their events.
  explicit TDatabaseViewer(TForm_TaviAPITestMain& window);
  ~TDatabaseViewer();

  TDatabaseFilterPage& Filters() const { return *m_filters; }

  // Fill the grids: the alarm's actions (0 for all) or the alarms.
  void FetchActions(int64_t alarmKey);
  void FetchAlarms();

  // The query senders: each accepts only its database answer and gives -1 or
  // none (the caller's to release) otherwise.
  int64_t CreateActionQuery(int64_t alarmKey);
  int64_t CreateAlarmQuery();
  CDBAActionEntry* GetFirstAction(int64_t queryHandle);
  CDBAActionEntry* GetLastAction(int64_t queryHandle);
  CDBAActionEntry* GetNextAction(int64_t queryHandle, int64_t primaryKey);
  CDBAActionEntry* GetPrevAction(int64_t queryHandle, int64_t primaryKey);
  CDBAAlarmEntry* GetFirstAlarm(int64_t queryHandle);
  CDBAAlarmEntry* GetLastAlarm(int64_t queryHandle);
  CDBAAlarmEntry* GetNextAlarm(int64_t queryHandle, int64_t primaryKey);
  CDBAAlarmEntry* GetPrevAlarm(int64_t queryHandle, int64_t primaryKey);
  void CloseQuery(int64_t queryHandle);

  // The entry into the last row of its grid.
  void ShowActionRow(const CDBAActionEntry& entry);
  void ShowAlarmRow(const CDBAAlarmEntry& entry);
  // Two rows, row 1 empty.
  void ClearActionGrid();
  void ClearAlarmGrid();

  // Sends the "Action data" of the selected row again.
  void ExecuteActionRow();
  // The actions of the selected alarm row.
  void ShowAlarmActions();

  // Both "Export" buttons: the grid of the clicked one as an HTML page.
  void Btn_ExportActionsClick(const std::string& button);

 private:
  using CTaviMessage = TaviAPI_Namespace::CTaviMessage;
  template <typename TEntry>
  TEntry* Ask(CTaviMessage* query);
  int64_t AskHandle(CTaviMessage* query);
  // The fetch of one grid: the entries of the query from the first or last on.
  template <typename TEntry>
  void Fetch(const char* grid, const char* maxFetch, const char* lastToFirst, int64_t queryHandle,
             TEntry* (TDatabaseViewer::*first)(int64_t), TEntry* (TDatabaseViewer::*last)(int64_t),
             TEntry* (TDatabaseViewer::*next)(int64_t, int64_t), TEntry* (TDatabaseViewer::*prev)(int64_t, int64_t),
             void (TDatabaseViewer::*show)(const TEntry&));
  // Sends the grid's filters; false after a conversion error closed the query
  // and was shown.
  bool SetFilters(int64_t queryHandle, bool actions);
  void BuildControls();
  TStringGridState& Grid(const char* name) const;
  // Whether the grid's current row is a data row with a primary key.
  bool IsDataRow(const TStringGridState& grid) const;

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
  std::unique_ptr<TDatabaseFilterPage> m_filters;
};
