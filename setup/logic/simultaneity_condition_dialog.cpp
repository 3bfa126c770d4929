#include "setup/logic/simultaneity_condition_dialog.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/edit/relation_edit.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kActive[] = "CheckBoxActive";
constexpr char kName[] = "EditName";
constexpr char kDescription[] = "EditDescription";
constexpr char kId[] = "EditRelationID";
constexpr char kHorizon[] = "SpinEditHorizont";
constexpr char kInfinite[] = "CheckBoxInfinite";
constexpr char kGlobal[] = "CheckBoxGlobal";
constexpr char kList[] = "ListView";
constexpr char kAdd[] = "ButtonAdd";
constexpr char kRemove[] = "ButtonRemove";
constexpr char kEdit[] = "ButtonEdit";
constexpr char kUp[] = "BitBtnUp";
constexpr char kDown[] = "BitBtnDown";
constexpr char kOk[] = "ButtonOK";
constexpr char kCancel[] = "ButtonCancel";

namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t DoubleName = 10142;
constexpr uint32_t EmptyText = 10144;
constexpr uint32_t EmptyNumber = 10206;
constexpr uint32_t ChooseEntry = 10254;
constexpr uint32_t Not = 10264;
constexpr uint32_t Cross = 10268;
constexpr uint32_t Blank = 10270;
constexpr uint32_t IncorrectNotation = 10278;
constexpr uint32_t NewRelation = 10280;
}  // namespace Text

constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TSimultaneityConditionDlg::kMaxRelationID};
constexpr int kNewHorizon = 1000;

// The "Operator" text of an entry's kind.
std::string OperatorText(int32_t kind) {
  switch (kind) {
    case RELATION_EVENT: return TaviSetString(10256);
    case RELATION_INPUT: return TaviSetString(10257);
    case RELATION_OUTPUT: return TaviSetString(10255);
    case RELATION_TRUE: return TaviSetString(10266);
    case RELATION_AND: return TaviSetString(10258);
    case RELATION_NOT: return TaviSetString(10264);
    case RELATION_OR: return TaviSetString(10260);
    case RELATION_XOR: return TaviSetString(10262);
    default: return std::string();
  }
}

void ShowEntry(TListItem& row, CSimultaneityCondition& entry) {
  row.Caption = OperatorText(entry.Kind());
  row.SubItems.clear();
  if (entry.IsLeaf())
    row.SubItems = {TaviSetString(entry.Negated() ? Text::Not : Text::Blank),
                    entry.Resource() != nullptr ? entry.Resource()->GetName() : std::string(),
                    std::to_string(entry.Horizon()), TaviSetString(entry.Infinite() ? Text::Cross : Text::Blank)};
  row.Data = &entry;
}

// The whole text as a number in 0..maximum; none otherwise.
bool ParseId(const std::string& text, uint64_t maximum, int32_t& id) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0 ||
      number > static_cast<int64_t>(maximum))
    return false;
  id = static_cast<int32_t>(number);
  return true;
}

}  // namespace

TSimultaneityConditionDlg::TSimultaneityConditionDlg(const TFormRegistry& forms, TSetupSource setup)
    : TFormPresenter(kSimultaneityConditionDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Simultaneity condition settings";
  form.Position = TFormPosition::OwnerCenter;
  form.Border = TBorderStyle::Sizeable;
  form.ClientWidth = form.MinClientWidth = 700;
  form.ClientHeight = form.MinClientHeight = 400;

  form.Add<TPanelState>("PanelFields");
  AddCaptioned<TCheckBoxState>(form, kActive, "PanelFields", "Active");
  for (auto [label, name, caption] : {std::tuple{"Label1", kName, "Name:"},
                                      std::tuple{"Label2", kDescription, "Description:"},
                                      std::tuple{"Label3", kId, "Relation ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "PanelFields", caption).FocusControl = name;
    form.Add<TEditState>(name, "PanelFields");
  }
  form.Add<TPanelState>("PanelHorizon", "PanelFields").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "Label4", "PanelHorizon", "Horizon:").FocusControl = kHorizon;
  auto& horizon = form.Add<TSpinEditState>(kHorizon, "PanelHorizon");
  horizon.MaxValue = kMaxHorizon;
  horizon.Increment = 100;
  AddCaptioned<TLabelState>(form, "Label5", "PanelHorizon", "ms");
  AddCaptioned<TCheckBoxState>(form, kInfinite, "PanelHorizon", "Infinite");
  AddCaptioned<TCheckBoxState>(form, kGlobal, "PanelHorizon", "Global timing");

  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"Operator", 120},
                  {"Active", 70, TAlignment::Center},
                  {"Data", 250},
                  {"Horizon [ms]", 110},
                  {"Infinite", 70, TAlignment::Center}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.Bounds = {0, 0, 660, 180};
  form.Add<TPanelState>("PanelListButtons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kAdd, "PanelListButtons", "&Add");
  AddCaptioned<TButtonState>(form, kRemove, "PanelListButtons", "&Remove");
  AddCaptioned<TButtonState>(form, kEdit, "PanelListButtons", "&Edit ...");
  AddCaptioned<TButtonState>(form, kUp, "PanelListButtons", "\u25b2").Hint = "Up";
  AddCaptioned<TButtonState>(form, kDown, "PanelListButtons", "\u25bc").Hint = "Down";

  form.Add<TPanelState>("PanelButtons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kOk, "PanelButtons", "&OK");
  AddCaptioned<TButtonState>(form, kCancel, "PanelButtons", "&Cancel");
  form.CancelButton = kCancel;
  InstallDialogKeyHandlers(*this);

  On(kOk, TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kCancel, TEventKind::Click, [this](TFormEvent&) { Close(ModalResult::Cancel); });
  On(kAdd, TEventKind::Click, [this](TFormEvent&) { AddEntry(); });
  On(kEdit, TEventKind::Click, [this](TFormEvent&) { EditEntry(); });
  On(kRemove, TEventKind::Click, [this](TFormEvent&) { RemoveEntries(); });
  On(kUp, TEventKind::Click, [this](TFormEvent&) { MoveEntry(true); });
  On(kDown, TEventKind::Click, [this](TFormEvent&) { MoveEntry(false); });
  On(kGlobal, TEventKind::Click, [this](TFormEvent&) { UpdateButtons(); });
  On(kInfinite, TEventKind::Click, [this](TFormEvent&) { UpdateButtons(); });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  BindListCommands(*this, kList, [this] { AddEntry(); }, [this] { EditEntry(); }, [this] { RemoveEntries(); });
  // Enter edits, and says so when no row is selected.
  On(kList, TEventKind::KeyPress, [this](TFormEvent& event) {
    if (event.Key != '\r') return;
    event.Key = 0;
    EditEntry();
  });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxRelationID); });
}

