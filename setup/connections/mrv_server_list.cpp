#include "setup/connections/mrv_server_list.h"

#include <array>
#include <utility>

#include "compat/utf8.h"
#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/form_state.h"
#include "setup/actioneditor/mrv_catalogue.h"
#include "setup/connections/bridge_passwords.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_hour_cells.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kActions[] = "LvDialUpActions";
constexpr char kFailover[] = "LvFailover";
constexpr char kCpaGrid[] = "CpaCells";
constexpr const char* kDayLabels[7][2] = {{"LbMo", "Mo"}, {"LbDi", "Tu"}, {"LbMi", "We"}, {"LbDo", "Th"},
                                          {"LbFr", "Fr"}, {"LbSa", "Sa"}, {"LbSo", "Su"}};
// Cells 16 pixels high, 15 apart (neighbours share their edge), right of the labels.
constexpr int kCpaCellPitch = 15;
constexpr int kCpaCellHeight = 16;
constexpr int kCpaGridLeft = 110;
constexpr const char* kListButtons[] = {"BtnAdd", "BtnEdit", "BtnRemove"};

using TItems = std::vector<std::pair<std::string, int32_t>>;

TItems WorkerThreadItems() {
  TItems items;
  for (int n = 5; n <= 20; ++n) items.emplace_back(std::to_string(n), n);
  return items;
}
TItems ResponseWindowItems() {
  TItems items;
  for (int s = 1; s <= 10; ++s) items.emplace_back(std::to_string(s) + " s", s * 1000);
  for (int s = 20; s <= 60; s += 10) items.emplace_back(std::to_string(s) + " s", s * 1000);
  return items;
}
TItems ThresholdItems() {
  TItems items = {{"0", 0}, {"5", 5}};
  for (int n = 10; n <= 100; n += 10) items.emplace_back(std::to_string(n), n);
  return items;
}
const TItems kActionCounts = {{"5", 5}, {"10", 10}, {"50", 50}, {"100", 100}, {"500", 500}, {"1000", 1000}};
const TItems kTimeDepths = {{"5 s", 5},     {"10 s", 10},     {"30 s", 30},      {"1 min", 60},    {"10 min", 600},
                            {"30 min", 1800}, {"1 h", 3600}, {"12 h", 43200}, {"24 h", 86400}};

// The first item whose value is not below the stored one (as unsigned numbers), else the first.
void SelectComboItemByValue(TComboBoxState& combo, int32_t value) {
  for (size_t i = 0; i < combo.Items.size(); ++i)
    if (static_cast<uint32_t>(combo.Items[i].Object) >= static_cast<uint32_t>(value)) {
      combo.Select(static_cast<int>(i));
      return;
    }
  combo.Select(combo.Items.empty() ? -1 : 0);
}

int32_t SelectedValue(const TComboBoxState& combo) {
  return combo.ItemIndex >= 0 && combo.ItemIndex < static_cast<int>(combo.Items.size())
             ? static_cast<int32_t>(combo.Items[combo.ItemIndex].Object)
             : 0;
}

int64_t Number(const TListItem& row, int value) { return RowNumber(row, value); }

const char* Bit(bool on) { return on ? "1" : "0"; }

}  // namespace

std::vector<TMrvActionEntry> MrvCatalogueActions() {
  std::vector<TMrvActionEntry> entries;
  if (MrvPLC::TPlcActionInfoList* actions = MrvPLC::MrvActions())
    for (const auto& action : actions->Actions)
      entries.push_back({compat::Utf16ToUtf8(action.Names.DisplayName), static_cast<uint32_t>(action.ActionCode)});
  return entries;
}

