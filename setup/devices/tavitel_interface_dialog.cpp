/*
 * Shows one TaviTel interface in a modal form with four list pages and a port page, and stores it
 * on OK. Mappings are edited as copies that Confirm hands over to the interface, while keys and
 * illuminators are added to and removed from the interface's own lists at once. For those a backup
 * is taken on loading; Confirm drops it, and FormClose restores from it when it is still there.
 * The Data pointer of a list item holds one reference, and four id tables follow the lists, so
 * item, table and reference have to change together. SetInterface has to come before the form is
 * activated.
 */
#include "setup/devices/tavitel_interface_dialog.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/client_helpers.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/devices/mapping_add_dialogs.h"
#include "setup/devices/port_page.h"
#include "setup/devices/resource_add_dialogs.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/devices/tavitel_resource_dialogs.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/combo_helpers.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr const char* kPages = "TT_PC_InputOutput";
constexpr const char* kVIList = "TT_LV_VideoInput";
constexpr const char* kVOList = "TT_LV_VideoOutput";
constexpr const char* kICList = "TT_LV_InputContact";
constexpr const char* kILList = "TT_LV_Illuminator";
constexpr const char* kProtocol = "TT_CB_ProtocolType";
constexpr const char* kPriority = "CbPriority";
// The priority box gets the entries 0 to 20, so an entry's position and its priority are the same
// number. FormActivate and Confirm both rely on this.
constexpr int kPriorities = 21;
// The highest global id a new key or illuminator takes.
constexpr int64_t kTopNewGlobalID = 1999999999;
// The local ids of the keys: blocks of four counted down from 999; a block
// that starts at the top is ten keys long under the MDask/KDT protocol.
constexpr int32_t kKeyTop = 999;
// A block of four that starts at 995 takes 995, 994, 993 and 992.
constexpr int kKeyBlock = 4;
// The long block runs from 999 down to 990, so it covers the ids of the first two short blocks and
// half of the third.
constexpr int kFullKeyBlock = 10;
// In a long block the first six keys are named F1 to F6 and the remaining four A1 to A4.
constexpr int kFunctionKeys = 6;

// The port settings the protocol types come with.
struct TPortPreset {
  // The baud rate is read and set by its own helpers, GetBaud and SelectBaud. The other four are
  // the values of the combo box items, not their positions.
  int Baud;
  int64_t Databits, Parity, Stopbits, Handshake;
  // All five fields are compared, so a single setting that differs makes the port count as changed
  // by hand in ProtocolTypeChange.
  bool operator==(const TPortPreset&) const = default;
};
constexpr TPortPreset kSurnilPort{1200, 7, 4, 0, 0};
constexpr TPortPreset kMDaskPort{115200, 8, 0, 0, 0};

// The item gets the focus that the list's other items lose.
void FocusItem(TListViewState& list, TListItem& item) {
  // Focused is a plain flag on each item, so the old holder has to be cleared here. Clearing first
  // and setting last also works when the item already has the focus.
  for (int i = 0; i < list.Count(); ++i) list.Item(i).Focused = false;
  item.Focused = true;
}

// The focus flag is left alone, so EndAdding still finds an item to select even when an add
// dialog's run brought nothing new.
void ClearSelection(TListViewState& list) {
  for (int i = 0; i < list.Count(); ++i) list.Item(i).Selected = false;
}

// Collects the items first, so that callers can show dialogs and redraw rows without walking the
// selection at the same time. Items without Data are left out, which lets the callers use LinkOf
// and ResourceOf without a null check.
std::vector<TListItem*> SelectedItems(TListViewState& list) {
  std::vector<TListItem*> items;
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item))
    if (item->Data) items.push_back(item);
  return items;
}

// Data is untyped, so the caller has to know the list: inputs and outputs hold links, keys and
// illuminators hold resources. Store it from a TRessourceLink or TRessource pointer, not from one
// of a derived class, because the cast back is only valid for the pointer type that was stored.
TRessourceLink* LinkOf(const TListItem& item) { return static_cast<TRessourceLink*>(item.Data); }
TRessource* ResourceOf(const TListItem& item) { return static_cast<TRessource*>(item.Data); }

}  // namespace

// --- the list objects -------------------------------------------------------------

CTaviTelDlg_LVObj::CTaviTelDlg_LVObj(TFormPresenter& form, const char* list, const char* add, const char* edit,
                                     const char* remove, const char* activate, const char* deactivate, bool descending)
    : CQX_ListViewAndButtons(form, list, true, true, add, edit, remove, activate, deactivate),
      m_descending(descending) {
  // The list calls back into this object whenever it sorts, so the object has to live as long as
  // the list is sorted.
  ListView->Compare = [this](const TListItem& a, const TListItem& b) { return CompareForColumn(a, b); };
}

// The caption is the local id, as ShowLink and ShowResource set it, so the text is the prefix, a
// blank and that number.
std::string CTaviTelDlg_LVObj::GetItemText(const TListItem& item) {
  return TaviSetString(DeviceText::LocalIDPrefix) + " " + item.Caption;
}

// An item without Data counts as equal to any other, which keeps LocalIDOf from following a null
// pointer. The ids are compared as numbers, so 10 comes after 9, and in a descending list 999
// comes before 995.
int CTaviTelDlg_LVObj::CompareItems(const TListItem* item1, const TListItem* item2, int) {
  if (!item1 || !item2 || !item1->Data || !item2->Data) return 0;
  const int result = CompareInts(LocalIDOf(*item1), LocalIDOf(*item2));
  return m_descending ? -result : result;
}

// Needs an item with Data; CompareItems checks that before it asks.
int32_t CTaviTelDlg_LVObj_Links::LocalIDOf(const TListItem& item) const { return LinkOf(item)->GetLocalID(); }

int32_t CTaviTelDlg_LVObj_Resources::LocalIDOf(const TListItem& item) const {
  return ResourceOf(item)->GetLocalID();
}

// The action names are looked up as text and have to match those AddListPage creates. The inputs
// use Deactivate where the other three lists use Deactive.
CTaviTelDlg_LVObj_VIs::CTaviTelDlg_LVObj_VIs(TFormPresenter& form)
    : CTaviTelDlg_LVObj_Links(form, kVIList, "TT_BT_VI_Add", "TT_BT_VI_Edit", "TT_BT_VI_Remove", "Action_VI_Active",
                              "Action_VI_Deactivate", false) {}

// The base class sets its own buttons first; the two PTZ actions are added here because no other
// list has them. They need a selection and at least two mappings in the list.
void CTaviTelDlg_LVObj_VIs::UpdateButtons(bool enable) {
  CQX_ListViewAndButtons::UpdateButtons(enable);
  const bool ptz = enable && IsEnabled() && ListView->Count() >= 2 && ListView->SelCount() > 0;
  for (const char* action : {"Action_VI_PTZyes", "Action_VI_PTZno"}) Form.Form().Get<TActionState>(action).Enabled = ptz;
}

CTaviTelDlg_LVObj_VOs::CTaviTelDlg_LVObj_VOs(TFormPresenter& form)
    : CTaviTelDlg_LVObj_Links(form, kVOList, "TT_BT_VO_Add", "TT_BT_VO_Edit", "TT_BT_VO_Remove", "Action_VO_Active",
                              "Action_VO_Deactive", false) {}

CTaviTelDlg_LVObj_ILs::CTaviTelDlg_LVObj_ILs(TFormPresenter& form)
    : CTaviTelDlg_LVObj_Resources(form, kILList, "TT_BT_IL_Add", "TT_BT_IL_Edit", "TT_BT_IL_Remove",
                                  "Action_IL_Active", "Action_IL_Deactive", false) {}

