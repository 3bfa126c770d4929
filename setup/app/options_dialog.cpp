#include "setup/app/options_dialog.h"

#include <memory>
#include <string>
#include <utility>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/form_state.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/option_item_editor.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr uint32_t kRestOfTimeText = 40803;
constexpr int kCheckTimeStepMs = 1000;

const char* Flag(bool set) { return set ? "X" : ""; }

void ShowFlags(TListItem& row, const CTimeRangeOptionItem& option) {
  row.SubItems = {Flag(option.UnconditionalChange), Flag(option.DeleteDatabaseQueue)};
}

std::string Trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A label naming the control after it.
void Caption(TFormState& form, const char* name, const char* parent, const char* caption, const char* control) {
  AddCaptioned<TLabelState>(form, name, parent, caption).FocusControl = control;
}

TSpinEditState& Spin(TFormState& form, const char* name, const char* parent, int low, int high, int step) {
  auto& spin = form.Add<TSpinEditState>(name, parent);
  spin.MinValue = low;
  spin.MaxValue = high;
  spin.Increment = step;
  return spin;
}

CTimeRangeOptionItem* OptionOf(TListItem& row) { return static_cast<CTimeRangeOptionItem*>(row.Data); }

}  // namespace

TOptionsDlg::TOptionsDlg() : TFormPresenter("TOptionsDlg") {
  TFormState& form = Form();
  form.Caption = "Options";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 640;
  form.DefaultButton = "RP_BT_Ok";
  form.CancelButton = "RP_BT_Cancel";

  form.Add<TPageControlState>("PageControl1");

  AddCaptioned<TTabSheetState>(form, "TS_TimeRanges", "PageControl1", "Time ranges");
  Caption(form, "L_CheckTime", "TS_TimeRanges", "Check time:", "OP_SE_CheckTime");
  Spin(form, "OP_SE_CheckTime", "TS_TimeRanges", 10, 60, 5);
  AddCaptioned<TLabelState>(form, "L_CheckTimeUnit", "TS_TimeRanges", "s");
  Caption(form, "L_TimeRanges", "TS_TimeRanges", "Included time ranges:", "OP_LV_TimeRanges");
  auto& ranges = form.Add<TListViewState>("OP_LV_TimeRanges", "TS_TimeRanges");
  ranges.Columns = {{"Time range", 130}, {"Unconditionaly change", 130}, {"Quit active alarms on change", 190}};
  ranges.ReadOnly = true;

  AddCaptioned<TTabSheetState>(form, "TS_GenericRights", "PageControl1", "Generic rights");
  static const char* const kGenericEdits[] = {"OP_E_Generic1", "OP_E_Generic2", "OP_E_Generic3", "OP_E_Generic4",
                                              "OP_E_Generic5"};
  static const char* const kGenericLabels[] = {"L_Generic1", "L_Generic2", "L_Generic3", "L_Generic4", "L_Generic5"};
  for (int i = 0; i < CGenericRights::kCount; ++i) {
    const std::string caption = "Generic right " + std::to_string(i + 1) + ":";
    Caption(form, kGenericLabels[i], "TS_GenericRights", caption.c_str(), kGenericEdits[i]);
    form.Add<TEditState>(kGenericEdits[i], "TS_GenericRights");
  }

  AddCaptioned<TTabSheetState>(form, "TS_Database", "PageControl1", "Database settings");
  AddCaptioned<TGroupBoxState>(form, "GB_Size", "TS_Database", "Size:");
  Caption(form, "L_DBSize", "GB_Size", "Database size:", "SE_DBSize");
  for (const char* name : {"SE_DBSize", "SE_RegistrySize"}) {
    if (std::string(name) == "SE_RegistrySize") Caption(form, "L_RegistrySize", "GB_Size", "Setup data takes", name);
    auto& figure = form.Add<TSpinEditState>(name, "GB_Size");
    figure.ReadOnly = true;
    figure.Colour = TColour::InactiveBorder;
    AddCaptioned<TLabelState>(form, std::string(name) == "SE_DBSize" ? "L_DBSizeUnit" : "L_RegistrySizeUnit", "GB_Size",
                     std::string(name) == "SE_DBSize" ? "Mb" : "Mb of it");
  }
  AddCaptioned<TGroupBoxState>(form, "GB_Ring", "TS_Database", "Ring:");
  // "ring mode", the box that shows "x" and "enabled" side by side on one row.
  auto& ringRow = form.Add<TPanelState>("P_RingMode", "GB_Ring");
  ringRow.Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "L_RingMode", "P_RingMode", "ring mode");
  auto& ring = form.Add<TPanelState>("P_RingEnabled", "P_RingMode");
  ring.Bevel = true;
  ring.Layout = TLayout::Absolute;
  ring.Bounds = {0, 0, 17, 17};
  auto& ringText = form.Add<TLabelState>("P_RingEnabledText", "P_RingEnabled");
  ringText.Alignment = TAlignment::Center;
  ringText.Bounds = {2, 2, 13, 13};
  AddCaptioned<TLabelState>(form, "L_RingEnabled", "P_RingMode", "enabled");
  Caption(form, "L_AlarmRing", "GB_Ring", "Alarm ring should be at least:", "TB_AlarmRelation");
  auto& relation = form.Add<TTrackBarState>("TB_AlarmRelation", "GB_Ring");
  relation.Min = 10;
  relation.Max = 90;
  relation.Frequency = 5;
  form.Add<TLabelState>("L_AlarmRelation", "GB_Ring");
  AddCaptioned<TLabelState>(form, "L_AlarmRingUnit", "GB_Ring", "% of the whole database");

  AddCaptioned<TTabSheetState>(form, "TS_Server", "PageControl1", "Server settings");
  AddCaptioned<TGroupBoxState>(form, "GB_Exclusive", "TS_Server", "PTZ exclusive access");
  AddCaptioned<TCheckBoxState>(form, "CB_Exclusive", "GB_Exclusive", "Enable exclusive access to the PTZ heads for");
  Spin(form, "SE_ExclusiveInterval", "GB_Exclusive", 1, 9, 1);
  AddCaptioned<TLabelState>(form, "L_ExclusiveUnit", "GB_Exclusive", "s");
  AddCaptioned<TGroupBoxState>(form, "GB_InAlarm", "TS_Server", "PTZ control in alarm case");
  AddCaptioned<TCheckBoxState>(form, "CB_InAlarm", "GB_InAlarm",
                      "Enable restriction for PTZ control on video inputs involved  in alarm");
  AddCaptioned<TRadioButtonState>(form, "RB_BlockMove", "GB_InAlarm", "Block only movements commands");
  AddCaptioned<TRadioButtonState>(form, "RB_BlockAll", "GB_InAlarm", "Block all PTZ commands");
  AddCaptioned<TGroupBoxState>(form, "GB_CameraCycles", "TS_Server", "Camera cycles");
  AddCaptioned<TCheckBoxState>(form, "CB_CameraCycle_NotifyMDaskCrossswitch", "GB_CameraCycles",
                      "Notify MDask of cross switch in the case of camara cycle");

  AddCaptioned<TTabSheetState>(form, "TS_Priority", "PageControl1", "MDASK PTZ priority");
  AddCaptioned<TGroupBoxState>(form, "GB_Priority", "TS_Priority", "MDASK PTZ exclusive access");
  AddCaptioned<TCheckBoxState>(form, "CbPriorityEnable", "GB_Priority", "Enable MDASK priority for PTZ access");
  AddCaptioned<TGroupBoxState>(form, "GB_Message", "TS_Priority", "Message on conflict");
  Caption(form, "L_Message", "GB_Message", "Message", "EdConflictMessage");
  form.Add<TEditState>("EdConflictMessage", "GB_Message");
  AddCaptioned<TGroupBoxState>(form, "GB_Levels", "TS_Priority", "Multiple access levels");
  auto& levelText = AddCaptioned<TLabelState>(
      form, "L_Levels", "GB_Levels",
      "This priority level allows simultaneous access to one camera by multiple controllers of the same level.");
  levelText.WordWrap = true;
  levelText.Hint =
      "By default only one controller has access to a camera. Of controllers of different priority levels the "
      "higher level wins; of the same level the first wins. A level ticked here lets several controllers of that "
      "level use one camera at the same time.";
  auto& levels = form.Add<TListViewState>("LvPriority", "GB_Levels");
  levels.Columns = {{"Level", 120}};
  levels.CheckBoxes = true;
  levels.ReadOnly = true;

  form.Add<TPanelState>("P_Buttons");
  auto& ok = AddCaptioned<TButtonState>(form, "RP_BT_Ok", "P_Buttons", "OK");
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = AddCaptioned<TButtonState>(form, "RP_BT_Cancel", "P_Buttons", "Cancel");
  cancel.ModalResult = ModalResult::Cancel;

  On("RP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("OP_LV_TimeRanges", TEventKind::DoubleClick, [this](TFormEvent&) { TimeRangesDblClick(); });
  On("TB_AlarmRelation", TEventKind::Change, [this](TFormEvent&) { ShowAlarmRelation(); });
  On("CB_Exclusive", TEventKind::Click, [this](TFormEvent&) { ApplyEnablingRules(); });
  On("CbPriorityEnable", TEventKind::Click, [this](TFormEvent&) { ApplyEnablingRules(); });
  On("CB_InAlarm", TEventKind::Click, [this](TFormEvent&) { ApplyEnablingRules(); });
  InstallDialogKeyHandlers(*this);
}

