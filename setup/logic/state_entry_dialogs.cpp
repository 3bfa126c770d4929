/*
 * Four dialogs that set the state of video output, output contact, PTZ and video sensor entries,
 * for one entry or several at once. Activation reads the entries and preselects what they share;
 * the entries are written only when OK is accepted. The combos count from 0 and the stored state
 * codes from 1, except for video sensors, whose codes equal the item index. The video output and
 * PTZ dialogs also hold references on the camera, cycle or tour chosen, one per edited entry, and
 * must give back exactly that number when they end or are activated again.
 */
#include "setup/logic/state_entry_dialogs.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/resource.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

// The state combo of the contact, PTZ and sensor dialogs. Each has a form of its own, so one name
// can serve all three.
constexpr char kState[] = "SP_CB_StartupState";

namespace Text {
constexpr uint32_t ChooseCamera = 10296;
// The PTZ dialog shows this text too, when its tour is missing.
constexpr uint32_t ChooseCycle = 10298;
}  // namespace Text

// What the entries share: a state code and, for the states that name one, the
// object; none when two entries differ.
template <class Entry, class Key>
auto Common(const std::vector<Entry*>& entries, Key key) -> std::optional<decltype(key(*entries.front()))> {
  // Has to come first, as front() must not be called on an empty vector.
  if (entries.empty()) return std::nullopt;
  // Compares each entry with the first: states 3, 3, 3 give 3, while 3, 3, 1 give nothing. The key
  // is held by value, so the result does not depend on the entries afterwards.
  auto first = key(*entries.front());
  for (const Entry* entry : entries)
    if (key(*entry) != first) return std::nullopt;
  return first;
}

// The slot takes object with count references (none: stays empty).
template <class T>
void Hold(T*& slot, T* object, int32_t count) {
  // The old content is overwritten without a release, so the slot must be empty: callers run
  // ReleaseHeld first.
  slot = object;
  if (object != nullptr) object->AddRef(count);
}

// Counterpart of Hold. count must be the number the references were taken with, which is why
// m_refCount may change only while the slots are empty.
template <class T>
void Drop(T*& slot, int32_t count) {
  T* held = slot;
  // Emptied before the releases, so the slot never points to an object whose last reference is
  // gone. It also makes a second Drop on the same slot do nothing.
  slot = nullptr;
  for (int32_t i = 0; held != nullptr && i < count; ++i) held->Release();
}

// The items stand in the order of the state codes, and the dialogs convert between index and code
// by position. Sorting or inserting items would change the states that get written.
void FillCombo(TComboBoxState& combo, TEntryStateKind kind) {
  combo.Clear();
  for (const std::string& item : EntryStateItems(kind)) combo.AddItem(item);
  combo.Style = TComboStyle::DropDownList;
}

void SetUsable(TControlState& control, bool usable) {
  control.Enabled = usable;
  control.Colour = usable ? TColour::Window : TColour::ButtonFace;
}

