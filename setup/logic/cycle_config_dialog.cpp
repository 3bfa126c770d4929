/*
 * Edits a camera cycle: a new one, an existing one, or the common fields of several. FormActivate
 * loads the form according to AddMode, MultiEdit and Current; adding, removing and moving cameras
 * then touches only the list rows, and OkClick carries the rows over to the cycle. Each camera row
 * holds its own reference to its entry, which ReleaseRows gives back on cancel, close, reload and
 * destruction. Cycle times are stored in milliseconds but shown in seconds.
 */
#include "setup/logic/cycle_config_dialog.h"

#include <set>
#include <tuple>

#include "dialogs/common/dialog_services.h"
#include "setup/logic/entry_rows.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr char kName[] = "CC_E_Name";
constexpr char kDescription[] = "CC_E_Description";
constexpr char kId[] = "CC_E_CycleID";
constexpr char kActive[] = "CC_CB_Enabled";
constexpr char kCycleTime[] = "CC_SE_CycleTime";
constexpr char kCameraBox[] = "CC_GB_Cameras";
constexpr char kCameras[] = "CC_LV_CameraList";
constexpr char kAdd[] = "CC_BT_Add";
constexpr char kRemove[] = "CC_BT_Remove";
constexpr char kUp[] = "CC_BB_Up";
constexpr char kDown[] = "CC_BB_Down";
constexpr uint32_t kNewCycle = 10240;

// Ties this dialog's control names and ID maximum together for the shared field helpers, which
// fill and read these fields in the three modes.
constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TCycleConfigDlg::kMaxCycleID};

// The cast holds because this dialog puts nothing but camera entries into the rows of its camera
// list.
CCameraListEntry* EntryOf(const TListItem& row) { return static_cast<CCameraListEntry*>(row.Data); }

}  // namespace

bool CBrowserMSCameraCycle::AddCamerasToCycle(TFormPresenter& dialog, TListViewState& list) {
  // Set before the browser opens, since Add is called back with this object and needs to know
  // where the rows go.
  m_list = &list;
  TDlgBrowseResourceList browser(&dialog, 0, 0, true, BrowseText::Interface, true, nullptr, &CBrowserMSCameraCycle::Add,
                                 this, this, SetupToBrowse().VideoInputs(), BrowseText::VideoInputs);
  return DialogServices().ShowModal(browser) == ModalResult::Ok;
}

void CBrowserMSCameraCycle::Add(void* self, TRessource& resource) {
  auto* adder = static_cast<CBrowserMSCameraCycle*>(self);
  // Resources that are no video inputs are skipped silently.
  auto* input = dynamic_cast<TVideoInput*>(&resource);
  if (input == nullptr || adder->m_list == nullptr) return;
  // No AddRef here, unlike in FormActivate: the row takes over the reference the new entry is
  // created with.
  AddEntryRow(*adder->m_list, input->GetGlobalID(), input->GetName(), new CCameraListEntry(input, true));
}