TOptionsDlg::~TOptionsDlg() { FreeOptionCopies(); }

void TOptionsDlg::FormActivate() {
  CServerSetupObject* setup = CurrentSetup();
  if (setup == nullptr) return;
  TFormState& form = Form();

  auto& levels = form.Get<TListViewState>("LvPriority");
  if (levels.Count() == 0) {
    for (int i = 1; i <= kLevelCount; ++i) levels.Add().Caption = std::to_string(i);
  } else {
    for (int i = 0; i < levels.Count(); ++i) levels.Item(i).Checked = false;
  }

  form.Get<TSpinEditState>("OP_SE_CheckTime").SetValue(setup->TimeRangeOptions.CheckTime / kCheckTimeStepMs);

  auto& ranges = form.Get<TListViewState>("OP_LV_TimeRanges");
  FreeOptionCopies();
  ranges.BeginUpdate();
  ranges.Clear();
  auto addRow = [&](const std::string& name, int64_t id) {
    auto* copy = new CTimeRangeOptionItem;
    copy->GlobalID = id;
    setup->TimeRangeOptions.Lock();
    if (const CTimeRangeOptionItem* option = setup->TimeRangeOptions.Find(id)) *copy = *option;
    setup->TimeRangeOptions.Unlock();
    TListItem& row = ranges.Add();
    row.Caption = name;
    ShowFlags(row, *copy);
    row.Data = copy;
  };
  const TTimeRangeList& list = setup->TimeRanges.TimeRanges;
  for (int32_t i = 0; i < list.Count(); ++i) addRow(list.At(i)->Name, list.At(i)->TimeRangeID);
  addRow(TaviSetString(kRestOfTimeText), 0);
  ranges.EndUpdate();

  for (int i = 0; i < CGenericRights::kCount; ++i) {
    form.Get<TEditState>("OP_E_Generic" + std::to_string(i + 1)).Text = setup->GenericRights.Names[i];
  }
  const TServerInternals& internals = setup->Internals;
  form.Get<TSpinEditState>("SE_DBSize").SetValue(internals.DatabaseSize);
  form.Get<TSpinEditState>("SE_RegistrySize").SetValue(internals.RegistrySize);

  const bool ringMode = internals.DatabaseInRingMode;
  form.Get<TLabelState>("P_RingEnabledText").Caption = ringMode ? "x" : "";
  form.Get<TLabelState>("L_RingEnabled").Visible = ringMode;
  for (const char* name : {"L_AlarmRing", "L_AlarmRelation", "L_AlarmRingUnit", "TB_AlarmRelation"}) {
    form.Control(name).Enabled = ringMode;
  }
  form.Get<TTrackBarState>("TB_AlarmRelation").Position = internals.AlarmRingPercent;
  ShowAlarmRelation();

  form.Get<TCheckBoxState>("CB_Exclusive").SetChecked(internals.EnablePTZExclusive);
  form.Get<TSpinEditState>("SE_ExclusiveInterval").SetValue(internals.PTZExclusiveInterval);
  form.Get<TCheckBoxState>("CB_InAlarm").SetChecked(internals.EnablePTZAlarmRestrictions);
  form.Get<TCheckBoxState>("CB_CameraCycle_NotifyMDaskCrossswitch")
      .SetChecked(internals.NotifyMDaskOfCameraCycleCrossSwitch);
  form.CheckRadio(internals.PTZMovementOnlyRestrictions ? "RB_BlockMove" : "RB_BlockAll");
  ApplyEnablingRules();

  const TSpecialPrioritySettings& priority = setup->PrioritySettings;
  form.Get<TCheckBoxState>("CbPriorityEnable").SetChecked(priority.PriorityControlEnabled);
  form.Get<TEditState>("EdConflictMessage").Text = priority.MonitorMessage;
  for (int32_t level : priority.Levels) {
    if (level >= 1 && level <= levels.Count()) levels.Item(level - 1).Checked = true;
  }
}

