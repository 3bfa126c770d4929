/*
 * Builds three lists of action names with check marks, fills them and keeps the marks in the
 * registry. The constructor walks the page table and adds a list and two buttons for each page;
 * FillActionFilterLists then adds the items from the action type registry and the two catalogues.
 * Loading changes the marks of items already present, so it has to come after filling. An item's
 * caption is the link to its stored value, while its Data carries the action code.
 */
#include "tools/testclient/action_filter_lists.h"

#include <algorithm>
#include <map>

#include "compat/outside/MrvActions/mrv_actions.h"
#include "compat/registry.h"
#include "messages/action_registry.h"
#include "platform/actions/include/plx_actions.h"
#include "tools/testclient/main_window.h"

namespace {

constexpr int32_t kRecordingProductBase = 4096;
constexpr int32_t kPlatformBase = 8192;
constexpr int kColumnWidth = 550;

// The names and codes of the records a catalogue filled; the records go with
// the vector, the names are copies.
template <typename TRecord>
std::vector<TCatalogueAction> Catalogue(int32_t count, int32_t (*enumerate)(TRecord*, int32_t)) {
  std::vector<TCatalogueAction> actions;
  if (count <= 0) return actions;
  std::vector<TRecord> records(static_cast<size_t>(count));
  // Guards against an enumerator that reports more than it was given room for: with a count of 10
  // and a result of 12, 10 records are read. A negative result reads none.
  const int32_t filled = std::min(enumerate(records.data(), count), count);
  for (int32_t i = 0; i < filled; ++i) {
    const TRecord& record = records[static_cast<size_t>(i)];
    actions.push_back({record.NameA ? record.NameA : "", record.ActionCode});
  }
  return actions;
}

// Adapts the capacity's type to the signature Catalogue expects. Catalogue returns early for
// counts of 0 or less, so the conversion to unsigned does not wrap.
int32_t EnumerateMrv(TMrvActionPlainInfo* records, int32_t capacity) {
  return MrvAct_EnumerateActions(records, static_cast<uint32_t>(capacity));
}

// Folds ASCII letters and nothing else, independent of the locale; bytes of multi-byte characters
// stay as they are.
std::string Folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void AddItem(TListViewState& list, const std::string& caption, intptr_t key) {
  TListItem& item = list.Add();
  item.Caption = caption;
  // The pointer field carries the number itself and must not be dereferenced or freed.
  item.Data = reinterpret_cast<void*>(key);
  // Checked is the starting state, so an action without a stored mark stays checked after loading.
  item.Checked = true;
}

}  // namespace

std::vector<TCatalogueAction> TLibraryActionCatalogues::RecordingProductActions() {
  return Catalogue<TMrvActionPlainInfo>(MrvAct_GetNumberOfActions(), EnumerateMrv);
}

std::vector<TCatalogueAction> TLibraryActionCatalogues::PlatformActions() {
  return Catalogue<TPlxActionPlainInfo>(PlxAct_GetNumberOfActions(), PlxAct_EnumerateActions);
}

std::string ActionNameOfType(int32_t typeId) {
  // The higher limit is tested first because its types also pass the lower one: 9000 gives
  // "PlavikAction", 5000 gives "MrvAction", and 500 goes on to the registry.
  if (typeId >= kPlatformBase) return "PlavikAction";
  if (typeId >= kRecordingProductBase) return "MrvAction";
  const TaviAPI_Namespace::TActionTypeInfo* type = TaviAPI_Namespace::FindActionType(typeId);
  if (!type || !type->Name) return "-UnknownAction-";
  // The registry holds the activity form, "@" and the name.
  return type->Name[0] == '@' ? type->Name + 1 : type->Name;
}

TActionFilterLists::TActionFilterLists(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  for (const TFilterListPage& page : kFilterListPages) {
    const std::string sheet(page.Sheet);
    const std::string product(page.Product);
    auto& list = m_form.Add<TListViewState>(std::string(page.List), sheet);
    list.ReadOnly = true;
    list.CheckBoxes = true;
    list.Columns = {{"Action", kColumnWidth}};
    auto& buttons = m_form.Add<TPanelState>("Pnl_Filter" + product, sheet);
    buttons.Layout = TLayout::Absolute;
    buttons.Bounds.Height = 33;
    buttons.FixedHeight = true;
    auto button = [&](const std::string& name, const char* caption, int left, bool checked) {
      auto& b = m_form.Add<TButtonState>(name, buttons.Name);
      b.Caption = caption;
      b.Bounds = {left, 4, 90, 25};
      // The handler runs long after this constructor, so it captures the address of the form's
      // list and not the local reference. It also holds this object's address, which must
      // therefore stay valid while the window can raise clicks.
      m_window.On(name, TEventKind::Click, [this, list = &list, checked](TFormEvent&) { SetAllChecked(*list, checked); });
    };
    button("Btn" + product + "SelectAll", "Select all", 4, true);
    button("Btn" + product + "UnselectAll", "Unselect all", 100, false);
  }
}

