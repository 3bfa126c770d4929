/*
 * Edits one monitor group, makes a new one, or changes the common fields of several at once.
 * FormActivate loads the controls and fills the working lists WorkMonitors and WorkDivertGroups,
 * from which the two list views are drawn. OkClick checks all input before writing it to the
 * group, while CancelClick and FormClose give back what the dialog holds. List rows, working lists
 * and the group's own lists share reference-counted entries, each holder with its own reference.
 * Outputs picked in this showing are marked and remembered in m_marked, so that Cancel can unmark
 * them.
 */
#include "setup/logic/monitor_group_dialog.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <tuple>

#include "dialogs/common/dialog_services.h"
#include "server/match/setup_templates.h"
#include "setup/actioneditor/match_actions_lv_if.h"
#include "setup/logic/entry_rows.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr char kName[] = "MG_E_Name";
constexpr char kDescription[] = "MG_E_Description";
constexpr char kId[] = "MG_E_MonitorGroupID";
constexpr char kActive[] = "MG_CB_Enabled";
constexpr char kPages[] = "MG_PC_Parameters";
constexpr char kAckByOverride[] = "MG_CB_AckByOverride";
constexpr char kQuitByOverride[] = "MG_CB_QuitByOverride";
constexpr char kTryToFill[] = "MG_CB_TryToFill";
constexpr char kCanBeDisabled[] = "MG_CB_CanBeDisabled";
constexpr char kAckByMDask[] = "MG_CB_AckByMDask";
constexpr char kLastAfterQuit[] = "MG_CB_LastAfterQuit";
constexpr char kPopupIfEqual[] = "MG_RG_PopupIfEqual";
constexpr char kCycleActive[] = "MG_CB_AutoCycleActive";
constexpr char kCycleTime[] = "MG_SE_AutoCycleTime";
constexpr char kCycleTimeLabel[] = "MG_L_AutoCycleTime";
constexpr char kCycleUnit[] = "MG_L_AutoCycleUnit";
constexpr char kOnlyIfAllAck[] = "MG_RG_OnlyIfAllAck";
constexpr char kSecondAck[] = "MG_CB_SecondAcknowledge";
// Page indexes follow the order in which the constructor adds the tab sheets: General, Timeout,
// Actions.
constexpr int kGeneralPage = 0;
constexpr int kTimeoutPage = 1;

namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t RemoveOutputs = 10218;
constexpr uint32_t NewGroup = 10230;
constexpr uint32_t NoTarget = 10306;
constexpr uint32_t NoMonitors = 10308;
constexpr uint32_t RemoveDivertGroups = 10352;
}  // namespace Text

// The order is a contract. Entry i describes frame i and must match entry i of ListsOf, or actions
// would be shown and stored under the wrong heading. Entries 0 and 1 are the frames inside the two
// timeout boxes, an index that TTimeoutControls::Frame and UpdateControls rely on.
constexpr TActionFrameLayout kFrameLayouts[TMonitorGroupDlg::kFrames] = {
    {"NeverLV", "MG_GB_NeverActions", "Actions on timeout:", true},
    {"NotAckLV", "MG_GB_NotAckActions", "Actions on timeout:", true},
    {"OnNewLV", "MG_GB_OnNew", "On new alarm", true},
    {"OnNoMoreLV", "MG_GB_OnNoMore", "On no more alarms", true},
    {"OnCantPresentedLV", "MG_GB_OnCantPresented", "On alarm cannot be presented", true},
    {"AckByLV", "MG_GB_AckBy", "Acknowledged by", false},
    {"QuitByLV", "MG_GB_QuitBy", "Quit by", false},
    {"OnEmptyQueueLV", "MG_GB_OnEmptyQueue", "On empty queue", true},
    {"ShowNextLV", "MG_GB_ShowNext", "Show next alarm on", false},
};

// Both arrays hold list, add, remove, up and down in this order. SetDefaults and UpdateControls
// address the controls by these positions.
constexpr const char* kMonitorControls[] = {"MG_LV_Monitors", "MG_BT_AddMonitor", "MG_BT_RemoveMonitor",
                                            "MG_BB_MonitorUp", "MG_BB_MonitorDown"};
constexpr const char* kDivertControls[] = {"MG_LV_MonitorGroups", "MG_BT_AddMonitorGroup",
                                           "MG_BT_RemoveMonitorGroup", "MG_BB_MonitorGroupUp",
                                           "MG_BB_MonitorGroupDown"};

// Tells the shared field helpers which controls hold name, ID, description and active state, and
// how large an ID may be.
constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TMonitorGroupDlg::kMaxGroupID};

// A null list gives an adapter without entries, which SetDefaults uses to empty the frames.
auto Adapter(TMatchTemplateList* list, bool showDelay) { return TemplateListAdapter(list, showDelay); }

// Copies the list but not its entries: both lists then refer to the same objects. The added
// reference belongs to the second list, so either list can let go without affecting the other.
template <class Vector, class T>
void CopyEntries(Vector& from, Vector& to) {
  CAutoLock<Vector> lock(from);
  from.ForEach([&to](T* entry) {
    entry->AddRef();
    to.Add(entry);
  });
}

// Compares by ID, taken from the bound group or, for a reference that has no group bound, from the
// ID stored in it. An unbound reference to group 7 is therefore found when asked for 7.
bool ContainsGroup(CExchangeGroups& groups, int32_t id) {
  CAutoLock<CExchangeGroups> lock(groups);
  bool found = false;
  groups.ForEach([&](CMonitorGroupRef* ref) {
    const int32_t refId = ref->GetGroup() != nullptr ? ref->GetGroup()->GetGlobalID() : ref->GetGroupID();
    if (refId == id) found = true;
  });
  return found;
}

}  // namespace