void TOptionsDlg::ApplyEnablingRules() {
  TFormState& form = Form();
  const bool exclusive = form.Get<TCheckBoxState>("CB_Exclusive").Checked();
  auto& interval = form.Get<TSpinEditState>("SE_ExclusiveInterval");
  interval.ReadOnly = !exclusive;
  interval.Colour = exclusive ? TColour::Window : TColour::ButtonFace;
  const bool inAlarm = form.Get<TCheckBoxState>("CB_InAlarm").Checked();
  form.Get<TRadioButtonState>("RB_BlockMove").Enabled = inAlarm;
  form.Get<TRadioButtonState>("RB_BlockAll").Enabled = inAlarm;
}

void TOptionsDlg::ShowAlarmRelation() {
  Form().Get<TLabelState>("L_AlarmRelation").Caption =
      std::to_string(Form().Get<TTrackBarState>("TB_AlarmRelation").Position);
}

void TOptionsDlg::TimeRangesDblClick() {
  TListItem* row = Form().Get<TListViewState>("OP_LV_TimeRanges").Selected();
  if (row == nullptr || OptionOf(*row) == nullptr || !OptionItemEditor()) return;
  if (OptionItemEditor()(*OptionOf(*row))) ShowFlags(*row, *OptionOf(*row));
}

