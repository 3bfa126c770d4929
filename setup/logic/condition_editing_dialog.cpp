/*
 * Edits one condition entry in a modal form. The constructor builds the controls once;
 * FormActivate reloads names and values at each showing, and OkClick writes them back. The
 * operator combo's item index is itself the relation kind, and from it ApplyOperatorRule, NamesOf
 * and ListOf derive which controls and which setup list apply. Resources travel through the form
 * as plain names: they are read from the setup on activation and looked up again on OK.
 */
#include "setup/logic/condition_editing_dialog.h"

#include <charconv>
#include <tuple>

#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/edit/condition_list.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kOperator[] = "ComboBoxOperator";
constexpr char kActive[] = "CheckBoxActive";
constexpr char kEvents[] = "ComboBoxEvent";
constexpr char kInputs[] = "ComboBoxInputs";
constexpr char kOutputs[] = "ComboBoxOutputs";
constexpr char kHorizon[] = "SpinEditHorizont";
constexpr char kInfinite[] = "CheckBoxInfinite";
constexpr char kOk[] = "ButtonOK";

namespace Text {
constexpr uint32_t EventNotFound = 10288;
constexpr uint32_t ContactNotFound = 10289;
constexpr uint32_t NoEvents = 10582;
constexpr uint32_t NoContacts = 10583;
}  // namespace Text

// In milliseconds, like the spin edit; a new entry starts with it although Infinite is preset as
// well.
constexpr int kNewHorizon = 1000;

// The name list of a leaf kind.
const char* NamesOf(int kind) {
  // Null doubles as the test for "no leaf": callers treat such a kind as an operator without
  // resource or horizon.
  return kind == RELATION_EVENT ? kEvents : kind == RELATION_INPUT ? kInputs : kind == RELATION_OUTPUT ? kOutputs : nullptr;
}

// The lock spans the whole walk, as the index from First and Next holds only while the list stands
// still. Without a list the combo ends up empty.
void FillNames(TComboBoxState& names, TRessourceList* list) {
  names.Clear();
  if (list != nullptr) {
    TRessourceListLock lock(*list);
    for (int32_t i = list->First(); i >= 0; i = list->Next(i))
      if (const TRessource* resource = list->At(i)) names.AddItem(resource->GetName());
  }
  // An empty combo gets index -1, which OkClick takes as no resource chosen.
  names.Select(names.Items.empty() ? -1 : 0);
}

