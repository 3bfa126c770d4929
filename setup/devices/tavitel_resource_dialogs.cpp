/*
 * Fills, checks and writes back the edit dialogs for MDask keys, illuminators and video mappings.
 * A caller hands over one object or a selection through a set-up method, the activation handler
 * fills what is left, and Confirm either refuses with a message or writes. Checks come before the
 * first write, so a refused dialog leaves its object as it was. In multi mode the key and mapping
 * dialogs write nothing themselves and the caller reads the getters, while the illuminator dialog
 * writes to the selected items directly. Resources removed but still restorable by Cancel count as
 * holders of their ids and names for keys and illuminators.
 */
#include "setup/devices/tavitel_resource_dialogs.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "setup/devices/dialog_rows.h"
#include "setup/devices/mapping_add_dialogs.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/shared/mapped_ids.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

// Goes from the object to its owner, from there to the setup, and picks that setup's list of the
// given kind. A null object gives null, which the callers take as no list to check or step
// through.
TRessourceList* GlobalListOfKind(const TRessource* object, TRessourceKind kind) {
  return object ? GlobalListOf(SetupOf(object->GetOwner()), kind) : nullptr;
}

// Active box of a multi edit: ticked when some are active, grey when they
// differ (until the first click).
void ShowMultiActive(TCheckBoxState& box, bool someActive, bool allAlike) {
  box.AllowGrayed = false;
  box.State = !allAlike ? TCheckState::Grayed : someActive ? TCheckState::Checked : TCheckState::Unchecked;
}

void ShowSingleFlag(TCheckBoxState& box, bool value) {
  box.AllowGrayed = false;
  box.SetChecked(value);
}

}  // namespace

// --- resources withheld until Cancel ----------------------------------------------

bool TWithheldResources::HasGlobalID(int32_t id) const {
  return std::any_of(m_resources.begin(), m_resources.end(),
                     [id](const TRessource* r) { return r->GetGlobalID() == id; });
}

// Names are matched with CompareRegNames and not with ==, so what counts as the same name is
// decided there.
bool TWithheldResources::HasName(std::string_view name) const {
  return std::any_of(m_resources.begin(), m_resources.end(),
                     [name](const TRessource* r) { return CompareRegNames(r->GetName(), name) == 0; });
}

// One above the highest withheld id, or 1 when nothing is withheld. Withheld ids 4 and 9 give 10.
int32_t TWithheldResources::NextGlobalID() const {
  int32_t next = 1;
  for (const TRessource* r : m_resources) next = std::max(next, r->GetGlobalID() + 1);
  return next;
}

// Tries the ids upwards from candidate to top, both included, and returns the first that is
// neither in the list nor withheld. A candidate below 1 starts at 1, and 0 means that none was
// free. With candidate 5, id 5 in the list and 6 withheld, the result is 7 if top allows it. The
// counter has 64 bits, so it can pass a top equal to the largest 32-bit id and end the loop; top
// itself must fit into 32 bits.
int32_t FreeGlobalID(TRessourceList& list, const TWithheldResources& withheld, int64_t candidate, int64_t top) {
  for (int64_t id = std::max<int64_t>(candidate, 1); id <= top; ++id) {
    const auto each = static_cast<int32_t>(id);
    if (!list.FindByGlobalID(each) && !withheld.HasGlobalID(each)) return each;
  }
  return 0;
}

// The higher of the two proposals, so the new id also lies above the withheld ones. If the list
// proposes 12 and the highest withheld id is 14, the result is 15.
int32_t NextGlobalID(TRessourceList& list, const TWithheldResources& withheld) {
  return std::max(TRessourceListEdit::NextGlobalID(list), withheld.NextGlobalID());
}

// --- the common part ------------------------------------------------------------

TTaviTelEditDlg::TTaviTelEditDlg(const char* formName, const char* prefix)
    : TFormPresenter(formName), m_prefix(prefix) {
  InstallDialogKeyHandlers(*this);
}