TSimultaneityConditionDlg::~TSimultaneityConditionDlg() = default;

void TSimultaneityConditionDlg::FormActivate() {
  TFormState& form = Form();
  Answered = false;
  FreeFlatList(m_entries);
  for (const char* control : {kGlobal, kHorizon, kInfinite, "Label4", kList, kAdd, kRemove, kEdit, kUp, kDown})
    form.Control(control).Enabled = true;
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  auto& horizon = form.Get<TSpinEditState>(kHorizon);
  if (AddMode) {
    MultiEdit = false;
    Current = nullptr;
    auto& name = form.Get<TEditState>(kName);
    SetEditReadOnly(name, false);
    SetEditReadOnly(form.Get<TEditState>(kId), false);
    const std::string base = TaviSetString(Text::NewRelation);
    name.Text = setup != nullptr ? TRelationListEdit::NewName(setup->EventRelations, base) : base;
    form.Get<TEditState>(kDescription).Text = name.Text;
    auto& active = form.Get<TCheckBoxState>(kActive);
    active.AllowGrayed = false;
    active.SetChecked(true);
    form.Get<TEditState>(kId).Text =
        std::to_string(setup != nullptr ? TRelationListEdit::NextGlobalID(setup->EventRelations) : 1);
    form.Get<TCheckBoxState>(kGlobal).SetChecked(true);
    horizon.SetValue(kNewHorizon);
    form.Get<TCheckBoxState>(kInfinite).SetChecked(true);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    for (const char* control : {kGlobal, kHorizon, kInfinite, "Label4", kList, kAdd, kRemove, kEdit, kUp, kDown})
      form.Control(control).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    TreeToFlatList(Current->Tree(), m_entries);
    form.Get<TCheckBoxState>(kGlobal).SetChecked(Current->GlobalTiming);
    horizon.SetValue(Current->Horizon);
    form.Get<TCheckBoxState>(kInfinite).SetChecked(Current->Infinite);
  }
  if (MultiEdit) {
    form.Get<TListViewState>(kList).Clear();
    form.ActiveControl = kDescription;
  } else {
    form.ActiveControl = kList;
    FillRows(m_entries.empty() ? nullptr : m_entries.front().get());
  }
}

void TSimultaneityConditionDlg::FillRows(const CSimultaneityCondition* select) {
  auto& list = Form().Get<TListViewState>(kList);
  list.BeginUpdate();
  list.Clear();
  for (const auto& entry : m_entries) ShowEntry(list.Add(), *entry);
  TListItem* target = select != nullptr ? list.FindData(select) : nullptr;
  list.SelectOnly(target);
  list.EndUpdate();
  if (target != nullptr) list.MakeVisible(target);
  UpdateButtons();
}

void TSimultaneityConditionDlg::UpdateButtons() {
  TFormState& form = Form();
  if (MultiEdit) return;
  auto& list = form.Get<TListViewState>(kList);
  const TListItem* selected = list.Selected();
  form.Control(kRemove).Enabled = selected != nullptr;
  form.Control(kEdit).Enabled = list.SelCount() == 1;
  const bool movable = list.Count() >= 2 && selected != nullptr;
  form.Control(kUp).Enabled = movable && selected != &list.Item(0);
  form.Control(kDown).Enabled = movable && selected != &list.Item(list.Count() - 1);
}