// Offers only video outputs that are not yet taken. The mark rules out outputs assigned to a
// group, and the search in the working list rules out those already shown in this dialog.
bool TResFilter_Monitors::Accept(TRessource& resource) {
  auto* output = dynamic_cast<TVideoOutput*>(&resource);
  if (output == nullptr || output->GetMonitorGroupMark() != 0) return false;
  CAutoLock<TMonitorList> lock(m_work);
  return m_work.FindByGlobalID(output->GetGlobalID()) == nullptr;
}

// Keeps a group from diverting to itself and from being listed twice.
bool TResFilter_DivertMonGroups::Accept(TRessource& resource) {
  return resource.GetGlobalID() != m_ownId && !ContainsGroup(m_work, resource.GetGlobalID());
}

// Used when choosing a timeout target, where the edited group itself must not be offered. A group
// may well be both a divert group and a target, so the working list is not consulted.
bool TResFilter_NotOneResource::Accept(TRessource& resource) { return resource.GetGlobalID() != m_ownId; }

TMonitorGroupDlg::TMonitorGroupDlg(TSetupSource setup, bool resourcePrototype)
    : TFormPresenter(kMonitorGroupDialogName), m_setup(std::move(setup)), m_resourcePrototype(resourcePrototype) {
  TFormState& form = Form();
  form.Caption = "Monitor group settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 850;
  form.ClientHeight = 760;

  form.Add<TPanelState>("MG_P_Fields");
  for (auto [label, name, caption] : {std::tuple{"MG_L_Name", kName, "Name:"},
                                      std::tuple{"MG_L_Description", kDescription, "Description:"},
                                      std::tuple{"MG_L_MonitorGroupID", kId, "Global ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "MG_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "MG_P_Fields");
  }
  AddCaptioned<TCheckBoxState>(form, kActive, "MG_P_Fields", "Active");

  form.Add<TPageControlState>(kPages);
  AddCaptioned<TTabSheetState>(form, "MG_TS_General", kPages, "General");
  AddCaptioned<TTabSheetState>(form, "MG_TS_Timeout", kPages, "Timeout");
  AddCaptioned<TTabSheetState>(form, "MG_TS_Actions", kPages, "Actions");

  form.Add<TPanelState>("MG_P_Lists", "MG_TS_General").Layout = TLayout::Columns;
  BuildList({kMonitorControls[0], kMonitorControls[1], kMonitorControls[2], kMonitorControls[3], kMonitorControls[4]},
            "Monitors:");
  BuildList({kDivertControls[0], kDivertControls[1], kDivertControls[2], kDivertControls[3], kDivertControls[4]},
            "Divert monitor groups:");
  form.Add<TPanelState>("MG_P_Options", "MG_TS_General").Layout = TLayout::Columns;
  form.Add<TPanelState>("MG_P_Checks", "MG_P_Options");
  for (auto [name, caption] : {std::pair{kAckByOverride, "Acknowledged by override"},
                               std::pair{kQuitByOverride, "Quit by override"}, std::pair{kTryToFill, "Try to fill"},
                               std::pair{kCanBeDisabled, "Can be disabled"},
                               std::pair{kAckByMDask, "Acknowledged by MDask"},
                               std::pair{kLastAfterQuit, "Present newest alarm after quit"}})
    AddCaptioned<TCheckBoxState>(form, name, "MG_P_Checks", caption);
  auto& popup = AddCaptioned<TRadioGroupState>(form, kPopupIfEqual, "MG_P_Options", "On equal priority");
  popup.Items = {"Stack", "Popup"};
  AddCaptioned<TGroupBoxState>(form, "MG_GB_AutoCycle", "MG_P_Options", "Auto cycle");
  AddCaptioned<TCheckBoxState>(form, kCycleActive, "MG_GB_AutoCycle", "Active");
  form.Add<TPanelState>("MG_P_CycleTime", "MG_GB_AutoCycle").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, kCycleTimeLabel, "MG_P_CycleTime", "Time:").FocusControl = kCycleTime;
  auto& cycle = form.Add<TSpinEditState>(kCycleTime, "MG_P_CycleTime");
  cycle.MinValue = 1;
  // The field holds seconds and OkClick multiplies them by 1000. The maximum gives 2000000000,
  // which still fits a signed 32-bit integer; a larger limit could overflow.
  cycle.MaxValue = 2000000;
  cycle.SetValue(1);
  AddCaptioned<TLabelState>(form, kCycleUnit, "MG_P_CycleTime", "s");
  AddCaptioned<TRadioGroupState>(form, kOnlyIfAllAck, "MG_GB_AutoCycle", "Only").Items = {"If all acknowl.",
                                                                                         "On all alarms"};

  form.Add<TPanelState>("MG_P_Timeouts", "MG_TS_Timeout").Layout = TLayout::Columns;
  BuildTimeout(
      {"MG_GB_Never", "MG_CB_NeverPresentdedActive", "MG_SE_TimeoutYet", "MG_L_NeverMs",
       {"MG_RB_AcknowledgeNever", "MG_RB_OuitNever", "MG_RB_MoveToNever", "MG_RB_CopyToNever",
        "MG_RB_UserSpecificNever"},
       "MG_E_NeverToAction", "MG_BT_NeverToAction", 0},
      "Alarm never presented");
  BuildTimeout({"MG_GB_NotAck", "MG_CB_PresentdedActive", "MG_SE_TimeoutNot", "MG_L_NotAckMs",
                {"MG_RB_Acknowledge", "MG_RB_Ouit", "MG_RB_MoveTo", "MG_RB_CopyTo", "MG_RB_UserSpecific"},
                "MG_E_ToAction", "MG_BT_ToAction", 1},
               "Alarm presented but not acknowledged");

  form.Add<TPanelState>("MG_P_Actions1", "MG_TS_Actions").Layout = TLayout::Columns;
  form.Add<TPanelState>("MG_P_Actions2", "MG_TS_Actions").Layout = TLayout::Columns;
  for (size_t i = 0; i < kFrames; ++i) {
    const TActionFrameLayout& shape = kFrameLayouts[i];
    // Frames 0 and 1 already have their boxes from BuildTimeout. Frames 2 to 4 go into the first
    // row of the Actions page and 5 to 8 into the second; the last box also receives the second
    // acknowledge check box.
    if (i >= 2) {
      AddCaptioned<TGroupBoxState>(form, shape.Box, i < 5 ? "MG_P_Actions1" : "MG_P_Actions2", shape.Caption);
      if (i + 1 == kFrames) AddCaptioned<TCheckBoxState>(form, kSecondAck, shape.Box, "Second acknowledge");
    }
    // A frame is created inside its box, so the box has to be added first, either just above or by
    // BuildTimeout.
    m_frames[i].emplace(*this, shape.Name, shape.Box);
    m_frames[i]->Resize(170, 160);
  }

  AddCaptioned<TButtonState>(form, "MG_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "MG_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "MG_BT_Ok";
  form.CancelButton = "MG_BT_Cancel";
  InstallDialogKeyHandlers(*this);

  On("MG_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("MG_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
  On(kCycleActive, TEventKind::Click, [this](TFormEvent&) { UpdateControls(); });
  // Typing is filtered to digits as keys arrive. The upper limit is applied on key up, when the
  // edit already contains the new text.
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxGroupID); });
}

