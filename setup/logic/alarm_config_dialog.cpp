/*
 * Edits one alarm, creates a new one, or changes the common fields of several, depending on
 * AddMode, MultiEdit and Current, which the caller sets before the showing. FormActivate loads the
 * alarm into the controls, the working camera list and the seven action frames; OkClick checks the
 * input first and writes the alarm only when nothing is refused. Camera entries are reference
 * counted: the alarm's list, WorkCameras and each row hold their own reference. Answered tells
 * FormClose whether a button has already dealt with the showing or whether it must be treated as
 * cancelled.
 */
#include "setup/logic/alarm_config_dialog.h"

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
#include "setupmodel/alarm.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr char kName[] = "AL_E_Name";
constexpr char kDescription[] = "AL_E_Description";
constexpr char kId[] = "AL_E_AlarmID";
constexpr char kActive[] = "AL_CB_Enabled";
constexpr char kPages[] = "AL_PC_AlarmSettings";
constexpr char kCameras[] = "AL_LV_Cameras";
constexpr char kAdd[] = "AL_BT_AddCamera";
constexpr char kRemove[] = "AL_BT_RemoveCamera";
constexpr char kUp[] = "AL_BB_Up";
constexpr char kDown[] = "AL_BB_Down";
constexpr char kPriority[] = "AL_CB_Priority";
constexpr char kGroup[] = "AL_E_MonitorGroup";
constexpr char kGroupButton[] = "AL_BT_MonitorGroup";
constexpr char kRetriggerable[] = "AL_CB_Retriggerable";
constexpr char kRetriggerBox[] = "AL_GB_Retriggerable";
constexpr char kUndoAck[] = "AL_CB_UndoAcknowledge";
constexpr char kPopup[] = "AL_CB_Popup";
constexpr char kUserSpecific[] = "AL_CB_ActionList";
// Index of the OnTrigger frame in kFrameLayouts, ListsOf and m_frames; it must move along if the
// order of the frames changes.
constexpr size_t kOnTrigger = 6;

namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t NewAlarm = 10226;
constexpr uint32_t MoreCamerasThanMonitors = 10304;
constexpr uint32_t NoCameras = 10310;
constexpr uint32_t NoMonitorGroup = 10312;
}  // namespace Text

// One row per frame, in the same order as ListsOf, since the two are joined by index alone. The
// first three are the trigger lists without a delay column setting, the other four the action
// lists with it. The last one names a box that the constructor has already made.
constexpr TActionFrameLayout kFrameLayouts[TAlarmConfigurationDlg::kFrames] = {
    {"StartByLV", "AL_GB_StartBy", "Start by", false},
    {"AcknowByLV", "AL_GB_AcknowBy", "Acknowledge by", false},
    {"QuitByLV", "AL_GB_QuitBy", "Quit by", false},
    {"OnStartLV", "AL_GB_OnStart", "On start", true},
    {"OnAcknowLV", "AL_GB_OnAcknow", "On acknowledge", true},
    {"OnQuitLV", "AL_GB_OnQuit", "On quit", true},
    {"OnTriggerLV", kRetriggerBox, "", true},
};

constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TAlarmConfigurationDlg::kMaxAlarmID};

auto Adapter(TMatchTemplateList* list, bool showDelay) { return TemplateListAdapter(list, showDelay); }

// An entry may have no video input; it is then shown with an empty name and the id 0.
std::string NameOf(const CCameraListEntry& entry) {
  return entry.GetVideoInput() != nullptr ? entry.GetVideoInput()->GetName() : std::string();
}
int32_t IdOf(const CCameraListEntry& entry) {
  return entry.GetVideoInput() != nullptr ? entry.GetVideoInput()->GetGlobalID() : 0;
}

CCameraListEntry* EntryOf(const TListItem& row) { return static_cast<CCameraListEntry*>(row.Data); }

