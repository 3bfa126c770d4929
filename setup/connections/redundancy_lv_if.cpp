#include "setup/connections/redundancy_lv_if.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/string_table.h"
#include "setup/connections/redundancy_server_dialog.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr uint32_t kRemoveQuestion = 10207;

}  // namespace

TRedundancy_LvIf::TRedundancy_LvIf(std::vector<std::string>& hosts, TTaviRedundancyServerDlg* dialog)
    : m_hosts(hosts), m_dialog(dialog) {}

void TRedundancy_LvIf::FillList(TListViewState& list) {
  for (const std::string& host : m_hosts) list.Add().Caption = host;
}

bool TRedundancy_LvIf::Ask(std::string text) {
  if (m_dialog == nullptr) return false;
  m_dialog->SetServerText(std::move(text));
  return DialogServices().ShowModal(*m_dialog) == ModalResult::Ok;
}

bool TRedundancy_LvIf::AddItem(TListItem& item) {
  if (!Ask("")) return false;
  item.Caption = m_dialog->TrimmedServerText();
  return true;
}

void TRedundancy_LvIf::EditItem(TListItem& item) {
  if (Ask(item.Caption)) item.Caption = m_dialog->TrimmedServerText();
}

void TRedundancy_LvIf::ReleaseItem(TListItem& /*item*/) {}

void TRedundancy_LvIf::StoreItem(TListItem* item, bool first) {
  if (first) m_hosts.clear();
  if (item != nullptr) m_hosts.push_back(item->Caption);
}

std::string TRedundancy_LvIf::RemoveQuestion(const TListItem& item) {
  return FormatText(TaviSetString(kRemoveQuestion), {item.Caption});
}
