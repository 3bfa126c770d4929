#include "setup/logic/tour_config_dialog.h"

#include <set>
#include <tuple>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/entry_rows.h"
#include "setup/logic/position_dialogs.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"

namespace {

constexpr char kName[] = "CT_E_Name";
constexpr char kDescription[] = "CT_E_Description";
constexpr char kId[] = "CT_E_TourID";
constexpr char kActive[] = "CT_CB_Enabled";
constexpr char kDwellTime[] = "CT_SE_DwellTime";
constexpr char kPositionBox[] = "CT_GB_Positions";
constexpr char kPositions[] = "CT_LV_PositionList";
constexpr char kAdd[] = "CT_BT_Add";
constexpr char kRemove[] = "CT_BT_Remove";
constexpr char kUp[] = "CT_BB_Up";
constexpr char kDown[] = "CT_BB_Down";
constexpr uint32_t kNewTour = 10242;
constexpr int kNewDwellTime = 5;

constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TTourConfigDlg::kMaxTourID};

CCameraPositionEntry* EntryOf(const TListItem& row) { return static_cast<CCameraPositionEntry*>(row.Data); }

TListItem& AddPositionRow(TListViewState& rows, CCameraPositionEntry* entry) {
  TListItem& row = rows.Add();
  row.Caption = std::to_string(entry->GetPosition());
  row.Data = entry;
  return row;
}

}  // namespace

TTourConfigDlg::TTourConfigDlg(const TFormRegistry& forms, TSetupSource setup)
    : TFormPresenter(kTourConfigDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Camera tour settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 380;

  form.Add<TPanelState>("CT_P_Fields");
  AddCaptioned<TCheckBoxState>(form, kActive, "CT_P_Fields", "Active");
  for (auto [label, name, caption] : {std::tuple{"CT_L_Name", kName, "Name:"},
                                      std::tuple{"CT_L_Description", kDescription, "Description:"},
                                      std::tuple{"CT_L_TourID", kId, "Tour ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "CT_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "CT_P_Fields");
  }
  form.Add<TPanelState>("CT_P_DwellTime", "CT_P_Fields").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "CT_L_DwellTime", "CT_P_DwellTime", "Dwell time:").FocusControl = kDwellTime;
  auto& time = form.Add<TSpinEditState>(kDwellTime, "CT_P_DwellTime");
  time.MinValue = 1;
  time.MaxValue = kMaxDwellTime;
  time.SetValue(kNewDwellTime);
  AddCaptioned<TLabelState>(form, "CT_L_Seconds", "CT_P_DwellTime", "s");

  AddCaptioned<TGroupBoxState>(form, kPositionBox, "", "Position list");
  auto& positions = form.Add<TListViewState>(kPositions, kPositionBox);
  positions.Columns = {{"Position", 200}};
  positions.MultiSelect = true;
  positions.ReadOnly = true;
  positions.Bounds = {0, 0, 220, 200};
  form.Add<TPanelState>("CT_P_PositionButtons", kPositionBox).Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kAdd, "CT_P_PositionButtons", "Add ...");
  AddCaptioned<TButtonState>(form, kRemove, "CT_P_PositionButtons", "Remove");
  AddCaptioned<TButtonState>(form, kUp, "CT_P_PositionButtons", "\u25b2").Hint = "Up";
  AddCaptioned<TButtonState>(form, kDown, "CT_P_PositionButtons", "\u25bc").Hint = "Down";

  form.Add<TPanelState>("CT_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "CT_BT_Ok", "CT_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "CT_BT_Cancel", "CT_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.CancelButton = "CT_BT_Cancel";
  InstallDialogKeyHandlers(*this);

  auto update = [this](TFormEvent&) { UpdateControls(); };
  On("CT_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("CT_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
  On(kAdd, TEventKind::Click, [this](TFormEvent&) { AddPosition(); });
  On(kRemove, TEventKind::Click, [this](TFormEvent&) { RemovePositions(); });
  On(kUp, TEventKind::Click,
     [this](TFormEvent&) { MoveSelectedRowByButton(*this, kPositions, kUp, true, [this] { UpdateControls(); }); });
  On(kDown, TEventKind::Click,
     [this](TFormEvent&) { MoveSelectedRowByButton(*this, kPositions, kDown, false, [this] { UpdateControls(); }); });
  On(kPositions, TEventKind::DoubleClick, [this](TFormEvent&) {
    AddPosition();
    UpdateControls();
  });
  On(kPositions, TEventKind::Enter, update);
  On(kPositions, TEventKind::SelectItem, update);
  BindInsertDeleteKeys(*this, kPositions, [this] { AddPosition(); }, [this] { RemovePositions(); });
  On(kDwellTime, TEventKind::Change, [this](TFormEvent&) { m_dwellTimeChanged = true; });
  On(kDwellTime, TEventKind::KeyUp, [this](TFormEvent&) {
    auto& time = Form().Get<TSpinEditState>(kDwellTime);
    TEditState text(kDwellTime);
    text.Text = time.Text;
    LimitEditToMaximum(text, kMaxDwellTime);
    if (text.Text != time.Text) time.UserText(text.Text);
  });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxTourID); });
}