TMrvServerList::TMrvServerList(const TFormRegistry& forms, TConnectionSetupSource setup, TMrvActionSource actions,
                               TMrvFailoverSource failover)
    : TConnectionListDlg(kMrvServerListName, forms, kMrvConnectionDialogName, std::move(setup), EncodeMrvPassword),
      m_failover(std::move(failover)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Mirrane connections", 600, 420, "BtnOk", "BtnCancel");
  f.Layout = TLayout::Rows;
  AddConnectionsPage({{"Alias name", 190},       {"Server host", 190},       {"Login user", 190},
                      {"Password", 0},           {"Disable LiveCheck", 0},   {"Dial-Up connection", 0},
                      {"Dial-Up broadcast", 0},  {"Dial-Up keep-alive", 0},  {"Dial-Up keep-alive timer", 0},
                      {"Dial-Up keep-alive retrigger", 0}, {"Dial-Up time settings", 0}});

  auto addCombo = [&f](const char* parent, const char* label, const char* name, const TItems& items) {
    auto& text = f.Add<TLabelState>(std::string("Lb") + name, parent);
    text.Caption = label;
    text.FocusControl = name;
    auto& combo = f.Add<TComboBoxState>(name, parent);
    for (const auto& [item, value] : items) combo.AddItem(item, value);
  };
  f.Add<TTabSheetState>("ShDialup", "PageControl").Caption = "Dial-up";
  f.Add<TGroupBoxState>("GbWorkerThreads", "ShDialup").Caption = "Worker threads";
  addCombo("GbWorkerThreads", "Number of worker threads", "CbDialUpWorkerThreads", WorkerThreadItems());
  f.Add<TGroupBoxState>("GbActionQueue", "ShDialup").Caption = "Restrict dial-up action queue";
  addCombo("GbActionQueue", "Number of actions", "CbDialUpLimitActions", kActionCounts);
  addCombo("GbActionQueue", "Time depth", "CbDialUpLimitTime", kTimeDepths);
  f.Add<TLabelState>("LbDistribute", "GbActionQueue").Caption = "Distribute only the following action types";
  auto& actionList = f.Add<TListViewState>(kActions, "GbActionQueue");
  actionList.Columns = {{"Actions", 300}};
  actionList.CheckBoxes = true;
  actionList.ReadOnly = true;
  if (actions)
    for (const TMrvActionEntry& action : actions()) {
      TListItem& row = actionList.Add();
      row.Caption = action.Text;
      row.Data = reinterpret_cast<void*>(static_cast<uintptr_t>(action.Code));
    }

  f.Add<TTabSheetState>("ShCPA", "PageControl").Caption = "CPA";
  f.Add<TGroupBoxState>("GbCpa", "ShCPA").Caption = "CPA global settings";
  addCombo("GbCpa", "Response window", "CbDialUpResponseWindow", ResponseWindowItems());
  addCombo("GbCpa", "Alarm threshold", "CbDialUpAlarmThreshold", ThresholdItems());
  f.Add<TLabelState>("LbCheckTimes", "GbCpa").Caption = "Check times";
  // The day labels beside the rows of cells, each at the top of its row.
  auto& gridPanel = f.Add<TPanelState>("PnCpaGrid", "GbCpa");
  gridPanel.Layout = TLayout::Absolute;
  gridPanel.Bounds = {0, 0, kCpaGridLeft + 24 * kCpaCellPitch + 1, 7 * kCpaCellHeight + 1};
  gridPanel.FixedHeight = true;
  for (int day = 0; day < 7; ++day) {
    auto& label = f.Add<TLabelState>(kDayLabels[day][0], "PnCpaGrid");
    label.Caption = kDayLabels[day][1];
    label.Bounds = {0, day * kCpaCellHeight, kCpaGridLeft - 4, kCpaCellHeight};
    On(kDayLabels[day][0], TEventKind::Click, [this, day](TFormEvent&) { ToggleDay(day); });
  }
  m_cpa = std::make_unique<THourCells>(*this, kCpaGrid, "PnCpaGrid", 7, kCpaCellPitch);
  f.Get<TCellGridState>(kCpaGrid).Bounds = {kCpaGridLeft, 0, 24 * kCpaCellPitch + 1, 7 * kCpaCellHeight + 1};

  f.Add<TTabSheetState>("ShFailover", "PageControl").Caption = "IP-Cam Failover";
  f.Add<TCheckBoxState>("CbFailover", "ShFailover").Caption = "Enable IP-Cam Failover";
  auto& failoverList = f.Add<TListViewState>(kFailover, "ShFailover");
  failoverList.Columns = {{"Primary IP", 110},
                          {"Primary DVR", 110},
                          {"Primary channel", 110},
                          {"Secondary channel", 110},
                          {"Secondary DVR", 110}};
  failoverList.ReadOnly = true;

  f.Add<TPanelState>("PnButtons").Layout = TLayout::Columns;
  AddListButtons("PnButtons");
  AddOkCancelButtons(f, "PnButtons", "BtnOk", "OK", "BtnCancel", "Cancel");

  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { StoreSetup(); });
  On("PageControl", TEventKind::Change, [this](TFormEvent&) { ShowListButtons(); });
}

