/*
 * Edits the data of one resource or of several selected ones: video inputs, video outputs, input
 * contacts and output contacts. The base class builds the shared rows, loads them on activation
 * and writes them on OK, while the derived dialogs add their rows in the constructor and take part
 * through LoadOwn, CheckOwn and WriteOwn. Edit must be called before showing, since it decides
 * what Targets returns and whether several resources are edited together. Values that differ
 * between the targets appear as a mixed text, a grey box or an empty choice, and what is left in
 * that state is not written. Checks come before the first write, so a refused entry changes no
 * resource.
 */
#include "setup/devices/resource_data_dialogs.h"

#include <cstdint>

#include "setup/devices/new_entry_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

// Positions in pixels, measured from the form's edge. Rows sit inside group boxes that start 8
// pixels in, which is why 8 is subtracted when a control is placed.
constexpr int kLabelLeft = 16;
constexpr int kFieldLeft = 168;
constexpr int kFieldWidth = 220;
constexpr int kRowHeight = 28;
constexpr int kFormWidth = 420;

// The header: the client's and the interface's names and descriptions.
constexpr const char* kHeaderFields[][2] = {
    {"E_ClientName", "Client name:"},
    {"E_ClientDescription", nullptr},  // its label differs by dialog
    {"E_InterfaceName", "Interface name:"},
    {"E_InterfaceDescription", "Interface description:"},
};

// The position in this table is the operation type itself: the input contact dialog selects and
// stores the list index as the type, so the order must not change.
constexpr uint32_t kOperationTypes[] = {DeviceText::OperationTrigger, DeviceText::OperationNormallyClosed,
                                        DeviceText::OperationNormallyOpen, DeviceText::OperationSabotage};

// Turns a pointer into the number a combo box item can carry. A null pointer becomes 0, the same
// value as the "none" entry of the default lists.
int64_t ObjectOf(const TRessource* resource) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(resource)); }

// Matches the function type LoadDefaultList expects. It may only be given video inputs, because
// the cast is not checked; tour starts as null so that an input without a default reads as none.
TRessource* DefaultTourOf(TRessource& r) {
  CCameraTour* tour = nullptr;
  static_cast<TVideoInput&>(r).GetDefaultTour(tour);
  return tour;
}

// The counterpart for video outputs, with the same unchecked cast.
TRessource* DefaultCycleOf(TRessource& r) {
  CMonitorCycle* cycle = nullptr;
  static_cast<TVideoOutput&>(r).GetDefaultCycle(cycle);
  return cycle;
}

}  // namespace

// --- the common part ------------------------------------------------------------