// The last argument of the base class makes this the one list that sorts downwards, in step with
// key ids that are handed out from 999 down.
CTaviTelDlg_LVObj_ICs::CTaviTelDlg_LVObj_ICs(TFormPresenter& form, CQX_MappedIDs& keys)
    : CTaviTelDlg_LVObj_Resources(form, kICList, "TT_BT_IC_Add", "TT_BT_IC_Edit", "TT_BT_IC_Remove",
                                  "Action_IC_Active", "Action_IC_Deactive", true),
      m_keys(keys) {}

// The base class's choice for the Add button is replaced: it depends on whether the table still
// finds a free local id. The id itself is not needed here. With enable false, the base class's
// state stands.
void CTaviTelDlg_LVObj_ICs::UpdateButtons(bool enable) {
  CQX_ListViewAndButtons::UpdateButtons(enable);
  int32_t local = 0;
  if (enable) EnableButton(AddButton, m_keys.NextFreeLocal(local));
}

// --- the backups ------------------------------------------------------------------------

TTaviTelIf_SavedResources::TTaviTelIf_SavedResources(TRessourceList& list) {
  // The list is locked for the whole walk, since First, Next and At belong together.
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    TRessource* resource = list.At(i);
    // This reference keeps a resource alive after the user has removed it from the lists, so that
    // Restore can put the same object back.
    resource->AddRef();
    m_saved.push_back(resource);
  }
}

// Gives back the backup's own references. The references Restore made for the list are separate
// and stay.
TTaviTelIf_SavedResources::~TTaviTelIf_SavedResources() {
  for (TRessource* resource : m_saved) resource->Release();
}

// The list has to be emptied of the shown resources beforehand, as FormClose does. Each resource
// gets a further reference for the list; if Add refuses it, that reference is taken back at once,
// and the backup's own stays until the destructor.
void TTaviTelIf_SavedResources::Restore(TRessourceList& list) {
  for (TRessource* resource : m_saved) {
    resource->AddRef();
    if (!list.Add(resource)) resource->Release();
  }
}

// Tells removed resources by identity and not by id. If key 995 is removed and a new key takes
// 995, the lookup finds the new object, which is not the saved one, so the old key still counts as
// removed. The result is built from bare pointers without references, so the backup has to outlive
// its use.
TWithheldResources TTaviTelIf_SavedResources::Removed(TRessourceList& list) const {
  std::vector<const TRessource*> removed;
  TRessourceListLock lock(list);
  for (TRessource* resource : m_saved)
    if (list.FindByLocalID(resource->GetOwnerID(), resource->GetLocalID()) != resource) removed.push_back(resource);
  return TWithheldResources(std::move(removed));
}

// --- the form ---------------------------------------------------------------------------