// Rows and targets are held as raw pointers with a counted reference, so they have to be given
// back by hand.
TMonitorGroupDlg::~TMonitorGroupDlg() {
  ReleaseRows(kMonitorControls[0]);
  ReleaseRows(kDivertControls[0]);
  DropTargets();
}

// Builds one list with its buttons and wires it up. Monitors and divert groups use the same layout
// and differ only in the add and remove methods called.
void TMonitorGroupDlg::BuildList(const TListControls& c, const char* caption) {
  TFormState& form = Form();
  const std::string panel = std::string(c.List) + "_Panel";
  form.Add<TPanelState>(panel, "MG_P_Lists");
  AddCaptioned<TLabelState>(form, (std::string(c.List) + "_Label").c_str(), panel.c_str(), caption).FocusControl = c.List;
  auto& rows = form.Add<TListViewState>(c.List, panel);
  rows.Columns = {{"Global ID", 60}, {"Name", 140}};
  rows.MultiSelect = true;
  rows.ReadOnly = true;
  rows.Bounds = {0, 0, 220, 110};
  const std::string buttons = std::string(c.List) + "_Buttons";
  form.Add<TPanelState>(buttons, panel).Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, c.Add, buttons.c_str(), "Add ...");
  AddCaptioned<TButtonState>(form, c.Remove, buttons.c_str(), "Remove");
  AddCaptioned<TButtonState>(form, c.Up, buttons.c_str(), "\u25b2").Hint = "Up";
  AddCaptioned<TButtonState>(form, c.Down, buttons.c_str(), "\u25bc").Hint = "Down";

  // This compares pointers, not text. It works because the constructor passes the very elements of
  // kMonitorControls; an equal name from elsewhere might not match.
  const bool monitors = c.List == kMonitorControls[0];
  auto add = [this, monitors] { monitors ? AddMonitors() : AddDivertGroups(); };
  auto remove = [this, monitors] { monitors ? RemoveMonitors() : RemoveDivertGroups(); };
  // The handlers run long after c, a temporary of the constructor, is gone, so they capture a
  // copy.
  const TListControls controls = c;
  On(c.Add, TEventKind::Click, [add](TFormEvent&) { add(); });
  On(c.Remove, TEventKind::Click, [remove](TFormEvent&) { remove(); });
  On(c.Up, TEventKind::Click, [this, controls](TFormEvent&) { Move(controls, true); });
  On(c.Down, TEventKind::Click, [this, controls](TFormEvent&) { Move(controls, false); });
  // A double click adds entries, just like the add button; it does not open the clicked row.
  On(c.List, TEventKind::DoubleClick, [add](TFormEvent&) { add(); });
  BindInsertDeleteKeys(*this, c.List, add, remove);
  On(c.List, TEventKind::MouseDown, [this, controls](TFormEvent&) {
    SelectFocusedRow(Form().Get<TListViewState>(controls.List));
    UpdateControls();
  });
  On(c.List, TEventKind::SelectItem, [this](TFormEvent&) { UpdateControls(); });
  On(c.List, TEventKind::Enter, [this](TFormEvent&) { UpdateControls(); });
}

// Builds one of the two timeout boxes: active switch, time, five reactions, target field and an
// empty group box into which the constructor later puts the action frame.
void TMonitorGroupDlg::BuildTimeout(const TTimeoutControls& c, const char* caption) {
  TFormState& form = Form();
  AddCaptioned<TGroupBoxState>(form, c.Box, "MG_P_Timeouts", caption);
  const std::string top = std::string(c.Box) + "_Top";
  form.Add<TPanelState>(top, c.Box).Layout = TLayout::Columns;
  AddCaptioned<TCheckBoxState>(form, c.Active, top.c_str(), "Active:");
  auto& value = form.Add<TSpinEditState>(c.Value, top);
  value.MinValue = 100;
  // Kept below the largest signed 32-bit value, 2147483647.
  value.MaxValue = 2000000000;
  value.Increment = 100;
  value.SetValue(100);
  AddCaptioned<TLabelState>(form, c.Unit, top.c_str(), "ms");
  AddCaptioned<TLabelState>(form, (std::string(c.Box) + "_After").c_str(), c.Box, "after the timeout:");
  // The order matches the reaction codes: position 0 stands for code 1 and position 4 for code 5.
  const char* captions[] = {"Acknowledge alarm", "Quit alarm", "Move alarm to", "Copy alarm to", "User specific:"};
  for (size_t i = 0; i < c.Reactions.size(); ++i) AddCaptioned<TRadioButtonState>(form, c.Reactions[i], c.Box, captions[i]);
  const std::string target = std::string(c.Box) + "_Target";
  form.Add<TPanelState>(target, c.Box).Layout = TLayout::Columns;
  // The target is read-only text, since it can be set only by picking a group through the button.
  SetEditReadOnly(form.Add<TEditState>(c.Target, target), true);
  AddCaptioned<TButtonState>(form, c.TargetButton, target.c_str(), "Monitor group");
  AddCaptioned<TGroupBoxState>(form, kFrameLayouts[c.Frame].Box, c.Box, kFrameLayouts[c.Frame].Caption);

  On(c.Active, TEventKind::Click, [this](TFormEvent&) { UpdateControls(); });
  for (const char* radio : c.Reactions) On(radio, TEventKind::Click, [this](TFormEvent&) { UpdateControls(); });
  const TTimeoutControls controls = c;
  On(c.TargetButton, TEventKind::Click, [this, controls](TFormEvent&) {
    // The conditional yields the member itself, not a copy, so ChooseTarget can replace the
    // pointer that the dialog holds.
    ChooseTarget(controls, controls.Frame == 0 ? NeverTarget : NotAckTarget);
  });
}

