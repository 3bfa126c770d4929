#include "setup/toolkit/browse/browse_resource_list.h"

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/qsm_servers.h"
#include "setupmodel/resource_list.h"

namespace {
void* ObjectOf(int64_t object) { return reinterpret_cast<void*>(static_cast<intptr_t>(object)); }
int64_t ObjectValue(const void* object) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(object)); }

// The interface a resource belongs to: its owner.
std::string InterfaceName(TRessourceOwner* owner) {
  auto* user = dynamic_cast<CGeneralUser*>(owner);
  return user != nullptr ? user->GetName() : std::string();
}
}  // namespace

TDlgBrowseResourceList::TDlgBrowseResourceList(TFormPresenter* /*owner*/, uint32_t categoryKeyLow,
                                               uint32_t categoryKeyHigh, bool categoryMode,
                                               uint32_t categoryCaptionId, bool showNone, bool twoColumns,
                                               int32_t preselectedId, TResourceFilter0* filter, TRessourceList& list,
                                               uint32_t titleId)
    : m_categoryKey(JoinIdHalves(categoryKeyLow, categoryKeyHigh)),
      m_categoryMode(categoryMode),
      m_preselectedId(preselectedId),
      m_filter(filter),
      m_list(list) {
  Init(titleId, twoColumns, false, showNone, categoryMode ? categoryCaptionId : 0);
}

TDlgBrowseResourceList::TDlgBrowseResourceList(TFormPresenter* /*owner*/, uint32_t categoryKeyLow,
                                               uint32_t categoryKeyHigh, bool categoryMode,
                                               uint32_t categoryCaptionId, bool twoColumns,
                                               TListViewState* callerList, TBrowseResourceCallback callback,
                                               void* userData, TResourceFilter0* filter, TRessourceList& list,
                                               uint32_t titleId)
    : m_categoryKey(JoinIdHalves(categoryKeyLow, categoryKeyHigh)),
      m_categoryMode(categoryMode),
      m_filter(filter),
      m_list(list),
      m_callerList(callerList),
      m_callback(callback),
      m_userData(userData) {
  Init(titleId, twoColumns, true, false, categoryMode ? categoryCaptionId : 0);
}

std::string TDlgBrowseResourceList::ItemText(TRessource& resource) { return resource.GetName(); }

void* TDlgBrowseResourceList::ChosenObject() {
  TComboBoxState& box = Categories();
  if (box.ItemIndex < 0 || box.ItemIndex >= static_cast<int>(box.Items.size())) return nullptr;
  return ObjectOf(box.Items[static_cast<size_t>(box.ItemIndex)].Object);
}

void TDlgBrowseResourceList::UpdateCategory() { m_category = ChosenObject(); }

bool TDlgBrowseResourceList::InCategory(TRessource& resource) {
  return !m_categoryMode || m_category == nullptr || resource.GetOwner() == m_category;
}

bool TDlgBrowseResourceList::Accepted(TRessource& resource) {
  return m_filter == nullptr || m_filter->Accept(resource);
}

TListItem& AddResourceRow(TListViewState& listView, TRessource& resource, const std::string& text, bool twoColumns,
                          bool chosen) {
  TListItem& item = listView.Add();
  if (twoColumns) {
    item.Caption = std::to_string(resource.GetGlobalID());
    item.SubItems = {text};
  } else {
    item.Caption = text;
  }
  item.Data = &resource;
  if (resource.IsEnabled()) item.StateIndex = 0;
  if (chosen && (listView.MultiSelect || listView.Selected() == nullptr)) {
    item.Selected = true;
    item.Focused = true;
  }
  return item;
}

void TDlgBrowseResourceList::FillList(TListViewState& listView, bool first) {
  const std::set<std::string>& remembered = m_rememberedNames;
  UpdateCategory();
  TRessourceListLock lock(m_list);
  for (int32_t i = m_list.First(); i >= 0; i = m_list.Next(i)) {
    TRessource* resource = m_list.At(i);
    if (resource == nullptr || !InCategory(*resource) || !Accepted(*resource)) continue;
    const std::string text = ItemText(*resource);
    const bool chosen = first ? resource->GetGlobalID() == m_preselectedId : remembered.count(text) != 0;
    AddResourceRow(listView, *resource, text, TwoColumns(), chosen);
  }
}

void TDlgBrowseResourceList::TakeSelection(TListViewState& listView) {
  if (m_callback == nullptr) {
    TListItem* item = listView.Selected();
    m_selected = item != nullptr ? static_cast<TRessource*>(item->Data) : nullptr;
    m_selectedId = m_selected != nullptr ? m_selected->GetGlobalID() : 0;
    return;
  }
  if (m_callerList != nullptr) m_callerList->BeginUpdate();
  for (TListItem* item = listView.Selected(); item != nullptr; item = listView.NextSelected(item)) {
    if (item->Data != nullptr) m_callback(m_userData, *static_cast<TRessource*>(item->Data));
  }
  if (m_callerList != nullptr) m_callerList->EndUpdate();
}

