#include "tools/testclient/database_viewer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "base/time_stamp.h"
#include "dialogs/common/dialog_services.h"
#include "messages/action.h"
#include "messages/queries/db_answers.h"
#include "messages/queries/db_queries.h"
#include "messages/tavi_message.h"
#include "tools/testclient/database_filters.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet5";
constexpr char kOptionsPage[] = "TabSheet3";
constexpr char kErr[] = "Err";
constexpr int32_t kTextLimit = 8192;  // bytes of an action's text form in the grid

constexpr char kActionsHint[] = "Double click or enter in row executes the according action.";
constexpr char kAlarmsHint[] = "Double click or enter in row shows the according action data to this alarm.";

std::string StampText(const TQsmNativeDateTime& stamp) {
  std::array<char, 40> text{};
  FormatTimeStamp(text.data(), static_cast<int>(text.size()), stamp);
  return text.data();
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// The header row and one empty row.
void ClearGrid(TStringGridState& grid) {
  grid.SetSize(grid.ColCount(), 2);
  for (int col = 0; col < grid.ColCount(); ++col) grid.Cell(col, 1).clear();
}

}  // namespace

TDatabaseViewer::TDatabaseViewer(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  BuildControls();
  m_filters = std::make_unique<TDatabaseFilterPage>(window);
}

TDatabaseViewer::~TDatabaseViewer() = default;

void TDatabaseViewer::BuildControls() {
  TFormState& f = m_form;
  f.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  auto button = [&](const char* name, const char* caption, const char* hint, TBounds bounds) {
    auto& b = f.Add<TButtonState>(name, kPage);
    b.Caption = caption;
    b.Hint = hint;
    b.Bounds = bounds;
  };
  auto box = [&](const char* name, const char* caption, bool checked, TBounds bounds) {
    auto& b = f.Add<TCheckBoxState>(name, kPage);
    b.Caption = caption;
    b.SetChecked(checked);
    b.Bounds = bounds;
  };
  auto spin = [&](const char* name, TBounds bounds) {
    auto& s = f.Add<TSpinEditState>(name, kPage);
    s.MinValue = kFetchMin;
    s.MaxValue = kFetchMax;
    s.SetValue(kFetchDefault);
    s.Hint = "Number of records to fetch";
    s.Bounds = bounds;
  };
  auto grid = [&](const char* name, const char* hint, TBounds bounds, std::vector<int> widths) {
    auto& g = Grid(name);
    g.RowSelect = true;
    g.Hint = hint;
    g.Bounds = bounds;
    g.ColWidths = std::move(widths);
  };
  constexpr int kGridHeight = 132;
  constexpr int kWidth = 710;  // the page keeps the window at its width
  button("Btn_ActionFetch", "Fetch", "", {4, 4, 60, 25});
  spin("SP_ActionMaxFetch", {70, 6, 90, 0});
  box("CB_ActionLastToFirst", "Last to first", true, {170, 8, 110, 17});
  button("Btn_ExportActions", "Export", "Export the table as HTML page", {kWidth - 62, 4, 60, 25});
  grid("SG_Actions", kActionsHint, {4, 34, kWidth, kGridHeight}, {50, 170, 50, 100, 40, 70, 90, 90, 200, 100, 90, 170});
  constexpr int kAlarmTop = 34 + kGridHeight + 6;
  button("Btn_AlarmFetch", "Fetch", "", {4, kAlarmTop, 60, 25});
  spin("SP_AlarmMaxFetch", {70, kAlarmTop + 2, 90, 0});
  box("CB_AlarmLastToFirst", "Last to first", true, {170, kAlarmTop + 4, 110, 17});
  box("CB_AutoJoinActions", "Auto join actions", false, {290, kAlarmTop + 4, 140, 17});
  button("Btn_ExportAlarms", "Export", "Export the table as HTML page", {kWidth - 62, kAlarmTop, 60, 25});
  grid("SG_Alarms", kAlarmsHint, {4, kAlarmTop + 30, kWidth, kGridHeight},
       {50, 170, 120, 50, 90, 90, 130, 150, 150, 40, 40, 50, 140, 170});

  auto& browser = f.Add<TCheckBoxState>("CB_StartBrowser", kOptionsPage);
  browser.Caption = "Start browser";
  browser.SetChecked(true);
  browser.Hint = "Open an exported table in the web browser";
  browser.Bounds = {8, 204, 200, 17};
  m_window.SaveDialog.Options = FileOverwritePrompt | FilePathMustExist;

  m_window.On("Btn_ActionFetch", TEventKind::Click, [this](TFormEvent&) { FetchActions(0); });
  m_window.On("Btn_AlarmFetch", TEventKind::Click, [this](TFormEvent&) { FetchAlarms(); });
  for (const char* name : {"Btn_ExportActions", "Btn_ExportAlarms"})
    m_window.On(name, TEventKind::Click, [this](TFormEvent& event) { Btn_ExportActionsClick(event.Control); });
  m_window.On("SG_Actions", TEventKind::DoubleClick, [this](TFormEvent&) { ExecuteActionRow(); });
  m_window.On("SG_Actions", TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key == VirtualKey::Return) ExecuteActionRow();
  });
  m_window.On("SG_Alarms", TEventKind::DoubleClick, [this](TFormEvent&) { ShowAlarmActions(); });
  m_window.On("SG_Alarms", TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key == VirtualKey::Return) ShowAlarmActions();
  });
  m_window.On("SG_Alarms", TEventKind::Click, [this](TFormEvent&) {
    if (m_form.Get<TCheckBoxState>("CB_AutoJoinActions").Checked()) ShowAlarmActions();
  });
}