bool TSimultaneityConditionDlg::RunEditing(bool addMode, CSimultaneityCondition* entry) {
  auto* editing = m_forms.FindAs<TConditionEditingDlg>(kConditionEditingDialogName);
  if (editing == nullptr) return false;
  editing->AddMode = addMode;
  editing->Entry = entry;
  editing->Owner = this;
  return DialogServices().ShowModal(*editing) == ModalResult::Ok;
}

void TSimultaneityConditionDlg::AddEntry() {
  auto* editing = m_forms.FindAs<TConditionEditingDlg>(kConditionEditingDialogName);
  if (RunEditing(true, nullptr) && editing->Made != nullptr) {
    m_entries.push_back(std::move(editing->Made));
    FillRows(m_entries.back().get());
  }
  auto& list = Form().Get<TListViewState>(kList);
  list.SelectOnly(list.Count() > 0 ? &list.Item(list.Count() - 1) : nullptr);
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TSimultaneityConditionDlg::EditEntry() {
  auto& list = Form().Get<TListViewState>(kList);
  TListItem* selected = list.Selected();
  if (selected == nullptr) {
    InfoDialogById(0, Text::ChooseEntry, 0, ButtonsOK, 0);
    return;
  }
  const int index = list.IndexOf(selected);
  auto* entry = static_cast<CSimultaneityCondition*>(selected->Data);
  if (RunEditing(false, entry)) FillRows(entry);
  if (index >= 0 && index < list.Count()) list.SelectOnly(&list.Item(index));
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TSimultaneityConditionDlg::RemoveEntries() {
  auto& list = Form().Get<TListViewState>(kList);
  for (TListItem* row = list.Selected(); row != nullptr; row = list.Selected()) {
    auto* entry = static_cast<CSimultaneityCondition*>(row->Data);
    list.Delete(*row);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [entry](const auto& held) { return held.get() == entry; }),
                    m_entries.end());
  }
  SelectFocusedRow(list);
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TSimultaneityConditionDlg::MoveEntry(bool up) {
  auto& list = Form().Get<TListViewState>(kList);
  TListItem* selected = list.Selected();
  if (selected == nullptr) return;
  const int index = list.IndexOf(selected);
  const int target = up ? index - 1 : index + 1;
  if (index < 0 || target < 0 || target >= static_cast<int>(m_entries.size())) return;
  std::swap(m_entries[index], m_entries[target]);
  Form().ActiveControl = kList;
  FillRows(m_entries[target].get());
}

bool TSimultaneityConditionDlg::Refuse(uint32_t textId, const char* field) {
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  Form().ActiveControl = field;
  return false;
}

void TSimultaneityConditionDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
  } else {
    const std::string& name = form.Get<TEditState>(kName).Text;
    int32_t id = 0;
    // A pasted text that is no number in range counts as no number.
    if (!ParseId(form.Get<TEditState>(kId).Text, kMaxRelationID, id)) return void(Refuse(Text::EmptyNumber, kId));
    if (name.empty()) return void(Refuse(Text::EmptyText, kName));
    const CSimultaneityRelation* sameId = TRelationListEdit::FindByGlobalID(setup->EventRelations, id);
    if (sameId != nullptr && sameId != Current) return void(Refuse(Text::DoubleID, kId));
    const CSimultaneityRelation* sameName = TRelationListEdit::FindByName(setup->EventRelations, name);
    if (sameName != nullptr && sameName != Current) return void(Refuse(Text::DoubleName, kName));
    auto tree = CheckedFlatListToTree(m_entries);
    if (tree == nullptr) return void(Refuse(Text::IncorrectNotation, kList));
    const int32_t horizon = form.Get<TSpinEditState>(kHorizon).Value;
    const bool infinite = form.Get<TCheckBoxState>(kInfinite).Checked();
    const bool global = form.Get<TCheckBoxState>(kGlobal).Checked();
    const bool active = form.Get<TCheckBoxState>(kActive).Checked();
    const std::string& description = form.Get<TEditState>(kDescription).Text;
    if (AddMode) {
      Current = new CSimultaneityRelation(&setup->ServerInterface(), id, name, description, active, std::move(tree));
    } else if (Current != nullptr) {
      Current->SetTree(std::move(tree));
      Current->SetName(name);
      Current->SetDescription(description);
      Current->SetGlobalID(id);
      Current->SetLocalID(id);
      Current->SetEnabled(active);
    }
    if (Current != nullptr) {
      Current->Horizon = horizon;
      Current->Infinite = infinite;
      Current->GlobalTiming = global;
    }
  }
  FreeFlatList(m_entries);
  Answered = true;
  Close(ModalResult::Ok);
}

void TSimultaneityConditionDlg::FormClose() { FreeFlatList(m_entries); }