// Returns the group's nine action lists in the order of kFrameLayouts. The pointers lead into g
// and are valid only as long as g exists.
std::array<TMatchTemplateList*, TMonitorGroupDlg::kFrames> TMonitorGroupDlg::ListsOf(CMonitorGroup& g) {
  return {&g.NotPresentedUser(), &g.NotAckUser(), &g.OnNewAlarm(), &g.OnNoMoreAlarms(), &g.OnAlarmCannotBePresented(),
          &g.AckBy(),           &g.QuitBy(),     &g.OnEmptyQueue(), &g.ShowNextAlarmOn()};
}

namespace {
// Gives the methods outside the constructor the control names of a timeout box. The values in
// kNever and kNotAck repeat those passed to BuildTimeout, so a renamed control must be changed in
// both places.
struct TTimeoutNames {
  const char* Active;
  const char* Value;
  const char* Unit;
  std::array<const char*, 5> Reactions;
  const char* Target;
  const char* TargetButton;
  const char* FrameBox;
};
constexpr TTimeoutNames kNever{"MG_CB_NeverPresentdedActive", "MG_SE_TimeoutYet", "MG_L_NeverMs",
                               {"MG_RB_AcknowledgeNever", "MG_RB_OuitNever", "MG_RB_MoveToNever", "MG_RB_CopyToNever",
                                "MG_RB_UserSpecificNever"},
                               "MG_E_NeverToAction", "MG_BT_NeverToAction", "MG_GB_NeverActions"};
constexpr TTimeoutNames kNotAck{"MG_CB_PresentdedActive", "MG_SE_TimeoutNot", "MG_L_NotAckMs",
                                {"MG_RB_Acknowledge", "MG_RB_Ouit", "MG_RB_MoveTo", "MG_RB_CopyTo", "MG_RB_UserSpecific"},
                                "MG_E_ToAction", "MG_BT_ToAction", "MG_GB_NotAckActions"};

// The chosen reaction code (1 to 5) of a timeout box.
int ReactionOf(const TFormState& form, const TTimeoutNames& names) {
  // The index of the checked button plus one is the code, so the third button, "Move alarm to",
  // gives 3. With no button checked the result is to acknowledge.
  for (size_t i = 0; i < names.Reactions.size(); ++i)
    if (form.Get<TRadioButtonState>(names.Reactions[i]).Checked) return static_cast<int>(i) + 1;
  return TIMEOUT_ACKNOWLEDGE;
}
// The reverse of ReactionOf: code 3 checks the button at index 2. The range test comes first
// because the code serves as an array index; a stored 0 or 9 is shown as acknowledge.
void ShowReaction(TFormState& form, const TTimeoutNames& names, int32_t code) {
  if (code < TIMEOUT_ACKNOWLEDGE || code > TIMEOUT_USER_ACTIONS) code = TIMEOUT_ACKNOWLEDGE;
  form.CheckRadio(names.Reactions[static_cast<size_t>(code - 1)]);
}
}  // namespace

int TMonitorGroupDlg::Reaction(const TTimeoutControls& controls) const {
  return ReactionOf(Form(), controls.Frame == 0 ? kNever : kNotAck);
}

// Only the resource prototype gives the frames a logical resource, and each frame has its own
// handler.
void TMonitorGroupDlg::FormCreate() {
  if (!m_resourcePrototype) return;
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->SetLogicalRessource(&m_handlers[i]);
}

// Puts the General page and the action frames into a known state. With on set, the controls are
// usable and show the defaults of a new group; otherwise they are disabled and the radio groups
// show no choice, as needed when several groups are edited together.
void TMonitorGroupDlg::SetDefaults(bool on) {
  TFormState& form = Form();
  for (const auto* controls : {kMonitorControls, kDivertControls})
    for (int i = 1; i < 5; ++i) form.Control(controls[i]).Enabled = on;
  for (const char* name : {kAckByOverride, kQuitByOverride, kTryToFill, kCanBeDisabled, kAckByMDask, kLastAfterQuit,
                           kPopupIfEqual, kCycleActive, kCycleTime, kOnlyIfAllAck})
    form.Control(name).Enabled = on;
  auto check = [&form](const char* box, bool value) { form.Get<TCheckBoxState>(box).SetChecked(value); };
  check(kAckByOverride, true);
  check(kTryToFill, true);
  check(kAckByMDask, true);
  check(kQuitByOverride, false);
  check(kCanBeDisabled, false);
  check(kCycleActive, false);
  form.Get<TRadioGroupState>(kPopupIfEqual).ItemIndex = on ? 0 : -1;
  if (on) form.Get<TSpinEditState>(kCycleTime).SetValue(1);
  form.Get<TRadioGroupState>(kOnlyIfAllAck).ItemIndex = on ? 1 : -1;
  const TColour colour = on ? TColour::Window : TColour::InactiveBorder;
  for (const char* name : {kMonitorControls[0], kDivertControls[0], kCycleTime}) form.Control(name).Colour = colour;
  // Detaches the frames from the lists of the group shown before, so they start empty in every
  // mode.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->AttachInterface(Adapter(nullptr, kFrameLayouts[i].ShowDelay));
}