// Adds the rows to the group that is open in rows, so the constructors call it before NextGroup.
// The names carry the dialog's prefix, and ShowHeader finds the fields again by the same names.
void TTaviTelEditDlg::AddHeader(TDialogRows& rows) {
  const char* fields[][2] = {{"E_ClientName", "Client name:"},
                             {"E_ClientDescription", "Client description:"},
                             {"E_InterfaceName", "Interface name:"},
                             {"E_InterfaceDescription", "Interface description:"}};
  for (const auto& field : fields) {
    auto& edit = rows.Row<TEditState>(Name(field[0]).c_str(), field[1]);
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
}

void TTaviTelEditDlg::ShowHeader(const TRessource* object) {
  // Returns a reference to the control's own text, so the assignments below write straight into
  // the form.
  auto text = [this](const char* control) -> std::string& { return Form().Get<TEditState>(Name(control)).Text; };
  CKC0_SO_Client* client = CurrentIOClient();
  text("E_ClientName") = client ? client->GetName() : std::string();
  text("E_ClientDescription") = client ? client->GetDescription() : std::string();
  // The cast gives null when the owner is not a CGeneralUser, and the interface fields are then
  // emptied instead of keeping the text of an earlier showing.
  auto* iface = object ? dynamic_cast<CGeneralUser*>(object->GetOwner()) : nullptr;
  text("E_InterfaceName") = iface ? iface->GetName() : std::string();
  text("E_InterfaceDescription") = iface ? iface->GetDescription() : std::string();
}

// Sends the spin buttons and the arrow keys through one step function, which asks the dialog's own
// StepGlobalID for the next id. The dialog must already have a spin field named with its prefix
// plus SE_GlobalID. The OK button and the Return key both end in Confirm.
void TTaviTelEditDlg::BindGlobalID(const std::string& ok) {
  const std::string id = Name("SE_GlobalID");
  auto step = [this, id](int direction) {
    auto& spin = Form().Get<TSpinEditState>(id);
    // The multi modes disable the field, and a step must not replace the mixed text with a number.
    if (!spin.Enabled) return;
    spin.SetValue(StepGlobalID(spin.Value, direction));
    GlobalIDStepped();
  };
  // Index 1 is a step up, and any other index a step down.
  On(id, TEventKind::Click, [step](TFormEvent& e) { step(e.Index == 1 ? 1 : -1); });
  On(id, TEventKind::KeyDown, [this, step](TFormEvent& e) {
    switch (e.Key) {
      case VirtualKey::Return:
        // The result is set before Confirm runs, because Confirm may refuse and call KeepOpen,
        // which has to have the last word.
        Form().ModalResult = ModalResult::Ok;
        Confirm();
        e.Key = 0;
        break;
      case VirtualKey::Escape:
        Form().ModalResult = ModalResult::Cancel;
        e.Key = 0;
        break;
      case VirtualKey::Up:
      case VirtualKey::Down:
        // The field takes no step of its own: the key steps as the buttons do.
        step(e.Key == VirtualKey::Up ? 1 : -1);
        e.Key = 0;
        break;
      default: break;
    }
  });
  On(ok, TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

// The list knows nothing of withheld ids, so this repeats the list's search from each withheld id
// it lands on. From 5 with step 1, when the list holds 6 and 7 is withheld, the first search gives
// 7, the second starts there and gives 8. The object's own id is accepted as a stop, so the user
// can step back to it.
int32_t TTaviTelEditDlg::StepToFree(TRessourceList& list, int32_t value, int32_t step, int32_t own) const {
  for (int32_t from = value;;) {
    const int32_t next = TRessourceListEdit::StepToFreeGlobalID(list, from, step, own, kMinGlobalID, kMaxGlobalID);
    // A search that returns its starting point has found nothing further. The original value is
    // returned and not from, since from may by now be a withheld id.
    if (next == from) return value;
    if (next == own || !m_withheld.HasGlobalID(next)) return next;
    from = next;
  }
}

// The object itself does not count as a holder, so keeping its id is no clash. Without a list the
// withheld resources are still checked.
bool TTaviTelEditDlg::GlobalIDTaken(TRessourceList* list, int32_t id, const TRessource* own) const {
  TRessource* same = list ? list->FindByGlobalID(id) : nullptr;
  return (same && same != own) || m_withheld.HasGlobalID(id);
}

// Follows the same rules as GlobalIDTaken, with names.
bool TTaviTelEditDlg::NameTaken(TRessourceList* list, std::string_view name, const TRessource* own) const {
  TRessource* same = list ? list->FindByName(name) : nullptr;
  return (same && same != own) || m_withheld.HasName(name);
}

// Keeps the dialog open, shows the message and then puts the focus on the field to correct. The
// focus must be the full control name, prefix included. Callers return straight after it, so
// nothing is written.
void TTaviTelEditDlg::Refuse(uint32_t textId, const std::string& focus) {
  KeepOpen();
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  Form().ActiveControl = focus;
}

// --- MDask keys -----------------------------------------------------------------

TTaviTelMDaskDlg::TTaviTelMDaskDlg() : TTaviTelEditDlg("TTaviTelMDaskDlg", "TT_") {
  TFormState& f = Form();
  f.Caption = "MDask VS settings";
  TDialogRows rows(f, "GroupBox2", "");
  AddHeader(rows);
  rows.NextGroup("GroupBox1", "Key");
  rows.Row<TCheckBoxState>("TT_CB_Enabled", "Active:");
  rows.Row<TEditState>("TT_E_Name", "Name:");
  rows.Row<TEditState>("TT_E_Description", "Description:");
  auto& local = rows.Row<TEditState>("TT_E_LocalID", "Local ID:");
  local.ReadOnly = true;
  local.TabStop = false;
  rows.Spin("TT_SE_GlobalID", "Global ID:", kMinGlobalID, kMaxGlobalID, kMinGlobalID);
  rows.Buttons("TT_BT_Ok", "TT_BT_Cancel");
  // Needs the TT_SE_GlobalID row added above, which is the name it builds from the TT_ prefix.
  BindGlobalID("TT_BT_Ok");
}

TRessourceList* TTaviTelMDaskDlg::GlobalList() const {
  return GlobalListOfKind(m_contact, TRessourceKind::InputContact);
}

// Fills the form for one key, which must not be null. The read-only flag, the enabled state and
// the colours are set back as well, because an earlier SetUpMulti on the same dialog may have
// changed them. The withheld keys are kept for the stepping and for the checks in Confirm.
void TTaviTelMDaskDlg::SetUpSingle(TInputContact* contact, TWithheldResources withheld) {
  m_contact = contact;
  m_multi = false;
  m_withheld = std::move(withheld);
  TFormState& f = Form();
  auto* r = static_cast<TRessource*>(contact);
  ShowSingleFlag(f.Get<TCheckBoxState>("TT_CB_Enabled"), r->IsEnabled());
  auto& name = f.Get<TEditState>("TT_E_Name");
  name.Text = r->GetName();
  name.ReadOnly = false;
  name.Colour = TColour::Window;
  f.Get<TEditState>("TT_E_Description").Text = r->GetDescription();
  f.Get<TEditState>("TT_E_LocalID").Text = std::to_string(r->GetLocalID());
  auto& id = f.Get<TSpinEditState>("TT_SE_GlobalID");
  id.Enabled = true;
  id.Colour = TColour::Window;
  id.SetValue(r->GetGlobalID());
}

// The first key serves for the header and for finding the global list. No withheld keys are
// needed, since name and id cannot be edited for several keys at once.
void TTaviTelMDaskDlg::SetUpMulti(TInputContact* first, bool someActive, bool allAlike) {
  m_contact = first;
  m_multi = true;
  m_withheld = {};
  TFormState& f = Form();
  ShowMultiActive(f.Get<TCheckBoxState>("TT_CB_Enabled"), someActive, allAlike);
  auto& name = f.Get<TEditState>("TT_E_Name");
  name.Text = kMixedText;
  name.ReadOnly = true;
  name.Colour = TColour::InactiveBorder;
  // The mixed text is also a marker: DescriptionChanged compares with it to tell whether the user
  // entered something.
  f.Get<TEditState>("TT_E_Description").Text = kMixedText;
  f.Get<TEditState>("TT_E_LocalID").Text = kMixedText;
  auto& id = f.Get<TSpinEditState>("TT_SE_GlobalID");
  id.Enabled = false;
  id.Colour = TColour::InactiveBorder;
  // Just the shown text is replaced. The number behind it is not read in this mode, as Confirm
  // returns before it gets there.
  id.Text = kMixedText;
}

void TTaviTelMDaskDlg::FormActivate() {
  ShowHeader(m_contact);
  Form().ActiveControl = "TT_CB_Enabled";
}

int32_t TTaviTelMDaskDlg::StepGlobalID(int32_t value, int direction) {
  TRessourceList* list = GlobalList();
  if (!list) return value;
  const auto& spin = Form().Get<TSpinEditState>("TT_SE_GlobalID");
  const int32_t own = static_cast<TRessource*>(m_contact)->GetGlobalID();
  // The direction gives the sign and Increment the width, so direction -1 with Increment 5 steps
  // by -5. An increment of zero or less counts as 1, since a step of 0 would lead nowhere.
  return StepToFree(*list, value, direction * (spin.Increment > 0 ? spin.Increment : 1), own);
}

// For a single key, runs the checks first and the setters after them. For several keys it writes
// nothing: the caller applies Active and Description to the selection, guided by ActiveDetermined
// and DescriptionChanged.
void TTaviTelMDaskDlg::Confirm() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (m_multi || !m_contact) return;
  auto* contact = static_cast<TRessource*>(m_contact);
  const TFormState& f = Form();
  const int32_t id = f.Get<TSpinEditState>("TT_SE_GlobalID").Value;
  const std::string name = f.Get<TEditState>("TT_E_Name").Text;
  // Both flags must be taken before the setters below, as afterwards the old name and id are gone
  // and the resort would be skipped.
  const bool idChanged = id != contact->GetGlobalID();
  const bool nameChanged = name != contact->GetName();
  TRessourceList* list = GlobalList();
  // An unchanged id is not looked up at all.
  if (idChanged && GlobalIDTaken(list, id, contact)) return Refuse(DeviceText::DoubleID, "TT_SE_GlobalID");
  if (name.empty()) return Refuse(DeviceText::EmptyName, "TT_E_Name");
  if (nameChanged && NameTaken(list, name, contact)) return Refuse(DeviceText::DoubleName, "TT_E_Name");
  contact->SetEnabled(f.Get<TCheckBoxState>("TT_CB_Enabled").Checked());
  contact->SetName(name);
  contact->SetDescription(f.Get<TEditState>("TT_E_Description").Text);
  contact->SetGlobalID(id);
  // The indexes follow the new name and id.
  if (list && (nameChanged || idChanged)) TRessourceListEdit::ResortWithOwner(*list, *contact, nameChanged, idChanged);
}

bool TTaviTelMDaskDlg::Active() const { return Form().Get<TCheckBoxState>("TT_CB_Enabled").Checked(); }
// A grey box means that the keys differ and the user made no choice, so the caller should leave
// each key's state alone.
bool TTaviTelMDaskDlg::ActiveDetermined() const {
  return Form().Get<TCheckBoxState>("TT_CB_Enabled").State != TCheckState::Grayed;
}
std::string TTaviTelMDaskDlg::Description() const { return Form().Get<TEditState>("TT_E_Description").Text; }
bool TTaviTelMDaskDlg::DescriptionChanged() const { return Description() != kMixedText; }

// --- illuminators ---------------------------------------------------------------

TTaviTelILDlg::TTaviTelILDlg() : TTaviTelEditDlg("TTaviTelILDlg", "IL_") {
  TFormState& f = Form();
  f.Caption = "Illuminator settings";
  TDialogRows rows(f, "GroupBox2", "");
  AddHeader(rows);
  rows.NextGroup("GroupBox1", "Illuminator settings");
  rows.Row<TCheckBoxState>("IL_CB_Enabled", "Active:");
  auto& aux = rows.Row<TCheckBoxState>("IL_CB_AuxInput", "Aux input:");
  // The box shows the aux input state but cannot be changed by the user.
  aux.Enabled = false;
  f.Get<TLabelState>("IL_CB_AuxInput_Label").Enabled = false;
  rows.Row<TEditState>("IL_E_Name", "Name:");
  rows.Row<TEditState>("IL_E_Description", "Description:");
  auto& local = rows.Spin("IL_SE_LocalID", "Local ID:", kMinGlobalID, kMaxGlobalID, kMinGlobalID);
  local.ReadOnly = true;
  rows.Spin("IL_SE_GlobalID", "Global ID:", kMinGlobalID, kMaxGlobalID, kMinGlobalID);
  rows.Buttons("IL_BT_Ok", "PID_BT_Cancel");
  BindGlobalID("IL_BT_Ok");
}

TRessourceList* TTaviTelILDlg::GlobalList() const {
  return GlobalListOfKind(m_illuminator, TRessourceKind::Illuminator);
}

// Stores the arguments, and FormActivate fills the form from them. More than one selected row
// means multi mode; a null list means a single illuminator. The list must outlive the dialog and
// keep its selection, because FormActivate and Confirm both walk it.
void TTaviTelILDlg::Edit(TIlluminator* illuminator, TListViewState* list, TWithheldResources withheld) {
  m_illuminator = illuminator;
  m_withheld = std::move(withheld);
  m_list = list;
  m_multi = list && list->SelCount() > 1;
}

void TTaviTelILDlg::FormActivate() {
  ShowHeader(m_illuminator);
  TFormState& f = Form();
  auto& active = f.Get<TCheckBoxState>("IL_CB_Enabled");
  auto& aux = f.Get<TCheckBoxState>("IL_CB_AuxInput");
  auto& name = f.Get<TEditState>("IL_E_Name");
  auto& description = f.Get<TEditState>("IL_E_Description");
  auto& local = f.Get<TSpinEditState>("IL_SE_LocalID");
  auto& id = f.Get<TSpinEditState>("IL_SE_GlobalID");
  // Name and ids belong to one illuminator, so they are locked for a selection. The line also
  // unlocks them again when the dialog is next shown for a single one.
  name.Enabled = local.Enabled = id.Enabled = !m_multi;
  if (!m_multi && m_illuminator) {
    ShowSingleFlag(active, m_illuminator->IsEnabled());
    ShowSingleFlag(aux, m_illuminator->GetHasInputContact());
    name.Text = m_illuminator->GetName();
    description.Text = m_illuminator->GetDescription();
    local.SetValue(m_illuminator->GetLocalID());
    id.SetValue(m_illuminator->GetGlobalID());
    return;
  }
  name.Text = description.Text = local.Text = id.Text = kMixedText;
  int total = 0, enabled = 0, withAux = 0;
  for (TListItem* item = m_list ? m_list->Selected() : nullptr; item; item = m_list->NextSelected(item)) {
    auto* each = static_cast<TIlluminator*>(item->Data);
    // Rows without an object are left out of the total too, otherwise they would make a uniform
    // selection look mixed.
    if (!each) continue;
    ++total;
    enabled += each->IsEnabled() ? 1 : 0;
    withAux += each->GetHasInputContact() ? 1 : 0;
  }
  // The box state follows from the counts: with three illuminators of which two are enabled, it is
  // given 3 and 2, which is neither none nor all.
  SetCheckBoxTriState(active, total, enabled);
  SetCheckBoxTriState(aux, total, withAux);
}

int32_t TTaviTelILDlg::StepGlobalID(int32_t value, int direction) {
  TRessourceList* list = GlobalList();
  if (!list || !m_illuminator) return value;
  const auto& spin = Form().Get<TSpinEditState>("IL_SE_GlobalID");
  return StepToFree(*list, value, direction * (spin.Increment > 0 ? spin.Increment : 1),
                    m_illuminator->GetGlobalID());
}

// A single illuminator passes the checks and gets its id and name here. The flags and the
// description then go through write, which is shared with multi mode and applied there to each
// selected illuminator.
void TTaviTelILDlg::Confirm() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  const TFormState& f = Form();
  TRessourceList* list = GlobalList();
  if (!m_multi && m_illuminator) {
    const int32_t id = f.Get<TSpinEditState>("IL_SE_GlobalID").Value;
    const int32_t local = f.Get<TSpinEditState>("IL_SE_LocalID").Value;
    const std::string name = f.Get<TEditState>("IL_E_Name").Text;
    if (GlobalIDTaken(list, id, m_illuminator)) return Refuse(DeviceText::DoubleID, "IL_SE_GlobalID");
    // Local ids are looked up together with the owner's id, so the same number under another
    // interface is no clash.
    TRessource* sameLocal = list ? list->FindByLocalID(m_illuminator->GetOwnerID(), local) : nullptr;
    if (sameLocal && sameLocal != m_illuminator) return Refuse(DeviceText::DoubleID, "IL_SE_LocalID");
    if (NameTaken(list, name, m_illuminator)) return Refuse(DeviceText::DoubleName, "IL_E_Name");
    if (name.empty()) return Refuse(DeviceText::EmptyName, "IL_E_Name");
    // The local id field cannot change: the illuminator keeps its own.
    const bool nameChanged = name != m_illuminator->GetName();
    const bool idChanged = id != m_illuminator->GetGlobalID();
    m_illuminator->SetGlobalID(id);
    m_illuminator->SetName(name);
    if (list && (nameChanged || idChanged))
      TRessourceListEdit::ResortWithOwner(*list, *m_illuminator, nameChanged, idChanged);
  }
  const auto& active = f.Get<TCheckBoxState>("IL_CB_Enabled");
  const auto& aux = f.Get<TCheckBoxState>("IL_CB_AuxInput");
  const std::string& description = f.Get<TEditState>("IL_E_Description").Text;
  auto write = [&](TIlluminator& each) {
    // A grey box or the mixed text means no decision, and each illuminator then keeps its own
    // value.
    if (active.State != TCheckState::Grayed) each.SetEnabled(active.Checked());
    if (description != kMixedText) each.SetDescription(description);
    if (aux.State != TCheckState::Grayed) each.SetHasInputContact(aux.Checked());
  };
  if (!m_multi || !m_list) {
    if (m_illuminator) write(*m_illuminator);
    return;
  }
  for (TListItem* item = m_list->Selected(); item; item = m_list->NextSelected(item))
    if (item->Data) write(*static_cast<TIlluminator*>(item->Data));
}

// --- video input and output mappings -------------------------------------------------

TTaviTelMappingDlg::TTaviTelMappingDlg(const char* formName, const char* caption, bool inputs)
    : TTaviTelEditDlg(formName, "TT_"), m_inputs(inputs) {
  TFormState& f = Form();
  f.Caption = caption;
  TDialogRows rows(f, "GroupBox2", "");
  AddHeader(rows);
  rows.NextGroup("GroupBox3", "");
  rows.Row<TCheckBoxState>("TT_CB_Enabled", "Active:");
  // The PTZ box exists for video inputs alone, so code shared with the outputs must not look it
  // up.
  if (inputs) rows.Row<TCheckBoxState>("TT_CB_PTZHead", "PTZ:");
  auto& local = rows.Row<TEditState>("TT_E_LocalID", "Local ID:");
  local.ReadOnly = true;
  local.TabStop = false;
  rows.NextGroup("GroupBox1", inputs ? "Video input" : "Video output");
  rows.Spin("TT_SE_GlobalID", "Global ID:", kMinGlobalID, kMaxGlobalID, kMinGlobalID);
  const char* browse = inputs ? "TT_BT_VideoInput" : "TT_BT_VideoOutput";
  rows.ButtonRow(browse, "...");
  for (const char* shown : {"TT_E_Name", "TT_E_Description"}) {
    // One side is made a std::string so that the characters are compared. Two plain literals would
    // be compared by address.
    auto& edit = rows.Row<TEditState>(shown, shown == std::string("TT_E_Name") ? "Name:" : "Description:");
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
  rows.Buttons("TT_BT_Ok", "TT_BT_Cancel");
  BindGlobalID("TT_BT_Ok");
  // Typing and value changes both refresh the name and description, so the fields follow the id
  // before OK is pressed.
  On("TT_SE_GlobalID", TEventKind::Change, [this](TFormEvent&) { ShowTarget(); });
  On("TT_SE_GlobalID", TEventKind::KeyUp, [this](TFormEvent&) { ShowTarget(); });
  On(browse, TEventKind::Click, [this](TFormEvent&) { BrowseClick(); });
}

// Taken from the current setup and not from the link's owner, as the key and illuminator dialogs
// do it. Without a setup the result is null: no target is shown and stepping stays where it is.
TRessourceList* TTaviTelMappingDlg::GlobalList() const {
  CServerSetupObject* setup = CurrentSetup();
  if (!setup) return nullptr;
  if (m_inputs) return &setup->VideoInputs();
  return &setup->VideoOutputs();
}

void TTaviTelMappingDlg::ShowMulti(TCheckBoxState& box, bool some, bool alike) { ShowMultiActive(box, some, alike); }

// The link must not be null. The table holds the ids already mapped and is kept as a pointer for
// browsing and for Confirm, so it must outlive the dialog; null skips the check for duplicates.
void TTaviTelMappingDlg::SetUpSingleLink(TRessourceLink* link, const CQX_MappedIDs* table) {
  m_link = link;
  m_table = table;
  // Must be cleared before ShowTarget below, which does nothing in multi mode and would leave the
  // old name and description standing.
  m_multi = false;
  TFormState& f = Form();
  ShowSingleFlag(f.Get<TCheckBoxState>("TT_CB_Enabled"), link->IsEnabled());
  f.Get<TEditState>("TT_E_LocalID").Text = std::to_string(link->GetLocalID());
  auto& id = f.Get<TSpinEditState>("TT_SE_GlobalID");
  id.Enabled = true;
  id.Colour = TColour::Window;
  id.SetValue(link->GetGlobalID());
  f.Get<TButtonState>(m_inputs ? "TT_BT_VideoInput" : "TT_BT_VideoOutput").Enabled = true;
  ShowTarget();
}

// Locks everything that belongs to one mapping. The check boxes are left to the caller, since an
// output dialog has just one of them.
void TTaviTelMappingDlg::SetUpMultiLink(TRessourceLink* first) {
  m_link = first;
  m_table = nullptr;
  m_multi = true;
  TFormState& f = Form();
  for (const char* mixed : {"TT_E_Name", "TT_E_LocalID", "TT_E_Description"}) f.Get<TEditState>(mixed).Text = kMixedText;
  auto& id = f.Get<TSpinEditState>("TT_SE_GlobalID");
  id.Enabled = false;
  id.Colour = TColour::InactiveBorder;
  id.Text = kMixedText;
  f.Get<TButtonState>(m_inputs ? "TT_BT_VideoInput" : "TT_BT_VideoOutput").Enabled = false;
}

void TTaviTelMappingDlg::FormActivate() {
  auto* owner = m_link ? dynamic_cast<CGeneralUser*>(m_link->GetOwner()) : nullptr;
  CKC0_SO_Client* client = CurrentIOClient();
  auto text = [this](const char* control) -> std::string& { return Form().Get<TEditState>(control).Text; };
  text("TT_E_ClientName") = client ? client->GetName() : std::string();
  text("TT_E_ClientDescription") = client ? client->GetDescription() : std::string();
  text("TT_E_InterfaceName") = owner ? owner->GetName() : std::string();
  text("TT_E_InterfaceDescription") = owner ? owner->GetDescription() : std::string();
}

void TTaviTelMappingDlg::ShowTarget() {
  // Keeps the mixed texts in place if a change or key event arrives while several mappings are
  // edited.
  if (m_multi) return;
  const auto& spin = Form().Get<TSpinEditState>("TT_SE_GlobalID");
  TRessourceList* list = GlobalList();
  TRessource* target = nullptr;
  int32_t id = 0;
  const char* end = spin.Text.data() + spin.Text.size();
  auto [ptr, ec] = std::from_chars(spin.Text.data(), end, id);
  // Works on the text and not on Value, because the user may be in the middle of typing. The whole
  // text must be a number: "12" looks up id 12, while "12x" or an empty field clears name and
  // description.
  if (list && ec == std::errc() && ptr == end) target = list->FindByGlobalID(id);
  Form().Get<TEditState>("TT_E_Name").Text = target ? target->GetName() : std::string();
  Form().Get<TEditState>("TT_E_Description").Text = target ? target->GetDescription() : std::string();
}

void TTaviTelMappingDlg::BrowseClick() {
  auto& spin = Form().Get<TSpinEditState>("TT_SE_GlobalID");
  // The browser gets the id as a start value and changes it through the reference. The field takes
  // it over after a choice, so a cancelled browse leaves it alone.
  int32_t id = spin.Value;
  const int32_t current = m_link ? m_link->GetGlobalID() : 0;
  const bool chosen = m_inputs ? BrowseMappableVideoInput(this, id, current, m_table)
                               : BrowseMappableVideoOutput(this, id, current, m_table);
  if (chosen) {
    spin.SetValue(id);
    ShowTarget();
  }
  Form().ActiveControl = "TT_SE_GlobalID";
}

// Stops at ids that exist, the reverse of the key and illuminator dialogs, because a mapping has
// to point to a resource. With ids 3 and 7 in the list and a top of 8, a step up from 3 gives 7,
// and a step up from 7 finds nothing and stays. Increment plays no part here.
int32_t TTaviTelMappingDlg::StepGlobalID(int32_t value, int direction) {
  TRessourceList* list = GlobalList();
  if (!list) return value;
  const int32_t top = TRessourceListEdit::NextGlobalID(*list);
  for (int32_t id = value + direction; id >= 1 && id < top; id += direction)
    if (list->FindByGlobalID(id)) return id;
  return value;
}

// The duplicate check comes first, then the dialog's own CheckSingle, which may ask the user, and
// the write last. For several mappings the caller reads the getters instead.
void TTaviTelMappingDlg::Confirm() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (m_multi || !m_link) return;
  const int32_t id = Form().Get<TSpinEditState>("TT_SE_GlobalID").Value;
  // The mapping's own id is in use by itself, so an unchanged id must not be tested against the
  // table.
  if (id != m_link->GetGlobalID() && m_table && m_table->IsGlobalUsed(id))
    return Refuse(DeviceText::DoubleID, "TT_SE_GlobalID");
  if (!CheckSingle(id)) return KeepOpen();
  WriteSingle(id);
}

bool TTaviTelMappingDlg::Active() const { return Form().Get<TCheckBoxState>("TT_CB_Enabled").Checked(); }
bool TTaviTelMappingDlg::ActiveDetermined() const {
  return Form().Get<TCheckBoxState>("TT_CB_Enabled").State != TCheckState::Grayed;
}

TTaviTelVILDlg::TTaviTelVILDlg() : TTaviTelMappingDlg("TTaviTelVILDlg", "Video input mapping settings", true) {}

void TTaviTelVILDlg::SetUpSingle(TVideoInputLink* link, const CQX_MappedIDs* table) {
  ShowSingleFlag(Form().Get<TCheckBoxState>("TT_CB_PTZHead"), link->GetPTZ());
  SetUpSingleLink(link, table);
}

void TTaviTelVILDlg::SetUpMulti(TVideoInputLink* first, bool someActive, bool activeAlike, bool somePTZ,
                                bool ptzAlike) {
  SetUpMultiLink(first);
  ShowMulti(Form().Get<TCheckBoxState>("TT_CB_Enabled"), someActive, activeAlike);
  ShowMulti(Form().Get<TCheckBoxState>("TT_CB_PTZHead"), somePTZ, ptzAlike);
}

bool TTaviTelVILDlg::PTZ() const { return Form().Get<TCheckBoxState>("TT_CB_PTZHead").Checked(); }
bool TTaviTelVILDlg::PTZDetermined() const {
  return Form().Get<TCheckBoxState>("TT_CB_PTZHead").State != TCheckState::Grayed;
}

// Asks before PTZ is taken over from another owner. There is no question when the mapping is
// inactive or without PTZ, when the input is unknown, when nobody holds its PTZ, or when the
// holder has the same owner as this mapping. Any answer but Yes puts the focus on the PTZ box and
// returns false, so Confirm keeps the dialog open.
bool TTaviTelVILDlg::CheckSingle(int32_t globalId) {
  if (!Active() || !PTZ()) return true;
  TRessourceList* list = GlobalList();
  auto* input = list ? dynamic_cast<TVideoInput*>(list->FindByGlobalID(globalId)) : nullptr;
  TVideoInputLink* holder = nullptr;
  // The order matters: holder is set by GetPTZLink and may be read only after that call returned
  // true.
  if (!input || !input->GetPTZLink(holder) || holder->GetOwner() == m_link->GetOwner()) return true;
  if (PTZQuestion(m_link->GetLocalID(), *input, *holder, false) == ModalResult::Yes) return true;
  Form().ActiveControl = "TT_CB_PTZHead";
  return false;
}

void TTaviTelVILDlg::WriteSingle(int32_t globalId) {
  // The interface dialog's copy is attached only at that dialog's OK.
  static_cast<TVideoInputLink*>(m_link)->Change(Active(), PTZ(), globalId);
}

TTaviTelVOLDlg::TTaviTelVOLDlg() : TTaviTelMappingDlg("TTaviTelVOLDlg", "Video output mapping settings", false) {}

void TTaviTelVOLDlg::SetUpSingle(TVideoOutputLink* link, const CQX_MappedIDs* table) { SetUpSingleLink(link, table); }

void TTaviTelVOLDlg::SetUpMulti(TVideoOutputLink* first, bool someActive, bool activeAlike) {
  SetUpMultiLink(first);
  ShowMulti(Form().Get<TCheckBoxState>("TT_CB_Enabled"), someActive, activeAlike);
}

void TTaviTelVOLDlg::WriteSingle(int32_t globalId) { m_link->Change(Active(), globalId); }

// --- the PTZ question ---------------------------------------------------------------

namespace {
// The pattern with each %d or %s taken by the next value, in order.
std::string FillIn(const std::string& pattern, std::initializer_list<std::string> values) {
  // Runs over the pattern once and does not look at inserted values again, so a camera name
  // containing "%d" stays as it is. Both placeholders take the next value whatever its kind: "%d:
  // %s" with 3 and Gate gives "3: Gate". Placeholders left without a value stay in the text, and
  // surplus values are dropped.
  std::string text;
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's') &&
        next != values.end()) {
      text += *next++;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}
}  // namespace

// The values go in by position: this mapping's local id, the input's name and global id, then the
// holder's owner name and local id. The text resource must keep that order. With several set, the
// user can also cancel or answer for all, so the caller must handle more results than Yes and No.
int PTZQuestion(int32_t localId, const TVideoInput& input, const TVideoInputLink& holder, bool several) {
  auto* other = dynamic_cast<CGeneralUser*>(holder.GetOwner());
  const std::string text = FillIn(TaviSetString(DeviceText::PTZHeld),
                                      {std::to_string(localId), input.GetName(), std::to_string(input.GetGlobalID()),
                                       other ? other->GetName() : std::string(), std::to_string(holder.GetLocalID())});
  return ShowMessageDialog(TMessageType::Confirmation, TaviSetString(TaviSetText::Caption), text,
                           TaviSetString(DeviceText::ChangeIt), several ? ButtonsYesNoCancelAll : ButtonsYesNo,
                           ModalResult::Yes);
}
