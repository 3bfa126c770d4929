// TActAuxPresenter: a match template into the dialog's controls when it is
// activated, and a new one out of them on OK.
#include "server/match/foreign_match_actions.h"
#include "server/match/match_type_table.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_type_lookups.h"
#include "setup/actioneditor/action_type_rows.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/actioneditor/parameter_conversions.h"

namespace {

bool IsMirraneType(int32_t typeId) { return typeId >= TMirraneGridTraits::Base && typeId < TPlavikGridTraits::Base; }
bool IsPlavikType(int32_t typeId) { return typeId >= TPlavikGridTraits::Base; }

// A foreign template's match action into its product's catalogue entry (the
// grid cut back first) and its server name into the product's alias; nothing
// for a template without a match action.
template <class Grid, class List, class Handle>
void LoadForeign(const CMatchAction& loaded, Grid& grid, List* catalogue, std::string& alias) {
  const auto* foreign = dynamic_cast<const CMAForeignAction*>(&loaded);
  if (foreign == nullptr || foreign->GetMatchHandle() == nullptr) return;
  grid.ClearParameterGrid();
  if (catalogue != nullptr) catalogue->FindAndLoad(static_cast<Handle>(foreign->GetMatchHandle()));
  alias = foreign->GetServerName();
}

// A template of the product from the catalogue entry of the code as the grid
// left it and the alias; none without an entry or when the library makes no
// match action.
template <class Traits, class Template, class Handle>
CMatchAction* BuildForeign(int32_t typeId) {
  typename Traits::ActionInfo* entry = Traits::Find(typeId - Traits::Base);
  if (entry == nullptr) return nullptr;
  Handle handle = nullptr;
  entry->CreateHandle(handle);
  if (handle == nullptr) return nullptr;
  return new Template(Traits::Alias(), handle);
}

// The template's parameters that have rows, each with its row (from 1).
template <class Fn>
void ForEachRowParameter(const CParamMatchAction& t, const TActionTypeRows& rows, Fn fn) {
  const auto rowLayouts = rows.Rows();
  size_t row = 0;
  for (int32_t i = 0; i < t.ParamCount() && row < rowLayouts.size(); ++i) {
    const TMatchParam& param = t.Param(i);
    if (param.Kind == EMatchKind::Block) continue;
    const TParamRowSpec& rowLayout = rowLayouts[row++];
    if (std::string_view(rowLayout.ParamName) != param.SavedName) continue;
    if (const TParamConversion* conversion = FindParamConversion(param.Kind, rowLayout.Control->Items))
      fn(i, static_cast<int>(row), rowLayout, *conversion);
  }
}

}  // namespace

void TActAuxPresenter::SelectAndShow(TListItem& item) {
  m_list.SelectAction(&item);
  m_list.ActionBox().MakeVisible(&item, TScrollTo::PartlyVisibleIsEnough);
}