// Compares exactly, case included; among equal names the first wins, and -1 means none.
int IndexOfName(const TComboBoxState& names, const std::string& name) {
  for (size_t i = 0; i < names.Items.size(); ++i)
    if (names.Items[i].Text == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TConditionEditingDlg::TConditionEditingDlg(TSetupSource setup)
    : TFormPresenter(kConditionEditingDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Condition editing";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 400;
  form.ClientHeight = 160;
  form.Layout = TLayout::Rows;

  form.Add<TPanelState>("PanelOperator").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "Label1", "PanelOperator", "Operator").FocusControl = kOperator;
  auto& op = form.Add<TComboBoxState>(kOperator, "PanelOperator");
  // The order must match the RELATION_ values, since FormActivate selects by kind and OkClick
  // reads the index back as the kind: picking "AND" gives index 2, and 2 goes to SetKind. An item
  // inserted in the middle would shift the kinds after it.
  for (const char* item : {"EVENT", "TRUE", "AND", "NOT", "OR ", "XOR", "INPUT", "OUTPUT"}) op.AddItem(item);
  AddCaptioned<TLabelState>(form, "Label2", "PanelOperator", "Active").FocusControl = kActive;
  AddCaptioned<TCheckBoxState>(form, kActive, "PanelOperator", "");
  // The three combos share one place in the row; ApplyOperatorRule leaves one of them visible.
  for (const char* names : {kEvents, kInputs, kOutputs}) form.Add<TComboBoxState>(names, "PanelOperator");

  form.Add<TPanelState>("PanelHorizon").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "Label4", "PanelHorizon", "Horizon").FocusControl = kHorizon;
  auto& horizon = form.Add<TSpinEditState>(kHorizon, "PanelHorizon");
  horizon.MaxValue = kMaxHorizon;
  horizon.Increment = 100;
  AddCaptioned<TLabelState>(form, "Label6", "PanelHorizon", "ms");
  AddCaptioned<TLabelState>(form, "Label5", "PanelHorizon", "Infinite").FocusControl = kInfinite;
  AddCaptioned<TCheckBoxState>(form, kInfinite, "PanelHorizon", "");

  form.Add<TPanelState>("PanelButtons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kOk, "PanelButtons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "ButtonCancel", "PanelButtons", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = kOk;
  form.CancelButton = "ButtonCancel";
  InstallDialogKeyHandlers(*this);

  On(kOperator, TEventKind::Change, [this](TFormEvent&) { ApplyOperatorRule(); });
  On(kOk, TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

TConditionEditingDlg::~TConditionEditingDlg() = default;

// Asks the setup source at each call, so the answer follows the current setup. The list belongs to
// the setup; null stands for no source, no setup or an operator kind.
TRessourceList* TConditionEditingDlg::ListOf(int kind) const {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return nullptr;
  if (kind == RELATION_EVENT) return &setup->Events();
  if (kind == RELATION_INPUT) return &setup->InputContacts();
  if (kind == RELATION_OUTPUT) return &setup->OutputContacts();
  return nullptr;
}

void TConditionEditingDlg::FormActivate() {
  TFormState& form = Form();
  // Drops an entry left from an earlier showing, so that a cancelled one cannot hand it over as
  // new.
  Made.reset();
  for (int kind : {RELATION_EVENT, RELATION_INPUT, RELATION_OUTPUT})
    FillNames(form.Get<TComboBoxState>(NamesOf(kind)), ListOf(kind));
  auto& op = form.Get<TComboBoxState>(kOperator);
  auto& horizon = form.Get<TSpinEditState>(kHorizon);
  if (AddMode || Entry == nullptr) {
    // Presets the first leaf kind that has something to choose, in the order event, input, output:
    // with no events and two inputs it is INPUT. With three empty combos it stays TRUE, which
    // needs no resource.
    int kind = RELATION_TRUE;
    for (int leaf : {RELATION_EVENT, RELATION_INPUT, RELATION_OUTPUT})
      if (!form.Get<TComboBoxState>(NamesOf(leaf)).Items.empty()) {
        kind = leaf;
        break;
      }
    op.Select(kind);
    form.Get<TCheckBoxState>(kActive).SetChecked(true);
    horizon.SetValue(kNewHorizon);
    form.Get<TCheckBoxState>(kInfinite).SetChecked(true);
  } else {
    // A kind outside the combo's items is shown as TRUE rather than selecting an index that does
    // not exist.
    op.Select(Entry->Kind() >= 0 && Entry->Kind() < static_cast<int>(op.Items.size()) ? Entry->Kind() : RELATION_TRUE);
    if (const char* namesName = NamesOf(Entry->Kind())) {
      auto& names = form.Get<TComboBoxState>(namesName);
      // A missing resource or a name no longer in the setup gives -1; the message then tells the
      // user, and the combo keeps the first name that FillNames selected.
      const int index = Entry->Resource() != nullptr ? IndexOfName(names, Entry->Resource()->GetName()) : -1;
      if (index >= 0)
        names.Select(index);
      else
        InfoDialogById(0, Entry->Kind() == RELATION_EVENT ? Text::EventNotFound : Text::ContactNotFound, 0, ButtonsOK,
                       0);
    }
    // The box shows the opposite of the stored flag; OkClick inverts it again.
    form.Get<TCheckBoxState>(kActive).SetChecked(!Entry->Negated());
    horizon.SetValue(Entry->Horizon());
    form.Get<TCheckBoxState>(kInfinite).SetChecked(Entry->Infinite());
  }
  // Runs after the operator is selected, because it reads the combo's index to decide what is
  // shown and enabled.
  ApplyOperatorRule();
  form.ActiveControl = kOperator;
}

void TConditionEditingDlg::ApplyOperatorRule() {
  TFormState& form = Form();
  const int kind = form.Get<TComboBoxState>(kOperator).ItemIndex;
  const char* shown = NamesOf(kind);
  const bool leaf = shown != nullptr;
  // Comparing pointers is enough here: NamesOf returns the very arrays this loop runs over. For an
  // operator kind the event combo stays visible but disabled, so the place is not left blank.
  for (const char* names : {kEvents, kInputs, kOutputs}) form.Control(names).Visible = names == (leaf ? shown : kEvents);
  form.Control(leaf ? shown : kEvents).Enabled = leaf;
  for (const char* control : {"Label2", "Label4", "Label5", "Label6", kHorizon, kInfinite, kActive})
    form.Control(control).Enabled = leaf;
}

void TConditionEditingDlg::OkClick() {
  TFormState& form = Form();
  std::unique_ptr<CSimultaneityCondition> made;
  CSimultaneityCondition* entry = Entry;
  // The same test as in FormActivate, so presets and writing agree on what counts as new. An
  // existing entry is written in place, but only after the resource has been found; a refused OK
  // leaves it as it was.
  if (AddMode || entry == nullptr) {
    made = std::make_unique<CSimultaneityCondition>();
    entry = made.get();
  }
  const int kind = form.Get<TComboBoxState>(kOperator).ItemIndex;
  if (const char* namesName = NamesOf(kind)) {
    const auto& names = form.Get<TComboBoxState>(namesName);
    TRessourceList* list = ListOf(kind);
    TRessource* resource = nullptr;
    if (names.ItemIndex >= 0 && list != nullptr) {
      TRessourceListLock lock(*list);
      // Looked up afresh, since the combo holds only text and the resource may have gone since the
      // dialog was filled.
      resource = list->FindByName(names.Items[names.ItemIndex].Text);
    }
    if (resource == nullptr) {
      // The new entry goes with made.
      InfoDialogById(0, kind == RELATION_EVENT ? Text::NoEvents : Text::NoContacts, 0, ButtonsOK, 0);
      // The OK button carries a modal result that would otherwise close the dialog.
      KeepOpen();
      return;
    }
    // Parses the text itself: "250" gives 250, while an empty text, one that starts with no number
    // or one too large for 32 bits gives 0.
    const auto& horizonText = form.Get<TSpinEditState>(kHorizon).Text;
    int32_t horizon = 0;
    if (std::from_chars(horizonText.data(), horizonText.data() + horizonText.size(), horizon).ec != std::errc())
      horizon = 0;
    const bool negated = !form.Get<TCheckBoxState>(kActive).Checked();
    const bool infinite = form.Get<TCheckBoxState>(kInfinite).Checked();
    if (kind == RELATION_EVENT)
      entry->SetEventLeaf(resource, negated, horizon, infinite);
    else if (kind == RELATION_INPUT)
      entry->SetInputLeaf(resource, negated, horizon, infinite);
    else
      entry->SetOutputLeaf(resource, negated, horizon, infinite);
  } else {
    entry->SetKind(kind);
  }
  // Null after editing an existing entry, so Made is filled only when a new one was created.
  Made = std::move(made);
}