void TOptionsDlg::OkClick() {
  CServerSetupObject* setup = CurrentSetup();
  if (setup == nullptr) return;
  TFormState& form = Form();
  for (int i = 0; i < CGenericRights::kCount; ++i) {
    setup->GenericRights.Names[i] = form.Get<TEditState>("OP_E_Generic" + std::to_string(i + 1)).Text;
  }
  CTimeRangeOptions& options = setup->TimeRangeOptions;
  options.CheckTime = form.Get<TSpinEditState>("OP_SE_CheckTime").Value * kCheckTimeStepMs;

  auto& ranges = form.Get<TListViewState>("OP_LV_TimeRanges");
  options.Lock();
  while (options.Count() > 0) options.RemoveAt(options.Count() - 1);
  for (int i = 0; i < ranges.Count(); ++i) {
    std::unique_ptr<CTimeRangeOptionItem> copy(OptionOf(ranges.Item(i)));
    ranges.Item(i).Data = nullptr;
    if (copy) options.Add(*copy);
  }
  options.Unlock();

  TServerInternals& internals = setup->Internals;
  internals.AlarmRingPercent = form.Get<TTrackBarState>("TB_AlarmRelation").Position;
  internals.EnablePTZExclusive = form.Get<TCheckBoxState>("CB_Exclusive").Checked();
  internals.EnablePTZAlarmRestrictions = form.Get<TCheckBoxState>("CB_InAlarm").Checked();
  internals.NotifyMDaskOfCameraCycleCrossSwitch =
      form.Get<TCheckBoxState>("CB_CameraCycle_NotifyMDaskCrossswitch").Checked();
  internals.PTZExclusiveInterval = form.Get<TSpinEditState>("SE_ExclusiveInterval").Value;
  internals.PTZMovementOnlyRestrictions = form.Get<TRadioButtonState>("RB_BlockMove").Checked;

  TSpecialPrioritySettings& priority = setup->PrioritySettings;
  priority.PriorityControlEnabled = form.Get<TCheckBoxState>("CbPriorityEnable").Checked();
  priority.MonitorMessage = Trimmed(form.Get<TEditState>("EdConflictMessage").Text);
  priority.MonitorMessageEnabled = !priority.MonitorMessage.empty();
  priority.Levels.clear();
  priority.Levels.insert(0);
  const auto& levels = form.Get<TListViewState>("LvPriority");
  for (int i = 0; i < levels.Count(); ++i) {
    if (levels.Item(i).Checked) priority.Levels.insert(i + 1);
  }
}

void TOptionsDlg::FormClose() { FreeOptionCopies(); }

void TOptionsDlg::FreeOptionCopies() {
  auto* ranges = Form().Find<TListViewState>("OP_LV_TimeRanges");
  if (ranges == nullptr) return;
  for (int i = 0; i < ranges->Count(); ++i) {
    delete OptionOf(ranges->Item(i));
    ranges->Item(i).Data = nullptr;
  }
}

void RegisterOptionsForm(TFormRegistry& registry) {
  registry.Register("TOptionsDlg", [] { return std::make_unique<TOptionsDlg>(); });
}