TResourceDataDlg::TResourceDataDlg(const char* formName, const char* caption, TRessourceKind kind, TNames names,
                                   bool video)
    : TFormPresenter(formName), m_video(video), m_kind(kind), m_names(names) {
  TFormState& f = Form();
  f.Caption = caption;
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = kFormWidth;
  auto& header = f.Add<TGroupBoxState>("GroupBox1");
  header.Layout = TLayout::Absolute;
  // These rows land in GroupBox1 because AddRow uses GroupBox2 as soon as that exists, so the
  // header has to be complete before the second group is added.
  for (const auto& field : kHeaderFields) {
    const char* label = field[1] ? field[1] : (video ? "Client description:" : "Description:");
    auto& edit = AddRow<TEditState>(field[0], label);
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
  // The header's height comes from the rows just placed. It ends at 8 + m_rowY + 4, and the next
  // group starts 8 pixels below that.
  header.Bounds = {8, 8, kFormWidth - 16, m_rowY + 4};
  const int groupTop = 8 + m_rowY + 12;
  // Row positions are relative to their group, so counting starts again for the second one.
  m_rowY = 20;
  auto& group = f.Add<TGroupBoxState>("GroupBox2");
  group.Layout = TLayout::Absolute;
  // The height stays 0 until FinishLayout, when the rows of the derived dialog are known.
  group.Bounds = {8, groupTop, kFormWidth - 16, 0};
  auto& local = AddRow<TEditState>("E_LocalID", "Local ID:");
  local.ReadOnly = true;
  local.TabStop = false;
  auto& id = AddRow<TSpinEditState>("SE_GlobalID", "Global ID:");
  id.MinValue = kMinGlobalID;
  id.MaxValue = kMaxGlobalID;
  // Gives the box a valid number from the start; FormActivate replaces it with the resource's id
  // or the mixed text.
  id.SetValue(kMinGlobalID);
  AddRow<TEditState>("E_Name", "Name:");
  AddRow<TEditState>("E_Description", "Description:");
  // The video dialogs show the flag as a labelled row, the contact dialogs as a box with its own
  // caption. The control's name is the same, so loading and saving need no distinction.
  if (video) {
    AddRow<TCheckBoxState>("CB_Enabled", "Active:");
  } else {
    AddFlag("CB_Enabled", "Active");
  }
  auto& ok = f.Add<TButtonState>(names.Ok);
  ok.Caption = "OK";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = f.Add<TButtonState>(names.Cancel);
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  f.DefaultButton = names.Ok;
  f.CancelButton = names.Cancel;
  On(names.Ok, TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(Name("SE_GlobalID"), TEventKind::KeyDown, [this](TFormEvent& e) { GlobalIDKeyDown(e); });
  // The spin buttons step to free ids.
  On(Name("SE_GlobalID"), TEventKind::Click, [this](TFormEvent& e) { StepGlobalID(e.Index == 1 ? 1 : -1); });
  InstallDialogKeyHandlers(*this);
}

// Adds a label and a control of type T side by side and moves the row position on by 28. The
// control's name gets the dialog's prefix through Name, and the label points to it. The returned
// reference lets the caller set the rest.
template <class T>
T& TResourceDataDlg::AddRow(const char* control, const char* label) {
  const char* parent = Form().Find<TGroupBoxState>("GroupBox2") ? "GroupBox2" : "GroupBox1";
  const std::string name = Name(control);
  auto& l = Form().Add<TLabelState>(name + "_Label", parent);
  l.Caption = label;
  l.FocusControl = name;
  l.Bounds = {kLabelLeft - 8, m_rowY + 4, kFieldLeft - kLabelLeft, 17};
  auto& c = Form().Add<T>(name, parent);
  c.Bounds = {kFieldLeft - 8, m_rowY, kFieldWidth, 24};
  m_rowY += kRowHeight;
  return c;
}

// Places a check box with its own caption in the field column, so no separate label is needed. It
// goes into GroupBox2, which must exist by then.
TCheckBoxState& TResourceDataDlg::AddFlag(const char* control, const char* caption) {
  const char* parent = "GroupBox2";
  auto& box = Form().Add<TCheckBoxState>(Name(control), parent);
  box.Caption = caption;
  box.Bounds = {kFieldLeft - 8, m_rowY, kFieldWidth, 24};
  m_rowY += kRowHeight;
  return box;
}

// Adds a drop-down list with a small check box beside it that decides whether the list takes part
// in multiple edit. The list's name gets the prefix, but the box's name is used as given, so later
// lookups must go through m_defaultList and m_defaultBox.
void TResourceDataDlg::AddDefaultList(const char* list, const char* box, const char* label) {
  m_defaultList = Name(list);
  m_defaultBox = box;
  auto& combo = AddRow<TComboBoxState>(list, label);
  combo.Style = TComboStyle::DropDownList;
  // The list is shortened to make room: it runs from 160 to 352, and the box takes 358 to 378
  // within the same 220 pixels.
  combo.Bounds.Width = kFieldWidth - 28;
  auto& override = Form().Add<TCheckBoxState>(box, "GroupBox2");
  override.Bounds = {kFieldLeft - 8 + kFieldWidth - 22, combo.Bounds.Top + 2, 20, 20};
  // Ticking the box unlocks the list, and clearing it locks the list again, which WriteOwn reads
  // as "leave the defaults alone".
  On(box, TEventKind::Click, [this](TFormEvent&) {
    Form().Get<TComboBoxState>(m_defaultList).Enabled = Form().Get<TCheckBoxState>(m_defaultBox).Checked();
  });
}

// Only the pointers are stored, so the resource and the list must outlive the showing of the
// dialog. Multiple edit needs more than one selected row; with a single row, resource alone
// counts.
void TResourceDataDlg::Edit(TRessource* resource, TListViewState* sourceList) {
  Resource = resource;
  SourceList = sourceList;
  MultiEdit = sourceList != nullptr && sourceList->SelCount() > 1;
}

// Collects what loading and saving work on: the one resource, or the resources behind the selected
// rows. The result is empty only if no resource was given and no selected row supplies one.
std::vector<TRessource*> TResourceDataDlg::Targets() const {
  std::vector<TRessource*> targets;
  if (!SourceList || !MultiEdit) {
    if (Resource) targets.push_back(Resource);
    return targets;
  }
  for (TListItem* item = SourceList->Selected(); item; item = SourceList->NextSelected(item)) {
    // Rows without an attached resource are skipped.
    if (item->Data) targets.push_back(static_cast<TRessource*>(item->Data));
  }
  if (targets.empty() && Resource) targets.push_back(Resource);
  return targets;
}

// Finds the setup-wide list for this kind of resource, against which ids and names are checked for
// duplicates. Callers have to allow for null.
TRessourceList* TResourceDataDlg::GlobalList() const {
  return Resource ? GlobalListOf(SetupOf(Resource->GetOwner()), m_kind) : nullptr;
}

// Must be the last layout call in a derived constructor, because rows added later would lie
// outside the measured height.
void TResourceDataDlg::FinishLayout() {
  // The resource group and the form take the height of their rows.
  auto& group = Form().Get<TGroupBoxState>("GroupBox2");
  group.Bounds.Height = m_rowY + 4;
  const int buttonsTop = group.Bounds.Top + group.Bounds.Height + 10;
  // The buttons span 248 to 323 and 332 to 407 on the 420 pixel wide form.
  Form().Get<TButtonState>(m_names.Ok).Bounds = {kFormWidth - 172, buttonsTop, 75, 25};
  Form().Get<TButtonState>(m_names.Cancel).Bounds = {kFormWidth - 88, buttonsTop, 75, 25};
  Form().ClientHeight = buttonsTop + 35;
}

void TResourceDataDlg::FormActivate() {
  auto text = [this](const char* control) -> std::string& { return Form().Get<TEditState>(Name(control)).Text; };
  CKC0_SO_Client* client = CurrentIOClient();
  text("E_ClientName") = client ? client->GetName() : std::string();
  text("E_ClientDescription") = client ? client->GetDescription() : std::string();
  // The owner need not be an interface; if the cast fails, the two header fields stay empty.
  auto* iface = Resource ? dynamic_cast<CGeneralUser*>(Resource->GetOwner()) : nullptr;
  text("E_InterfaceName") = iface ? iface->GetName() : std::string();
  text("E_InterfaceDescription") = iface ? iface->GetDescription() : std::string();

  const std::vector<TRessource*> targets = Targets();
  auto& id = Form().Get<TSpinEditState>(Name("SE_GlobalID"));
  auto& name = Form().Get<TEditState>(Name("E_Name"));
  // One resource shows its own values and can change its name and id. Several resources, or none,
  // show the mixed text with both fields locked, as a name and an id must be unique.
  if (!MultiEdit && Resource) {
    name.Enabled = true;
    id.Enabled = true;
    Box("CB_Enabled").AllowGrayed = false;
    Box("CB_Enabled").SetChecked(Resource->IsEnabled());
    name.Text = Resource->GetName();
    text("E_Description") = Resource->GetDescription();
    text("E_LocalID") = std::to_string(Resource->GetLocalID());
    id.SetValue(Resource->GetGlobalID());
    // Remembers the id the resource had on opening, so that StepGlobalID can pass it to the search
    // for free ids.
    m_startingID = Resource->GetGlobalID();
  } else {
    name.Text = kMixedText;
    text("E_LocalID") = kMixedText;
    text("E_Description") = kMixedText;
    id.Text = kMixedText;
    name.Enabled = false;
    id.Enabled = false;
    m_startingID = 0;
    LoadFlag("CB_Enabled", targets, [](TRessource& r) { return r.IsEnabled(); });
  }
  // Comes after the shared rows and gets the same targets, so the dialog's own rows describe the
  // same selection.
  LoadOwn(targets);
  // In multiple edit the id box is disabled, so the focus goes to the description, which can still
  // be changed for all targets.
  Form().ActiveControl = MultiEdit ? Name("E_Description") : Name("SE_GlobalID");
}

// Counts how many targets have the flag set and lets the box show the result. With three targets,
// a count of 0 or 3 is a clear state, while 1 or 2 is mixed.
void TResourceDataDlg::LoadFlag(const char* control, const std::vector<TRessource*>& targets,
                                bool (*flag)(TRessource&)) {
  int count = 0;
  for (TRessource* r : targets) count += flag(*r) ? 1 : 0;
  // A mixed box of the video dialogs keeps grey among its click states; the
  // contact dialogs show it until the first click.
  if (m_video)
    SetCheckBoxTriState(Box(control), static_cast<int>(targets.size()), count);
  else
    SetCheckBoxGreyOnce(Box(control), static_cast<int>(targets.size()), count);
}

// A grey box means the user made no decision, so the target keeps its own value.
void TResourceDataDlg::WriteFlag(const TCheckBoxState& box, TRessource& target, void (*write)(TRessource&, bool)) {
  if (box.State != TCheckState::Grayed) write(target, box.Checked());
}

// Fills the list with "none" and the available choices, then selects the default the targets
// share. If they differ, as with tours A, A and B, nothing is selected, the list is locked and its
// check box becomes usable, so the user has to unlock it on purpose.
void TResourceDataDlg::LoadDefaultList(const std::vector<TRessource*>& targets, uint32_t noneText,
                                       TRessourceList& choices, TRessource* (*current)(TRessource&)) {
  auto& box = Form().Get<TCheckBoxState>(m_defaultBox);
  auto& combo = Form().Get<TComboBoxState>(m_defaultList);
  // This is the state for a shared default: the list is usable and the box has nothing to decide.
  // The mixed case at the end turns all of it round.
  box.SetChecked(true);
  box.Enabled = false;
  combo.Enabled = true;
  combo.Clear();
  // The "none" entry comes first and carries 0, so a null default finds it by the ordinary
  // comparison.
  combo.AddItem(TaviSetString(noneText), 0);
  {
    // The lock covers the walk through the shared list and ends with the block, before the
    // selection is made.
    TRessourceListLock lock(choices);
    for (int32_t i = choices.First(); i >= 0; i = choices.Next(i)) {
      TRessource* choice = choices.At(i);
      combo.AddItem(choice->GetName(), ObjectOf(choice));
    }
  }
  // Selects by the stored pointer, not by name. A default that is no longer among the choices
  // falls back to the "none" entry.
  auto select = [&combo](TRessource* chosen) {
    for (size_t i = 0; i < combo.Items.size(); ++i) {
      if (combo.Items[i].Object == ObjectOf(chosen)) return combo.Select(static_cast<int>(i));
    }
    combo.Select(0);
  };
  if (targets.empty()) return select(nullptr);
  TRessource* first = current(*targets.front());
  bool same = true;
  // Compares each target with the first one; a single target is trivially the same.
  for (TRessource* r : targets) same = same && current(*r) == first;
  if (same) return select(first);
  combo.Select(-1);
  box.SetChecked(false);
  box.Enabled = true;
  combo.Enabled = false;
}

// Objects only when several resources are edited and the list was unlocked but nothing chosen. A
// locked list passes, because WriteOwn then leaves the defaults as they are.
bool TResourceDataDlg::CheckDefaultList(uint32_t expectedText) {
  const auto& combo = Form().Get<TComboBoxState>(m_defaultList);
  if (!MultiEdit || !combo.Enabled || combo.ItemIndex >= 0) return true;
  Refuse(expectedText, m_defaultList);
  return false;
}

// Turns the selected item's number back into the pointer that ObjectOf stored. Null stands both
// for the "none" entry and for no selection, so CheckDefaultList has to rule out the second case
// first.
TRessource* TResourceDataDlg::ChosenDefault() const {
  const auto& combo = Form().Get<TComboBoxState>(m_defaultList);
  if (combo.ItemIndex < 0 || combo.ItemIndex >= static_cast<int>(combo.Items.size())) return nullptr;
  return reinterpret_cast<TRessource*>(static_cast<intptr_t>(combo.Items[static_cast<size_t>(combo.ItemIndex)].Object));
}

// Holds the dialog open, shows the message and puts the focus on the field to correct. Callers
// return straight afterwards, so nothing is written.
void TResourceDataDlg::Refuse(uint32_t textId, const std::string& focus) {
  KeepOpen();
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  Form().ActiveControl = focus;
}

// Moves the id to a free one in the given direction, 1 or -1. It does nothing without a global
// list or while the box is locked for multiple edit.
void TResourceDataDlg::StepGlobalID(int direction) {
  auto& id = Form().Get<TSpinEditState>(Name("SE_GlobalID"));
  TRessourceList* list = GlobalList();
  if (!list || !id.Enabled) return;
  // An increment of 0 or less counts as 1, so direction -1 gives a step of -1, and with an
  // increment of 5 it gives -5.
  const int32_t step = direction * (id.Increment > 0 ? id.Increment : 1);
  id.SetValue(TRessourceListEdit::StepToFreeGlobalID(*list, id.Value, step, m_startingID, kMinGlobalID, kMaxGlobalID));
}

// Handles the keys of the id box itself and sets each handled key to 0, so that it is not acted on
// a second time.
void TResourceDataDlg::GlobalIDKeyDown(TFormEvent& event) {
  switch (event.Key) {
    case VirtualKey::Return:
      // The result is set before OkClick runs, because a failed check in there calls KeepOpen and
      // must have the last word.
      Form().ModalResult = ModalResult::Ok;
      OkClick();
      event.Key = 0;
      break;
    case VirtualKey::Escape:
      Form().ModalResult = ModalResult::Cancel;
      event.Key = 0;
      break;
    case VirtualKey::Up:
    case VirtualKey::Down:
      // The box does not take its own step: the key moves to the next free id.
      StepGlobalID(event.Key == VirtualKey::Up ? 1 : -1);
      event.Key = 0;
      break;
    default: break;
  }
}

// Runs in three stages: the common and the dialog's own checks, the check of id and name for a
// single resource, then the writing to all targets.
void TResourceDataDlg::OkClick() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (!CheckOwn()) return;
  const auto& nameField = Form().Get<TEditState>(Name("E_Name"));
  const auto& idBox = Form().Get<TSpinEditState>(Name("SE_GlobalID"));
  const std::string description = Form().Get<TEditState>(Name("E_Description")).Text;
  TRessourceList* list = GlobalList();
  bool nameChanged = false;
  bool idChanged = false;
  if (!MultiEdit && Resource) {
    const int32_t id = idBox.Value;
    const std::string& name = nameField.Text;
    // The changes are noted before anything is written, since afterwards the old and new values
    // could no longer be told apart.
    nameChanged = name != Resource->GetName();
    idChanged = id != Resource->GetGlobalID();
    TRessource* sameID = list ? list->FindByGlobalID(id) : nullptr;
    TRessource* sameName = list ? list->FindByName(name) : nullptr;
    // Finding the edited resource itself is no conflict, so keeping the old id or name passes.
    // Another resource with the same one refuses the entry.
    if (sameID && sameID != Resource) return Refuse(DeviceText::DoubleID, idBox.Name);
    if (sameName && sameName != Resource) return Refuse(DeviceText::DoubleName, nameField.Name);
    if (name.empty()) return Refuse(DeviceText::EmptyName, nameField.Name);
    // The video dialogs write id and name here and sort the resource into its new place at once.
    // The contact dialogs write them in the loop below and sort after it.
    if (m_video) {
      Resource->SetGlobalID(id);
      Resource->SetName(name);
      if (list) TRessourceListEdit::ResortWithOwner(*list, *Resource, nameChanged, idChanged);
    }
  }
  const TCheckBoxState& enabled = Box("CB_Enabled");
  for (TRessource* target : Targets()) {
    WriteFlag(enabled, *target, [](TRessource& r, bool v) { r.SetEnabled(v); });
    if (!m_video) {
      if (!MultiEdit && nameField.Text != kMixedText) target->SetName(nameField.Text);
      // The box shows a number in multiple edit too.
      if (!MultiEdit && idBox.Text != kMixedText) target->SetGlobalID(idBox.Value);
    }
    // An untouched mixed text is not a description, so each target keeps its own. An emptied field
    // is written and clears the description of all targets.
    if (description != kMixedText) target->SetDescription(description);
    WriteOwn(*target);
  }
  // Sorting has to wait until the loop has stored the new name and id. In multiple edit neither
  // can change, so the order stays.
  if (!m_video && list && !MultiEdit && Resource) {
    TRessourceListEdit::ResortWithOwner(*list, *Resource, nameChanged, idChanged);
  }
}

// --- video inputs ----------------------------------------------------------------

TBrillax3InputDataDlg::TBrillax3InputDataDlg()
    : TResourceDataDlg("TBrillax3InputDataDlg", "Video input settings", TRessourceKind::VideoInput,
                       {"B3_", "B3I_BT_Ok", "PID_BT_Cancel"}, true) {
  AddFlag("CB_ReactionRescann", "Reaction on rescan");
  AddFlag("CB_ReactionSetup", "Reaction on setup change");
  AddFlag("CB_SyncDetection", "Sync detection");
  AddDefaultList("CB_DefaultTour", "ChB_DefaultTour", "Default tour:");
  FinishLayout();
}

// The casts rely on the dialog being opened for video inputs, whose kind the constructor passes to
// the base.
void TBrillax3InputDataDlg::LoadOwn(const std::vector<TRessource*>& targets) {
  LoadFlag("CB_ReactionRescann", targets, [](TRessource& r) { return static_cast<TVideoInput&>(r).GetReactionRescann(); });
  LoadFlag("CB_ReactionSetup", targets, [](TRessource& r) { return static_cast<TVideoInput&>(r).GetReactionSetup(); });
  LoadFlag("CB_SyncDetection", targets, [](TRessource& r) { return static_cast<TVideoInput&>(r).GetSyncDetection(); });
  TSetupRessources* setup = Resource ? SetupOf(Resource->GetOwner()) : nullptr;
  // The tours come from the setup that owns the resource; without a setup the list is left as it
  // is.
  if (setup) LoadDefaultList(targets, DeviceText::NoDefaultTour, setup->CameraTours(), DefaultTourOf);
}

bool TBrillax3InputDataDlg::CheckOwn() { return CheckDefaultList(DeviceText::DefaultTourExpected); }

void TBrillax3InputDataDlg::WriteOwn(TRessource& target) {
  WriteFlag(Box("CB_ReactionRescann"), target, [](TRessource& r, bool v) { static_cast<TVideoInput&>(r).SetReactionRescann(v); });
  WriteFlag(Box("CB_ReactionSetup"), target, [](TRessource& r, bool v) { static_cast<TVideoInput&>(r).SetReactionSetup(v); });
  WriteFlag(Box("CB_SyncDetection"), target, [](TRessource& r, bool v) { static_cast<TVideoInput&>(r).SetSyncDetection(v); });
  // An enabled list holds a shared default or a deliberate choice, and "none" is written as null.
  // A locked list means the inputs keep their differing tours.
  if (Form().Get<TComboBoxState>(m_defaultList).Enabled) {
    static_cast<TVideoInput&>(target).SetDefaultTour(static_cast<CCameraTour*>(ChosenDefault()));
  }
}

// --- video outputs ---------------------------------------------------------------

TBrillax3OutputDataDlg::TBrillax3OutputDataDlg()
    : TResourceDataDlg("TBrillax3OutputDataDlg", "Video output settings", TRessourceKind::VideoOutput,
                       {"B3_", "B3O_BT_Ok", "PID_BT_Cancel"}, true) {
  // This row has to come before FinishLayout, which measures the group's height.
  AddDefaultList("CB_DefaultCycle", "ChB_DefaultCycle", "Default cycle:");
  FinishLayout();
}

// Works as for the video inputs, with the monitor cycles as choices. The outputs have no flags of
// their own beyond the shared one.
void TBrillax3OutputDataDlg::LoadOwn(const std::vector<TRessource*>& targets) {
  TSetupRessources* setup = Resource ? SetupOf(Resource->GetOwner()) : nullptr;
  if (setup) LoadDefaultList(targets, DeviceText::NoDefaultCycle, setup->MonitorCycles(), DefaultCycleOf);
}

bool TBrillax3OutputDataDlg::CheckOwn() { return CheckDefaultList(DeviceText::DefaultCycleExpected); }

void TBrillax3OutputDataDlg::WriteOwn(TRessource& target) {
  // The list's state decides for all targets alike: locked keeps each output's own cycle, enabled
  // gives them the chosen one or none.
  if (Form().Get<TComboBoxState>(m_defaultList).Enabled) {
    static_cast<TVideoOutput&>(target).SetDefaultCycle(static_cast<CMonitorCycle*>(ChosenDefault()));
  }
}

// --- input contacts --------------------------------------------------------------

TPhoenixInputDataDlg::TPhoenixInputDataDlg()
    : TResourceDataDlg("TPhoenixInputDataDlg", "Input contact settings", TRessourceKind::InputContact,
                       {"PID_", "PID_BT_Ok", "PID_BT_Cancel"}, false) {
  AddFlag("CB_ReactionRescann", "Reaction on rescan");
  AddFlag("CB_ReactionSetup", "Reaction on setup change");
  auto& types = AddRow<TComboBoxState>("CB_OperationType", "Operation type:");
  types.Style = TComboStyle::DropDownList;
  // Items are added in table order, so an item's index equals the operation type it stands for.
  for (size_t i = 0; i < std::size(kOperationTypes); ++i) {
    types.AddItem(TaviSetString(kOperationTypes[i]), static_cast<int64_t>(i));
  }
  FinishLayout();
}

void TPhoenixInputDataDlg::LoadOwn(const std::vector<TRessource*>& targets) {
  LoadFlag("CB_ReactionRescann", targets, [](TRessource& r) { return static_cast<TInputContact&>(r).GetReactionRescann(); });
  LoadFlag("CB_ReactionSetup", targets, [](TRessource& r) { return static_cast<TInputContact&>(r).GetReactionSetup(); });
  auto& types = Form().Get<TComboBoxState>(Name("CB_OperationType"));
  int type = targets.empty() ? -1 : static_cast<TInputContact*>(targets.front())->GetOperationType();
  // One differing contact sets the type to -1, and later ones do not bring it back: types 1, 2, 1
  // end as -1, which leaves the list without a selection.
  for (TRessource* r : targets) {
    if (static_cast<TInputContact*>(r)->GetOperationType() != type) type = -1;
  }
  // A type outside the list is shown as no selection, so the index stays within the items.
  types.Select(type >= 0 && type < static_cast<int>(types.Items.size()) ? type : -1);
}

void TPhoenixInputDataDlg::WriteOwn(TRessource& target) {
  auto& contact = static_cast<TInputContact&>(target);
  WriteFlag(Box("CB_ReactionRescann"), target, [](TRessource& r, bool v) { static_cast<TInputContact&>(r).SetReactionRescann(v); });
  WriteFlag(Box("CB_ReactionSetup"), target, [](TRessource& r, bool v) { static_cast<TInputContact&>(r).SetReactionSetup(v); });
  const auto& types = Form().Get<TComboBoxState>(Name("CB_OperationType"));
  // Without a selection each contact keeps its type. This covers both differing types and a type
  // the list does not know.
  if (types.ItemIndex >= 0) contact.SetOperationType(static_cast<int16_t>(types.ItemIndex));
}

// --- output contacts -------------------------------------------------------------

TPhoenixOutputDataDlg::TPhoenixOutputDataDlg()
    : TResourceDataDlg("TPhoenixOutputDataDlg", "Output contact settings", TRessourceKind::OutputContact,
                       {"POD_", "POD_BT_Ok", "POD_BT_Cancel"}, false) {
  // Output contacts have no rows of their own, so the shared rows are simply closed off here.
  FinishLayout();
}