TStringGridState& TDatabaseViewer::Grid(const char* name) const { return m_form.Get<TStringGridState>(name); }

template <typename TEntry>
TEntry* TDatabaseViewer::Ask(CTaviMessage* query) {
  CTaviMessage* answer = nullptr;
  m_window.Sender().SendAndLog(query, answer);
  if (!answer) return nullptr;
  auto* entry = answer->GetKind() == TAVI_KIND_DATABASE_ANSWER ? dynamic_cast<TEntry*>(answer) : nullptr;
  if (!entry) answer->Release();
  return entry;
}

int64_t TDatabaseViewer::AskHandle(CTaviMessage* query) {
  CDBAQueryHandle* answer = Ask<CDBAQueryHandle>(query);
  if (!answer) return -1;
  const int64_t handle = answer->QueryHandle();
  answer->Release();
  return handle;
}

int64_t TDatabaseViewer::CreateActionQuery(int64_t alarmKey) { return AskHandle(new CDBQCreateActionQuery(alarmKey)); }
int64_t TDatabaseViewer::CreateAlarmQuery() { return AskHandle(new CDBQCreateAlarmQuery()); }

CDBAActionEntry* TDatabaseViewer::GetFirstAction(int64_t h) { return Ask<CDBAActionEntry>(new CDBQGetFirst(h)); }
CDBAActionEntry* TDatabaseViewer::GetLastAction(int64_t h) { return Ask<CDBAActionEntry>(new CDBQGetLast(h)); }
CDBAActionEntry* TDatabaseViewer::GetNextAction(int64_t h, int64_t key) {
  return Ask<CDBAActionEntry>(new CDBQGetNext(h, key));
}
CDBAActionEntry* TDatabaseViewer::GetPrevAction(int64_t h, int64_t key) {
  return Ask<CDBAActionEntry>(new CDBQGetPrev(h, key));
}
CDBAAlarmEntry* TDatabaseViewer::GetFirstAlarm(int64_t h) { return Ask<CDBAAlarmEntry>(new CDBQGetFirst(h)); }
CDBAAlarmEntry* TDatabaseViewer::GetLastAlarm(int64_t h) { return Ask<CDBAAlarmEntry>(new CDBQGetLast(h)); }
CDBAAlarmEntry* TDatabaseViewer::GetNextAlarm(int64_t h, int64_t key) {
  return Ask<CDBAAlarmEntry>(new CDBQGetNext(h, key));
}
CDBAAlarmEntry* TDatabaseViewer::GetPrevAlarm(int64_t h, int64_t key) {
  return Ask<CDBAAlarmEntry>(new CDBQGetPrev(h, key));
}

void TDatabaseViewer::CloseQuery(int64_t h) { m_window.Sender().SendAction(new CDBQCloseQuery(h)); }

bool TDatabaseViewer::SetFilters(int64_t queryHandle, bool actions) {
  try {
    if (actions)
      m_filters->SetActionFilters(queryHandle);
    else
      m_filters->SetAlarmFilters(queryHandle);
    return true;
  } catch (const std::runtime_error& e) {
    // The server keeps no query of a fetch that stops here.
    CloseQuery(queryHandle);
    DialogServices().ShowException(e.what());
    return false;
  }
}

template <typename TEntry>
void TDatabaseViewer::Fetch(const char* gridName, const char* maxFetch, const char* lastToFirst, int64_t queryHandle,
                            TEntry* (TDatabaseViewer::*first)(int64_t), TEntry* (TDatabaseViewer::*last)(int64_t),
                            TEntry* (TDatabaseViewer::*next)(int64_t, int64_t),
                            TEntry* (TDatabaseViewer::*prev)(int64_t, int64_t),
                            void (TDatabaseViewer::*show)(const TEntry&)) {
  TStringGridState& grid = Grid(gridName);
  int n = std::max(kFetchMin, m_form.Get<TSpinEditState>(maxFetch).Value);
  const bool backwards = m_form.Get<TCheckBoxState>(lastToFirst).Checked();
  TEntry* entry = (this->*(backwards ? last : first))(queryHandle);
  while (entry) {
    (this->*show)(*entry);
    const int64_t key = entry->PrimaryKey();
    entry->Release();
    if (n == 1) break;
    entry = (this->*(backwards ? prev : next))(queryHandle, key);
    if (entry) grid.SetSize(grid.ColCount(), grid.RowCount() + 1);
    --n;
  }
  CloseQuery(queryHandle);
}