// The chosen video inputs of the browser: each a new entry in the working
// list and a row that holds one more reference to it.
struct TCameraAdder {
  TCameraList& Work;
  TListViewState& Rows;
  // Has the plain function form that the resource browser calls, with the adder passed as self.
  // Resources that are not video inputs are passed over.
  static void Add(void* self, TRessource& resource) {
    auto* adder = static_cast<TCameraAdder*>(self);
    auto* input = dynamic_cast<TVideoInput*>(&resource);
    if (input == nullptr) return;
    auto* entry = new CCameraListEntry(input, true);
    adder->Work.AddEntry(entry);
    // The entry's first reference goes to the working list; this one is for the row and is given
    // back by ReleaseRows or when the row is deleted.
    entry->AddRef();
    AddEntryRow(adder->Rows, input->GetGlobalID(), input->GetName(), entry);
  }
};

}  // namespace

// Builds all controls and frames and binds the events; no alarm is read until FormActivate.
TAlarmConfigurationDlg::TAlarmConfigurationDlg(TSetupSource setup, bool resourcePrototype)
    : TFormPresenter(kAlarmConfigurationDialogName), m_setup(std::move(setup)), m_resourcePrototype(resourcePrototype) {
  TFormState& form = Form();
  form.Caption = "Alarm settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 740;
  form.ClientHeight = 720;

  form.Add<TPanelState>("AL_P_Fields");
  for (auto [label, name, caption] : {std::tuple{"AL_L_Name", kName, "Name:"},
                                      std::tuple{"AL_L_Description", kDescription, "Description:"},
                                      std::tuple{"AL_L_AlarmID", kId, "Alarm ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "AL_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "AL_P_Fields");
  }
  AddCaptioned<TCheckBoxState>(form, kActive, "AL_P_Fields", "Active");

  form.Add<TPageControlState>(kPages);
  AddCaptioned<TTabSheetState>(form, "AL_TS_General", kPages, "General");
  AddCaptioned<TTabSheetState>(form, "AL_TS_Actions", kPages, "Actions");

  form.Add<TPanelState>("AL_P_General", "AL_TS_General").Layout = TLayout::Columns;
  form.Add<TPanelState>("AL_P_GeneralLeft", "AL_P_General");
  form.Add<TPanelState>("AL_P_GeneralRight", "AL_P_General");
  AddCaptioned<TLabelState>(form, "AL_L_Cameras", "AL_P_GeneralLeft", "Cameras:").FocusControl = kCameras;
  auto& cameras = form.Add<TListViewState>(kCameras, "AL_P_GeneralLeft");
  cameras.Columns = {{"Global ID", 60}, {"Name", 140}};
  cameras.MultiSelect = true;
  cameras.ReadOnly = true;
  cameras.Bounds = {0, 0, 220, 260};
  form.Add<TPanelState>("AL_P_CameraButtons", "AL_P_GeneralLeft").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kAdd, "AL_P_CameraButtons", "Add ...");
  AddCaptioned<TButtonState>(form, kRemove, "AL_P_CameraButtons", "Remove");
  AddCaptioned<TButtonState>(form, kUp, "AL_P_CameraButtons", "\u25b2").Hint = "Up";
  AddCaptioned<TButtonState>(form, kDown, "AL_P_CameraButtons", "\u25bc").Hint = "Down";
  AddCaptioned<TLabelState>(form, "AL_L_Priority", "AL_P_GeneralLeft", "Priority:").FocusControl = kPriority;
  auto& priority = form.Add<TComboBoxState>(kPriority, "AL_P_GeneralLeft");
  // The items run from 1 to 10 without gaps, so an item's index is its priority minus one.
  // FormActivate and OkClick both convert on that basis.
  for (int i = 1; i <= 10; ++i) priority.AddItem(std::to_string(i), i);
  priority.Hint = "1=maximum priority, 10=Minimum priority";
  priority.DropDownCount = 10;
  AddCaptioned<TLabelState>(form, "AL_L_MonitorGroup", "AL_P_GeneralLeft", "Monitor group:").FocusControl = kGroup;
  form.Add<TPanelState>("AL_P_MonitorGroup", "AL_P_GeneralLeft").Layout = TLayout::Columns;
  SetEditReadOnly(form.Add<TEditState>(kGroup, "AL_P_MonitorGroup"), true);
  AddCaptioned<TButtonState>(form, kGroupButton, "AL_P_MonitorGroup", "...");

  AddCaptioned<TGroupBoxState>(form, "GroupBox1", "AL_P_GeneralRight", "Retrigger");
  AddCaptioned<TCheckBoxState>(form, kRetriggerable, "GroupBox1", "Retriggerable");
  form.Add<TGroupBoxState>(kRetriggerBox, "GroupBox1");
  AddCaptioned<TCheckBoxState>(form, kUndoAck, kRetriggerBox, "Undo acknowledge");
  AddCaptioned<TCheckBoxState>(form, kPopup, kRetriggerBox, "Popup");
  AddCaptioned<TCheckBoxState>(form, kUserSpecific, kRetriggerBox, "User specific:");

  form.Add<TPanelState>("AL_P_Triggers", "AL_TS_Actions").Layout = TLayout::Columns;
  form.Add<TPanelState>("AL_P_Actions", "AL_TS_Actions").Layout = TLayout::Columns;
  for (size_t i = 0; i < kFrames; ++i) {
    const TActionFrameLayout& shape = kFrameLayouts[i];
    // The OnTrigger frame sits in the retrigger box on the General page, which exists by now; a
    // second box of that name must not be added. Indexes 0 to 2 go to the trigger panel, 3 to 5 to
    // the action panel.
    if (i != kOnTrigger) AddCaptioned<TGroupBoxState>(form, shape.Box, i < 3 ? "AL_P_Triggers" : "AL_P_Actions", shape.Caption);
    m_frames[i].emplace(*this, shape.Name, shape.Box);
    m_frames[i]->Resize(200, 180);
  }

  AddCaptioned<TButtonState>(form, "AL_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "AL_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "AL_BT_Ok";
  form.CancelButton = "AL_BT_Cancel";

  auto update = [this](TFormEvent&) { UpdateControls(); };
  On("AL_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("AL_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
  On(kGroupButton, TEventKind::Click, [this](TFormEvent&) { ChooseMonitorGroup(); });
  On(kAdd, TEventKind::Click, [this](TFormEvent&) { AddCameras(); });
  On(kRemove, TEventKind::Click, [this](TFormEvent&) { RemoveCameras(); });
  On(kUp, TEventKind::Click, [this](TFormEvent&) { MoveCamera(true); });
  On(kDown, TEventKind::Click, [this](TFormEvent&) { MoveCamera(false); });
  On(kCameras, TEventKind::DoubleClick, [this](TFormEvent&) { AddCameras(); });
  BindInsertDeleteKeys(*this, kCameras, [this] { AddCameras(); }, [this] { RemoveCameras(); });
  // Takes the focused row into the selection before the buttons are updated, as their state
  // depends on the selected rows.
  On(kCameras, TEventKind::MouseDown, [this](TFormEvent&) {
    SelectFocusedRow(Form().Get<TListViewState>(kCameras));
    UpdateControls();
  });
  On(kCameras, TEventKind::SelectItem, update);
  for (const char* box : {kRetriggerable, kUndoAck, kPopup, kUserSpecific}) On(box, TEventKind::Click, update);
  // Keys are filtered to digits as they are typed, and the number is limited once the key is up.
  // The maximum of 2000000000 lies below the int32_t limit of 2147483647, so the id fits the
  // variable used in OkClick.
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxAlarmID); });
}

