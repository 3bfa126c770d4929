#include "setup/connections/mrv_connection_dialog.h"

#include <array>
#include <utility>

#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_state.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/mrv_hour_cells.h"
#include "setup/shell/toolkit/message_dialogs.h"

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
constexpr const char* kValueChecks[] = {"cbLiveCheck", "CbDialUpConnection", "CbDialUpBroadcast", "CbDialUpKeepAlive",
                                        "CbDialUpKeepAliveRetrigger", "CbDialUpCPAConnection", "cbSentEcho"};
constexpr int kValueOfCheck[] = {MrvLiveCheck, MrvDialUp, MrvBroadcast, MrvKeepAlive, MrvRetrigger, MrvCpa, MrvEcho};

int RowNumber(const TListItem& row, int value) { return static_cast<int>(MrvRowNumber(row, value)); }

}  // namespace

std::string MrvLowerAlias(std::string alias) {
  for (char& c : alias)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return alias;
}

int64_t MrvRowNumber(const TListItem& row, int value) {
  if (value < 0 || static_cast<size_t>(value) >= row.SubItems.size()) return 0;
  try {
    return std::stoll(row.SubItems[value]);
  } catch (...) {
    return 0;
  }
}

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

TMrvConnectionDlg::TMrvConnectionDlg() : TFormPresenter(kMrvConnectionDialogName) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Mirrane connection", 300, 420, "btnOk", "Button2");
  f.Layout = TLayout::Rows;
  const std::pair<const char*, const char*> edits[] = {{"EdAlias", "Alias"},
                                                       {"EdHost", "Host"},
                                                       {"EdUser", "User"},
                                                       {"EdPassword", "Password"},
                                                       {"EdVerify", "Verify password"}};
  for (const auto& [name, caption] : edits) {
    auto& label = f.Add<TLabelState>(std::string("Lb_") + name);
    label.Caption = caption;
    label.FocusControl = name;
    auto& edit = f.Add<TEditState>(name);
    if (std::string_view(name) == "EdPassword" || std::string_view(name) == "EdVerify") edit.PasswordChar = '*';
  }
  f.Add<TCheckBoxState>("cbEnabled").Caption = "Enabled";
  f.Add<TCheckBoxState>("cbLiveCheck").Caption = "Deactivate LiveCheck message";
  f.Add<TCheckBoxState>("cbSentEcho").Caption = "Deactivate echo of sent actions";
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
  f.Add<TPanelState>("PnButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnButtons", "btnOk", "OK", "Button2", "Cancel");

  for (const char* box : {"CbDialUpConnection", "CbDialUpKeepAlive", "CbDialUpCPAConnection"})
    On(box, TEventKind::Click, [this](TFormEvent&) { UpdateEnabledStates(); });
  On("btnOk", TEventKind::Click, [this](TFormEvent&) { Validate(); });
}

TMrvConnectionDlg::~TMrvConnectionDlg() = default;

bool TMrvConnectionDlg::Checked(const char* box) const { return Form().Get<TCheckBoxState>(box).Checked(); }

void TMrvConnectionDlg::Fill(const TListItem* row, std::set<std::string> otherAliases) {
  m_otherAliases = std::move(otherAliases);
  TFormState& f = Form();
  auto text = [&f](const char* name) -> std::string& { return f.Get<TEditState>(name).Text; };
  auto check = [&f](const char* name, bool on) { f.Get<TCheckBoxState>(name).SetChecked(on); };
  THourFlags hours{};
  if (row != nullptr) {
    text("EdAlias") = row->Caption;
    text("EdHost") = MrvHost < static_cast<int>(row->SubItems.size()) ? row->SubItems[MrvHost] : "";
    text("EdUser") = MrvUser < static_cast<int>(row->SubItems.size()) ? row->SubItems[MrvUser] : "";
    text("EdPassword") = kMrvPasswordPlaceholder;
    text("EdVerify") = kMrvPasswordPlaceholder;
    check("cbEnabled", row->StateIndex >= 0);
    for (size_t i = 0; i < std::size(kValueChecks); ++i) check(kValueChecks[i], RowNumber(*row, kValueOfCheck[i]) != 0);
    f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").Select(RowNumber(*row, MrvKeepAliveIndex));
    f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").Select(RowNumber(*row, MrvCpaIndex));
    hours = SpreadHourFlags(RowNumber(*row, MrvHourMask));
  } else {
    std::string alias = "MIRRANE";
    for (int n = 1; m_otherAliases.count(MrvLowerAlias(alias)) != 0; ++n) alias = "MIRRANE (" + std::to_string(n) + ")";
    text("EdAlias") = alias;
    text("EdHost") = "localhost";
    text("EdUser").clear();
    text("EdPassword").clear();
    text("EdVerify").clear();
    for (const char* box : kValueChecks) check(box, false);
    check("cbEnabled", true);
    check("CbDialUpKeepAlive", true);
    f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").Select(3);
    f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").Select(0);
    SetAllHourFlags(hours);
  }
  m_hours->Show(0, hours, true);
  UpdateEnabledStates();
  f.ActiveControl = "EdAlias";
}

int TMrvConnectionDlg::Execute(const TListItem* row, std::set<std::string> otherAliases) {
  Fill(row, std::move(otherAliases));
  return DialogServices().ShowModal(*this);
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

void TMrvConnectionDlg::Validate() {
  const TFormState& f = Form();
  auto text = [&f](const char* name) -> const std::string& { return f.Get<TEditState>(name).Text; };
  auto refuse = [this](uint32_t id) {
    ErrorDialogById(0, id, 0, ButtonsOK, 0);
    KeepOpen();
  };
  if (m_otherAliases.count(MrvLowerAlias(text("EdAlias"))) != 0) return refuse(10550);
  if (text("EdAlias").empty()) return refuse(10551);
  if (text("EdUser").empty()) return refuse(10552);
  if (text("EdHost").empty()) return refuse(10553);
  if (text("EdPassword") != text("EdVerify")) return refuse(10554);
  if (text("EdPassword").empty() && text("EdVerify").empty()) {
    if (ConfirmDialogById(0, 10555, 0, ButtonsYesNoCancel, 0) != ModalResult::Yes) KeepOpen();
  }
}

void TMrvConnectionDlg::StoreInto(TListItem& row) const {
  const TFormState& f = Form();
  row.Caption = f.Get<TEditState>("EdAlias").Text;
  row.SubItems.resize(MrvRowValues);
  row.SubItems[MrvHost] = f.Get<TEditState>("EdHost").Text;
  row.SubItems[MrvUser] = f.Get<TEditState>("EdUser").Text;
  for (size_t i = 0; i < std::size(kValueChecks); ++i)
    row.SubItems[kValueOfCheck[i]] = Checked(kValueChecks[i]) ? "1" : "0";
  row.SubItems[MrvKeepAliveIndex] = std::to_string(f.Get<TComboBoxState>("CbDialUpKeepAliveTimer").ItemIndex);
  row.SubItems[MrvCpaIndex] = std::to_string(f.Get<TComboBoxState>("CbDialUpCPAConnectionInterval").ItemIndex);
  row.SubItems[MrvHourMask] = std::to_string(PackHourFlags(ReadHourCells()));
  row.StateIndex = Checked("cbEnabled") ? (Checked("CbDialUpConnection") ? 1 : 0) : -1;
}
