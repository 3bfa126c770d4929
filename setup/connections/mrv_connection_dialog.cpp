#include "setup/connections/mrv_connection_dialog.h"

#include <array>
#include <utility>

#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/form_state.h"
#include "setup/connections/mrv_hour_cells.h"

namespace {

constexpr std::array<std::pair<const char*, int32_t>, 6> kKeepAlive = {
    {{"1 s", 1}, {"2 s", 2}, {"5 s", 5}, {"10 s", 10}, {"20 s", 20}, {"30 s", 30}}};
constexpr std::array<std::pair<const char*, int32_t>, 12> kCpaIntervals = {{{"1 hour", 3600},
                                                                            {"2 hours", 7200},
                                                                            {"3 hours", 10800},
                                                                            {"6 hours", 21600},
                                                                            {"12 hours", 43200},
                                                                            {"1 day", 86400},
                                                                            {"2 days", 172800},
                                                                            {"3 days", 259200},
                                                                            {"1 week", 604800},
                                                                            {"2 weeks", 1209600},
                                                                            {"3 weeks", 1814400},
                                                                            {"4 weeks", 2419200}}};
// The row values of the dialog's own check boxes.
constexpr const char* kValueChecks[] = {"CbDialUpConnection", "CbDialUpBroadcast", "CbDialUpKeepAlive",
                                        "CbDialUpKeepAliveRetrigger", "CbDialUpCPAConnection"};
constexpr int kValueOfCheck[] = {MrvDialUp, MrvBroadcast, MrvKeepAlive, MrvRetrigger, MrvCpa};

int Number(const TListItem& row, int value) { return static_cast<int>(RowNumber(row, value)); }

constexpr TConnectionDialogKind kMrvKind = {"Mirrane connection", "MIRRANE", 10550, MrvEcho, MrvRowValues};

}  // namespace

int KeepAliveIndex(int32_t seconds) {
  for (size_t i = 0; i < kKeepAlive.size(); ++i)
    if (seconds <= kKeepAlive[i].second) return static_cast<int>(i);
  return 3;
}

int32_t KeepAliveSeconds(int index) {
  return index >= 0 && index < static_cast<int>(kKeepAlive.size()) ? kKeepAlive[index].second : 10;
}

int CpaIntervalIndex(int32_t seconds) {
  const int32_t hours = seconds / 3600;
  for (size_t i = 0; i < kCpaIntervals.size(); ++i)
    if (hours <= kCpaIntervals[i].second / 3600) return static_cast<int>(i);
  return 11;
}

int32_t CpaIntervalSeconds(int index) {
  if (index < 0) index = 0;
  return index < static_cast<int>(kCpaIntervals.size()) ? kCpaIntervals[index].second : 2419200;
}

TMrvConnectionDlg::TMrvConnectionDlg() : TConnectionDlg(kMrvConnectionDialogName, kMrvKind, 300, 420) {
  TFormState& f = Form();
  f.Add<TCheckBoxState>("CbDialUpConnection").Caption = "Dial-Up connection";
  f.Add<TCheckBoxState>("CbDialUpBroadcast").Caption = "Redistribute broadcasts";
  f.Add<TPanelState>("PnKeepAlive").Layout = TLayout::Columns;
  f.Add<TCheckBoxState>("CbDialUpKeepAlive", "PnKeepAlive").Caption = "Keep-alive timer";
  auto& keepAlive = f.Add<TComboBoxState>("CbDialUpKeepAliveTimer", "PnKeepAlive");
  for (const auto& [text, seconds] : kKeepAlive) keepAlive.AddItem(text, seconds);
  f.Add<TCheckBoxState>("CbDialUpKeepAliveRetrigger").Caption = "Retrigger keep-alive";
  f.Add<TPanelState>("PnCpa").Layout = TLayout::Columns;
  f.Add<TCheckBoxState>("CbDialUpCPAConnection", "PnCpa").Caption = "CPA check";
  auto& interval = f.Add<TComboBoxState>("CbDialUpCPAConnectionInterval", "PnCpa");
  for (const auto& [text, seconds] : kCpaIntervals) interval.AddItem(text, seconds);
  auto& panTime = f.Add<TPanelState>("PanTime");
  panTime.Layout = TLayout::Rows;
  m_hours = std::make_unique<THourCells>(*this, "HourCells", "PanTime", 1, 9, [this] {
    const auto& cpa = Form().Get<TCheckBoxState>("CbDialUpCPAConnection");
    return cpa.Enabled && cpa.Checked();
  });
  AddButtons();

  for (const char* box : {"CbDialUpConnection", "CbDialUpKeepAlive", "CbDialUpCPAConnection"})
    On(box, TEventKind::Click, [this](TFormEvent&) { UpdateEnabledStates(); });
}

TMrvConnectionDlg::~TMrvConnectionDlg() = default;

void TMrvConnectionDlg::FillOwn(const TListItem* row) {
  TFormState& f = Form();
  auto check = [&f](const char* name, bool on) { f.Get<TCheckBoxState>(name).SetChecked(on); };
  THourFlags hours{};
  if (row != nullptr) {
    for (size_t i = 0; i < std::size(kValueChecks); ++i) check(kValueChecks[i], Number(*row, kValueOfCheck[i]) != 0);
    f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").Select(Number(*row, MrvKeepAliveIndex));
    f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").Select(Number(*row, MrvCpaIndex));
    hours = SpreadHourFlags(Number(*row, MrvHourMask));
  } else {
    for (const char* box : kValueChecks) check(box, false);
    check("CbDialUpKeepAlive", true);
    f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").Select(3);
    f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").Select(0);
    SetAllHourFlags(hours);
  }
  m_hours->Show(0, hours, true);
  UpdateEnabledStates();
}

THourFlags TMrvConnectionDlg::ReadHourCells() const { return m_hours->Read(0); }

void TMrvConnectionDlg::PaintHourCells(const THourFlags& flags) {
  const auto& cpa = Form().Get<TCheckBoxState>("CbDialUpCPAConnection");
  m_hours->Show(0, flags, cpa.Enabled && cpa.Checked());
}

void TMrvConnectionDlg::UpdateEnabledStates() {
  TFormState& f = Form();
  const bool dialUp = Checked("CbDialUpConnection");
  f.Get<TCheckBoxState>("CbDialUpBroadcast").Enabled = dialUp;
  f.Get<TCheckBoxState>("CbDialUpKeepAlive").Enabled = dialUp;
  f.Get<TCheckBoxState>("CbDialUpCPAConnection").Enabled = dialUp;
  const bool keepAlive = dialUp && Checked("CbDialUpKeepAlive");
  f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").Enabled = keepAlive;
  f.Get<TCheckBoxState>("CbDialUpKeepAliveRetrigger").Enabled = keepAlive;
  f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").Enabled = dialUp && Checked("CbDialUpCPAConnection");
  PaintHourCells(ReadHourCells());
}

void TMrvConnectionDlg::StoreInto(TListItem& row) const {
  TConnectionDlg::StoreInto(row);
  const TFormState& f = Form();
  for (size_t i = 0; i < std::size(kValueChecks); ++i)
    row.SubItems[kValueOfCheck[i]] = Checked(kValueChecks[i]) ? "1" : "0";
  row.SubItems[MrvKeepAliveIndex] = std::to_string(f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").ItemIndex);
  row.SubItems[MrvCpaIndex] = std::to_string(f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").ItemIndex);
  row.SubItems[MrvHourMask] = std::to_string(PackHourFlags(ReadHourCells()));
  if (row.StateIndex >= 0 && Checked("CbDialUpConnection")) row.StateIndex = 1;
}