TAlarmConfigurationDlg::~TAlarmConfigurationDlg() {
  // Rows and ChosenGroup hold counted references through plain pointers, which nothing else would
  // give back.
  ReleaseRows();
  DropChosenGroup();
}

std::array<TMatchTemplateList*, TAlarmConfigurationDlg::kFrames> TAlarmConfigurationDlg::ListsOf(CAlarm& alarm) {
  return {&alarm.StartBy(), &alarm.AckBy(), &alarm.QuitBy(), &alarm.OnStart(),
          &alarm.OnAck(),   &alarm.OnQuit(), &alarm.OnTrigger()};
}

void TAlarmConfigurationDlg::FormCreate() {
  if (!m_resourcePrototype) return;
  // The frames keep pointers to the handlers. m_handlers is declared before m_frames, so the
  // handlers are destroyed after the frames that point to them.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->SetLogicalRessource(&m_handlers[i]);
}

// Clears what an earlier showing left behind, then fills the form for one of three modes. AddMode
// is tested first and switches MultiEdit off, so the two are never handled together.
void TAlarmConfigurationDlg::FormActivate() {
  TFormState& form = Form();
  if (m_resourcePrototype)
    for (auto& frame : m_frames) frame->UpdateLogicalRessourceField();
  Answered = false;
  form.Control(kPages).Enabled = true;
  ReleaseRows();
  WorkCameras.Clear();
  DropChosenGroup();
  // Every frame first gets an adapter without a list. In add and multi-edit mode it stays that
  // way, so no frame still points at the lists of an alarm shown before.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->AttachInterface(Adapter(nullptr, kFrameLayouts[i].ShowDelay));

  auto& priority = form.Get<TComboBoxState>(kPriority);
  auto check = [&form](const char* box, bool on) { form.Get<TCheckBoxState>(box).SetChecked(on); };
  form.Get<TEditState>(kGroup).Text.clear();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    MultiEdit = false;
    // OkClick passes Current to the id and name check and sets it to the new alarm, so it must not
    // still point at another one.
    Current = nullptr;
    ProposeNewObject(form, kFields, Text::NewAlarm, setup != nullptr ? &setup->Alarms() : nullptr);
    check(kPopup, true);
    for (const char* box : {kRetriggerable, kUndoAck, kUserSpecific}) check(box, false);
    priority.Select(0);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    form.Control(kPages).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    // A stored priority outside 1 to 10 is shown as the nearest end: 0 selects index 0 (priority
    // 1), 15 selects index 9 (priority 10). OK then stores the shown priority.
    priority.Select(std::clamp(Current->Priority, 1, 10) - 1);
    ChosenGroup = Current->GetMonitorGroup();
    if (ChosenGroup != nullptr) {
      // The dialog's own reference, given back by DropChosenGroup.
      ChosenGroup->AddRef();
      form.Get<TEditState>(kGroup).Text = ChosenGroup->GetName();
    }
    auto& rows = form.Get<TListViewState>(kCameras);
    TCameraList& cameras = Current->Cameras();
    // The alarm's camera list stays locked while its entries are taken over.
    CAutoLock<TCameraList> lock(cameras);
    rows.BeginUpdate();
    cameras.ForEach([&](CCameraListEntry* entry) {
      // Two references for each entry, one for the working list and one for the row. The entries
      // are the alarm's own objects, not copies; only the list around them is separate, so adding,
      // removing and moving leaves the alarm's list as it was.
      entry->AddRef();
      WorkCameras.Add(entry);
      entry->AddRef();
      AddEntryRow(rows, IdOf(*entry), NameOf(*entry), entry);
    });
    rows.EndUpdate();
    check(kRetriggerable, Current->Rettrigerable);
    check(kUndoAck, Current->UndoAck);
    check(kPopup, Current->Popup);
    check(kUserSpecific, Current->RepeateOnStart);
    const auto lists = ListsOf(*Current);
    for (size_t i = 0; i < kFrames; ++i) m_frames[i]->AttachInterface(Adapter(lists[i], kFrameLayouts[i].ShowDelay));
  }
  form.Get<TPageControlState>(kPages).ActivePage = 0;
  form.ActiveControl = AddMode ? kName : kDescription;
  UpdateControls();
}