TCycleConfigDlg::TCycleConfigDlg(TSetupSource setup) : TFormPresenter(kCycleConfigDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Camera cycle settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 420;

  form.Add<TPanelState>("CC_P_Fields");
  for (auto [label, name, caption] : {std::tuple{"CC_L_CycleID", kId, "Cycle ID:"},
                                      std::tuple{"CC_L_Name", kName, "Name:"},
                                      std::tuple{"CC_L_Description", kDescription, "Description:"}}) {
    AddCaptioned<TLabelState>(form, label, "CC_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "CC_P_Fields");
  }
  AddCaptioned<TCheckBoxState>(form, kActive, "CC_P_Fields", "Active:");
  form.Add<TPanelState>("CC_P_CycleTime", "CC_P_Fields").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "CC_L_CycleTime", "CC_P_CycleTime", "Cycle time:").FocusControl = kCycleTime;
  auto& time = form.Add<TSpinEditState>(kCycleTime, "CC_P_CycleTime");
  time.MinValue = 1;
  // In seconds. The upper end keeps the conversion in OkClick within 32 bits: 2000000 * 1000 is
  // 2000000000, below 2147483647. A maximum above 2147483 would overflow.
  time.MaxValue = 2000000;
  time.SetValue(1);
  AddCaptioned<TLabelState>(form, "CC_L_Seconds", "CC_P_CycleTime", "s");

  AddCaptioned<TGroupBoxState>(form, kCameraBox, "", "Camera list");
  auto& cameras = form.Add<TListViewState>(kCameras, kCameraBox);
  cameras.Columns = {{"Camera ID", 60}, {"Name", 180}};
  cameras.MultiSelect = true;
  cameras.ReadOnly = true;
  cameras.Bounds = {0, 0, 260, 200};
  form.Add<TPanelState>("CC_P_CameraButtons", kCameraBox).Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kAdd, "CC_P_CameraButtons", "Add ...");
  AddCaptioned<TButtonState>(form, kRemove, "CC_P_CameraButtons", "Remove");
  AddCaptioned<TButtonState>(form, kUp, "CC_P_CameraButtons", "\u25b2").Hint = "Up";
  AddCaptioned<TButtonState>(form, kDown, "CC_P_CameraButtons", "\u25bc").Hint = "Down";

  AddCaptioned<TButtonState>(form, "CC_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "CC_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "CC_BT_Ok";
  form.CancelButton = "CC_BT_Cancel";
  InstallDialogKeyHandlers(*this);

  auto update = [this](TFormEvent&) { UpdateControls(); };
  On("CC_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("CC_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
  On(kAdd, TEventKind::Click, [this](TFormEvent&) { AddCameras(); });
  On(kRemove, TEventKind::Click, [this](TFormEvent&) { RemoveCameras(); });
  On(kUp, TEventKind::Click, [this](TFormEvent&) { MoveCamera(true); });
  On(kDown, TEventKind::Click, [this](TFormEvent&) { MoveCamera(false); });
  // Adds whether or not a row is selected, as camera rows have nothing to edit.
  On(kCameras, TEventKind::DoubleClick, [this](TFormEvent&) {
    AddCameras();
    UpdateControls();
  });
  On(kCameras, TEventKind::Enter, update);
  On(kCameras, TEventKind::SelectItem, update);
  BindInsertDeleteKeys(*this, kCameras, [this] { AddCameras(); }, [this] { RemoveCameras(); });
  // Lets OkClick tell a time the user entered from the one shown for several cycles.
  On(kCycleTime, TEventKind::Change, [this](TFormEvent&) { m_cycleTimeChanged = true; });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  // Checked on key-up, when the edit already contains the typed digit; the key-press filter sees
  // single characters only.
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxCycleID); });
}

TCycleConfigDlg::~TCycleConfigDlg() { ReleaseRows(); }

void TCycleConfigDlg::FormActivate() {
  TFormState& form = Form();
  Answered = false;
  form.Control(kCameraBox).Enabled = true;
  auto& rows = form.Get<TListViewState>(kCameras);
  rows.BeginUpdate();
  // The rows of an earlier showing still hold references and must give them back before the list
  // is refilled.
  ReleaseRows();
  auto& time = form.Get<TSpinEditState>(kCycleTime);
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    // OkClick tests MultiEdit first, so a flag left from an earlier showing would send a new cycle
    // down the wrong path.
    MultiEdit = false;
    Current = nullptr;
    ProposeNewObject(form, kFields, kNewCycle, setup != nullptr ? &setup->MonitorCycles() : nullptr);
    time.SetValue(1);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    // Collects the distinct times in whole seconds: 5000 and 5900 ms both give 5, so 5 is shown;
    // 5000 and 8000 ms give two values, and the minimum 1 stands in. That 1 reaches the cycles
    // only if the user changes the field.
    std::set<int32_t> times;
    for (TListItem* row = SourceList != nullptr ? SourceList->Selected() : nullptr; row != nullptr;
         row = SourceList->NextSelected(row))
      if (const auto* cycle = static_cast<const CMonitorCycle*>(row->Data)) times.insert(cycle->GetCycleTime() / 1000);
    time.SetValue(times.size() == 1 ? *times.begin() : time.MinValue);
    // Cameras are not edited for several cycles together; OkClick leaves their lists alone in this
    // mode.
    form.Control(kCameraBox).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    time.SetValue(Current->GetCycleTime() / 1000);
    TCameraList& cameras = Current->Cameras();
    // Held while the entries are walked, so the cycle's list cannot change under the loop for
    // others who take the same lock.
    CAutoLock<TCameraList> lock(cameras);
    cameras.ForEach([&rows](CCameraListEntry* entry) {
      TVideoInput* input = entry->GetVideoInput();
      // The cycle keeps its reference and the row gets one of its own; without this, releasing the
      // rows on cancel would take away the cycle's.
      entry->AddRef();
      // An entry whose video input is missing still gets a row, with ID 0 and an empty name, so it
      // is not lost when OK rebuilds the list.
      AddEntryRow(rows, input != nullptr ? input->GetGlobalID() : 0, input != nullptr ? input->GetName() : "", entry);
    });
  }
  time.SetValue(time.Value);
  rows.EndUpdate();
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  // Cleared after the values are set above, so that loading the form does not count as a change by
  // the user.
  m_cycleTimeChanged = false;
  form.ActiveControl = AddMode ? kName : kDescription;
  UpdateControls();
}