void TDatabaseViewer::FetchActions(int64_t alarmKey) {
  ClearActionGrid();
  const int64_t handle = CreateActionQuery(alarmKey);
  if (handle < 0 || !SetFilters(handle, true)) return;
  Fetch<CDBAActionEntry>("SG_Actions", "SP_ActionMaxFetch", "CB_ActionLastToFirst", handle,
                         &TDatabaseViewer::GetFirstAction, &TDatabaseViewer::GetLastAction,
                         &TDatabaseViewer::GetNextAction, &TDatabaseViewer::GetPrevAction,
                         &TDatabaseViewer::ShowActionRow);
}

void TDatabaseViewer::FetchAlarms() {
  ClearAlarmGrid();
  const int64_t handle = CreateAlarmQuery();
  if (handle < 0 || !SetFilters(handle, false)) return;
  Fetch<CDBAAlarmEntry>("SG_Alarms", "SP_AlarmMaxFetch", "CB_AlarmLastToFirst", handle,
                        &TDatabaseViewer::GetFirstAlarm, &TDatabaseViewer::GetLastAlarm,
                        &TDatabaseViewer::GetNextAlarm, &TDatabaseViewer::GetPrevAlarm,
                        &TDatabaseViewer::ShowAlarmRow);
}

void TDatabaseViewer::ShowActionRow(const CDBAActionEntry& entry) {
  TStringGridState& grid = Grid("SG_Actions");
  const int row = grid.RowCount() - 1;
  auto cell = [&](int col) -> std::string& { return grid.Cell(col, row); };
  cell(0) = std::to_string(entry.PrimaryKey());
  cell(1) = StampText(entry.LocalTime());
  const TActionData& data = entry.ActionData();
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = data.data && data.size > 0 ? CTaviMessage::CreateFromBinary(data.data, data.size, error, used)
                                                     : nullptr;
  auto* action = message && message->GetKind() == TAVI_KIND_ACTION ? dynamic_cast<CAction*>(message) : nullptr;
  if (action) {
    cell(2) = std::to_string(action->GetTypeId());
    cell(3) = action->GetName();
    cell(4) = std::to_string(action->GetCategory());
    cell(5) = std::to_string(action->GetSender());
  } else {
    for (int col = 2; col <= 5; ++col) cell(col) = kErr;
  }
  cell(6) = entry.SenderName();
  cell(7) = entry.SenderDesc();
  std::vector<char> text(kTextLimit);
  if (message && CTaviMessage::WriteText(message, text.data(), kTextLimit, error, used))
    cell(kActionDataColumn) = text.data();
  else
    cell(kActionDataColumn) = kErr;
  cell(9) = std::to_string(entry.AlarmPrimaryKey());
  cell(10) = std::to_string(entry.AlarmRelation());
  cell(11) = StampText(entry.UtcTime());
  if (message) message->Release();
}

void TDatabaseViewer::ShowAlarmRow(const CDBAAlarmEntry& entry) {
  TStringGridState& grid = Grid("SG_Alarms");
  const int row = grid.RowCount() - 1;
  const std::string cells[] = {std::to_string(entry.PrimaryKey()),
                               StampText(entry.LocalTime()),
                               entry.Text(),
                               std::to_string(entry.AlarmTypeID()),
                               entry.TypeName(),
                               entry.TypeDesc(),
                               std::to_string(entry.StartMonitorGroupID()),
                               entry.StartMonitorGroupName(),
                               entry.StartMonitorGroupDesc(),
                               Flag(entry.Acknowledged()),
                               Flag(entry.Quitted()),
                               Flag(entry.QsmIIRelation()),
                               Flag(entry.Presented()),
                               StampText(entry.UtcTime())};
  for (int col = 0; col < static_cast<int>(std::size(cells)); ++col) grid.Cell(col, row) = cells[col];
}

void TDatabaseViewer::ClearActionGrid() { ClearGrid(Grid("SG_Actions")); }

void TDatabaseViewer::ClearAlarmGrid() { ClearGrid(Grid("SG_Alarms")); }

bool TDatabaseViewer::IsDataRow(const TStringGridState& grid) const {
  return grid.Row >= 1 && grid.Row < grid.RowCount() && !grid.Cell(0, grid.Row).empty();
}

void TDatabaseViewer::ExecuteActionRow() {
  const TStringGridState& grid = Grid("SG_Actions");
  if (!IsDataRow(grid)) return;
  CTaviMessage* answer = nullptr;
  m_window.Sender().SendCommandText(grid.Cell(kActionDataColumn, grid.Row), answer);
  if (answer) answer->Release();
}

void TDatabaseViewer::ShowAlarmActions() {
  const TStringGridState& grid = Grid("SG_Alarms");
  if (!IsDataRow(grid)) return;
  const std::string& key = grid.Cell(0, grid.Row);
  int64_t alarmKey = 0;
  try {
    alarmKey = std::stoll(key);
  } catch (const std::exception&) {
    DialogServices().ShowException("'" + key + "' is not a valid integer value");
    return;
  }
  FetchActions(alarmKey);
}