TMrvServerList::~TMrvServerList() = default;

void TMrvServerList::ShowListButtons() {
  const bool first = Form().Get<TPageControlState>("PageControl").ActivePage == 0;
  for (const char* button : kListButtons) Form().Get<TButtonState>(button).Visible = first;
}

void TMrvServerList::FormShow() { Load(); }

void TMrvServerList::Load() {
  ResetList();
  Form().Get<TPageControlState>("PageControl").ActivePage = 0;
  ShowListButtons();
  if (CServerSetupObject* setup = Setup()) LoadSetup(*setup);
  LoadFailoverInfo();
}

void TMrvServerList::LoadSetup(const CServerSetupObject& setup) {
  TFormState& f = Form();
  TListViewState& list = List();
  const TTaviMrvServerSetupObject& mrv = setup.MrvServers;
  for (const TTaviMrvServerSetupEntry& entry : mrv.Servers) {
    TListItem& row = list.Add();
    row.Caption = entry.Alias;
    row.SubItems = {entry.Host,
                    entry.User,
                    entry.Password,
                    Bit(entry.DeactivateLiveCheck),
                    Bit(entry.DialUpConnection),
                    Bit(entry.DialUpBroadcastAware),
                    Bit(entry.DialUpKeepAlive),
                    std::to_string(KeepAliveIndex(entry.DialUpKeepAliveTime)),
                    Bit(entry.DialUpKeepAliveRetrigger),
                    Bit(entry.DialUpCPAConnection),
                    std::to_string(CpaIntervalIndex(entry.DialUpCPAConnectionInterval)),
                    std::to_string(PackHourFlags(entry.DialUpCPATimeSettings)),
                    Bit(entry.DeactivateEcho)};
    row.StateIndex = !entry.Enabled ? -1 : entry.DialUpConnection ? 1 : 0;
  }
  SortRows();
  SelectComboItemByValue(f.Get<TComboBoxState>("CbDialUpWorkerThreads"), mrv.DialUpWorkerThreads);
  SelectComboItemByValue(f.Get<TComboBoxState>("CbDialUpLimitActions"), mrv.DialUpLimitActionCount);
  SelectComboItemByValue(f.Get<TComboBoxState>("CbDialUpLimitTime"), mrv.DialUpLimitTimeDepth);
  SelectComboItemByValue(f.Get<TComboBoxState>("CbDialUpResponseWindow"), mrv.DialUpCPAResponseWindow);
  SelectComboItemByValue(f.Get<TComboBoxState>("CbDialUpAlarmThreshold"), mrv.DialUpCPAThreshold);
  for (int day = 0; day < 7; ++day) m_cpa->Show(day, mrv.DialUpCPADays[day], true);
  auto& actions = f.Get<TListViewState>(kActions);
  for (int i = 0; i < actions.Count(); ++i) {
    const auto code = static_cast<int32_t>(reinterpret_cast<uintptr_t>(actions.Item(i).Data));
    actions.Item(i).Checked = mrv.DialUpActions.count(code) == 0;
  }
  f.Get<TCheckBoxState>("CbFailover").SetChecked(mrv.FailoverActive);
}