// Prepares each showing in two stages: everything left from the last one is dropped and the
// defaults are set, then the chosen mode overrides them. AddMode is tested first and wins over
// MultiEdit. The fill methods and UpdateControls come last, because they read what the earlier
// steps have set.
void TMonitorGroupDlg::FormActivate() {
  TFormState& form = Form();
  if (m_resourcePrototype)
    for (auto& frame : m_frames) frame->UpdateLogicalRessourceField();
  Answered = false;
  form.Get<TPageControlState>(kPages).ActivePage = kGeneralPage;
  // Needed because editing several groups disables the pages, and the same dialog object is shown
  // again later.
  form.Control(kPages).Enabled = true;
  ReleaseRows(kMonitorControls[0]);
  ReleaseRows(kDivertControls[0]);
  WorkMonitors.Clear();
  WorkDivertGroups.Clear();
  DropTargets();
  // Forgets the outputs without unmarking them; taking marks back is left to CancelClick.
  m_marked.clear();
  SetDefaults(true);

  auto check = [&form](const char* box, bool value) { form.Get<TCheckBoxState>(box).SetChecked(value); };
  form.Get<TEditState>(kNever.Target).Text.clear();
  form.Get<TEditState>(kNotAck.Target).Text.clear();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    MultiEdit = false;
    Current = nullptr;
    // Without a setup there is no group list to pass, and the helper receives null.
    ProposeNewObject(form, kFields, Text::NewGroup, setup != nullptr ? &setup->MonitorGroups() : nullptr);
    for (const TTimeoutNames* t : {&kNever, &kNotAck}) {
      check(t->Active, false);
      form.Get<TSpinEditState>(t->Value).SetValue(100);
      ShowReaction(form, *t, TIMEOUT_ACKNOWLEDGE);
    }
    check(kSecondAck, true);
    // "Present newest alarm after quit" keeps the state it showed last.
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    SetDefaults(false);
    // Only the fields above the pages apply to several groups, matching what OkClick writes in
    // this mode.
    form.Control(kPages).Enabled = false;
  } else if (Current != nullptr) {
    CMonitorGroup& g = *Current;
    ShowOneObject(form, kFields, g);
    check(kAckByOverride, g.AckByOverride);
    check(kQuitByOverride, g.QuitByOverride);
    check(kTryToFill, g.TryToFill);
    check(kCanBeDisabled, g.CanBeDisabled);
    check(kAckByMDask, g.AckByMDask);
    check(kLastAfterQuit, g.LastToFirst);
    form.Get<TRadioGroupState>(kPopupIfEqual).ItemIndex = g.PopupIfEqual ? 1 : 0;
    check(kCycleActive, g.AutoCycleActive);
    // The group stores milliseconds and the field shows seconds: 30000 appears as 30.
    form.Get<TSpinEditState>(kCycleTime).SetValue(g.AutoCycleTime / 1000);
    // The items run opposite to the flag: true selects item 0, "If all acknowl.", and false item
    // 1, "On all alarms". OkClick reverses this by testing for 0.
    form.Get<TRadioGroupState>(kOnlyIfAllAck).ItemIndex = g.OnlyIfAllAck ? 0 : 1;
    // From here on, adding works on the copies, so new entries stay out of the group until OK.
    CopyEntries<TMonitorList, CMonitorEntry>(g.Monitors(), WorkMonitors);
    CopyEntries<CExchangeGroups, CMonitorGroupRef>(g.ExchangeGroups(), WorkDivertGroups);
    check(kNever.Active, g.TimeoutNotPresentedActive);
    form.Get<TSpinEditState>(kNever.Value).SetValue(g.TimeoutNotPresentedValue);
    ShowReaction(form, kNever, g.TimeoutNotPresentedWhatToDo);
    check(kNotAck.Active, g.TimeoutNotAckActive);
    form.Get<TSpinEditState>(kNotAck.Value).SetValue(g.TimeoutNotAckValue);
    ShowReaction(form, kNotAck, g.TimeoutNotAckWhatToDo);
    // The dialog holds its own reference to each target, which DropTargets gives back.
    ReplaceHeld(NeverTarget, g.GetNotPresentedTarget());
    ReplaceHeld(NotAckTarget, g.GetNotAckTarget());
    if (NeverTarget != nullptr) form.Get<TEditState>(kNever.Target).Text = NeverTarget->GetName();
    if (NotAckTarget != nullptr) form.Get<TEditState>(kNotAck.Target).Text = NotAckTarget->GetName();
    const auto lists = ListsOf(g);
    // Replaces the empty adapters that SetDefaults attached with adapters for this group's lists.
    for (size_t i = 0; i < kFrames; ++i) m_frames[i]->AttachInterface(Adapter(lists[i], kFrameLayouts[i].ShowDelay));
    check(kSecondAck, g.ShowNextAlarmOnSecondAck);
  }
  form.ActiveControl = AddMode ? kName : kDescription;
  ShowMonitors();
  ShowDivertGroups();
  UpdateControls();
}

// Redraws the list view from WorkMonitors. The old rows are released first, because each row owns
// a reference to its entry.
void TMonitorGroupDlg::ShowMonitors() {
  auto& rows = Form().Get<TListViewState>(kMonitorControls[0]);
  ReleaseRows(kMonitorControls[0]);
  CAutoLock<TMonitorList> lock(WorkMonitors);
  rows.BeginUpdate();
  WorkMonitors.ForEach([&rows](CMonitorEntry* entry) {
    TVideoOutput* output = entry->GetVideoOutput();
    // This reference belongs to the row, so the entry stays valid for the row even after it has
    // left the working list.
    entry->AddRef();
    // An entry without a video output is still shown, with ID 0 and no name, so that it can be
    // selected and removed.
    AddEntryRow(rows, output != nullptr ? output->GetGlobalID() : 0, output != nullptr ? output->GetName() : "", entry);
  });
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  rows.EndUpdate();
  UpdateControls();
}