// Sets the enabled state of everything that depends on the selection or the retrigger boxes. It
// has to run after every change to either, which is why the handlers end with it.
void TAlarmConfigurationDlg::UpdateControls() {
  TFormState& form = Form();
  const auto& rows = form.Get<TListViewState>(kCameras);
  form.Control(kRemove).Enabled = rows.Selected() != nullptr;
  form.Control(kUp).Enabled = CanMoveSelectedRow(rows, true, false);
  form.Control(kDown).Enabled = CanMoveSelectedRow(rows, false, false);
  const bool retrigger = form.Get<TCheckBoxState>(kRetriggerable).Checked();
  for (const char* name : {kRetriggerBox, kUndoAck, kPopup, kUserSpecific}) form.Control(name).Enabled = retrigger;
  // The action list of OnTrigger can be edited only if the alarm is retriggerable and "User
  // specific" is checked. Disabling leaves the check marks as they are, and OkClick stores them
  // even while Retriggerable is off.
  if (retrigger && form.Get<TCheckBoxState>(kUserSpecific).Checked())
    m_frames[kOnTrigger]->EnableList();
  else
    m_frames[kOnTrigger]->DisableList();
}

void TAlarmConfigurationDlg::ChooseMonitorGroup() {
  UpdateControls();
  // ChosenGroup can be null after an accepted choice; the field is then emptied, and OkClick will
  // ask for a group.
  if (BrowseMonitorGroupRef(this, ChosenGroup, nullptr))
    Form().Get<TEditState>(kGroup).Text = ChosenGroup != nullptr ? ChosenGroup->GetName() : std::string();
}