void TMrvServerList::LoadFailoverInfo() {
  auto& list = Form().Get<TListViewState>(kFailover);
  list.BeginUpdate();
  list.Clear();
  if (m_failover)
    for (const TMrvFailoverRow& pair : m_failover()) {
      TListItem& row = list.Add();
      row.Caption = pair.PrimaryIp;
      row.SubItems = {pair.PrimaryDvr, std::to_string(pair.PrimaryChannel), std::to_string(pair.SecondaryChannel),
                      pair.SecondaryDvr};
    }
  list.EndUpdate();
}

void TMrvServerList::ToggleDay(int day) {
  THourFlags flags = m_cpa->Read(day);
  const bool anySet = !AllHourFlagsClear(flags);
  for (bool& flag : flags) flag = !anySet;
  m_cpa->Show(day, flags, true);
}

void TMrvServerList::StoreSetup() {
  CServerSetupObject* setup = Setup();
  if (setup == nullptr) return;
  const TFormState& f = Form();
  TTaviMrvServerSetupObject& mrv = setup->MrvServers;
  mrv.Servers.clear();
  const TListViewState& list = List();
  for (int i = 0; i < list.Count(); ++i) {
    const TListItem& row = list.Item(i);
    TTaviMrvServerSetupEntry entry;
    RowToEntry(row, MrvEcho, entry);
    entry.DialUpConnection = Number(row, MrvDialUp) != 0;
    entry.DialUpBroadcastAware = Number(row, MrvBroadcast) != 0;
    entry.DialUpKeepAlive = Number(row, MrvKeepAlive) != 0;
    entry.DialUpKeepAliveRetrigger = Number(row, MrvRetrigger) != 0;
    entry.DialUpCPAConnection = Number(row, MrvCpa) != 0;
    entry.DialUpKeepAliveTime = KeepAliveSeconds(static_cast<int>(Number(row, MrvKeepAliveIndex)));
    entry.DialUpCPAConnectionInterval = CpaIntervalSeconds(static_cast<int>(Number(row, MrvCpaIndex)));
    entry.DialUpCPATimeSettings = SpreadHourFlags(static_cast<int32_t>(Number(row, MrvHourMask)));
    if (AllHourFlagsClear(entry.DialUpCPATimeSettings)) SetAllHourFlags(entry.DialUpCPATimeSettings);
    mrv.Servers.push_back(std::move(entry));
  }
  mrv.DialUpWorkerThreads = SelectedValue(f.Get<TComboBoxState>("CbDialUpWorkerThreads"));
  mrv.DialUpLimitActionCount = SelectedValue(f.Get<TComboBoxState>("CbDialUpLimitActions"));
  mrv.DialUpLimitTimeDepth = SelectedValue(f.Get<TComboBoxState>("CbDialUpLimitTime"));
  mrv.DialUpCPAResponseWindow = SelectedValue(f.Get<TComboBoxState>("CbDialUpResponseWindow"));
  mrv.DialUpCPAThreshold = SelectedValue(f.Get<TComboBoxState>("CbDialUpAlarmThreshold"));
  bool anySet = false;
  for (int day = 0; day < 7; ++day) {
    mrv.DialUpCPADays[day] = m_cpa->ReadActive(day);
    anySet = anySet || !AllHourFlagsClear(mrv.DialUpCPADays[day]);
  }
  if (!anySet)
    for (auto& day : mrv.DialUpCPADays) SetAllHourFlags(day);
  mrv.DialUpActions.clear();
  const auto& actions = f.Get<TListViewState>(kActions);
  for (int i = 0; i < actions.Count(); ++i)
    if (!actions.Item(i).Checked)
      mrv.DialUpActions.insert(static_cast<int32_t>(reinterpret_cast<uintptr_t>(actions.Item(i).Data)));
  mrv.FailoverActive = f.Get<TCheckBoxState>("CbFailover").Checked();
}