// Works like ShowMonitors for the divert groups. A reference with no group bound shows its stored
// ID and an empty name.
void TMonitorGroupDlg::ShowDivertGroups() {
  auto& rows = Form().Get<TListViewState>(kDivertControls[0]);
  ReleaseRows(kDivertControls[0]);
  CAutoLock<CExchangeGroups> lock(WorkDivertGroups);
  rows.BeginUpdate();
  WorkDivertGroups.ForEach([&rows](CMonitorGroupRef* ref) {
    CMonitorGroup* group = ref->GetGroup();
    ref->AddRef();
    AddEntryRow(rows, group != nullptr ? group->GetGlobalID() : ref->GetGroupID(),
                group != nullptr ? group->GetName() : "", ref);
  });
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  rows.EndUpdate();
  UpdateControls();
}

// Derives the enabled state of the controls from the present input, so handlers call it after each
// change. It leaves at once when several groups are edited, since it would otherwise enable
// controls that SetDefaults has switched off.
void TMonitorGroupDlg::UpdateControls() {
  if (MultiEdit) return;
  TFormState& form = Form();
  for (const auto* c : {kMonitorControls, kDivertControls}) {
    const auto& rows = form.Get<TListViewState>(c[0]);
    form.Control(c[2]).Enabled = rows.Selected() != nullptr && rows.Count() > 0;
    form.Control(c[3]).Enabled = CanMoveSelectedRow(rows, true, true);
    form.Control(c[4]).Enabled = CanMoveSelectedRow(rows, false, true);
  }
  for (size_t t = 0; t < 2; ++t) {
    const TTimeoutNames& n = t == 0 ? kNever : kNotAck;
    const bool on = form.Get<TCheckBoxState>(n.Active).Checked();
    const int reaction = ReactionOf(form, n);
    for (const char* name : {n.Value, n.Unit, n.Target}) form.Control(name).Enabled = on;
    for (const char* radio : n.Reactions) form.Control(radio).Enabled = on;
    // A target makes sense only for moving or copying, so the button stays disabled for the other
    // reactions even while the timeout is active.
    form.Control(n.TargetButton).Enabled = on && (reaction == TIMEOUT_MOVE || reaction == TIMEOUT_COPY);
    // t serves as the frame index too: frame 0 belongs to the "never presented" box and frame 1 to
    // the "not acknowledged" box. Their actions are open only for the user specific reaction.
    if (on && reaction == TIMEOUT_USER_ACTIONS)
      m_frames[t]->EnableList();
    else
      m_frames[t]->DisableList();
  }
  const bool cycling = form.Get<TCheckBoxState>(kCycleActive).Checked();
  // Auto cycle and "Try to fill" exclude each other. Switching the cycle off makes the box usable
  // again but does not restore its earlier check mark.
  if (cycling) form.Get<TCheckBoxState>(kTryToFill).SetChecked(false);
  form.Control(kTryToFill).Enabled = !cycling;
  for (const char* name : {kOnlyIfAllAck, kCycleTime, kCycleTimeLabel, kCycleUnit}) form.Control(name).Enabled = cycling;
}

namespace {
// Receives the resources picked in the browser. The browser knows only a plain function and an
// untyped pointer, so Add turns self back into the adder that AddMonitors passed along.
struct TMonitorAdder {
  TMonitorList& Work;
  std::vector<TVideoOutput*>& Marked;
  static void Add(void* self, TRessource& resource) {
    auto* adder = static_cast<TMonitorAdder*>(self);
    auto* output = dynamic_cast<TVideoOutput*>(&resource);
    if (output == nullptr) return;
    CAutoLock<TMonitorList> lock(adder->Work);
    // No AddRef is made here: the working list takes over the reference with which the entry is
    // created.
    adder->Work.Add(new CMonitorEntry(output, true));
    // The mark is set at once, so the filter stops offering this output. Storing it in Marked lets
    // CancelClick undo the mark.
    output->SetMonitorGroupMark(1);
    adder->Marked.push_back(output);
  }
};
// Counterpart of TMonitorAdder for divert groups. It needs no marks, because its filter looks only
// at the working list and the group's own ID.
struct TDivertAdder {
  CExchangeGroups& Work;
  static void Add(void* self, TRessource& resource) {
    auto* group = dynamic_cast<CMonitorGroup*>(&resource);
    if (group == nullptr) return;
    auto* ref = new CMonitorGroupRef(group->GetGlobalID());
    // Binding at once lets the list show the name of the group and not just its ID.
    ref->Bind(group);
    CExchangeGroups& work = static_cast<TDivertAdder*>(self)->Work;
    CAutoLock<CExchangeGroups> lock(work);
    work.Add(ref);
  }
};
}  // namespace

void TMonitorGroupDlg::AddMonitors() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // The button's state is tested here because double click and the insert key lead to this method
  // without pressing it.
  if (!form.IsUsable(kMonitorControls[1]) || setup == nullptr) return;
  auto& rows = form.Get<TListViewState>(kMonitorControls[0]);
  // Filter and adder live on the stack and are used by the browser through references and
  // pointers, so they must stay in scope until ShowModal returns.
  TResFilter_Monitors filter(WorkMonitors);
  TMonitorAdder adder{WorkMonitors, m_marked};
  TDlgBrowseResourceList browser(this, 0, 0, true, BrowseText::Interface, true, &rows, &TMonitorAdder::Add, &adder,
                                 &filter, setup->VideoOutputs(), BrowseText::VideoOutputs);
  if (DialogServices().ShowModal(browser) != ModalResult::Ok) return;
  ShowMonitors();
  rows.SelectOnly(nullptr);
  form.ActiveControl = kMonitorControls[0];
  UpdateControls();
}