// Both buttons carry a modal result, so a click ends the dialog unless the handler calls KeepOpen.
// The ids are parameters because the sensor dialog names its buttons differently.
void AddOkCancel(TFormPresenter& form, const char* ok, const char* cancel) {
  TFormState& state = form.Form();
  state.Add<TPanelState>("SP_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(state, ok, "SP_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(state, cancel, "SP_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  state.DefaultButton = ok;
  state.CancelButton = cancel;
}

// Without a resource both fields are emptied, so that no id or name of an earlier choice remains.
void ShowResource(TFormState& form, const char* id, const char* name, const TRessource* resource) {
  form.Get<TEditState>(id).Text = resource != nullptr ? std::to_string(resource->GetGlobalID()) : std::string();
  form.Get<TEditState>(name).Text = resource != nullptr ? resource->GetName() : std::string();
}

// The global id and name of the resource a state names, with "..." beside the
// name, from top on in an absolute box.
void AddResourceFields(TFormState& form, const char* parent, const char* id, const char* name, const char* choose,
                       int top) {
  // The positions are relative to top: with 52 the id field is at 52, the name at 78 and the
  // button at 77. A label takes the id of its field with "_L" added.
  AddCaptioned<TLabelState>(form, (std::string(id) + "_L").c_str(), parent, "Global ID:").Bounds = {10, top + 4, 70, 16};
  auto& idEdit = form.Add<TEditState>(id, parent);
  idEdit.ReadOnly = true;
  idEdit.Bounds = {84, top, 90, 21};
  AddCaptioned<TLabelState>(form, (std::string(name) + "_L").c_str(), parent, "Name:").Bounds = {10, top + 30, 70, 16};
  auto& nameEdit = form.Add<TEditState>(name, parent);
  nameEdit.ReadOnly = true;
  nameEdit.Bounds = {84, top + 26, 180, 21};
  AddCaptioned<TButtonState>(form, choose, parent, "...").Bounds = {270, top + 25, 28, 23};
}

}  // namespace

// The position in the list is what counts: index + 1 is the state code, or the index itself for
// video sensors. The item index constants of the dialogs rest on the same order.
std::vector<std::string> EntryStateItems(TEntryStateKind kind) {
  std::vector<uint32_t> ids;
  switch (kind) {
    case TEntryStateKind::VideoOutput: ids = {10152, 10154, 10156, 10158}; break;
    // The first four are those of VideoOutput, so the camera and cycle indexes hold for both
    // combos; only the fifth is particular to the state after an alarm.
    case TEntryStateKind::VideoOutputAfterAlarm: ids = {10152, 10154, 10156, 10158, 10159}; break;
    case TEntryStateKind::OutputContact: ids = {10092, 10094, 10096, 10098}; break;
    case TEntryStateKind::PTZ: ids = {10146, 10148, 10150, 10151}; break;
    case TEntryStateKind::VideoSensor: ids = {10191, 10192, 10194}; break;
  }
  std::vector<std::string> items;
  for (uint32_t id : ids) items.push_back(TaviSetString(id));
  return items;
}

std::string EntryStateText(TEntryStateKind kind, int32_t code) {
  const std::vector<std::string> items = EntryStateItems(kind);
  // A video output code of 3 gives index 2, the third text, while sensor code 0 gives the first.
  // Codes outside the list, such as 0 for a video output, give an empty text.
  const int32_t index = kind == TEntryStateKind::VideoSensor ? code : code - 1;
  return index >= 0 && index < static_cast<int32_t>(items.size()) ? items[index] : std::string();
}

// --- video outputs ---

struct TSPVideoOutputDlg::TPart {
  // The control ids of one half of the dialog, startup or after alarm. The constructor builds both
  // halves from two of these in one loop.
  const char* Combo;
  const char* Check;
  const char* Id;
  const char* Name;
  const char* Choose;
};

namespace {
constexpr char kStartCombo[] = "SP_CB_StartupState";
constexpr char kAlarmCombo[] = "SP_CB_StateAfterAlarm";
constexpr char kStartCheck[] = "SP_CB_StartEnabled";
constexpr char kAlarmCheck[] = "SP_CB_AfterEnabled";
constexpr char kChooseStart[] = "SP_BT_ChooseStart";
constexpr char kChooseAlarm[] = "SP_BT_ChooseAfterAlarm";
// The matching state codes are one higher: 3 names a camera, 4 a cycle. FormActivate compares with
// the codes, the other methods with these indexes.
constexpr int kCamera = 2;  // item indexes
constexpr int kCycle = 3;
}  // namespace

TSPVideoOutputDlg::TSPVideoOutputDlg() : TStateEntryDlg(kSPVideoOutputDialogName) {
  TFormState& form = Form();
  form.Caption = "Video output states";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 326;
  const TPart parts[] = {{kStartCombo, kStartCheck, "SP_E_GlobalIDStart", "SP_E_NameStart", kChooseStart},
                         {kAlarmCombo, kAlarmCheck, "SP_E_GlobalIDAfterAlarm", "SP_E_NameAfterAlarm", kChooseAlarm}};
  const char* boxes[] = {"SP_GB_Startup", "SP_GB_AfterAlarm"};
  const char* captions[] = {"Startup", "After alarm"};
  for (int i = 0; i < 2; ++i) {
    auto& box = AddCaptioned<TGroupBoxState>(form, boxes[i], "", captions[i]);
    box.Layout = TLayout::Absolute;
    box.Bounds = {0, 0, 310, 110};
    auto& combo = form.Add<TComboBoxState>(parts[i].Combo, boxes[i]);
    combo.Bounds = {10, 22, 254, 21};
    // Index 0 is the startup half, index 1 the half after an alarm, whose list has one state more.
    FillCombo(combo, i == 0 ? TEntryStateKind::VideoOutput : TEntryStateKind::VideoOutputAfterAlarm);
    AddCaptioned<TCheckBoxState>(form, parts[i].Check, boxes[i], "").Bounds = {274, 24, 20, 17};
    AddResourceFields(form, boxes[i], parts[i].Id, parts[i].Name, parts[i].Choose, 52);
  }
  AddOkCancel(*this, "SP_BT_Ok", "SP_BT_Cancel");

  // A different item can change which object is shown, whether one is missing and whether there is
  // one to choose, so all three are refreshed.
  On(kStartCombo, TEventKind::Change, [this](TFormEvent&) {
    ShowResources();
    UpdateOk();
    UpdateButtons();
  });
  On(kAlarmCombo, TEventKind::Change, [this](TFormEvent&) {
    ShowResources();
    UpdateOk();
    UpdateButtons();
  });
  // The check decides whether this half is written on OK; until then it only unlocks the combo.
  On(kStartCheck, TEventKind::Click, [this](TFormEvent&) { UpdateButtons(); });
  On(kAlarmCheck, TEventKind::Click, [this](TFormEvent&) { UpdateButtons(); });
  On(kChooseStart, TEventKind::Click, [this](TFormEvent&) { Choose(true); });
  On(kChooseAlarm, TEventKind::Click, [this](TFormEvent&) { Choose(false); });
  On("SP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  // The references are given back here already. FormClose and the destructor may do so again, as
  // the slots are empty by then.
  On("SP_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { ReleaseHeld(); });
}

// Covers a dialog destroyed without having been closed.
TSPVideoOutputDlg::~TSPVideoOutputDlg() { ReleaseHeld(); }

void TSPVideoOutputDlg::ReleaseHeld() {
  Drop(StartCamera, m_refCount);
  Drop(StartCycle, m_refCount);
  Drop(AlarmCamera, m_refCount);
  Drop(AlarmCycle, m_refCount);
}

void TSPVideoOutputDlg::FormActivate() {
  TFormState& form = Form();
  // Must come before m_refCount is set: references left from an earlier activation were taken with
  // the old count and have to be released with it.
  ReleaseHeld();
  const std::vector<CVideoOutputEntry*> entries = Entries();
  // One reference for each entry edited, and at least one, so that a chosen object is really held
  // even with no entries.
  m_refCount = std::max<int32_t>(1, static_cast<int32_t>(entries.size()));
  auto& startCombo = form.Get<TComboBoxState>(kStartCombo);
  auto& alarmCombo = form.Get<TComboBoxState>(kAlarmCombo);
  auto& startCheck = form.Get<TCheckBoxState>(kStartCheck);
  auto& alarmCheck = form.Get<TCheckBoxState>(kAlarmCheck);
  // With several entries each half has a check box. It starts unchecked, meaning leave this half
  // as it is, and is checked below only if the entries agree.
  if (MultiEdit) {
    startCheck.Visible = alarmCheck.Visible = true;
    startCheck.SetChecked(false);
    alarmCheck.SetChecked(false);
    startCombo.Select(-1);
    alarmCombo.Select(-1);
    // A state that names a camera or cycle is shared only with the same object.
    auto startKey = [](const CVideoOutputEntry& e) {
      // For other states the object is compared as null: two entries in state 1 count as equal
      // even if they still carry different cameras.
      return std::tuple(e.State, e.State == 3 ? e.GetStateCamera() : nullptr, e.State == 4 ? e.GetStateCycle() : nullptr);
    };
    auto alarmKey = [](const CVideoOutputEntry& e) {
      return std::tuple(e.StateAA, e.StateAA == 3 ? e.GetStateAACamera() : nullptr,
                        e.StateAA == 4 ? e.GetStateAACycle() : nullptr);
    };
    if (auto common = Common(entries, startKey)) {
      startCheck.SetChecked(true);
      // Code to index: state 3 selects item 2, the camera.
      startCombo.Select(std::get<0>(*common) - 1);
      Hold(StartCamera, std::get<1>(*common), m_refCount);
      Hold(StartCycle, std::get<2>(*common), m_refCount);
    }
    if (auto common = Common(entries, alarmKey)) {
      alarmCheck.SetChecked(true);
      alarmCombo.Select(std::get<0>(*common) - 1);
      Hold(AlarmCamera, std::get<1>(*common), m_refCount);
      Hold(AlarmCycle, std::get<2>(*common), m_refCount);
    }
  } else {
    startCheck.Visible = alarmCheck.Visible = false;
    // The boxes are hidden but still checked, because UpdateButtons and OkClick go by them without
    // asking for MultiEdit.
    startCheck.SetChecked(true);
    alarmCheck.SetChecked(true);
    if (Current != nullptr) {
      startCombo.Select(Current->State - 1);
      alarmCombo.Select(Current->StateAA - 1);
      // Here the objects are held whatever the state is. If the user switches to the camera or
      // cycle item, the entry's own one appears at once.
      Hold(StartCamera, Current->GetStateCamera(), m_refCount);
      Hold(StartCycle, Current->GetStateCycle(), m_refCount);
      Hold(AlarmCamera, Current->GetStateAACamera(), m_refCount);
      Hold(AlarmCycle, Current->GetStateAACycle(), m_refCount);
    }
  }
  ShowResources();
  UpdateButtons();
  UpdateOk();
}

void TSPVideoOutputDlg::ShowResources() {
  TFormState& form = Form();
  // Only the item that names a camera or cycle shows one. For other items the fields go empty, but
  // the object stays held and returns when the item is selected again.
  auto shown = [](int index, TVideoInput* camera, CMonitorCycle* cycle) -> const TRessource* {
    return index == kCamera ? static_cast<const TRessource*>(camera) : index == kCycle ? cycle : nullptr;
  };
  ShowResource(form, "SP_E_GlobalIDStart", "SP_E_NameStart",
               shown(form.Get<TComboBoxState>(kStartCombo).ItemIndex, StartCamera, StartCycle));
  ShowResource(form, "SP_E_GlobalIDAfterAlarm", "SP_E_NameAfterAlarm",
               shown(form.Get<TComboBoxState>(kAlarmCombo).ItemIndex, AlarmCamera, AlarmCycle));
}

void TSPVideoOutputDlg::UpdateButtons() {
  TFormState& form = Form();
  form.Control(kChooseStart).Enabled = form.Get<TComboBoxState>(kStartCombo).ItemIndex > 1;
  form.Control(kChooseAlarm).Enabled = form.Get<TComboBoxState>(kAlarmCombo).ItemIndex > 1;
  // A half that will not be written cannot be changed either. With a single entry both boxes are
  // checked, so both combos are enabled.
  form.Control(kStartCombo).Enabled = form.Get<TCheckBoxState>(kStartCheck).Checked();
  form.Control(kAlarmCombo).Enabled = form.Get<TCheckBoxState>(kAlarmCheck).Checked();
}

void TSPVideoOutputDlg::UpdateOk() {
  TFormState& form = Form();
  // A half is incomplete only if its item names a camera or cycle that has not been chosen. No
  // selection at all, index -1, is complete: OK then leaves that half unwritten.
  auto complete = [](int index, const TVideoInput* camera, const CMonitorCycle* cycle) {
    return !(index == kCamera && camera == nullptr) && !(index == kCycle && cycle == nullptr);
  };
  form.Control("SP_BT_Ok").Enabled =
      complete(form.Get<TComboBoxState>(kStartCombo).ItemIndex, StartCamera, StartCycle) &&
      complete(form.Get<TComboBoxState>(kAlarmCombo).ItemIndex, AlarmCamera, AlarmCycle);
}

void TSPVideoOutputDlg::Choose(bool startup) {
  const int index = Form().Get<TComboBoxState>(startup ? kStartCombo : kAlarmCombo).ItemIndex;
  // m_refCount goes along because Drop will later release that many references from whatever is in
  // the slot.
  if (index == kCamera)
    BrowseVideoInputRef(this, startup ? StartCamera : AlarmCamera, m_refCount);
  else if (index == kCycle)
    BrowseCameraCycleRef(this, startup ? StartCycle : AlarmCycle, m_refCount);
  ShowResources();
  UpdateOk();
}

void TSPVideoOutputDlg::OkClick() {
  TFormState& form = Form();
  const int start = form.Get<TComboBoxState>(kStartCombo).ItemIndex;
  const int alarm = form.Get<TComboBoxState>(kAlarmCombo).ItemIndex;
  // Checked in the order of the rows, and the first missing object ends the check. Nothing has
  // been written at that point, so the entries are still as they were.
  const struct {
    bool Missing;
    uint32_t Text;
    const char* Focus;
  } checks[] = {{start == kCamera && StartCamera == nullptr, Text::ChooseCamera, kChooseStart},
                {start == kCycle && StartCycle == nullptr, Text::ChooseCycle, kChooseStart},
                {alarm == kCamera && AlarmCamera == nullptr, Text::ChooseCamera, kChooseAlarm},
                {alarm == kCycle && AlarmCycle == nullptr, Text::ChooseCycle, kChooseAlarm}};
  for (const auto& check : checks)
    if (check.Missing) {
      InfoDialogById(0, check.Text, 0, ButtonsOK, 0);
      // The button's modal result would otherwise close the dialog; the focus goes to the button
      // that opens the matching choice.
      KeepOpen();
      form.ActiveControl = check.Focus;
      return;
    }
  // Without a selection the index is -1, and index + 1 would store state 0, so such a half is
  // skipped even if it is checked.
  const bool writeStart = form.Get<TCheckBoxState>(kStartCheck).Checked() && start >= 0;
  const bool writeAlarm = form.Get<TCheckBoxState>(kAlarmCheck).Checked() && alarm >= 0;
  for (CVideoOutputEntry* entry : Entries()) {
    if (writeStart) {
      // Index to code: item 2 is stored as state 3. Camera and cycle are both passed on, whichever
      // state was selected.
      entry->State = start + 1;
      entry->SetStateCamera(StartCamera);
      entry->SetStateCycle(StartCycle);
    }
    if (writeAlarm) {
      entry->StateAA = alarm + 1;
      entry->SetStateAACamera(AlarmCamera);
      entry->SetStateAACycle(AlarmCycle);
    }
  }
  // The entries hold their own references now.
  ReleaseHeld();
}

// For endings that reach neither the OK nor the Cancel handler; after those two nothing is held
// any more.
void TSPVideoOutputDlg::FormClose() { ReleaseHeld(); }

// --- output contacts ---

namespace {
constexpr char kPeriod[] = "SP_SE_BlinkPeriod";
constexpr char kOnTime[] = "SP_SE_BlinkOnTime";
// An item index, stored in the entry as state 4.
constexpr int kBlinking = 3;

// Both are set because both are read: Value as the number, and Text to tell whether the field is
// empty.
void SetSpin(TSpinEditState& spin, int value) {
  spin.Value = value;
  spin.Text = std::to_string(value);
}
}  // namespace

TSPOutputContactDlg::TSPOutputContactDlg() : TStateEntryDlg(kSPOutputContactDialogName) {
  TFormState& form = Form();
  form.Caption = "Output contact state";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 280;
  form.Add<TPanelState>("SP_P_Fields").Layout = TLayout::Absolute;
  form.Control("SP_P_Fields").Bounds = {0, 0, 280, 100};
  AddCaptioned<TLabelState>(form, "SP_L_State", "SP_P_Fields", "State:").Bounds = {8, 12, 90, 16};
  auto& combo = form.Add<TComboBoxState>(kState, "SP_P_Fields");
  combo.Bounds = {104, 8, 160, 21};
  FillCombo(combo, TEntryStateKind::OutputContact);
  int top = 40;
  // Builds two rows alike, the first at 40 and the second 28 lower, at 68. The limits are in
  // milliseconds; the 100 set here lasts only until FormActivate fills in the contact's values.
  for (auto [label, spin, caption] : {std::tuple{"SP_L_BlinkPeriod", kPeriod, "Blink period:"},
                                      std::tuple{"SP_L_BlinkOnTime", kOnTime, "Blink on time:"}}) {
    AddCaptioned<TLabelState>(form, label, "SP_P_Fields", caption).Bounds = {8, top + 4, 90, 16};
    auto& edit = form.Add<TSpinEditState>(spin, "SP_P_Fields");
    edit.Bounds = {104, top, 120, 22};
    edit.MinValue = 1;
    edit.MaxValue = kMaxBlinkTime;
    edit.Increment = 100;
    edit.SetValue(100);
    AddCaptioned<TLabelState>(form, (std::string(label) + "Unit").c_str(), "SP_P_Fields", "ms").Bounds = {230, top + 4,
                                                                                                           30, 16};
    top += 28;
  }
  AddOkCancel(*this, "SP_BT_Ok", "SP_BT_Cancel");
  form.KeyPreview = true;

  On("", TEventKind::KeyDown, [this](TFormEvent& event) { ForwardFormKeyDown(*this, event.Key, event.Shift); });
  On("", TEventKind::KeyPress, [this](TFormEvent& event) { ForwardFormKeyPress(*this, event.Key); });
  On(kState, TEventKind::Change, [this](TFormEvent&) { Update(); });
  // The on time never exceeds the period: each field's own keys set what the
  // user chose there, and the other field follows while the number is typed.
  On(kPeriod, TEventKind::KeyUp, [this](TFormEvent&) {
    auto& period = Form().Get<TSpinEditState>(kPeriod);
    // While the field is empty, as when a number is being retyped, there is nothing to take over:
    // the remembered choice stays, the other field is left alone, and Update locks OK.
    if (!period.Text.empty()) {
      m_periodChosen = period.Value;
      Couple(true);
    }
    Update();
  });
  On(kOnTime, TEventKind::KeyUp, [this](TFormEvent&) {
    auto& onTime = Form().Get<TSpinEditState>(kOnTime);
    if (!onTime.Text.empty()) {
      m_onTimeChosen = onTime.Value;
      Couple(false);
    }
    Update();
  });
  // Index 1 of the event is the upward arrow. The arrows take their own path because they raise
  // Click and not KeyUp.
  On(kPeriod, TEventKind::Click, [this](TFormEvent& event) { Step(kPeriod, event.Index == 1); });
  On(kOnTime, TEventKind::Click, [this](TFormEvent& event) { Step(kOnTime, event.Index == 1); });
  On("SP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

// Works from the remembered choices, not from what is shown, so passing values do no harm. With an
// on time of 500 chosen, typing the period 2000 first gives 2 and pulls the on time to 2; at 2000
// it is min(500, 2000) = 500 again.
void TSPOutputContactDlg::Couple(bool periodMoved) {
  auto& period = Form().Get<TSpinEditState>(kPeriod);
  auto& onTime = Form().Get<TSpinEditState>(kOnTime);
  if (period.Text.empty() || onTime.Text.empty()) return;
  if (periodMoved) {
    const int wanted = std::min(m_onTimeChosen, period.Value);
    if (wanted != onTime.Value) SetSpin(onTime, wanted);
  } else {
    // The other way round: with a period of 1000 chosen, an on time of 1500 lifts the period to
    // 1500, and an on time of 300 lets it return to 1000.
    const int wanted = std::max(m_periodChosen, onTime.Value);
    if (wanted != period.Value) SetSpin(period, wanted);
  }
}

void TSPOutputContactDlg::Step(const char* name, bool up) {
  auto& spin = Form().Get<TSpinEditState>(name);
  // Calculated in 64 bits, so the sum cannot overflow before it is limited. From 50 one step down
  // by 100 gives -50, which becomes the minimum of 1.
  const int64_t stepped = static_cast<int64_t>(spin.Value) + (up ? spin.Increment : -spin.Increment);
  spin.SetValue(static_cast<int>(std::clamp<int64_t>(stepped, spin.MinValue, spin.MaxValue)));
  // Compares the pointers, not the letters, so callers must pass kPeriod itself, as the two Click
  // handlers do.
  const bool period = name == kPeriod;
  (period ? m_periodChosen : m_onTimeChosen) = spin.Value;
  // Lowering the period lowers the on time with it; raising the on time raises the period.
  if (period && !up) Couple(true);
  if (!period && up) Couple(false);
  Update();
}

void TSPOutputContactDlg::FormActivate() {
  TFormState& form = Form();
  const std::vector<COutputContactEntry*> entries = Entries();
  const auto state = Common(entries, [](const COutputContactEntry& e) { return e.State; });
  // Entries in different states leave the combo without a selection, and OkClick then changes
  // nothing.
  form.Get<TComboBoxState>(kState).Select(state ? *state - 1 : -1);
  // Reads one timing value from the contacts through the given getter. An entry without a contact
  // counts as 0, and 0 is also shown if the contacts do not agree.
  auto contactValue = [&entries](int32_t (TOutputContact::*get)() const) {
    const auto value = Common(entries, [get](const COutputContactEntry& e) {
      return e.GetOutputContact() != nullptr ? (e.GetOutputContact()->*get)() : 0;
    });
    return value ? *value : 0;
  };
  SetSpin(form.Get<TSpinEditState>(kOnTime), contactValue(&TOutputContact::GetBlinkOnTime));
  SetSpin(form.Get<TSpinEditState>(kPeriod), contactValue(&TOutputContact::GetBlinkPeriod));
  // The choices start from the values shown, so that Couple has something to return to before the
  // user has typed in both fields.
  m_onTimeChosen = form.Get<TSpinEditState>(kOnTime).Value;
  m_periodChosen = form.Get<TSpinEditState>(kPeriod).Value;
  form.ActiveControl = kState;
  Update();
}

void TSPOutputContactDlg::Update() {
  TFormState& form = Form();
  const bool blinking = form.Get<TComboBoxState>(kState).ItemIndex == kBlinking;
  auto& period = form.Get<TSpinEditState>(kPeriod);
  auto& onTime = form.Get<TSpinEditState>(kOnTime);
  SetUsable(period, blinking);
  SetUsable(onTime, blinking);
  // Both fields must hold a number even when another state is selected and they are disabled.
  form.Control("SP_BT_Ok").Enabled = !period.Text.empty() && !onTime.Text.empty();
}

void TSPOutputContactDlg::OkClick() {
  TFormState& form = Form();
  const int index = form.Get<TComboBoxState>(kState).ItemIndex;
  const int period = form.Get<TSpinEditState>(kPeriod).Value;
  const int onTime = form.Get<TSpinEditState>(kOnTime).Value;
  for (COutputContactEntry* entry : Entries()) {
    // With no state selected the entries and their contacts stay as they are.
    if (index < 0) continue;
    entry->State = index + 1;
    // The timing belongs to the contact, for every profile that lets it blink.
    if (index == kBlinking && entry->GetOutputContact() != nullptr)
      entry->GetOutputContact()->SetBlinkTiming(onTime, period);
  }
}

// --- PTZ heads ---

namespace {
constexpr char kChooseTour[] = "SP_BT_ChooseTour";
constexpr char kPosition[] = "SP_SE_Position";
// The state codes are one higher: 2 for a position, 3 for a tour.
constexpr int kPositionState = 1;  // item indexes
constexpr int kTourState = 2;
}  // namespace

TSPPTZDlg::TSPPTZDlg() : TStateEntryDlg(kSPPTZDialogName) {
  TFormState& form = Form();
  form.Caption = "Video input state";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 326;
  FillCombo(form.Add<TComboBoxState>(kState), TEntryStateKind::PTZ);
  auto& tour = AddCaptioned<TGroupBoxState>(form, "SP_GB_Tour", "", "Tour");
  tour.Layout = TLayout::Absolute;
  tour.Bounds = {0, 0, 310, 82};
  AddResourceFields(form, "SP_GB_Tour", "SP_E_GlobalIDStart", "SP_E_NameStart", kChooseTour, 22);
  auto& box = AddCaptioned<TGroupBoxState>(form, "SP_GB_Position", "", "Position");
  box.Layout = TLayout::Absolute;
  box.Bounds = {0, 0, 310, 56};
  auto& position = form.Add<TSpinEditState>(kPosition, "SP_GB_Position");
  position.Bounds = {10, 22, 80, 22};
  position.MinValue = 0;
  position.MaxValue = 99;
  AddOkCancel(*this, "SP_BT_Ok", "SP_BT_Cancel");
  form.KeyPreview = true;

  On("", TEventKind::KeyDown, [this](TFormEvent& event) { ForwardFormKeyDown(*this, event.Key, event.Shift); });
  On("", TEventKind::KeyPress, [this](TFormEvent& event) { ForwardFormKeyPress(*this, event.Key); });
  On(kState, TEventKind::Change, [this](TFormEvent&) { UpdateControls(); });
  On(kPosition, TEventKind::KeyUp, [this](TFormEvent&) { UpdateControls(); });
  On(kChooseTour, TEventKind::Click, [this](TFormEvent&) {
    // The tour is taken with m_refCount references, the number ReleaseHeld gives back. Refreshing
    // afterwards shows its name and unlocks OK.
    BrowseCameraTourRef(this, ChosenTour, m_refCount);
    UpdateControls();
  });
  On("SP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("SP_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { ReleaseHeld(); });
}

TSPPTZDlg::~TSPPTZDlg() { ReleaseHeld(); }

void TSPPTZDlg::ReleaseHeld() { Drop(ChosenTour, m_refCount); }

void TSPPTZDlg::FormActivate() {
  TFormState& form = Form();
  // Runs before the new count is set, as the old tour was taken with the old one.
  ReleaseHeld();
  const std::vector<CPTZEntry*> entries = Entries();
  m_refCount = std::max<int32_t>(1, static_cast<int32_t>(entries.size()));
  auto& combo = form.Get<TComboBoxState>(kState);
  auto& position = form.Get<TSpinEditState>(kPosition);
  // The form is used again for other entries, so the position of the previous ones must not
  // remain.
  position.SetValue(0);
  if (MultiEdit) {
    const auto common = Common(entries, [](const CPTZEntry& e) {
      // The tour counts only in state 3. Position is not compared, so for several entries the
      // field starts at 0.
      return std::pair(e.State, e.State == 3 ? e.GetTour() : nullptr);
    });
    combo.Select(common ? common->first - 1 : -1);
    if (common) Hold(ChosenTour, common->second, m_refCount);
  } else if (Current != nullptr) {
    combo.Select(Current->State - 1);
    // Held even if the entry is in another state, so the tour is there when the user switches to
    // that item.
    Hold(ChosenTour, Current->GetTour(), m_refCount);
    if (Current->Position != 0) position.SetValue(Current->Position);
  }
  form.ActiveControl = kState;
  UpdateControls();
}

void TSPPTZDlg::UpdateControls() {
  TFormState& form = Form();
  const int index = form.Get<TComboBoxState>(kState).ItemIndex;
  SetUsable(form.Control(kPosition), index == kPositionState);
  form.Control(kChooseTour).Enabled = index == kTourState;
  // Shown whatever item is selected; only the button for choosing depends on the state.
  ShowResource(form, "SP_E_GlobalIDStart", "SP_E_NameStart", ChosenTour);
  form.Control("SP_BT_Ok").Enabled = !(index == kTourState && ChosenTour == nullptr);
}

void TSPPTZDlg::OkClick() {
  TFormState& form = Form();
  const int index = form.Get<TComboBoxState>(kState).ItemIndex;
  // The same condition that disables OK in UpdateControls, tested again before anything is
  // written.
  if (index == kTourState && ChosenTour == nullptr) {
    InfoDialogById(0, Text::ChooseCycle, 0, ButtonsOK, 0);
    KeepOpen();
    form.ActiveControl = kChooseTour;
    return;
  }
  // No selection, index -1, writes nothing; otherwise state, tour and position go to all entries
  // together.
  if (index >= 0) {
    const int position = form.Get<TSpinEditState>(kPosition).Value;
    for (CPTZEntry* entry : Entries()) {
      entry->State = index + 1;
      entry->SetTour(ChosenTour);
      entry->Position = position;
    }
  }
  // Must follow the loop: it empties ChosenTour, so releasing earlier would hand null to the
  // entries.
  ReleaseHeld();
}

void TSPPTZDlg::FormClose() { ReleaseHeld(); }

// --- video sensors ---

TSPVideoSensorDlg::TSPVideoSensorDlg() : TStateEntryDlg(kSPVideoSensorDialogName) {
  TFormState& form = Form();
  form.Caption = "Video sensor state";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 240;
  FillCombo(form.Add<TComboBoxState>(kState), TEntryStateKind::VideoSensor);
  AddOkCancel(*this, "RP_BT_Ok", "RP_BT_Cancel");
  On("RP_BT_Ok", TEventKind::Click, [this](TFormEvent&) {
    // Sensor codes start at 0, so the index is stored without adding 1. With no selection the
    // entries are left alone, and the dialog still closes with OK.
    const int index = Form().Get<TComboBoxState>(kState).ItemIndex;
    if (index < 0) return;
    for (CVSEntry* entry : Entries()) entry->State = index;
  });
}

void TSPVideoSensorDlg::FormActivate() {
  const auto state = Common(Entries(), [](const CVSEntry& e) { return e.State; });
  // The code is the index here; entries in different states leave the combo empty.
  Form().Get<TComboBoxState>(kState).Select(state ? *state : -1);
  Form().ActiveControl = kState;
}