TTourConfigDlg::~TTourConfigDlg() { ReleaseRows(); }

void TTourConfigDlg::FormActivate() {
  TFormState& form = Form();
  Answered = false;
  form.Control(kPositionBox).Enabled = true;
  auto& rows = form.Get<TListViewState>(kPositions);
  rows.BeginUpdate();
  ReleaseRows();
  auto& time = form.Get<TSpinEditState>(kDwellTime);
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    MultiEdit = false;
    Current = nullptr;
    ProposeNewObject(form, kFields, kNewTour, setup != nullptr ? &setup->CameraTours() : nullptr);
    time.SetValue(kNewDwellTime);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    std::set<int32_t> times;
    for (TListItem* row = SourceList != nullptr ? SourceList->Selected() : nullptr; row != nullptr;
         row = SourceList->NextSelected(row))
      if (const auto* tour = static_cast<const CCameraTour*>(row->Data)) times.insert(tour->GetWaitingTime() / 1000);
    time.SetValue(times.size() == 1 ? *times.begin() : time.MinValue);
    form.Control(kPositionBox).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    time.SetValue(Current->GetWaitingTime() / 1000);
    TPositionList& positions = Current->Positions();
    CAutoLock<TPositionList> lock(positions);
    positions.ForEach([&rows](CCameraPositionEntry* entry) {
      entry->AddRef();
      AddPositionRow(rows, entry);
    });
  }
  rows.EndUpdate();
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  m_dwellTimeChanged = false;
  form.ActiveControl = kActive;
  UpdateControls();
}

void TTourConfigDlg::UpdateControls() {
  TFormState& form = Form();
  const auto& rows = form.Get<TListViewState>(kPositions);
  form.Control(kRemove).Enabled = rows.Selected() != nullptr;
  form.Control(kUp).Enabled = CanMoveSelectedRow(rows, true, true);
  form.Control(kDown).Enabled = CanMoveSelectedRow(rows, false, true);
}

void TTourConfigDlg::AddPosition() {
  TFormState& form = Form();
  auto& rows = form.Get<TListViewState>(kPositions);
  if (MultiEdit || rows.Count() >= kMaxPositions) return;
  auto* dialog = m_forms.FindAs<TAddPositionDlg>(kAddPositionDialogName);
  if (dialog == nullptr || DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  const std::optional<int> position = dialog->Position();
  if (!position) return;
  TListItem& row = AddPositionRow(rows, new CCameraPositionEntry(*position, true));
  rows.SelectOnly(&row);
  rows.MakeVisible(&row);
  form.ActiveControl = kPositions;
  UpdateControls();
}

void TTourConfigDlg::RemovePositions() {
  TFormState& form = Form();
  auto& rows = form.Get<TListViewState>(kPositions);
  if (rows.Selected() == nullptr) return;
  DeleteSelectedEntryRows(rows, {});
  SelectFocusedRow(rows);
  form.ActiveControl = kPositions;
  UpdateControls();
}

void TTourConfigDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  CCameraTourList& tours = setup->CameraTours();
  const int32_t milliseconds = form.Get<TSpinEditState>(kDwellTime).Value * 1000;
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    // An untouched dwell time leaves each tour's own.
    if (m_dwellTimeChanged)
      for (TListItem* row = SourceList != nullptr ? SourceList->Selected() : nullptr; row != nullptr;
           row = SourceList->NextSelected(row))
        if (auto* tour = static_cast<CCameraTour*>(row->Data)) tour->SetWaitingTime(milliseconds);
    Answered = true;
    return;
  }
  TRessource* written = WriteOneObject(
      *this, kFields, tours, AddMode, Current,
      [&](int32_t id, const std::string& name, const std::string& description, bool active) {
        return new CCameraTour(&setup->ServerInterface(), id, name, description, active, milliseconds);
      });
  if (written == nullptr) return;
  Current = static_cast<CCameraTour*>(written);
  Current->SetWaitingTime(milliseconds);
  auto& rows = form.Get<TListViewState>(kPositions);
  TPositionList& positions = Current->Positions();
  {
    CAutoLock<TPositionList> lock(positions);
    positions.Clear();
    // The rows' references pass to the tour.
    for (int i = 0; i < rows.Count(); ++i)
      if (CCameraPositionEntry* entry = EntryOf(rows.Item(i))) {
        positions.Add(entry);
        rows.Item(i).Data = nullptr;
      }
  }
  rows.Clear();
  Answered = true;
}

void TTourConfigDlg::CancelClick() {
  ReleaseRows();
  Answered = true;
}

void TTourConfigDlg::FormClose() {
  if (!Answered) CancelClick();
  ReleaseRows();
}

void TTourConfigDlg::ReleaseRows() { ReleaseEntryRows(Form().Get<TListViewState>(kPositions)); }