// Removes the selected monitors after one question for all of them. For an existing group the
// entry leaves the group's own list here as well, without waiting for OK.
void TMonitorGroupDlg::RemoveMonitors() {
  TFormState& form = Form();
  if (!form.IsUsable(kMonitorControls[2])) return;
  if (ConfirmDialogById(0, Text::RemoveOutputs, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) return;
  auto& rows = form.Get<TListViewState>(kMonitorControls[0]);
  DeleteSelectedEntryRows(rows, [this](void* data) {
    auto* entry = static_cast<CMonitorEntry*>(data);
    if (TVideoOutput* output = entry->GetVideoOutput()) {
      // Makes the output available to the filter again. Taking it out of m_marked keeps
      // CancelClick from handling an output that is no longer part of this choice.
      output->SetMonitorGroupMark(0);
      std::erase(m_marked, output);
    }
    // Each list gives back its own reference, and only if it really contained the entry. An entry
    // added in this showing is in the working list but not yet in the group, so just one of the
    // two releases applies.
    if (WorkMonitors.RemoveElement(entry)) entry->Release();
    if (!AddMode && !MultiEdit && Current != nullptr) {
      CAutoLock<TMonitorList> lock(Current->Monitors());
      if (Current->Monitors().RemoveElement(entry)) entry->Release();
    }
  });
  UpdateControls();
  SelectFocusedRow(rows);
  form.ActiveControl = kMonitorControls[0];
}

void TMonitorGroupDlg::AddDivertGroups() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (!form.IsUsable(kDivertControls[1]) || setup == nullptr) return;
  auto& rows = form.Get<TListViewState>(kDivertControls[0]);
  // A new group has no ID to exclude yet, so 0 is passed as its own ID.
  TResFilter_DivertMonGroups filter(WorkDivertGroups, AddMode || Current == nullptr ? 0 : Current->GetGlobalID());
  TDivertAdder adder{WorkDivertGroups};
  TDlgBrowseResourceList browser(this, 0, 0, false, 0, true, &rows, &TDivertAdder::Add, &adder, &filter,
                                 setup->MonitorGroups(), BrowseText::MonitorGroups);
  if (DialogServices().ShowModal(browser) != ModalResult::Ok) return;
  ShowDivertGroups();
  rows.SelectOnly(nullptr);
  form.ActiveControl = kDivertControls[0];
  UpdateControls();
}