void TAlarmConfigurationDlg::AddCameras() {
  TFormState& form = Form();
  // Double-click and the Insert key also lead here, so the state of the button is checked again
  // instead of relying on its click.
  if (!form.IsUsable(kAdd)) return;
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  auto& rows = form.Get<TListViewState>(kCameras);
  // The browser gets only a pointer to this local object, which stays alive until ShowModal has
  // returned.
  TCameraAdder adder{WorkCameras, rows};
  TDlgBrowseResourceList browser(this, 0, 0, true, BrowseText::Interface, true, &rows, &TCameraAdder::Add, &adder,
                                 nullptr, setup->VideoInputs(), BrowseText::VideoInputs);
  if (DialogServices().ShowModal(browser) != ModalResult::Ok) return;
  UpdateControls();
  rows.SelectOnly(nullptr);
  form.ActiveControl = kCameras;
  UpdateControls();
}

void TAlarmConfigurationDlg::RemoveCameras() {
  TFormState& form = Form();
  if (!form.IsUsable(kRemove)) return;
  auto& rows = form.Get<TListViewState>(kCameras);
  DeleteSelectedEntryRows(rows, [this](void* entry) {
    // Gives back the working list's reference, and only if the entry was really in that list.
    if (WorkCameras.RemoveElement(static_cast<CCameraListEntry*>(entry))) static_cast<CCameraListEntry*>(entry)->Release();
  });
  SelectFocusedRow(rows);
  form.ActiveControl = kCameras;
  UpdateControls();
}

// Moves the row only. WorkCameras keeps its old order until OkClick rebuilds it from the rows.
void TAlarmConfigurationDlg::MoveCamera(bool up) {
  MoveSelectedRowByButton(*this, kCameras, up ? kUp : kDown, up, [this] { UpdateControls(); });
}

// Shows the message, keeps the dialog open and puts the focus on the control to correct.
// generalPage is true for controls on the General page, which must be in front before one of them
// gets the focus; the id field lies outside the pages.
void TAlarmConfigurationDlg::Refuse(uint32_t textId, const char* focus, bool generalPage) {
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  KeepOpen();
  if (generalPage) Form().Get<TPageControlState>(kPages).ActivePage = 0;
  Form().ActiveControl = focus;
}