void TCycleConfigDlg::UpdateControls() {
  TFormState& form = Form();
  const auto& rows = form.Get<TListViewState>(kCameras);
  form.Control(kAdd).Enabled = !MultiEdit;
  // Needs no test of MultiEdit: the rows were released on activation and none are loaded in that
  // mode.
  form.Control(kRemove).Enabled = rows.Selected() != nullptr && rows.Count() > 0;
  form.Control(kUp).Enabled = CanMoveSelectedRow(rows, true, true);
  form.Control(kDown).Enabled = CanMoveSelectedRow(rows, false, true);
}

void TCycleConfigDlg::AddCameras() {
  TFormState& form = Form();
  // Keys and double clicks arrive here without going through the button, so its state is checked
  // again.
  if (!form.IsUsable(kAdd) || (m_setup ? m_setup() : nullptr) == nullptr) return;
  auto& rows = form.Get<TListViewState>(kCameras);
  CBrowserMSCameraCycle adder;
  rows.BeginUpdate();
  const bool ok = adder.AddCamerasToCycle(*this, rows);
  // Ends the update before the result is looked at, so a cancelled browser does not leave the list
  // frozen.
  rows.EndUpdate();
  if (!ok) return;
  rows.SelectOnly(nullptr);
  form.ActiveControl = kCameras;
  UpdateControls();
}

void TCycleConfigDlg::RemoveCameras() {
  TFormState& form = Form();
  // The Delete key comes here too, even while the button is disabled.
  if (!form.IsUsable(kRemove)) return;
  auto& rows = form.Get<TListViewState>(kCameras);
  DeleteSelectedEntryRows(rows, {});
  SelectFocusedRow(rows);
  form.ActiveControl = kCameras;
  UpdateControls();
}

void TCycleConfigDlg::MoveCamera(bool up) {
  MoveSelectedRowByButton(*this, kCameras, up ? kUp : kDown, up, [this] { UpdateControls(); });
}

void TCycleConfigDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // Leaves Answered false, so FormClose treats the showing as cancelled.
  if (setup == nullptr) return;
  CMonitorCycleList& cycles = setup->MonitorCycles();
  const int32_t milliseconds = form.Get<TSpinEditState>(kCycleTime).Value * 1000;
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    // An untouched cycle time leaves each cycle's own.
    if (m_cycleTimeChanged)
      for (TListItem* row = SourceList != nullptr ? SourceList->Selected() : nullptr; row != nullptr;
           row = SourceList->NextSelected(row))
        if (auto* cycle = static_cast<CMonitorCycle*>(row->Data)) cycle->SetCycleTime(milliseconds);
    Answered = true;
    return;
  }
  // In add mode the lambda supplies the object to create; otherwise Current is the one written. A
  // null result means nothing was written, and the cameras and the time stay untouched.
  TRessource* written = WriteOneObject(
      *this, kFields, cycles, AddMode, Current,
      [&](int32_t id, const std::string& name, const std::string& description, bool active) {
        return new CMonitorCycle(&setup->ServerInterface(), id, name, description, active, milliseconds);
      });
  if (written == nullptr) return;
  Current = static_cast<CMonitorCycle*>(written);
  // Needed for an existing cycle; a new one already got the same value from its constructor.
  Current->SetCycleTime(milliseconds);
  const auto& rows = form.Get<TListViewState>(kCameras);
  TCameraList& cameras = Current->Cameras();
  // Spans both clearing and refilling, so that others who take the lock do not meet a half-filled
  // list.
  CAutoLock<TCameraList> lock(cameras);
  // The list is rebuilt from the rows, which is how removals and the new order reach the cycle.
  // Entries that were in it before survive Clear because their rows still hold a reference.
  cameras.Clear();
  for (int i = 0; i < rows.Count(); ++i)
    if (CCameraListEntry* entry = EntryOf(rows.Item(i))) {
      // A reference for the cycle's list; the row's own is given back when the dialog closes.
      entry->AddRef();
      cameras.Add(entry);
    }
  Answered = true;
}

// Nothing has to be undone in the cycle, as changes to the cameras were made in the rows alone.
void TCycleConfigDlg::CancelClick() {
  ReleaseRows();
  Answered = true;
}

void TCycleConfigDlg::FormClose() {
  // Closing the window without a button counts as Cancel. After OK only the rows' references are
  // left to release.
  if (!Answered) CancelClick();
  ReleaseRows();
}

// Can run several times for one showing, on cancel, on close and in the destructor, so it has to
// cope with a list already emptied.
void TCycleConfigDlg::ReleaseRows() {
  ReleaseEntryRows(Form().Get<TListViewState>(kCameras));
}