TTaviTelIfDlg::TTaviTelIfDlg(const TFormRegistry* forms)
    : TFormPresenter("TTaviTelIfDlg"),
      m_forms(forms),
      m_viTable(1, 2147483647, 1, false),
      m_voTable(1, 2147483647, 1, false),
      m_icTable(kKeyBlock, kKeyTop, kKeyBlock, true),
      m_ilTable(1, 2147483647, 1, false) {
  // The controls come first, because the port binding and the list objects that follow find them
  // by name. The list objects in turn have to exist before BindList and the actions use them.
  AddControls();
  BindPortControls(*this, m_port, true);
  m_vis = std::make_unique<CTaviTelDlg_LVObj_VIs>(*this);
  m_vos = std::make_unique<CTaviTelDlg_LVObj_VOs>(*this);
  m_ics = std::make_unique<CTaviTelDlg_LVObj_ICs>(*this, m_icTable);
  m_ils = std::make_unique<CTaviTelDlg_LVObj_ILs>(*this);
  auto& protocol = Form().Get<TComboBoxState>(kProtocol);
  // The item values 0 and 1 are what ProtocolType returns and what Confirm stores; the captions
  // play no part in it.
  protocol.AddItem(TaviSetString(DeviceText::ProtocolSurnil), 0);
  protocol.AddItem("MDask/KDT", 1);
  protocol.Select(0);

  BindList(*m_vis, &TTaviTelIfDlg::AddVideoInputs, &TTaviTelIfDlg::EditVideoInputs);
  BindList(*m_vos, &TTaviTelIfDlg::AddVideoOutputs, &TTaviTelIfDlg::EditVideoOutputs);
  BindList(*m_ics, &TTaviTelIfDlg::AddKeys, &TTaviTelIfDlg::EditKeys);
  BindList(*m_ils, &TTaviTelIfDlg::AddIlluminators, &TTaviTelIfDlg::EditIlluminators);
  // The handler is copied into the event's function, so the temporary lambdas below may go out of
  // scope.
  const auto run = [this](const char* action, auto handler) {
    On(action, TEventKind::Execute, [handler](TFormEvent&) { handler(); });
  };
  run("Action_VI_Add", [this] { AddMappings(true); });
  run("Action_VI_Edit", [this] { EditVideoInputs(); });
  run("Action_VI_Del", [this] { RemoveMappings(true); });
  // Activating an input goes through ApplyToVideoInputs because an active input with PTZ may
  // conflict with another interface and then needs a question. Deactivating can't cause that
  // conflict and is set directly. The two false values leave PTZ as it is.
  run("Action_VI_Active", [this] { ApplyToVideoInputs(true, true, false, false); });
  run("Action_VI_Deactivate", [this] { SetActiveOfSelection(*m_vis, false, true); });
  // Switching PTZ on takes the same path with its question, this time with the active flag left
  // alone; switching it off needs no question.
  run("Action_VI_PTZyes", [this] { ApplyToVideoInputs(false, false, true, true); });
  run("Action_VI_PTZno", [this] { SetPTZOfSelection(false); });
  run("Action_VO_Add", [this] { AddMappings(false); });
  run("Action_VO_Edit", [this] { EditVideoOutputs(); });
  run("Action_VO_Remove", [this] { RemoveMappings(false); });
  run("Action_VO_Active", [this] { SetActiveOfSelection(*m_vos, true, true); });
  run("Action_VO_Deactive", [this] { SetActiveOfSelection(*m_vos, false, true); });
  run("Action_IC_Add", [this] { AddKeys(); });
  run("Action_IC_Edit", [this] { EditKeys(); });
  run("Action_IC_Remove", [this] { RemoveResources(true); });
  run("Action_IC_Active", [this] { SetActiveOfSelection(*m_ics, true, false); });
  run("Action_IC_Deactive", [this] { SetActiveOfSelection(*m_ics, false, false); });
  run("Action_IL_Add", [this] { AddIlluminators(); });
  run("Action_IL_Edit", [this] { EditIlluminators(); });
  run("Action_IL_Remove", [this] { RemoveResources(false); });
  run("Action_IL_Active", [this] { SetActiveOfSelection(*m_ils, true, false); });
  run("Action_IL_Deactive", [this] { SetActiveOfSelection(*m_ils, false, false); });

  // Both change handlers also serve as plain methods of the form: FormActivate calls PageChange
  // itself once the lists are filled.
  On(kPages, TEventKind::Change, [this](TFormEvent&) { PageChange(); });
  On(kProtocol, TEventKind::Change, [this](TFormEvent&) { ProtocolTypeChange(); });
  On("TT_BT_RightProfile", TEventKind::Click, [this](TFormEvent&) { BrowseRightProfileClick(); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
}

TTaviTelIfDlg::~TTaviTelIfDlg() {
  // A dialog that goes while it shows (its window never closed) still holds
  // its copies of the mappings and its references to the keys and illuminators.
  for (CTaviTelDlg_LVObj* object : std::initializer_list<CTaviTelDlg_LVObj*>{m_vis.get(), m_vos.get()})
    if (object) ReleaseItems(*object, true);
  // ReleaseItems sets Data to null as it goes, so after an ordinary close these loops find nothing
  // left to release.
  for (CTaviTelDlg_LVObj* object : std::initializer_list<CTaviTelDlg_LVObj*>{m_ics.get(), m_ils.get()})
    if (object) ReleaseItems(*object, false);
}

// An interface of another type, or null, leaves m_iface null. FormActivate then loads nothing and
// Confirm keeps the dialog open.
void TTaviTelIfDlg::SetInterface(CKC0_SO_Interface* iface) { m_iface = dynamic_cast<CTaviTelInterface*>(iface); }

void TTaviTelIfDlg::AddControls() {
  TFormState& f = Form();
  f.Caption = "TaviTel interface settings";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 640;
  f.ClientHeight = 560;
  f.DefaultButton = "BT_Ok";
  f.CancelButton = "BT_Cancel";

  // A row of controls side by side.
  const auto row = [&f](const char* name, const char* parent) -> const char* {
    // Returns the name it was given, so the caller can use it as the parent of the next controls.
    // The names are string literals and therefore outlive the call.
    auto& panel = f.Add<TPanelState>(name, parent);
    panel.Layout = TLayout::Columns;
    panel.FixedHeight = true;
    panel.Bounds.Height = 38;
    return name;
  };
  // The label is added before the control it belongs to, so FocusControl is just a name at this
  // point.
  const auto labelled = [&f](const char* label, const char* caption, const char* control, const char* parent) {
    AddCaptioned<TLabelState>(f, label, parent, caption).FocusControl = control;
  };
  const char* client = row("TT_P_Client", "");
  for (const auto& [label, caption, shown] :
       {std::tuple{"TT_L_ClientName", "Client name:", "TT_E_ClientName"},
        std::tuple{"TT_L_ClientDescription", "Description:", "TT_E_ClientDescription"}}) {
    labelled(label, caption, shown, client);
    auto& edit = f.Add<TEditState>(shown, client);
    // Client name and description are shown for information: they can't be edited, are skipped by
    // the Tab key and take the colour of the form.
    edit.ReadOnly = true;
    edit.TabStop = false;
    edit.Colour = TColour::ButtonFace;
  }

  const char* group = "TC_GB_GeneralParameters";
  AddCaptioned<TGroupBoxState>(f, group, "", "TaviTel interface settings");
  const char* first = row("TT_P_General1", group);
  AddCaptioned<TCheckBoxState>(f, "TT_CB_Enabled", first, "Active");
  labelled("TT_L_Name", "Name:", "TT_E_Name", first);
  f.Add<TEditState>("TT_E_Name", first).ReadOnly = true;
  labelled("TT_L_Description", "Description:", "TT_E_Description", first);
  f.Add<TEditState>("TT_E_Description", first);
  const char* second = row("TT_P_General2", group);
  labelled("TT_L_RightProfile", "Right profile:", "TT_E_RightProfile", second);
  f.Add<TEditState>("TT_E_RightProfile", second).ReadOnly = true;
  AddCaptioned<TButtonState>(f, "TT_BT_RightProfile", second, "...");
  AddCaptioned<TCheckBoxState>(f, "ChB_MDaskMode", second, "MDask mode");
  labelled("LbPriority", "Priority:", kPriority, second);
  f.Add<TComboBoxState>(kPriority, second);
  // These labels stay hidden. They carry the words that FormActivate puts behind the first, second
  // and last priority, as in "0 (disabled)".
  for (const auto& [name, caption] : {std::pair{"LbDisabled", "disabled"}, std::pair{"LbLowest", "lowest"},
                                      std::pair{"LbHighest", "highest"}})
    AddCaptioned<TLabelState>(f, name, second, caption).Visible = false;

  // The order in which the pages are added matters: PageChange takes pages 0 to 3 for inputs,
  // outputs, keys and illuminators, and Confirm jumps to the port page by its number.
  f.Add<TPageControlState>(kPages);
  AddListPage("TabSheet_VIs", "Input mappings", kVIList, "TT_PU_VideoInputs", "VI",
              {"Local ID", "Global ID", "Name", "Description", "PTZ head"});
  const char* protocol = row("TT_P_Protocol", "TabSheet_VIs");
  labelled("TT_L_ProtocolType", "Protocol type:", kProtocol, protocol);
  f.Add<TComboBoxState>(kProtocol, protocol);
  AddListPage("TabSheet_VOs", "Output mappings", kVOList, "TT_PU_VideoOutputs", "VO",
              {"Local ID", "Global ID", "Name", "Description"});
  AddListPage("TabSheet_DigIns", "MDask F-keys", kICList, "TT_PU_InputContacts", "IC",
              {"Local ID", "Global ID", "Name", "Description"});
  AddListPage("TabSheet_Illuminator", "Illuminators", kILList, "TT_PU_Illuminators", "IL",
              {"Local ID", "Global ID", "Name", "Description", "Aux input"});
  AddCaptioned<TTabSheetState>(f, "TabSheet_ComPort", kPages, "Port parameters");
  AddPortControls(f, "TabSheet_ComPort", true);

  const char* buttons = row("TT_P_Buttons", "");
  // The button carries the OK result by itself; Confirm has to call KeepOpen to prevent the dialog
  // from closing.
  AddCaptioned<TButtonState>(f, "BT_Ok", buttons, "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "BT_Cancel", buttons, "Cancel").ModalResult = ModalResult::Cancel;
}

// Builds one list page with its actions, buttons and popup menu. The names are put together from
// the prefix, and the constructor and the list objects look the controls up by exactly these
// names.
void TTaviTelIfDlg::AddListPage(const char* page, const char* caption, const char* list, const char* menu,
                                const char* prefix, std::initializer_list<const char*> columns) {
  TFormState& f = Form();
  AddCaptioned<TTabSheetState>(f, page, kPages, caption);
  auto& view = f.Add<TListViewState>(list, page);
  for (const char* column : columns) view.Columns.push_back({column, 90});
  // Index 3 is the description in each of the four lists. A list with fewer than four columns must
  // not be passed here.
  view.Columns[3].AutoSize = true;
  view.MultiSelect = true;
  view.CheckBoxes = true;
  view.ReadOnly = true;
  view.PopupMenu = menu;

  const std::string p = prefix;
  // The inputs differ from the other lists in two action names, Action_VI_Del and
  // Action_VI_Deactivate. A name changed here has to be changed where the handlers are attached
  // too.
  const std::string remove = p == "VI" ? "Action_VI_Del" : "Action_" + p + "_Remove";
  const std::string activate = "Action_" + p + "_Active";
  const std::string deactivate = p == "VI" ? "Action_VI_Deactivate" : "Action_" + p + "_Deactive";
  // The first two entries, Add and Edit, are used again by index for the buttons and the menu, so
  // their places are fixed.
  const std::pair<std::string, const char*> actions[] = {{"Action_" + p + "_Add", "Add"},
                                                         {"Action_" + p + "_Edit", "&Edit"},
                                                         {remove, "&Remove"},
                                                         {activate, "&Activate"},
                                                         {deactivate, "&Deactivate"}};
  for (const auto& [name, text] : actions) f.Add<TActionState>(name).Caption = text;

  auto& panel = f.Add<TPanelState>("TT_P_" + p + "_Buttons", page);
  panel.Layout = TLayout::Columns;
  panel.FixedHeight = true;
  panel.Bounds.Height = 38;
  // Add, Remove and Edit below the list.
  for (const auto& [button, action] : {std::pair{"_Add", actions[0].first}, std::pair{"_Remove", remove},
                                       std::pair{"_Edit", actions[1].first}})
    f.Add<TButtonState>("TT_BT_" + p + button, panel.Name).Action = action;

  f.Add<TPopupMenuState>(menu);
  // Control names have to differ, and the inputs' menu has two separators; the counter turns them
  // into _N1 and _N2.
  int separators = 0;
  // An empty action stands for a separator line. For a real one, substr(7) cuts off "Action_", so
  // Action_VI_Add in the menu TT_PU_VideoInputs becomes TT_PU_VideoInputs_VI_Add.
  const auto item = [&](const std::string& action) {
    auto& entry = f.Add<TMenuItemState>(std::string(menu) + (action.empty() ? "_N" + std::to_string(++separators)
                                                                             : "_" + action.substr(7)),
                                        menu);
    if (action.empty()) entry.Caption = "-";
    entry.Action = action;
  };
  for (const std::string& action : {actions[0].first, actions[1].first, remove, std::string(), activate, deactivate})
    item(action);
  if (p == "VI") {
    f.Add<TActionState>("Action_VI_PTZyes").Caption = "PTZ &yes";
    f.Add<TActionState>("Action_VI_PTZno").Caption = "PTZ &no";
    // The empty first entry puts a separator between the common actions and the PTZ ones.
    for (const char* action : {"", "Action_VI_PTZyes", "Action_VI_PTZno"}) item(action);
  }
}

// Gives all four lists the same mouse and keyboard behaviour; just the add and edit methods
// differ.
void TTaviTelIfDlg::BindList(CTaviTelDlg_LVObj& object, void (TTaviTelIfDlg::*add)(), void (TTaviTelIfDlg::*edit)()) {
  const std::string name = object.ListView->Name;
  TListViewState* list = object.ListView;
  // Selects the focused item again, so a click that hits no item doesn't leave the list without a
  // selection.
  On(name, TEventKind::Click, [list](TFormEvent&) {
    if (TListItem* focused = FocusedItem(*list)) focused->Selected = true;
  });
  // With something selected a double click edits it, otherwise it adds, which is also what happens
  // in an empty list.
  On(name, TEventKind::DoubleClick, [this, list, add, edit](TFormEvent&) {
    if (list->Selected()) (this->*edit)();
    else (this->*add)();
  });
  On(name, TEventKind::KeyPress, [this, list, edit](TFormEvent& e) {
    if (e.Key != KeyChar::Return || !list->Selected()) return;
    // The key is cleared before the edit dialog opens, so that Return is used up by then.
    e.Key = 0;
    (this->*edit)();
  });
  // Return is acted on in the key press handler above; the key-down event is merely cleared.
  On(name, TEventKind::KeyDown, [](TFormEvent& e) {
    if (e.Key == VirtualKey::Return) e.Key = 0;
  });
  On(name, TEventKind::SelectItem, [this](TFormEvent&) { UpdateAllButtons(); });
}

// Calls all four list objects without a null check, so it may run only after the constructor has
// created them. Each keeps its own enabled state, which FormActivate sets.
void TTaviTelIfDlg::UpdateAllButtons() {
  for (CTaviTelDlg_LVObj* object : std::initializer_list<CTaviTelDlg_LVObj*>{m_vis.get(), m_vos.get(), m_ics.get(),
                                                                              m_ils.get()})
    object->UpdateButtons(object->IsEnabled());
}

// Finds the list in which global ids and names have to be unique: the parent of the interface's
// list or, without a parent, that list itself. Kind 0 means the keys, any other value the
// illuminators.
TRessourceList* TTaviTelIfDlg::GlobalList(int kind) const {
  if (!m_iface) return nullptr;
  TRessourceList& local = kind == 0 ? static_cast<TRessourceList&>(m_iface->Contacts) : m_iface->Illuminators;
  return local.Parent() ? local.Parent() : &local;
}

// Reads the value of the selected item and not its position.
int32_t TTaviTelIfDlg::ProtocolType() const {
  return static_cast<int32_t>(GetSelectedValue(&Form().Get<TComboBoxState>(kProtocol)));
}

// --- loading ------------------------------------------------------------------------

void TTaviTelIfDlg::FormActivate() {
  if (!m_iface) return;
  TFormState& f = Form();
  auto& priority = f.Get<TComboBoxState>(kPriority);
  // Filled on the first activation only; a second one would otherwise append the entries again.
  if (priority.Items.empty()) {
    for (int i = 0; i < kPriorities; ++i) {
      // Three entries get a word behind the number: 0 disabled, 1 lowest and 20 highest. The
      // others, such as 7, are the bare number.
      const char* named = i == 0 ? "LbDisabled" : i == 1 ? "LbLowest" : i == kPriorities - 1 ? "LbHighest" : nullptr;
      priority.AddItem(named ? std::to_string(i) + " (" + f.Get<TLabelState>(named).Caption + ")" : std::to_string(i));
    }
  }
  // The client being edited at the moment has precedence over the one the interface names itself.
  // Without either, both fields stay empty.
  CKC0_SO_Client* client = CurrentIOClient();
  if (!client) client = m_iface->GetClient();
  f.Get<TEditState>("TT_E_ClientName").Text = client ? client->GetName() : std::string();
  f.Get<TEditState>("TT_E_ClientDescription").Text = client ? client->GetDescription() : std::string();
  f.Get<TEditState>("TT_E_Name").Text = m_iface->GetName();
  f.Get<TEditState>("TT_E_Description").Text = m_iface->GetDescription();
  f.Get<TCheckBoxState>("TT_CB_Enabled").SetChecked(m_iface->IsEnabled());
  f.Get<TCheckBoxState>("ChB_MDaskMode").SetChecked(m_iface->MDaskMode);
  // Kept in the dialog until Confirm stores it, so browsing for another profile leaves the
  // interface untouched.
  RightProfileID = BoundRightProfileID(*m_iface);
  f.Get<TEditState>("TT_E_RightProfile").Text = RightProfileName(*m_iface, RightProfileID);

  LoadMappings(true);
  LoadMappings(false);
  LoadResources(false);
  LoadResources(true);
  m_port.Load(m_iface->Port());
  SelectItemByValue(&f.Get<TComboBoxState>(kProtocol), m_iface->Protocol);
  if (m_iface->GetPriority() >= kPriorities) {
    // Above what the box offers: the highest is stored back.
    TUserValues values = m_iface->Values();
    values.Priority = kPriorities - 1;
    m_iface->TakeValues(values);
  }
  // Position and priority are the same number, and the step above has made sure it is at most 20.
  // A stored 25, for instance, has become 20 and selects the last entry.
  priority.Select(m_iface->GetPriority());

  f.Get<TPageControlState>(kPages).ActivePage = 0;
  // Has to come before PageChange, whose button update asks each list object whether it is
  // enabled.
  for (CTaviTelDlg_LVObj* object : std::initializer_list<CTaviTelDlg_LVObj*>{m_vis.get(), m_vos.get(), m_ics.get(),
                                                                              m_ils.get()})
    object->SetEnabled(true);
  PageChange();
}

void TTaviTelIfDlg::LoadMappings(bool inputs) {
  CTaviTelDlg_LVObj& object = inputs ? static_cast<CTaviTelDlg_LVObj&>(*m_vis) : *m_vos;
  CQX_MappedIDs& table = inputs ? m_viTable : m_voTable;
  TLocalRessourceLinkList& links =
      inputs ? static_cast<TLocalRessourceLinkList&>(m_iface->VideoInputLinks) : m_iface->VideoOutputLinks;
  TListViewState& list = *object.ListView;
  // The references go before the items do, because Clear alone would lose the pointers and leave
  // the copies unreleased.
  ReleaseItems(object, true);
  list.Clear();
  table.Clear();
  CAutoLock<TLocalRessourceLinkList> lock(links);
  for (int32_t i = 0; i < links.Count(); ++i) {
    TRessourceLink* link = links.Get(i);
    // A link is left out when both its ids are already taken. After 5 to 100, a second 5 to 100 is
    // dropped, while 5 to 300 is still shown because 300 is new.
    if (table.IsLocalUsed(link->GetLocalID()) && table.IsGlobalUsed(link->GetGlobalID())) continue;
    // The item gets a copy, so editing, activating or removing it doesn't touch the interface's
    // own link before OK. There is no AddRef: the item takes over the reference the new object
    // comes with. The variable has the base type on purpose, as LinkOf casts back to that.
    TRessourceLink* copy = nullptr;
    if (inputs)
      copy = new TVideoInputLink(m_iface, link->GetLocalID(), link->GetGlobalID(), link->IsEnabled(),
                                 static_cast<TVideoInputLink*>(link)->GetPTZ());
    else
      copy = new TVideoOutputLink(m_iface, link->GetLocalID(), link->GetGlobalID(), link->IsEnabled());
    TListItem& item = list.Add();
    item.Data = copy;
    ShowLink(item, inputs);
    // Gives PageChange a focused item to select when the page is first shown.
    if (list.Count() == 1) item.Focused = true;
    table.Map(link->GetLocalID(), link->GetGlobalID());
  }
}

// Keys and illuminators are not copied: the items point to the interface's own objects. What is
// saved is which resources the list held.
void TTaviTelIfDlg::LoadResources(bool keys) {
  CTaviTelDlg_LVObj& object = keys ? static_cast<CTaviTelDlg_LVObj&>(*m_ics) : *m_ils;
  CQX_MappedIDs& table = keys ? m_icTable : m_ilTable;
  TRessourceList& resources = keys ? static_cast<TRessourceList&>(m_iface->Contacts) : m_iface->Illuminators;
  // The backup is taken before anything can be added or removed. Assigning a new one also releases
  // a backup left from an earlier activation.
  if (keys) m_savedKeys = std::make_unique<TTaviTelIf_SaveInputContactList>(resources);
  else m_savedIlluminators = std::make_unique<TTaviTelIf_SaveIlluminatorList>(resources);
  TListViewState& list = *object.ListView;
  ReleaseItems(object, false);
  list.Clear();
  table.Clear();
  {
    TRessourceListLock lock(resources);
    for (int32_t i = resources.First(); i >= 0; i = resources.Next(i)) {
      TRessource* resource = resources.At(i);
      // The item's own reference, beside the list's and the backup's. TakeOut or ReleaseItems
      // gives it back.
      resource->AddRef();
      TListItem& item = list.Add();
      item.Data = resource;
      ShowResource(item, !keys);
      if (list.Count() == 1) item.Focused = true;
      table.Map(resource->GetLocalID(), resource->GetGlobalID());
    }
  }
  object.Sort();
  // After sorting, the first item is the key with the highest local id.
  if (keys && list.Count() > 0) list.SelectOnly(&list.Item(0));
}

// Fills the whole row from the link, so it can be called again after each change. Name and
// description come from the setup's input or output with the link's global id; if there is none,
// both cells stay empty and the mapping is still shown.
void TTaviTelIfDlg::ShowLink(TListItem& item, bool inputs) {
  TRessourceLink* link = LinkOf(item);
  TSetupRessources* setup = SetupOf(m_iface);
  TRessource* target = nullptr;
  if (setup)
    target = inputs ? static_cast<TRessource*>(setup->VideoInputs().Find(link->GetGlobalID()))
                    : setup->VideoOutputs().Find(link->GetGlobalID());
  item.Caption = std::to_string(link->GetLocalID());
  // The order has to match the columns that AddControls gives the list. Assigning the cells anew
  // also drops the old check cell, which is why the PTZ cell is added afterwards.
  item.SubItems = {std::to_string(link->GetGlobalID()), target ? target->GetName() : std::string(),
                   target ? target->GetDescription() : std::string()};
  if (inputs) AddCheckSubItem(item, static_cast<TVideoInputLink*>(link)->GetPTZ());
  ShowItemEnabled(item, link->IsEnabled());
}

void TTaviTelIfDlg::ShowResource(TListItem& item, bool illuminator) {
  TRessource* resource = ResourceOf(item);
  item.Caption = std::to_string(resource->GetLocalID());
  item.SubItems = {std::to_string(resource->GetGlobalID()), resource->GetName(), resource->GetDescription()};
  // The cast holds only for items of the illuminator list, so the flag has to fit the list the
  // item comes from.
  if (illuminator) AddCheckSubItem(item, static_cast<TIlluminator*>(resource)->GetHasInputContact());
  ShowItemEnabled(item, resource->IsEnabled());
}

void TTaviTelIfDlg::PageChange() {
  // The starting point for the port page, which has no list. For pages 0 to 3 the list takes the
  // focus instead.
  Form().ActiveControl = "TT_CB_Enabled";
  const int page = Form().Get<TPageControlState>(kPages).ActivePage;
  CTaviTelDlg_LVObj* objects[] = {m_vis.get(), m_vos.get(), m_ics.get(), m_ils.get()};
  if (page >= 0 && page < 4) {
    TListViewState& list = *objects[page]->ListView;
    Form().ActiveControl = list.Name;
    if (list.Count() > 0) {
      TListItem* focused = FocusedItem(list);
      // Makes sure a filled list has a selection: the focused item if there is one, otherwise the
      // first item, which then gets the focus as well.
      if (focused) {
        focused->Selected = true;
      } else {
        list.Item(0).Selected = true;
        FocusItem(list, list.Item(0));
      }
    }
  }
  UpdateAllButtons();
}

// Last step of all three ways of adding. Each new item has taken the focus in turn, so the last
// one added is selected and scrolled into view. Sorting comes first because it moves the items.
void TTaviTelIfDlg::EndAdding(CTaviTelDlg_LVObj& object) {
  TListViewState& list = *object.ListView;
  object.Sort();
  if (TListItem* focused = FocusedItem(list)) {
    focused->Selected = true;
    list.MakeVisible(focused);
  }
  Form().ActiveControl = list.Name;
  UpdateAllButtons();
}

// --- mappings -----------------------------------------------------------------------

void TTaviTelIfDlg::AddMappings(bool inputs) {
  if (!m_iface || !m_forms) return;
  CQX_MappedIDs& table = inputs ? m_viTable : m_voTable;
  int32_t local = 0;
  // When the table has no free id left, 1 is merely the number the dialog starts with; the loop
  // below checks each id again.
  if (!table.NextFreeLocal(local)) local = 1;
  int32_t global = 1;
  if (!table.NextFreeGlobal(global)) global = 1;
  int32_t first = 0, firstGlobal = 0, count = 0;
  bool chosen = false;
  if (inputs) {
    auto* dialog = m_forms->FindAs<TAddVILDlg>("TAddVILDlg");
    chosen = dialog && ShowAddVILDlg(*dialog, local, global, &table, first, firstGlobal, count);
  } else {
    auto* dialog = m_forms->FindAs<TAddVOLDlg>("TAddVOLDlg");
    chosen = dialog && ShowAddVOLDlg(*dialog, local, global, &table, first, firstGlobal, count);
  }
  if (!chosen) return;
  CTaviTelDlg_LVObj& object = inputs ? static_cast<CTaviTelDlg_LVObj&>(*m_vis) : *m_vos;
  TListViewState& list = *object.ListView;
  // The old selection goes once the user has accepted, so that the new item ends up as the
  // selected one.
  ClearSelection(list);
  int32_t candidate = firstGlobal;
  // Counted in 64 bits, since first plus count can exceed the 32-bit range: 2147483640 with a
  // count of 20 would overflow. The table's highest id ends the loop early.
  for (int64_t id = first; id < static_cast<int64_t>(first) + count && id <= table.Highest(); ++id) {
    const auto localID = static_cast<int32_t>(id);
    // Ids in use are skipped and not made up for. From 5 with a count of 3 and 6 taken, the
    // mappings 5 and 7 are created. The skipped id uses up no global id either.
    if (table.IsLocalUsed(localID)) continue;
    if (!table.NextFreeGlobal(candidate)) break;
    TRessourceLink* link = nullptr;
    if (inputs) link = new TVideoInputLink(m_iface, localID, candidate, true, false);
    else link = new TVideoOutputLink(m_iface, localID, candidate, true);
    TListItem& item = list.Add();
    item.Data = link;
    ShowLink(item, inputs);
    FocusItem(list, item);
    // Entered at once, so that the next round sees both ids as taken.
    table.Map(localID, candidate);
  }
  EndAdding(object);
}

void TTaviTelIfDlg::EditVideoInputs() {
  TListViewState& list = *m_vis->ListView;
  auto* dialog = m_forms ? m_forms->FindAs<TTaviTelVILDlg>("TTaviTelVILDlg") : nullptr;
  const std::vector<TListItem*> selected = SelectedItems(list);
  if (!dialog || selected.empty()) return;
  if (selected.size() == 1) {
    // The dialog works on the link of the item itself and gets the table of used ids with it.
    dialog->SetUpSingle(static_cast<TVideoInputLink*>(LinkOf(*selected[0])), &m_viTable);
    return EditedSingle(*dialog, *selected[0], true);
  }
  // Counting tells whether the selected mappings agree. With three selected and one active, the
  // flag is passed as on but not determined; with none or all three active it is determined.
  int active = 0, ptz = 0;
  for (TListItem* item : selected) {
    auto* link = static_cast<TVideoInputLink*>(LinkOf(*item));
    active += link->IsEnabled() ? 1 : 0;
    ptz += link->GetPTZ() ? 1 : 0;
  }
  const int n = static_cast<int>(selected.size());
  dialog->SetUpMulti(static_cast<TVideoInputLink*>(LinkOf(*selected[0])), active > 0, active == 0 || active == n,
                     ptz > 0, ptz == 0 || ptz == n);
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  m_multiActive = dialog->Active();
  m_multiActiveDetermined = dialog->ActiveDetermined();
  m_multiPTZ = dialog->PTZ();
  m_multiPTZDetermined = dialog->PTZDetermined();
  // A setting the user has left undetermined keeps its own value in each mapping.
  ApplyToVideoInputs(m_multiActive, m_multiActiveDetermined, m_multiPTZ, m_multiPTZDetermined);
}

void TTaviTelIfDlg::EditedSingle(TFormPresenter& dialog, TListItem& item, bool inputs) {
  TRessourceLink* link = LinkOf(item);
  CQX_MappedIDs& table = inputs ? m_viTable : m_voTable;
  // Read before the dialog opens, because the dialog changes the link directly and the old id is
  // gone afterwards.
  const int32_t before = link->GetGlobalID();
  if (DialogServices().ShowModal(dialog) == ModalResult::Ok) {
    ShowLink(item, inputs);
    if (link->GetGlobalID() != before) {
      // The table has to follow the changed id, otherwise the old one would stay blocked and the
      // new one be offered again.
      table.ReleaseGlobal(before);
      table.ReserveGlobal(link->GetGlobalID());
    }
  }
  Form().ActiveControl = (inputs ? m_vis->ListView : m_vos->ListView)->Name;
}

// Sets the active flag, PTZ or both for the selected inputs; the two determined flags say which of
// them count. If another interface already holds PTZ for the same video input, the user is asked
// before it is set here as well.
void TTaviTelIfDlg::ApplyToVideoInputs(bool active, bool activeDetermined, bool ptz, bool ptzDetermined) {
  TListViewState& list = *m_vis->ListView;
  TSetupRessources* setup = SetupOf(m_iface);
  const bool several = list.SelCount() > 1;
  bool yesToAll = false;
  for (TListItem* item : SelectedItems(list)) {
    auto* link = static_cast<TVideoInputLink*>(LinkOf(*item));
    // After Yes to all the check is skipped for the remaining items.
    if (!yesToAll) {
      // The question depends on the state after the change. An input that already has PTZ and is
      // now activated needs it just as much as an active one that now gets PTZ.
      const bool willBeActive = activeDetermined ? active : link->IsEnabled();
      const bool willHavePTZ = ptzDetermined ? ptz : link->GetPTZ();
      TVideoInput* input = setup ? setup->VideoInputs().Find(link->GetGlobalID()) : nullptr;
      TVideoInputLink* holder = nullptr;
      if (willBeActive && willHavePTZ && input && input->GetPTZLink(holder) && holder->GetOwner() != m_iface) {
        const int answer = PTZQuestion(link->GetLocalID(), *input, *holder, several);
        // Cancel and No to all end the loop; mappings handled before keep their new values. A
        // plain No further down skips just the one mapping.
        if (answer == ModalResult::Cancel || answer == ModalResult::NoToAll) break;
        if (answer == ModalResult::YesToAll) yesToAll = true;
        else if (answer != ModalResult::Yes) continue;
      }
    }
    if (activeDetermined) link->SetEnabled(active);
    if (ptzDetermined) link->SetPTZ(ptz);
    ShowLink(*item, true);
  }
  if (TListItem* focused = FocusedItem(list)) focused->Selected = true;
  Form().ActiveControl = list.Name;
  UpdateAllButtons();
}

// Called with false only, so no other interface has to give way and no question is needed.
void TTaviTelIfDlg::SetPTZOfSelection(bool ptz) {
  for (TListItem* item : SelectedItems(*m_vis->ListView)) {
    static_cast<TVideoInputLink*>(LinkOf(*item))->SetPTZ(ptz);
    ShowLink(*item, true);
  }
}

// The links flag has to fit the list, because it decides how Data is cast. Which columns are
// redrawn follows from comparing the object with the inputs' or illuminators' list.
void TTaviTelIfDlg::SetActiveOfSelection(CTaviTelDlg_LVObj& object, bool active, bool links) {
  for (TListItem* item : SelectedItems(*object.ListView)) {
    if (links) {
      LinkOf(*item)->SetEnabled(active);
      ShowLink(*item, &object == m_vis.get());
    } else {
      ResourceOf(*item)->SetEnabled(active);
      ShowResource(*item, &object == m_ils.get());
    }
  }
}

void TTaviTelIfDlg::EditVideoOutputs() {
  TListViewState& list = *m_vos->ListView;
  auto* dialog = m_forms ? m_forms->FindAs<TTaviTelVOLDlg>("TTaviTelVOLDlg") : nullptr;
  const std::vector<TListItem*> selected = SelectedItems(list);
  if (!dialog || selected.empty()) return;
  if (selected.size() == 1) {
    dialog->SetUpSingle(static_cast<TVideoOutputLink*>(LinkOf(*selected[0])), &m_voTable);
    return EditedSingle(*dialog, *selected[0], false);
  }
  // The same count as for the inputs: the flag is determined if none or all of the selected
  // outputs are active.
  int active = 0;
  for (TListItem* item : selected) active += LinkOf(*item)->IsEnabled() ? 1 : 0;
  const int n = static_cast<int>(selected.size());
  dialog->SetUpMulti(static_cast<TVideoOutputLink*>(LinkOf(*selected[0])), active > 0, active == 0 || active == n);
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  m_multiActive = dialog->Active();
  m_multiActiveDetermined = dialog->ActiveDetermined();
  // Without a determined flag the mappings stay as they are, even after OK.
  if (m_multiActiveDetermined) SetActiveOfSelection(*m_vos, m_multiActive, true);
}

void TTaviTelIfDlg::RemoveMappings(bool inputs) {
  CTaviTelDlg_LVObj& object = inputs ? static_cast<CTaviTelDlg_LVObj&>(*m_vis) : *m_vos;
  CQX_MappedIDs& table = inputs ? m_viTable : m_voTable;
  object.RemoveSelected(
      [&table](TFormPresenter*, TListItem& item) {
        if (TRessourceLink* link = LinkOf(item)) {
          // Both ids are read before Release, which may destroy the link. Freeing them lets the
          // next Add offer them again.
          table.Unmap(link->GetLocalID(), link->GetGlobalID());
          item.Data = nullptr;
          link->Release();
        }
        return true;
      },
      this);
  UpdateAllButtons();
}

// --- MDask keys and illuminators -------------------------------------------------------

void TTaviTelIfDlg::AddKeys() {
  TRessourceList* global = GlobalList(0);
  auto* dialog = m_forms ? m_forms->FindAs<TAddMDaskDlg>("TAddMDaskDlg") : nullptr;
  int32_t local = 0;
  if (!global || !dialog || !m_icTable.NextFreeLocal(local)) return;
  // Removed keys come back on Cancel: new ones take neither their ids nor their names.
  const TWithheldResources removed = Removed(true);
  dialog->SetUp(local, NextGlobalID(*global, removed), m_iface->GetName());
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  const int32_t start = dialog->LocalID();
  const std::string block = dialog->Name();
  // Ten keys need both the start at 999 and a protocol type other than 0. A start at 995 gives
  // four keys under either type.
  const int size = start == kKeyTop && ProtocolType() != 0 ? kFullKeyBlock : kKeyBlock;
  TListViewState& list = *m_ics->ListView;
  ClearSelection(list);
  int64_t candidate = dialog->GlobalID();
  // j is the place in the block and fixes both id and name, so a skipped key doesn't shift the
  // others. From 999 with 998 taken, 999 becomes F1 and 997 becomes F3.
  for (int j = 1; j <= size; ++j) {
    const int32_t localID = start - (j - 1);
    if (m_icTable.IsLocalUsed(localID)) continue;
    // Zero means that no global id is free up to the limit, and the block ends there with the keys
    // made so far.
    const int32_t id = FreeGlobalID(*global, removed, candidate, kTopNewGlobalID);
    if (id == 0) break;
    // The search goes on from the id itself and not from the one after it, so an id whose key is
    // dropped by the name check below isn't lost.
    candidate = id;
    // The seventh key starts the second series: for a block named "Desk" it is "Desk A1".
    const std::string name = block + (j <= kFunctionKeys ? " F" + std::to_string(j) : " A" + std::to_string(j - kFunctionKeys));
    // Names of keys removed in this session count as taken too, because Cancel brings those keys
    // back.
    if (global->FindByName(name) || removed.HasName(name)) continue;
    AddOwn(FactoryOf(SetupOf(m_iface)).NewInputContact(m_iface, localID, id, name, name, true, true, true, 0), true);
  }
  EndAdding(*m_ics);
}

// Takes over a newly made resource. Its first reference goes to the interface's list and a second
// one to the item, so each can let go on its own.
void TTaviTelIfDlg::AddOwn(TRessource* resource, bool keys) {
  TRessourceList& local = keys ? static_cast<TRessourceList&>(m_iface->Contacts) : m_iface->Illuminators;
  resource->AddRef();  // the item's
  if (!local.Add(resource)) {
    // The list has refused the resource, so both references are given back, the item's and the one
    // it was made with. No item or table entry has been made yet.
    resource->Release();
    resource->Release();
    return;
  }
  TListViewState& list = *(keys ? static_cast<CTaviTelDlg_LVObj&>(*m_ics) : *m_ils).ListView;
  TListItem& item = list.Add();
  item.Data = resource;
  ShowResource(item, !keys);
  // Moves the focus to the newest item, which EndAdding selects in the end.
  FocusItem(list, item);
  (keys ? m_icTable : m_ilTable).Map(resource->GetLocalID(), resource->GetGlobalID());
}

void TTaviTelIfDlg::EditKeys() {
  TListViewState& list = *m_ics->ListView;
  auto* dialog = m_forms ? m_forms->FindAs<TTaviTelMDaskDlg>("TTaviTelMDaskDlg") : nullptr;
  const std::vector<TListItem*> selected = SelectedItems(list);
  if (!dialog || selected.empty()) return;
  if (selected.size() == 1) {
    auto* contact = static_cast<TInputContact*>(ResourceOf(*selected[0]));
    // The key dialog sorts the lists again after a new name or id.
    dialog->SetUpSingle(contact, Removed(true));
    if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
      ShowResource(*selected[0], false);
      m_ics->Sort();
    }
    Form().ActiveControl = list.Name;
    return;
  }
  int active = 0;
  for (TListItem* item : selected) active += ResourceOf(*item)->IsEnabled() ? 1 : 0;
  const int n = static_cast<int>(selected.size());
  dialog->SetUpMulti(static_cast<TInputContact*>(ResourceOf(*selected[0])), active > 0, active == 0 || active == n);
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  m_multiActive = dialog->Active();
  m_multiActiveDetermined = dialog->ActiveDetermined();
  m_multiDescription = dialog->Description();
  m_multiDescriptionChanged = dialog->DescriptionChanged();
  // Sets only what the user has determined or changed, so mixed active flags and differing
  // descriptions survive an OK that didn't touch them.
  for (TListItem* item : selected) {
    TRessource* contact = ResourceOf(*item);
    if (m_multiActiveDetermined) contact->SetEnabled(m_multiActive);
    if (m_multiDescriptionChanged) contact->SetDescription(m_multiDescription);
    ShowResource(*item, false);
  }
}

void TTaviTelIfDlg::AddIlluminators() {
  TRessourceList* global = GlobalList(1);
  auto* dialog = m_forms ? m_forms->FindAs<TNewIlluminatorDlg>("TNewIlluminatorDlg") : nullptr;
  int32_t local = 0;
  if (!global || !dialog || !m_ilTable.NextFreeLocal(local)) return;
  const TWithheldResources removed = Removed(false);
  dialog->SetUp(local, NextGlobalID(*global, removed));
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  const int from = dialog->From();
  const int count = dialog->Count();
  const std::string name1 = dialog->Name1(), name2 = dialog->Name2();
  TListViewState& list = *m_ils->ListView;
  ClearSelection(list);
  int64_t candidate = dialog->PGlobalID();
  // Counted in 64 bits, so that a start near the top of the range plus the count can't overflow.
  for (int64_t l = from; l < static_cast<int64_t>(from) + count; ++l) {
    const auto localID = static_cast<int32_t>(l);
    if (m_ilTable.IsLocalUsed(localID)) continue;
    const int32_t id = FreeGlobalID(*global, removed, candidate, kTopNewGlobalID);
    if (id == 0) break;
    candidate = id;
    // The number in the name is the global id, not the local one. With "Lamp " and " east" around
    // id 12 the name is "Lamp 12 east".
    const std::string name = name1 + std::to_string(id) + name2;
    if (global->FindByName(name) || removed.HasName(name)) continue;
    AddOwn(FactoryOf(SetupOf(m_iface)).NewIlluminator(m_iface, localID, id, name, name, true, false), false);
  }
  EndAdding(*m_ils);
}

void TTaviTelIfDlg::EditIlluminators() {
  TListViewState& list = *m_ils->ListView;
  auto* dialog = m_forms ? m_forms->FindAs<TTaviTelILDlg>("TTaviTelILDlg") : nullptr;
  const std::vector<TListItem*> selected = SelectedItems(list);
  if (!dialog || selected.empty()) return;
  // The dialog gets the list along with the first selected illuminator, which is why all selected
  // rows are redrawn after OK.
  dialog->Edit(static_cast<TIlluminator*>(ResourceOf(*selected[0])), &list, Removed(false));
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
    for (TListItem* item : selected) ShowResource(*item, true);
    if (selected.size() > 1) TRessourceListEdit::Resort(m_iface->Illuminators, true, true, false);
    m_ils->Sort();
  }
  Form().ActiveControl = list.Name;
}

// Takes a key or illuminator out of the id table, the interface's list and its parent list, and
// empties the item. The item's reference keeps the object alive through these steps, so Release
// has to stay last. An item already emptied is passed over.
void TTaviTelIfDlg::TakeOut(TListItem& item, bool keys) {
  TRessource* resource = ResourceOf(item);
  if (!resource) return;
  TRessourceList& local = keys ? static_cast<TRessourceList&>(m_iface->Contacts) : m_iface->Illuminators;
  (keys ? m_icTable : m_ilTable).Unmap(resource->GetLocalID(), resource->GetGlobalID());
  local.Remove(resource);
  if (local.Parent()) local.Parent()->Remove(resource);
  item.Data = nullptr;
  resource->Release();
}

// The resources that Cancel would bring back. The add and edit dialogs use them to keep ids and
// names from being given out twice. Without an interface or a backup there are none.
TWithheldResources TTaviTelIfDlg::Removed(bool keys) const {
  const TTaviTelIf_SavedResources* saved = keys ? static_cast<const TTaviTelIf_SavedResources*>(m_savedKeys.get())
                                                : m_savedIlluminators.get();
  if (!m_iface || !saved) return {};
  return saved->Removed(keys ? static_cast<TRessourceList&>(m_iface->Contacts) : m_iface->Illuminators);
}

void TTaviTelIfDlg::RemoveResources(bool keys) {
  if (!m_iface) return;
  CTaviTelDlg_LVObj& object = keys ? static_cast<CTaviTelDlg_LVObj&>(*m_ics) : *m_ils;
  // Removal takes effect in the interface's list at once; until OK the backup still holds the
  // objects.
  object.RemoveSelected(
      [this, keys](TFormPresenter*, TListItem& item) {
        TakeOut(item, keys);
        return true;
      },
      this);
  UpdateAllButtons();
}

// --- the interface's own settings -----------------------------------------------------------

void TTaviTelIfDlg::ProtocolTypeChange() {
  // The port follows the protocol type only while it still shows the other type's preset in full.
  // Changing to type 1 turns 1200 baud with 7 data bits into 115200 with 8; had the user chosen
  // another baud rate, the port would stay as it is.
  const TPortPreset shown{GetBaud(m_port.Baud), GetSelectedValue(m_port.DataBits), GetSelectedValue(m_port.Parity),
                          GetSelectedValue(m_port.StopBits), GetSelectedValue(m_port.Handshake)};
  const int32_t type = ProtocolType();
  const TPortPreset* next = nullptr;
  if (type == 1 && shown == kSurnilPort) next = &kMDaskPort;
  if (type == 0 && shown == kMDaskPort) next = &kSurnilPort;
  if (!next) return;
  // Only the controls change here; the interface's port gets the values in Confirm.
  SelectBaud(m_port.Baud, next->Baud);
  SelectItemByValue(m_port.DataBits, next->Databits);
  SelectItemByValue(m_port.Parity, next->Parity);
  SelectItemByValue(m_port.StopBits, next->Stopbits);
  SelectItemByValue(m_port.Handshake, next->Handshake);
}

void TTaviTelIfDlg::BrowseRightProfileClick() {
  // If the browser returns false, the profile and its shown name remain unchanged.
  if (!m_iface || !BrowseRightProfile(this, RightProfileID)) return;
  Form().Get<TEditState>("TT_E_RightProfile").Text = RightProfileName(*m_iface, RightProfileID);
}

void TTaviTelIfDlg::Confirm() {
  // Everything that can refuse the input comes before the first value is stored, so a dialog that
  // stays open has not stored half of its settings.
  if (!m_iface || !AcceptAnyItem(this, 0)) return KeepOpen();
  TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("TT_CB_Enabled").Checked();
  const TPortInput input = CheckPortInput(m_port, *m_iface, active);
  if (input != TPortInput::Valid) {
    // Brings up the port page first, since the problem concerns controls that another page may be
    // hiding.
    f.Get<TPageControlState>(kPages).ActivePage = kPortPage;
    ShowPortProblem(*this, m_port, input);
    return KeepOpen();
  }
  m_port.Store(m_iface->Port());
  m_iface->SetDescription(f.Get<TEditState>("TT_E_Description").Text);
  m_iface->SetEnabled(active);
  m_iface->MDaskMode = f.Get<TCheckBoxState>("ChB_MDaskMode").Checked();
  StoreRightProfile(*m_iface, RightProfileID);
  ReplaceMappings(true);
  ReplaceMappings(false);
  // Only the items' references are given back. The resources themselves stay in the interface
  // through the references of its lists.
  ReleaseItems(*m_ics, false);
  ReleaseItems(*m_ils, false);
  m_iface->Protocol = ProtocolType();
  const int priority = f.Get<TComboBoxState>(kPriority).ItemIndex;
  // No selection gives an index below zero, and then the old priority stays. The values are
  // changed in a copy and handed back as a whole, which keeps the other user values.
  if (priority >= 0) {
    TUserValues values = m_iface->Values();
    values.Priority = priority;
    m_iface->TakeValues(values);
  }
  // Dropping the backups makes the additions and removals final: FormClose finds nothing to
  // restore, and the references to removed resources are given back.
  m_savedKeys.reset();
  m_savedIlluminators.reset();
}

void TTaviTelIfDlg::ReplaceMappings(bool inputs) {
  CTaviTelDlg_LVObj& object = inputs ? static_cast<CTaviTelDlg_LVObj&>(*m_vis) : *m_vos;
  TLocalRessourceLinkList& links =
      inputs ? static_cast<TLocalRessourceLinkList&>(m_iface->VideoInputLinks) : m_iface->VideoOutputLinks;
  TListViewState& list = *object.ListView;
  // The lock covers emptying, filling and resolving, so nobody who takes the same lock sees the
  // list half filled.
  CAutoLock<TLocalRessourceLinkList> lock(links);
  // The old mappings let their video inputs or outputs go before they are released.
  links.ReleaseAll();
  links.Clear();
  for (int i = 0; i < list.Count(); ++i) {
    TListItem& item = list.Item(i);
    // The item's reference passes to the interface's list, and Data is set to null so that it
    // isn't released a second time. A copy the list refuses keeps its Data, and FormClose releases
    // it.
    auto* copy = LinkOf(item);
    // A second mapping of a local id stays with its item.
    if (copy && links.AddLink(copy)) item.Data = nullptr;
  }
  // References are resolved in a second pass, once all the new mappings are in the list.
  for (int32_t i = 0; i < links.Count(); ++i) links.Get(i)->ResolveReferences();
}

// The links flag picks the cast and has to fit the list. Data becomes null with the release, so a
// second call does nothing; the rows themselves remain.
void TTaviTelIfDlg::ReleaseItems(CTaviTelDlg_LVObj& object, bool links) {
  TListViewState& list = *object.ListView;
  for (int i = 0; i < list.Count(); ++i) {
    TListItem& item = list.Item(i);
    if (!item.Data) continue;
    if (links) LinkOf(item)->Release();
    else ResourceOf(item)->Release();
    item.Data = nullptr;
  }
}

void TTaviTelIfDlg::FormClose() {
  // After OK these are just the copies the interface's lists refused; otherwise they are all the
  // copies.
  ReleaseItems(*m_vis, true);
  ReleaseItems(*m_vos, true);
  if (!m_iface) return;
  // A backup that is still there means that Confirm did not go through, so the keys go back to
  // those that were loaded.
  if (m_savedKeys) {
    // All shown keys are taken out first, new and old alike, so that Restore doesn't add a key
    // that is still in the list. The backup's references keep the old ones alive in between.
    for (int i = 0; i < m_ics->ListView->Count(); ++i) TakeOut(m_ics->ListView->Item(i), true);
    m_savedKeys->Restore(m_iface->Contacts);
    m_savedKeys.reset();
  }
  if (m_savedIlluminators) {
    for (int i = 0; i < m_ils->ListView->Count(); ++i) TakeOut(m_ils->ListView->Item(i), false);
    m_savedIlluminators->Restore(m_iface->Illuminators);
    m_savedIlluminators.reset();
  }
}
