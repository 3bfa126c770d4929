#include "setup/connections/virtual_ptz_dialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"
#include "setup/connections/dialog_frame.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kTable[] = "vlZuordnung";
constexpr int kChannel = 0;
constexpr int kOutput = 1;
constexpr uint32_t kChannelMapped = 10580;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<int32_t> PtzNumber(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  size_t digits = begin;
  if (digits < end && (text[digits] == '+' || text[digits] == '-')) ++digits;
  if (digits == end) return std::nullopt;
  for (size_t i = digits; i < end; ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  // Long runs of leading zeros stay numbers; the value alone must fit.
  const std::string number = text.substr(begin, end - begin);
  errno = 0;
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

TMirraneVirtualPtzDlg::TMirraneVirtualPtzDlg(TConnectionSetupSource setup)
    : TFormPresenter(kVirtualPtzDialogName), m_setup(std::move(setup)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Mirrane/Plavik virtual PTZ channels", 470, 320, "BtnOk", "BtnCancel");
  f.Border = TBorderStyle::Sizeable;
  f.MinClientWidth = 400;
  f.MinClientHeight = 250;
  f.Layout = TLayout::Rows;
  auto& text = f.Add<TLabelState>("LbExplanation");
  text.Caption =
      "Channels of the Mirrane and Plavik recorders can be fed by video outputs of the Halcyra video matrix. "
      "For the channels listed here the recorders' viewers can control the cameras behind them: each row maps a "
      "recorder channel to the Halcyra video output that feeds it.";
  text.WordWrap = true;
  auto& table = f.Add<TStringGridState>(kTable);
  table.FixedCols = 0;
  table.FixedRows = 1;
  table.Editing = true;
  table.AlwaysShowEditor = true;
  table.SetSize(2, 2);
  table.ColWidths = {150, 293};
  table.Cell(kChannel, 0) = "Mirrane/Plavik channel";
  table.Cell(kOutput, 0) = "Halcyra video output";
  table.Col = kChannel;
  table.Row = 1;
  f.Add<TPanelState>("PnButtons").Layout = TLayout::Columns;
  auto& add = f.Add<TButtonState>("BtnAdd", "PnButtons");
  add.Caption = "&Add";
  add.Hint = "Add entry";
  auto& remove = f.Add<TButtonState>("BtnRemove", "PnButtons");
  remove.Caption = "&Remove";
  remove.Hint = "Remove entry";
  AddOkCancelButtons(f, "PnButtons", "BtnOk", "&Ok", "BtnCancel", "&Cancel");

  On(kTable, TEventKind::LeaveCell, [this](TFormEvent& e) { LeaveCell(e); });
  On(kTable, TEventKind::SelectCell, [this](TFormEvent& e) { SelectCell(e); });
  On(kTable, TEventKind::Exit, [this](TFormEvent&) { Exit(); });
  On(kTable, TEventKind::KeyDown, [this](TFormEvent& e) {
    if (e.Key == VirtualKey::Insert) {
      e.Key = 0;
      AddRow();
    } else if (e.Key == VirtualKey::Delete && (e.Shift & ShiftCtrl) != 0) {
      e.Key = 0;
      RemoveRow();
    }
  });
  On("BtnAdd", TEventKind::Click, [this](TFormEvent&) { AddRow(); });
  On("BtnRemove", TEventKind::Click, [this](TFormEvent&) { RemoveRow(); });
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { StoreSetup(); });
}

TStringGridState& TMirraneVirtualPtzDlg::Table() { return Form().Get<TStringGridState>(kTable); }

void TMirraneVirtualPtzDlg::FormActivate() {
  TStringGridState& table = Table();
  table.SetSize(2, 2);
  table.Cell(kChannel, 1).clear();
  table.Cell(kOutput, 1).clear();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup != nullptr && !setup->VirtualPTZ.Channels.empty()) {
    int row = 1;
    for (const auto& [channel, output] : setup->VirtualPTZ.Channels) {
      if (row >= table.RowCount()) table.InsertRow(table.RowCount());
      table.Cell(kChannel, row) = std::to_string(channel);
      table.Cell(kOutput, row) = std::to_string(output);
      ++row;
    }
  }
  table.Row = 1;
}

void TMirraneVirtualPtzDlg::LeaveCell(const TFormEvent& e) {
  TStringGridState& table = Table();
  if (e.Col != kOutput || e.Row < 1 || e.Row >= table.RowCount()) return;
  std::string& text = table.Cell(kOutput, e.Row);
  if (!text.empty() && !PtzNumber(text)) text.clear();
}

bool TMirraneVirtualPtzDlg::RefuseDuplicate(int row) {
  const TStringGridState& table = Table();
  if (row < 1 || row >= table.RowCount()) return false;
  const std::string& typed = table.Cell(kChannel, row);
  const std::optional<int32_t> channel = PtzNumber(typed);
  bool held = false;
  for (int other = 1; other < table.RowCount() && !held; ++other) {
    if (other == row) continue;
    const std::string& text = table.Cell(kChannel, other);
    if (channel)
      held = PtzNumber(text) == channel;
    else
      held = !typed.empty() && text == typed;
  }
  if (!held) return false;
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption),
                    FormatText(TaviSetString(kChannelMapped), {typed}), "", ButtonsOK, 0);
  return true;
}

void TMirraneVirtualPtzDlg::SelectCell(TFormEvent& e) {
  const TStringGridState& table = Table();
  if (table.Col != kChannel || (e.Col == table.Col && e.Row == table.Row)) return;
  if (RefuseDuplicate(table.Row)) e.Allow = false;
}

void TMirraneVirtualPtzDlg::Exit() {
  TStringGridState& table = Table();
  if (table.Col == kOutput) {
    TFormEvent leave(TEventKind::LeaveCell, kTable);
    leave.Col = table.Col;
    leave.Row = table.Row;
    LeaveCell(leave);
  } else if (RefuseDuplicate(table.Row)) {
    Focus(kTable);
  }
}

void TMirraneVirtualPtzDlg::AddRow() {
  TStringGridState& table = Table();
  const int row = table.Row;
  if (!table.Cell(kChannel, row).empty() || !table.Cell(kOutput, row).empty()) {
    table.InsertRow(row + 1);
    table.Row = row + 1;
  }
  table.Col = kChannel;
  Focus(kTable);
}

void TMirraneVirtualPtzDlg::RemoveRow() {
  TStringGridState& table = Table();
  if (table.RowCount() <= 2) {
    table.Cell(kChannel, 1).clear();
    table.Cell(kOutput, 1).clear();
    return;
  }
  table.DeleteRow(table.Row);
  if (table.Row >= table.RowCount()) table.Row = table.RowCount() - 1;
}

void TMirraneVirtualPtzDlg::StoreSetup() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  std::map<int32_t, int32_t>& channels = setup->VirtualPTZ.Channels;
  channels.clear();
  const TStringGridState& table = Table();
  for (int row = 1; row < table.RowCount(); ++row) {
    const std::optional<int32_t> channel = PtzNumber(table.Cell(kChannel, row));
    const std::optional<int32_t> output = PtzNumber(table.Cell(kOutput, row));
    if (channel && output) channels[*channel] = *output;
  }
}