// Follows RemoveMonitors step by step, including the immediate removal from an existing group, but
// has no output marks to reset.
void TMonitorGroupDlg::RemoveDivertGroups() {
  TFormState& form = Form();
  if (!form.IsUsable(kDivertControls[2])) return;
  if (ConfirmDialogById(0, Text::RemoveDivertGroups, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) return;
  auto& rows = form.Get<TListViewState>(kDivertControls[0]);
  DeleteSelectedEntryRows(rows, [this](void* data) {
    auto* ref = static_cast<CMonitorGroupRef*>(data);
    if (WorkDivertGroups.RemoveElement(ref)) ref->Release();
    if (!AddMode && !MultiEdit && Current != nullptr) {
      CAutoLock<CExchangeGroups> lock(Current->ExchangeGroups());
      if (Current->ExchangeGroups().RemoveElement(ref)) ref->Release();
    }
  });
  UpdateControls();
  SelectFocusedRow(rows);
  form.ActiveControl = kDivertControls[0];
}

// Moving changes the order of the rows, and it is the row order that OkClick writes to the group.
void TMonitorGroupDlg::Move(const TListControls& c, bool up) {
  MoveSelectedRowByButton(*this, c.List, up ? c.Up : c.Down, up, [this] { UpdateControls(); });
}

// target refers to NeverTarget or NotAckTarget, so the browser replaces the dialog's held pointer
// directly. The field is rewritten only when a choice was made, and is emptied if that choice is
// no group.
void TMonitorGroupDlg::ChooseTarget(const TTimeoutControls& c, CMonitorGroup*& target) {
  TResFilter_NotOneResource filter(AddMode || Current == nullptr ? 0 : Current->GetGlobalID());
  if (BrowseMonitorGroupRef(this, target, &filter)) {
    Form().Get<TEditState>(c.Target).Text = target != nullptr ? target->GetName() : std::string();
    UpdateControls();
  }
}

void TMonitorGroupDlg::Refuse(uint32_t textId, const char* focus) {
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  // The OK button closes the form through its modal result, so a refusal has to cancel that
  // explicitly.
  KeepOpen();
  Form().ActiveControl = focus;
}

// Runs the checks first and writes afterwards, so a refusal leaves the group's settings unchanged.
// The order is timeout targets, ID and name, then the question about missing monitors. After that
// the group is created if needed, and new and existing groups share the same writing steps.
void TMonitorGroupDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  TMonitorGroupList& groups = setup->MonitorGroups();
  if (MultiEdit) {
    // Only the common fields are written; the pages were disabled and their contents mean nothing
    // here.
    WriteSeveralObjects(form, kFields, SourceList);
    Answered = true;
    return;
  }
  for (const TTimeoutNames* t : {&kNever, &kNotAck}) {
    const int reaction = ReactionOf(form, *t);
    CMonitorGroup* target = t == &kNever ? NeverTarget : NotAckTarget;
    // A target is demanded only if the timeout is active and its reaction needs one. An inactive
    // "Move alarm to" without a target passes.
    if (form.Get<TCheckBoxState>(t->Active).Checked() && (reaction == TIMEOUT_MOVE || reaction == TIMEOUT_COPY) &&
        target == nullptr) {
      InfoDialogById(0, Text::NoTarget, 0, ButtonsOK, 0);
      KeepOpen();
      form.Get<TPageControlState>(kPages).ActivePage = kTimeoutPage;
      return;
    }
  }
  int32_t id = 0;
  if (!CheckIdAndName(*this, kFields, groups, Current, id)) return;
  auto& monitorRows = form.Get<TListViewState>(kMonitorControls[0]);
  // A group without monitors is allowed, but only after a Yes. Any other answer keeps the dialog
  // open with the add button focused.
  if (monitorRows.Count() == 0 &&
      ConfirmDialogById(0, Text::NoMonitors, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) {
    KeepOpen();
    form.Get<TPageControlState>(kPages).ActivePage = kGeneralPage;
    form.ActiveControl = kMonitorControls[1];
    return;
  }
  if (AddMode) {
    const auto& text = [&form](const char* edit) { return form.Get<TEditState>(edit).Text; };
    CMonitorGroup* made = setup->Factory().NewMonitorGroup(&setup->ServerInterface(), id, text(kName),
                                                           text(kDescription), form.Get<TCheckBoxState>(kActive).Checked());
    // If the list refuses the new group, the dialog still holds the reference and must release it.
    // The refusal is reported as a double ID and the focus goes to the ID field.
    if (!groups.Add(made)) {
      made->Release();
      return Refuse(Text::DoubleID, kId);
    }
    // From here on a new group is handled like an existing one, and the caller can find it in
    // Current.
    Current = made;
  } else if (Current != nullptr) {
    Current->SetDescription(form.Get<TEditState>(kDescription).Text);
    Current->SetEnabled(form.Get<TCheckBoxState>(kActive).Checked());
  }
  if (Current == nullptr) return;
  CMonitorGroup& g = *Current;
  auto checked = [&form](const char* box) { return form.Get<TCheckBoxState>(box).Checked(); };
  g.TimeoutNotPresentedValue = form.Get<TSpinEditState>(kNever.Value).Value;
  g.TimeoutNotAckValue = form.Get<TSpinEditState>(kNotAck.Value).Value;
  g.AckByOverride = checked(kAckByOverride);
  g.QuitByOverride = checked(kQuitByOverride);
  g.TryToFill = checked(kTryToFill);
  g.CanBeDisabled = checked(kCanBeDisabled);
  g.AckByMDask = checked(kAckByMDask);
  g.LastToFirst = checked(kLastAfterQuit);
  g.PopupIfEqual = form.Get<TRadioGroupState>(kPopupIfEqual).ItemIndex == 1;
  g.AutoCycleActive = checked(kCycleActive);
  // Seconds back to milliseconds: 30 becomes 30000. The field's maximum keeps the product within
  // 32 bits.
  g.AutoCycleTime = form.Get<TSpinEditState>(kCycleTime).Value * 1000;
  g.OnlyIfAllAck = form.Get<TRadioGroupState>(kOnlyIfAllAck).ItemIndex == 0;
  // Writes a list view back in two steps, rows to working list and working list to group, so that
  // both take the row order: rows B, A give B, A in each. Entry is deduced from the list, so one
  // lambda serves monitors and divert groups.
  auto refill = [&form](const char* list, auto& work, auto& target) {
    using Entry = std::remove_pointer_t<decltype(work.Get(0))>;
    const auto& rows = form.Get<TListViewState>(list);
    work.Clear();
    for (int i = 0; i < rows.Count(); ++i)
      if (auto* entry = static_cast<Entry*>(rows.Item(i).Data)) {
        // The rows keep their own references, so clearing the working list cannot destroy an entry
        // that is about to be added again. The working list protects the entries in the same way
        // while the group's list is cleared.
        entry->AddRef();
        work.Add(entry);
      }
    CAutoLock<std::remove_reference_t<decltype(target)>> lock(target);
    target.Clear();
    work.ForEach([&target](Entry* entry) {
      entry->AddRef();
      target.Add(entry);
    });
  };
  refill(kMonitorControls[0], WorkMonitors, g.Monitors());
  refill(kDivertControls[0], WorkDivertGroups, g.ExchangeGroups());
  g.TimeoutNotPresentedActive = checked(kNever.Active);
  g.TimeoutNotAckActive = checked(kNotAck.Active);
  g.TimeoutNotPresentedWhatToDo = ReactionOf(form, kNever);
  g.TimeoutNotAckWhatToDo = ReactionOf(form, kNotAck);
  // The targets are stored whatever the reaction is, and also when the timeout is inactive. The
  // dialog's own references remain until FormClose.
  g.SetNotPresentedTarget(NeverTarget);
  g.SetNotAckTarget(NotAckTarget);
  const auto lists = ListsOf(g);
  // Uses the same index for frame, list and delay setting as FormActivate did when loading.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->StoreItems(Adapter(lists[i], kFrameLayouts[i].ShowDelay));
  g.ShowNextAlarmOnSecondAck = checked(kSecondAck);
  // The marked outputs now belong to the group, so their marks must stay; forgetting them here
  // keeps a later Cancel from resetting them.
  m_marked.clear();
  Answered = true;
}

// Unmarks the outputs picked in this showing, so they can be chosen again, and empties rows,
// frames and targets. The working lists are left to FormClose.
void TMonitorGroupDlg::CancelClick() {
  ReleaseRows(kMonitorControls[0]);
  ReleaseRows(kDivertControls[0]);
  for (TVideoOutput* output : m_marked) output->SetMonitorGroupMark(0);
  m_marked.clear();
  for (auto& frame : m_frames) frame->ClearItems();
  DropTargets();
  Answered = true;
}

// Runs after OK and Cancel alike. A form closed without either is cancelled first, which must
// happen while m_marked still names the outputs to unmark. Releasing rows and targets again after
// a Cancel finds nothing left to do.
void TMonitorGroupDlg::FormClose() {
  if (!Answered) CancelClick();
  WorkMonitors.Clear();
  WorkDivertGroups.Clear();
  ReleaseRows(kMonitorControls[0]);
  ReleaseRows(kDivertControls[0]);
  DropTargets();
}

void TMonitorGroupDlg::ReleaseRows(const char* list) {
  ReleaseEntryRows(Form().Get<TListViewState>(list));
}

// Both pointers are null afterwards, so CancelClick, FormClose and the destructor may all call
// this in turn.
void TMonitorGroupDlg::DropTargets() {
  ReleaseAndClear(NeverTarget);
  ReleaseAndClear(NotAckTarget);
}