void TActAuxPresenter::LoadTemplate() {
  TListViewState& list = m_list.ActionBox();
  if (Template == nullptr) {
    // A new entry starts as a copy of the one last shown.
    if (TListItem* selected = m_list.SelectedAction()) {
      list.SelectOnly(selected);
      list.MakeVisible(selected, TScrollTo::PartlyVisibleIsEnough);
      return;
    }
    m_list.FillActionBox();
    if (list.Count() > 0) SelectAndShow(list.Item(0));
    Form().Get<TEditState>("CommentField").Text.clear();
    Form().Get<TSpinEditState>("DESpin").SetValue(0);
    return;
  }

  CMatchAction& loaded = *Template;
  const int32_t typeId = loaded.GetTypeId();
  int32_t category = 0;
  if (IsMirraneType(typeId)) {
    category = loaded.GetCategory();
    LoadForeign<TMirraneGrid, MrvPLC::TPlcActionInfoList, MRVACTIONHANDLE>(loaded, *m_mirraneGrid,
                                                                          MrvPLC::MrvActions(), MirraneAlias());
  } else if (IsPlavikType(typeId)) {
    category = loaded.GetCategory();
    LoadForeign<TPlavikGrid, PlxPLC::TPlxPlcActionInfoList, PlxAction*>(loaded, *m_plavikGrid, PlxPLC::PlxActions(),
                                                                       PlavikAlias());
  } else {
    category = ActionTypeCategory(typeId);
  }

  // The category without its change handler.
  TComboBoxState& categories = m_list.Category();
  for (size_t i = 0; i < categories.Items.size(); ++i)
    if (categories.Items[i].Object == category) {
      categories.Select(static_cast<int>(i));
      break;
    }

  m_list.FillActionBox();
  TListItem* found = nullptr;
  for (int i = 0; i < list.Count() && found == nullptr; ++i)
    if (TActionListModel::TypeIdOf(list.Item(i)) == typeId) found = &list.Item(i);
  if (found != nullptr) SelectAndShow(*found);

  Form().Get<TEditState>("CommentField").Text = loaded.GetName();
  Form().Get<TSpinEditState>("DESpin").SetValue(loaded.GetDelay());

  if (found == nullptr) {
    if (list.Count() > 0) SelectAndShow(list.Item(0));
    return;
  }
  // A foreign action's values are in its catalogue entry and its grid.
  if (typeId >= TMirraneGridTraits::Base) return;
  if (auto* own = dynamic_cast<CParamMatchAction*>(&loaded)) LoadParameters(*own);
}

void TActAuxPresenter::LoadParameters(CParamMatchAction& loaded) {
  const TActionTypeRows* rows = FindActionTypeRows(loaded.GetTypeId());
  if (rows == nullptr) return;
  ForEachRowParameter(loaded, *rows, [&](int32_t i, int row, const TParamRowSpec& rowLayout, const TParamConversion& c) {
    TMatchValue& value = loaded.Value(i);
    if (c.Correct != nullptr) c.Correct(value);
    TControlState& control = *ValueControlOf(rowLayout.Control);
    auto* spin = control.Kind == TControlKind::SpinEdit ? static_cast<TSpinEditState*>(&control) : nullptr;
    const std::string before = spin != nullptr ? spin->Text : std::string();
    // A value that cannot be shown leaves the control as it was.
    if (c.Show(value, TParamControls{control, ValueControlOf(rowLayout.TimeControl)}) && spin != nullptr &&
        spin->Text != before)
      CSpinEditChange(*spin);
    TCheckBoxState& box = CheckBox(row);
    if (box.Checked() != loaded.IsFixed(i)) {
      box.SetChecked(loaded.IsFixed(i));
      CB_Click(box);
    }
  });
}

CMatchAction* TActAuxPresenter::BuildTemplate() {
  TListItem* item = m_list.SelectedAction();
  if (item == nullptr) return nullptr;
  const int32_t typeId = TActionListModel::TypeIdOf(*item);
  if (IsMirraneType(typeId)) return BuildForeign<TMirraneGridTraits, CMAMrvAction, MRVACTIONHANDLE>(typeId);
  if (IsPlavikType(typeId)) return BuildForeign<TPlavikGridTraits, CMAPlavikAction, PlxAction*>(typeId);
  return BuildSystemTemplate(typeId);
}

CMatchAction* TActAuxPresenter::BuildSystemTemplate(int32_t typeId) {
  const TActionTypeRows* rows = FindActionTypeRows(typeId);
  if (rows == nullptr) return nullptr;
  CParamMatchAction* built = NewMatchTemplateOfType(typeId);
  if (built == nullptr) return nullptr;
  ForEachRowParameter(*built, *rows, [&](int32_t i, int row, const TParamRowSpec& rowLayout, const TParamConversion& c) {
    if (!CheckBox(row).Checked()) return;
    TMatchValue value = built->Value(i);
    // A text that is no value (a GUID that does not parse) leaves the parameter not given.
    if (!c.Read(TParamControls{*ValueControlOf(rowLayout.Control), ValueControlOf(rowLayout.TimeControl)}, value)) return;
    built->Value(i) = std::move(value);
    built->SetFixed(i, true);
  });
  return built;
}
