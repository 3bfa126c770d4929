#include "setup/actioneditor/action_list_model.h"

#include "dialogs/common/utf_text.h"
#include "setup/actioneditor/foreign_catalogues.h"
#include "setup/actioneditor/system_action_types.h"
#include "setup/actioneditor/text_case.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr TFixedActionCategory kFixedCategories[] = {
    {0, 50100},  {8, 50101},  {2, 50102},  {3, 50103},  {4, 50104},  {5, 50105},  {9, 50106},  {10, 50107},
    {1, 50108},  {6, 50109},  {7, 50110},  {11, 50001}, {14, 50011}, {12, 50111}, {13, 50112},
};

// Ends the refill however it is left.
class TRefill {
 public:
  TRefill(TListViewState& list, IActionListObserver* observer, bool& rebuilding)
      : m_list(list), m_observer(observer), m_rebuilding(rebuilding) {
    m_rebuilding = true;
    if (m_observer) m_observer->BeginUpdate();
    m_list.BeginUpdate();
  }
  ~TRefill() {
    m_list.EndUpdate();
    if (m_observer) m_observer->EndUpdate();
    m_rebuilding = false;
  }
  TRefill(const TRefill&) = delete;
  TRefill& operator=(const TRefill&) = delete;

 private:
  TListViewState& m_list;
  IActionListObserver* m_observer;
  bool& m_rebuilding;
};

void AddClassItems(TComboBoxState& combo, const IForeignActionCatalogue& catalogue, const std::string& prefix) {
  for (const TForeignActionClass& c : catalogue.Classes())
    combo.AddItem(prefix + Utf16ToUtf8(c.DisplayName), catalogue.Base() + static_cast<int64_t>(c.Code));
}

}  // namespace

std::span<const TFixedActionCategory> FixedActionCategories() { return kFixedCategories; }

TActionListModel::TActionListModel(TComboBoxState& category, TListViewState& actionBox)
    : m_category(category), m_actionBox(actionBox) {
  m_category.Style = TComboStyle::DropDownList;
  m_actionBox.Columns = {TListColumn{"Action", 170}};
  m_actionBox.ShowColumnHeaders = false;
  m_actionBox.ReadOnly = true;
  m_actionBox.MultiSelect = false;
}

void TActionListModel::FillCategories() {
  m_category.Clear();
  for (const TFixedActionCategory& c : kFixedCategories) m_category.AddItem(TaviSetString(c.StringId), c.Number);
  AddClassItems(m_category, ForeignCatalogues().Mirrane(), "MRV: ");
  AddClassItems(m_category, ForeignCatalogues().Plavik(), "Plavik: ");
}

std::optional<int32_t> TActionListModel::SelectedCategoryNumber() const {
  const int index = m_category.ItemIndex;
  if (index < 0 || index >= static_cast<int>(m_category.Items.size())) return std::nullopt;
  return static_cast<int32_t>(m_category.Items[static_cast<size_t>(index)].Object);
}

void TActionListModel::AddAction(const std::string& caption, int32_t typeId) {
  TListItem& item = m_actionBox.Add();
  item.Caption = caption;
  item.Data = reinterpret_cast<void*>(static_cast<intptr_t>(typeId));
}

int32_t TActionListModel::TypeIdOf(const TListItem& item) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(item.Data));
}

void TActionListModel::FillActionBox() {
  TRefill refill(m_actionBox, m_observer, m_rebuilding);
  const bool hadSelection = m_actionBox.Selected() != nullptr;
  m_actionBox.Clear();
  if (hadSelection) SelectAction(nullptr);
  const std::optional<int32_t> category = SelectedCategoryNumber();
  if (!category) return;
  const int32_t c = *category;
  if (const IForeignActionCatalogue* catalogue = ForeignCatalogues().OfTypeId(c)) {
    const int32_t base = catalogue->Base();
    for (const TForeignAction& a : catalogue->Actions())
      if (base + a.ClassCode == c) AddAction(Utf16ToUtf8(a.DisplayName), base + a.Code);
    return;
  }
  for (const TSystemActionType& t : SystemActionTypes())
    if (c == 0 || c == t.EditorCategory) AddAction(t.Name, t.Id);
}

void TActionListModel::CategoryChange() {
  const TListItem* selected = m_actionBox.Selected();
  const std::string remembered = selected ? selected->Caption : std::string();
  FillActionBox();
  if (m_actionBox.Count() == 0) return;
  TListItem* found = &m_actionBox.Item(0);
  for (int i = 0; i < m_actionBox.Count(); ++i) {
    if (SameTextNoCase(m_actionBox.Item(i).Caption, remembered)) {
      found = &m_actionBox.Item(i);
      break;
    }
  }
  SelectAction(found);
  m_actionBox.MakeVisible(found, TScrollTo::PartlyVisibleIsEnough);
}

void TActionListModel::SelectAction(TListItem* item) {
  m_actionBox.SelectOnly(item);
  if (!m_rebuilding && m_observer) m_observer->SelectionChanged(item);
}
