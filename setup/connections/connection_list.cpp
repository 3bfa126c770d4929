#include "setup/connections/connection_list.h"

#include <utility>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/form_state.h"
#include "setup/connections/connection_dialog.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/server_list_setup.h"

namespace {

constexpr char kList[] = "lvServerList";
constexpr uint32_t kPasswordNotEncoded = 10556;
constexpr size_t kShownColumns = 3;

}  // namespace

TConnectionListDlg::TConnectionListDlg(const char* formName, const TFormRegistry& forms, const char* connectionDialog,
                                       TConnectionSetupSource setup, TPasswordEncoder encode)
    : TFormPresenter(formName),
      m_forms(forms),
      m_connectionDialog(connectionDialog),
      m_setup(std::move(setup)),
      m_encode(std::move(encode)) {
  On("BtnAdd", TEventKind::Click, [this](TFormEvent&) { AddConnection(); });
  On("BtnEdit", TEventKind::Click, [this](TFormEvent&) { EditConnection(); });
  On("BtnRemove", TEventKind::Click, [this](TFormEvent&) { RemoveConnection(); });
  On(kList, TEventKind::DoubleClick, [this](TFormEvent&) {
    if (List().Selected() != nullptr)
      EditConnection();
    else
      AddConnection();
  });
  On(kList, TEventKind::KeyDown, [this](TFormEvent& e) {
    if (e.Key == VirtualKey::Insert) {
      e.Key = 0;
      AddConnection();
    } else if (e.Key == VirtualKey::Delete) {
      e.Key = 0;
      RemoveConnection();
    } else if (e.Key == VirtualKey::Return) {
      e.Key = 0;
      if (List().Selected() != nullptr) EditConnection();
    }
  });
  On(kList, TEventKind::ColumnClick, [this](TFormEvent& e) {
    if (e.Index == m_sortColumn) return;
    m_sortColumn = e.Index;
    SortRows();
  });
}

void TConnectionListDlg::AddConnectionsPage(std::vector<TListColumn> columns) {
  TFormState& f = Form();
  f.Add<TPageControlState>("PageControl");
  f.Add<TTabSheetState>("ShConnections", "PageControl").Caption = "Connections";
  auto& list = f.Add<TListViewState>(kList, "ShConnections");
  list.Columns = std::move(columns);
  list.ReadOnly = true;
}

void TConnectionListDlg::AddListButtons(const std::string& parent) {
  TFormState& f = Form();
  f.Add<TButtonState>("BtnAdd", parent).Caption = "Add";
  f.Add<TButtonState>("BtnEdit", parent).Caption = "Edit";
  f.Add<TButtonState>("BtnRemove", parent).Caption = "Remove";
}

TListViewState& TConnectionListDlg::List() { return Form().Get<TListViewState>(kList); }
const TListViewState& TConnectionListDlg::List() const { return Form().Get<TListViewState>(kList); }

std::set<std::string> TConnectionListDlg::CollectOtherAliases(const TListItem* except) const {
  std::set<std::string> aliases;
  const TListViewState& list = List();
  for (int i = 0; i < list.Count(); ++i)
    if (&list.Item(i) != except) aliases.insert(LowerAlias(list.Item(i).Caption));
  return aliases;
}

void TConnectionListDlg::ResetList() {
  TListViewState& list = List();
  for (size_t c = kShownColumns; c < list.Columns.size(); ++c) list.Columns[c].Width = 0;
  list.Clear();
  m_sortColumn = 0;
}

void TConnectionListDlg::SortRows() {
  const int column = m_sortColumn;
  List().CustomSort([column](const TListItem& a, const TListItem& b) {
    auto text = [column](const TListItem& row) {
      if (column == 0) return LowerAlias(row.Caption);
      const size_t value = static_cast<size_t>(column - 1);
      return LowerAlias(value < row.SubItems.size() ? row.SubItems[value] : std::string());
    };
    return text(a).compare(text(b));
  });
}

void TConnectionListDlg::RowToEntry(const TListItem& row, int echoValue, TServerSetupEntryBase& entry) {
  auto text = [&row](int value) { return static_cast<size_t>(value) < row.SubItems.size() ? row.SubItems[value] : ""; };
  entry.Alias = row.Caption;
  entry.Host = text(ConnectionHost);
  entry.User = text(ConnectionUser);
  entry.Password = text(ConnectionPassword);
  entry.DeactivateLiveCheck = RowNumber(row, ConnectionLiveCheck) != 0;
  entry.DeactivateEcho = RowNumber(row, echoValue) != 0;
  entry.Enabled = row.StateIndex >= 0;
}

void TConnectionListDlg::AddConnection() {
  auto* dialog = m_forms.FindAs<TConnectionDlg>(m_connectionDialog);
  if (dialog == nullptr || dialog->Execute(nullptr, CollectOtherAliases(nullptr)) != ModalResult::Ok) return;
  const std::optional<std::string> password = m_encode ? m_encode(dialog->TypedPassword()) : std::nullopt;
  if (!password) {
    ErrorDialogById(0, kPasswordNotEncoded, 0, ButtonsOK, 0);
    return;
  }
  TListItem& row = List().Add();
  dialog->StoreInto(row);
  row.SubItems[ConnectionPassword] = *password;
  SortRows();
}

void TConnectionListDlg::EditConnection() {
  auto* dialog = m_forms.FindAs<TConnectionDlg>(m_connectionDialog);
  TListItem* row = List().Selected();
  if (dialog == nullptr || row == nullptr) return;
  if (dialog->Execute(row, CollectOtherAliases(row)) != ModalResult::Ok) return;
  std::string stored = row->SubItems.size() > ConnectionPassword ? row->SubItems[ConnectionPassword] : std::string();
  const std::string& typed = dialog->TypedPassword();
  if (typed != kConnectionPasswordPlaceholder) {
    const std::optional<std::string> password = m_encode ? m_encode(typed) : std::nullopt;
    if (!password) {
      ErrorDialogById(0, kPasswordNotEncoded, 0, ButtonsOK, 0);
      return;
    }
    stored = *password;
  }
  dialog->StoreInto(*row);
  row->SubItems[ConnectionPassword] = stored;
  SortRows();
}

void TConnectionListDlg::RemoveConnection() {
  if (TListItem* row = List().Selected()) List().Delete(*row);
}