// Each check that can keep the dialog open comes before the first write to an existing alarm, so a
// refused OK leaves it unchanged. A new alarm is created only after the checks, and then takes the
// same writing path as an existing one.
void TAlarmConfigurationDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  TAlarmList& alarms = setup->Alarms();
  auto& rows = form.Get<TListViewState>(kCameras);
  // Several alarms share only the fields above the pages, so the group and camera checks do not
  // apply.
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    Answered = true;
    return;
  }
  if (ChosenGroup == nullptr) return Refuse(Text::NoMonitorGroup, kGroupButton, true);
  int32_t monitors = 0;
  {
    // The lock covers only the count and is gone before a question is shown, so the monitor list
    // is not held while the operator decides.
    CAutoLock<TMonitorList> lock(ChosenGroup->Monitors());
    monitors = ChosenGroup->Monitors().Count();
  }
  // With 4 monitors and 6 cameras the question appears; Yes returns to the form, any other answer
  // goes on. The question about an empty camera list further down works the other way round: there
  // only Yes goes on.
  if (monitors < rows.Count() &&
      ConfirmDialogById(0, Text::MoreCamerasThanMonitors, 0, ButtonsYesNo, ModalResult::Yes) == ModalResult::Yes) {
    KeepOpen();
    form.Get<TPageControlState>(kPages).ActivePage = 0;
    form.ActiveControl = kAdd;
    return;
  }
  int32_t id = 0;
  // Also fills id, which the new alarm gets below.
  if (!CheckIdAndName(*this, kFields, alarms, Current, id)) return;
  if (rows.Count() == 0 &&
      ConfirmDialogById(0, Text::NoCameras, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) {
    KeepOpen();
    form.Get<TPageControlState>(kPages).ActivePage = 0;
    form.ActiveControl = kAdd;
    return;
  }
  if (AddMode) {
    const auto& text = [&form](const char* edit) { return form.Get<TEditState>(edit).Text; };
    CAlarm* made = setup->Factory().NewAlarm(&setup->ServerInterface(), id, text(kName), text(kDescription),
                                             form.Get<TCheckBoxState>(kActive).Checked());
    if (!alarms.Add(made)) {
      // The list did not take the alarm, so the reference from its creation is given back here.
      made->Release();
      return Refuse(Text::DoubleID, kId, false);
    }
    // From here on the new alarm is handled like an edited one, and the caller finds it in
    // Current.
    Current = made;
  } else if (Current != nullptr) {
    // The id and name of an existing alarm are not written.
    Current->SetDescription(form.Get<TEditState>(kDescription).Text);
    Current->SetEnabled(form.Get<TCheckBoxState>(kActive).Checked());
  }
  if (Current == nullptr) return;
  Current->Priority = form.Get<TComboBoxState>(kPriority).ItemIndex + 1;
  Current->SetMonitorGroup(ChosenGroup);
  // Only after the alarm has been given the group, as this may release it and sets ChosenGroup to
  // null.
  DropChosenGroup();
  // Rebuilt from the rows to take over their order: after C has been moved to the top of A, B, C,
  // the list becomes C, A, B. Clearing it first is harmless to the entries, because every row
  // still holds a reference.
  WorkCameras.Clear();
  for (int i = 0; i < rows.Count(); ++i)
    if (CCameraListEntry* entry = EntryOf(rows.Item(i))) {
      entry->AddRef();
      WorkCameras.Add(entry);
    }
  {
    TCameraList& cameras = Current->Cameras();
    CAutoLock<TCameraList> lock(cameras);
    // Entries that stay in the alarm survive this, since WorkCameras and the rows refer to them as
    // well. Each one then gets a new reference for the alarm's list.
    cameras.Clear();
    WorkCameras.ForEach([&cameras](CCameraListEntry* entry) {
      entry->AddRef();
      cameras.Add(entry);
    });
  }
  auto checked = [&form](const char* box) { return form.Get<TCheckBoxState>(box).Checked(); };
  Current->Rettrigerable = checked(kRetriggerable);
  Current->Popup = checked(kPopup);
  Current->UndoAck = checked(kUndoAck);
  Current->RepeateOnStart = checked(kUserSpecific);
  const auto lists = ListsOf(*Current);
  // The frames' items reach the alarm only here. The adapters are made anew because in add mode
  // the frames were attached without a list.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->StoreItems(Adapter(lists[i], kFrameLayouts[i].ShowDelay));
  Answered = true;
}

// Drops everything the showing holds and touches no alarm. FormClose calls it too when neither
// button was used.
void TAlarmConfigurationDlg::CancelClick() {
  DropChosenGroup();
  WorkCameras.Clear();
  ReleaseRows();
  for (auto& frame : m_frames) frame->ClearItems();
  Answered = true;
}

void TAlarmConfigurationDlg::FormClose() {
  WorkCameras.Clear();
  // Closing the window without OK or Cancel counts as cancelling. After OK this is skipped, but
  // the rows still hold their references and are released below.
  if (!Answered) CancelClick();
  ReleaseRows();
}

void TAlarmConfigurationDlg::ReleaseRows() {
  ReleaseEntryRows(Form().Get<TListViewState>(kCameras));
}

void TAlarmConfigurationDlg::DropChosenGroup() {
  if (ChosenGroup != nullptr) ChosenGroup->Release();
  // Set to null so that further calls do nothing; the destructor calls this again after
  // CancelClick or OkClick.
  ChosenGroup = nullptr;
}
