#include "setup/connections/connection_dialog.h"

#include <string_view>
#include <utility>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_state.h"
#include "setup/connections/dialog_frame.h"
#include "setup/toolkit/message_dialogs.h"

std::string LowerAlias(std::string alias) {
  for (char& c : alias)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return alias;
}

std::string ProposeAlias(const std::string& base, const std::set<std::string>& taken) {
  std::string alias = base;
  for (int n = 1; taken.count(LowerAlias(alias)) != 0; ++n) alias = base + " (" + std::to_string(n) + ")";
  return alias;
}

int64_t RowNumber(const TListItem& row, int value) {
  if (value < 0 || static_cast<size_t>(value) >= row.SubItems.size()) return 0;
  try {
    return std::stoll(row.SubItems[value]);
  } catch (...) {
    return 0;
  }
}

TConnectionDlg::TConnectionDlg(const char* formName, const TConnectionDialogKind& kind, int clientWidth,
                               int clientHeight)
    : TFormPresenter(formName), m_kind(kind) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, kind.Caption, clientWidth, clientHeight, "btnOk", "Button2");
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
  On("btnOk", TEventKind::Click, [this](TFormEvent&) { Validate(); });
}

void TConnectionDlg::AddButtons() {
  TFormState& f = Form();
  f.Add<TPanelState>("PnButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnButtons", "btnOk", "OK", "Button2", "Cancel");
}

bool TConnectionDlg::Checked(const char* box) const { return Form().Get<TCheckBoxState>(box).Checked(); }

const std::string& TConnectionDlg::TypedPassword() const { return Form().Get<TEditState>("EdPassword").Text; }

void TConnectionDlg::Fill(const TListItem* row, std::set<std::string> otherAliases) {
  m_otherAliases = std::move(otherAliases);
  TFormState& f = Form();
  auto text = [&f](const char* name) -> std::string& { return f.Get<TEditState>(name).Text; };
  auto check = [&f](const char* name, bool on) { f.Get<TCheckBoxState>(name).SetChecked(on); };
  if (row != nullptr) {
    auto value = [row](int index) { return static_cast<size_t>(index) < row->SubItems.size() ? row->SubItems[index] : ""; };
    text("EdAlias") = row->Caption;
    text("EdHost") = value(ConnectionHost);
    text("EdUser") = value(ConnectionUser);
    text("EdPassword") = kConnectionPasswordPlaceholder;
    text("EdVerify") = kConnectionPasswordPlaceholder;
    check("cbEnabled", row->StateIndex >= 0);
    check("cbLiveCheck", RowNumber(*row, ConnectionLiveCheck) != 0);
    check("cbSentEcho", RowNumber(*row, m_kind.EchoValue) != 0);
  } else {
    text("EdAlias") = ProposeAlias(m_kind.ProposedAlias, m_otherAliases);
    text("EdHost") = "localhost";
    text("EdUser").clear();
    text("EdPassword").clear();
    text("EdVerify").clear();
    check("cbEnabled", true);
    check("cbLiveCheck", false);
    check("cbSentEcho", false);
  }
  FillOwn(row);
  f.ActiveControl = "EdAlias";
}

int TConnectionDlg::Execute(const TListItem* row, std::set<std::string> otherAliases) {
  Fill(row, std::move(otherAliases));
  return DialogServices().ShowModal(*this);
}

void TConnectionDlg::Validate() {
  const TFormState& f = Form();
  auto text = [&f](const char* name) -> const std::string& { return f.Get<TEditState>(name).Text; };
  const uint32_t first = m_kind.FirstMessage;
  auto refuse = [this](uint32_t id) {
    ErrorDialogById(0, id, 0, ButtonsOK, 0);
    KeepOpen();
  };
  if (m_otherAliases.count(LowerAlias(text("EdAlias"))) != 0) return refuse(first);
  if (text("EdAlias").empty()) return refuse(first + 1);
  if (text("EdUser").empty()) return refuse(first + 2);
  if (text("EdHost").empty()) return refuse(first + 3);
  if (text("EdPassword") != text("EdVerify")) return refuse(first + 4);
  if (text("EdPassword").empty() && text("EdVerify").empty()) {
    if (ConfirmDialogById(0, first + 5, 0, ButtonsYesNoCancel, 0) != ModalResult::Yes) KeepOpen();
  }
}

void TConnectionDlg::StoreInto(TListItem& row) const {
  const TFormState& f = Form();
  row.Caption = f.Get<TEditState>("EdAlias").Text;
  row.SubItems.resize(static_cast<size_t>(m_kind.RowValues));
  row.SubItems[ConnectionHost] = f.Get<TEditState>("EdHost").Text;
  row.SubItems[ConnectionUser] = f.Get<TEditState>("EdUser").Text;
  row.SubItems[ConnectionLiveCheck] = Checked("cbLiveCheck") ? "1" : "0";
  row.SubItems[m_kind.EchoValue] = Checked("cbSentEcho") ? "1" : "0";
  row.StateIndex = Checked("cbEnabled") ? 0 : -1;
}