TListViewState& TActionFilterLists::List(std::string_view name) const { return m_form.Get<TListViewState>(name); }

// Items are added without clearing the lists, so a second call would enter the actions again. The
// local library object serves when no catalogues are given; its results are copied into the items
// before it goes.
void TActionFilterLists::FillActionFilterLists(IActionCatalogues* catalogues) {
  TLibraryActionCatalogues libraries;
  IActionCatalogues& source = catalogues ? *catalogues : libraries;
  TListViewState& system = List("LvFilterHalcyra");
  system.BeginUpdate();
  for (int32_t id = 1; id <= kLastSystemTypeId; ++id) {
    const std::string name = ActionNameOfType(id);
    // The leading "-" is how ActionNameOfType marks an unregistered id, so gaps in the range
    // produce no item. The range ends below 4096, so the product names cannot turn up here.
    if (!name.empty() && name[0] != '-') AddItem(system, name, id);
  }
  system.AlphaSort();
  system.EndUpdate();
  auto fill = [](TListViewState& list, const std::vector<TCatalogueAction>& actions) {
    list.BeginUpdate();
    for (const TCatalogueAction& action : actions) AddItem(list, action.Name, action.Code);
    list.AlphaSort();
    list.EndUpdate();
  };
  fill(List("LvFilterMirrane"), source.RecordingProductActions());
  fill(List("LvFilterPlavik"), source.PlatformActions());
}

// Changes the marks in memory; the registry follows when SaveFilterChecks runs.
void TActionFilterLists::SetAllChecked(TListViewState& list, bool checked) {
  for (int i = 0; i < list.Count(); ++i) list.Item(i).Checked = checked;
}

// Loading and saving both come through here, and on failure both return without touching a mark or
// a value.
bool TActionFilterLists::OpenFilterKey(std::string_view subKey, compat::RegistryKey& key) {
  return compat::RegistryKey::Create(compat::RegistryHive::kCurrentUser, m_window.RegistryPath(subKey), &key) ==
         compat::RegistryStatus::kOk;
}

void TActionFilterLists::LoadFilterChecks(TListViewState& list, std::string_view subKey) {
  compat::RegistryKey key;
  std::vector<compat::RegistryValue> values;
  if (!OpenFilterKey(subKey, key) || key.EnumValues(&values) != compat::RegistryStatus::kOk) return;
  // One reading of the key; value names compare without case, as the registry's do.
  std::map<std::string, bool> stored;
  // Four-byte DWORD values count, others are passed over. A nonzero byte in any position means
  // checked, so 2 reads the same as 1. Names that fold to the same text share one entry, and the
  // last one read wins.
  for (const compat::RegistryValue& value : values)
    if (value.type == compat::RegistryType::kDword && value.data.size() == 4)
      stored[Folded(value.name)] = value.data != std::string(4, '\0');
  // Runs over the items, not the stored values, so a value for an action no longer listed has no
  // effect, and items with equal captions get the same mark.
  for (int i = 0; i < list.Count(); ++i) {
    TListItem& item = list.Item(i);
    if (auto it = stored.find(Folded(item.Caption)); it != stored.end()) item.Checked = it->second;
  }
}

void TActionFilterLists::SaveFilterChecks(const TListViewState& list, std::string_view subKey) {
  compat::RegistryKey key;
  if (!OpenFilterKey(subKey, key)) return;
  std::vector<compat::RegistryValue> values;
  for (int i = 0; i < list.Count(); ++i) {
    const TListItem& item = list.Item(i);
    // Spells out the four bytes of a little-endian DWORD: 01 00 00 00 for checked, 00 00 00 00 for
    // unchecked. The lengths are given explicitly because the zero bytes belong to the data.
    values.push_back({item.Caption, compat::RegistryType::kDword, std::string(1, item.Checked ? '\1' : '\0') + std::string(3, '\0')});
  }
  // All in one write; when that is refused, item by item, skipping what fails.
  if (key.WriteValues(values) == compat::RegistryStatus::kOk) return;
  for (const compat::RegistryValue& value : values) key.WriteValue(value.name, value);
}

void TActionFilterLists::LoadAllFilterChecks() {
  for (const TFilterListPage& page : kFilterListPages)
    LoadFilterChecks(List(page.List), "\\Filter" + std::string(page.Product));
}

void TActionFilterLists::SaveAllFilterChecks() {
  for (const TFilterListPage& page : kFilterListPages)
    SaveFilterChecks(List(page.List), "\\Filter" + std::string(page.Product));
}