void TDlgBrowseResourceList::ClearSelection() {
  m_selected = nullptr;
  m_selectedId = 0;
}

void TDlgBrowseResourceList::FillCategories(TComboBoxState& comboBox) {
  if (!m_categoryMode) return;
  comboBox.Clear();
  int chosen = -1;
  {
    TRessourceListLock lock(m_list);
    TRessourceOwner* previous = nullptr;
    bool any = false;
    for (int32_t i = m_list.First(); i >= 0; i = m_list.Next(i)) {
      TRessource* resource = m_list.At(i);
      if (resource == nullptr || !Accepted(*resource)) continue;
      TRessourceOwner* owner = resource->GetOwner();
      if (any && owner == previous) continue;
      any = true;
      previous = owner;
      comboBox.AddItem(InterfaceName(owner), ObjectValue(owner));
      if (owner != nullptr && chosen < 0 && owner->GetUserID() == m_categoryKey)
        chosen = static_cast<int>(comboBox.Items.size()) - 1;
    }
  }
  if (comboBox.Items.size() > 1) {
    comboBox.Items.insert(comboBox.Items.begin(), TComboItem{TaviSetString(BrowseText::AllUsable), 0});
    if (chosen >= 0) ++chosen;
  }
  comboBox.Select(chosen >= 0 ? chosen : comboBox.Items.empty() ? -1 : 0);
}

bool TDlgBrowseResourceList::CategoryImageShown(TComboBoxState& /*comboBox*/) {
  auto* device = dynamic_cast<CKC0_SO_Interface*>(static_cast<TRessourceOwner*>(ChosenObject()));
  return device != nullptr && device->IsEnabled();
}

// Quasmere II event types.

TQsmIIEventsListDlg::TQsmIIEventsListDlg(TFormPresenter* owner, int32_t eventId, std::string serverName,
                                         TRessourceList& events, CQsmIIServerList& servers)
    : TDlgBrowseResourceList(owner, 0, 0, true, BrowseText::QsmServer, false, true, eventId, nullptr, events,
                             BrowseText::QsmEvents),
      m_servers(servers),
      m_serverName(std::move(serverName)) {}

std::string TQsmIIEventsListDlg::ItemText(TRessource& resource) {
  auto* event = dynamic_cast<CQsmIIEventTyp*>(&resource);
  if (event == nullptr) return resource.GetName();
  if (m_category != nullptr || event->GetServer() == nullptr) return event->GetEventName();
  return event->GetServer()->GetName() + ": " + event->GetEventName();
}

void TQsmIIEventsListDlg::UpdateCategory() { m_category = ChosenObject(); }

bool TQsmIIEventsListDlg::InCategory(TRessource& resource) {
  if (m_category == nullptr) return true;
  auto* event = dynamic_cast<CQsmIIEventTyp*>(&resource);
  return event != nullptr && event->GetServer() == m_category;
}

void TQsmIIEventsListDlg::FillCategories(TComboBoxState& comboBox) {
  comboBox.Clear();
  comboBox.AddItem(TaviSetString(BrowseText::All), 0);
  int chosen = 0;
  TRessourceListLock lock(m_servers);
  for (int32_t i = m_servers.First(); i >= 0; i = m_servers.Next(i)) {
    TRessource* server = m_servers.At(i);
    if (server == nullptr) continue;
    comboBox.AddItem(server->GetName(), ObjectValue(server));
    if (chosen == 0 && server->GetName() == m_serverName) chosen = static_cast<int>(comboBox.Items.size()) - 1;
  }
  comboBox.Select(chosen);
}

bool TQsmIIEventsListDlg::CategoryImageShown(TComboBoxState& /*comboBox*/) {
  auto* server = static_cast<TRessource*>(ChosenObject());
  return server != nullptr && server->IsEnabled();
}

void TQsmIIEventsListDlg::TakeSelection(TListViewState& listView) {
  TDlgBrowseResourceList::TakeSelection(listView);
  auto* event = dynamic_cast<CQsmIIEventTyp*>(GetSelected());
  m_eventId = event != nullptr ? event->GetGlobalID() : 0;
  CQsmIIServer* server = event != nullptr ? event->GetServer() : nullptr;
  m_serverName = server != nullptr ? server->GetName() : std::string();
  m_serverId = server != nullptr ? server->GetServerID() : 0;
}
