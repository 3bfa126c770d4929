/*
 * Builds the event form once and fills it anew at each showing, for a new event, one existing
 * event or several at once. AddMode, MultiEdit, Current and SourceList must be set before the form
 * is activated, since they decide what is filled and later what OK writes. Entries stay in the
 * controls and the four action frames until OK copies them to the event, its time range list and
 * its action lists. Answered records that a button has finished the showing, so closing the form
 * in another way counts as Cancel.
 */
#include "setup/logic/event_config_dialog.h"

#include <charconv>
#include <functional>
#include <string>
#include <tuple>

#include "setup/actioneditor/match_actions_lv_if.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/events.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kName[] = "SE_E_Name";
constexpr char kDescription[] = "SE_E_Description";
constexpr char kId[] = "SE_E_EventID";
constexpr char kActive[] = "SE_CB_Enabled";
constexpr char kTrigger[] = "SE_CB_TriggerEnabled";
constexpr char kRepeat[] = "SE_CB_RepeatActions";
constexpr char kAdjustStart[] = "SE_CB_AdjustStartTime";
constexpr char kAdjustStop[] = "SE_CB_AdjustAutoStopTime";
constexpr char kStopBefore[] = "SE_CB_StopBefore";
constexpr char kAutoStop[] = "SE_CB_AutoStopEnabled";
constexpr char kStopAfter[] = "SE_SP_StopAfter";
constexpr char kStopAfterLabel[] = "SE_L_StopAfter";
constexpr char kMs[] = "SE_L_Ms";
constexpr char kOnLeave[] = "SE_CB_AutoStopOnLeave";
constexpr char kTimeRanges[] = "SE_LV_TimeRanges";
// These boxes can be used only while the trigger box is checked; UpdateControls switches them
// together.
constexpr const char* kTriggerBoxes[] = {kRepeat, kAdjustStart, kAdjustStop, kStopBefore};
constexpr const char* kGroupBoxes[] = {"SE_GB_Trigger", "SE_GB_AutoStop", "SE_GB_StartBy",   "SE_GB_StopBy",
                                       "SE_GB_OnStart", "SE_GB_OnStop",   "SE_GB_TimeRanges"};

namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t NewEvent = 10224;
constexpr uint32_t RestOfTime = 40803;
}  // namespace Text

constexpr int kFirstStopTime = 100;

// The order is shared with ListsOf, because one index picks both the layout and the event's list.
// The constructor also relies on it: the first two frames go to the trigger panel, the last two to
// the action panel. The flag goes to the list adapter as ShowDelay and must be the same for
// loading and storing.
constexpr TActionFrameLayout kFrameLayouts[TEventConfigurationDlg::kFrames] = {
    {"StartByLV", "SE_GB_StartBy", "Start by", false},
    {"StopByLV", "SE_GB_StopBy", "Stop by", false},
    {"OnStartLV", "SE_GB_OnStart", "On start", true},
    {"OnStopLV", "SE_GB_OnStop", "On stop", true},
};

constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TEventConfigurationDlg::kMaxEventID};

}  // namespace

// Controls are added parent first, each naming a panel or group box that already exists. What
// depends on the event is left to FormActivate, so one form object can serve many showings.
TEventConfigurationDlg::TEventConfigurationDlg(TSetupSource setup, bool resourcePrototype)
    : TFormPresenter(kEventConfigurationDialogName), m_setup(std::move(setup)), m_resourcePrototype(resourcePrototype) {
  TFormState& form = Form();
  form.Caption = "Event settings";
  form.Position = TFormPosition::OwnerCenter;
  form.KeyPreview = true;
  form.ClientWidth = 760;
  form.ClientHeight = 780;

  form.Add<TPanelState>("SE_P_Fields");
  for (auto [label, name, caption] : {std::tuple{"SE_L_EventID", kId, "Event ID:"},
                                      std::tuple{"SE_L_Name", kName, "Name:"},
                                      std::tuple{"SE_L_Description", kDescription, "Description:"}}) {
    AddCaptioned<TLabelState>(form, label, "SE_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "SE_P_Fields");
  }
  AddCaptioned<TCheckBoxState>(form, kActive, "SE_P_Fields", "Active:");

  form.Add<TPanelState>("SE_P_Settings").Layout = TLayout::Columns;
  AddCaptioned<TGroupBoxState>(form, "SE_GB_Trigger", "SE_P_Settings", "Trigger");
  AddCaptioned<TCheckBoxState>(form, kTrigger, "SE_GB_Trigger", "Enabled");
  AddCaptioned<TCheckBoxState>(form, kRepeat, "SE_GB_Trigger", "Repeat Actions");
  AddCaptioned<TCheckBoxState>(form, kAdjustStart, "SE_GB_Trigger", "Adjust start time");
  AddCaptioned<TCheckBoxState>(form, kAdjustStop, "SE_GB_Trigger", "Adjust auto stop time");
  AddCaptioned<TCheckBoxState>(form, kStopBefore, "SE_GB_Trigger", "Stop before");
  AddCaptioned<TGroupBoxState>(form, "SE_GB_AutoStop", "SE_P_Settings", "Auto stop");
  AddCaptioned<TCheckBoxState>(form, kAutoStop, "SE_GB_AutoStop", "Enabled");
  form.Add<TPanelState>("SE_P_StopAfter", "SE_GB_AutoStop").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, kStopAfterLabel, "SE_P_StopAfter", "Stop after:").FocusControl = kStopAfter;
  auto& stopAfter = form.Add<TSpinEditState>(kStopAfter, "SE_P_StopAfter");
  stopAfter.MinValue = 100;
  stopAfter.MaxValue = 2000000000;
  stopAfter.Increment = 100;
  stopAfter.SetValue(kFirstStopTime);
  AddCaptioned<TLabelState>(form, kMs, "SE_P_StopAfter", "ms");
  AddCaptioned<TCheckBoxState>(form, kOnLeave, "SE_GB_AutoStop", "Autostop on leave valid time ranges");
  AddCaptioned<TGroupBoxState>(form, "SE_GB_TimeRanges", "SE_P_Settings", "Time ranges");
  auto& ranges = form.Add<TListViewState>(kTimeRanges, "SE_GB_TimeRanges");
  ranges.Columns = {{"", 130}};
  ranges.CheckBoxes = true;
  ranges.ReadOnly = true;
  ranges.ShowColumnHeaders = false;

  form.Add<TPanelState>("SE_P_Triggers").Layout = TLayout::Columns;
  form.Add<TPanelState>("SE_P_Actions").Layout = TLayout::Columns;
  for (size_t i = 0; i < kFrames; ++i) {
    const TActionFrameLayout& shape = kFrameLayouts[i];
    AddCaptioned<TGroupBoxState>(form, shape.Box, i < 2 ? "SE_P_Triggers" : "SE_P_Actions", shape.Caption);
    // The optional members let the frames be built here, after the group box each one sits in has
    // been added.
    m_frames[i].emplace(*this, shape.Name, shape.Box);
    m_frames[i]->Resize(360, 140);
  }

  AddCaptioned<TButtonState>(form, "SE_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "SE_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "SE_BT_Ok";
  form.CancelButton = "SE_BT_Cancel";

  auto update = [this](TFormEvent&) { UpdateControls(); };
  On("SE_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("SE_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
  On(kTrigger, TEventKind::Click, update);
  On(kAutoStop, TEventKind::Click, update);
  On(kTimeRanges, TEventKind::Enter, update);
  On("", TEventKind::KeyDown, [this](TFormEvent& event) { ForwardFormKeyDown(*this, event.Key, event.Shift); });
  On("", TEventKind::KeyPress, [this](TFormEvent& event) { ForwardFormKeyPress(*this, event.Key); });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  // The upper limit is applied on key-up, when the typed digit is already in the text; the
  // key-press handler sees only the single character.
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxEventID); });
}

// The pointers lead into the event itself and are valid only as long as it lives, so both callers
// fetch them afresh instead of storing them.
std::array<TMatchTemplateList*, TEventConfigurationDlg::kFrames> TEventConfigurationDlg::ListsOf(CTaviEvent& event) {
  return {&event.StartBy(), &event.StopBy(), &event.OnStart(), &event.OnStop()};
}

void TEventConfigurationDlg::FormCreate() {
  if (!m_resourcePrototype) return;
  // The frame is given the address of a member. m_handlers is declared before m_frames, so the
  // handlers are destroyed after the frames that refer to them.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->SetLogicalRessource(&m_handlers[i]);
}

// First undoes what the previous showing left behind, such as disabled group boxes, old rows and
// the Answered mark, then fills the form for one of three modes. AddMode is tested first and wins
// over MultiEdit. With no mode and no Current the time range list stays empty.
void TEventConfigurationDlg::FormActivate() {
  TFormState& form = Form();
  if (m_resourcePrototype)
    for (auto& frame : m_frames) frame->UpdateLogicalRessourceField();
  auto& rows = form.Get<TListViewState>(kTimeRanges);
  rows.BeginUpdate();
  rows.Clear();
  for (const char* box : kGroupBoxes) form.Control(box).Enabled = true;
  Answered = false;
  // All frames start on an adapter without a list. Only the branch for one existing event attaches
  // real lists, so a new event and a multiple selection show none of an earlier event's actions.
  for (size_t i = 0; i < kFrames; ++i)
    m_frames[i]->AttachInterface(TemplateListAdapter(nullptr, kFrameLayouts[i].ShowDelay));

  auto check = [&form](const char* box, bool on) { form.Get<TCheckBoxState>(box).SetChecked(on); };
  // The setup is asked for again at each showing and may be absent; the time range list then stays
  // empty.
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // One row per time range of the setup in list order, then the rest of time.
  auto addRanges = [&rows, setup](const std::function<bool(int64_t)>& lives) {
    if (setup == nullptr) return;
    const TTimeRangeList& ranges = setup->TimeRanges.TimeRanges;
    for (int32_t i = 0; i < ranges.Count(); ++i) {
      TListItem& row = rows.Add();
      row.Caption = ranges.At(i)->Name;
      row.Checked = lives(ranges.At(i)->TimeRangeID);
    }
    TListItem& rest = rows.Add();
    rest.Caption = TaviSetString(Text::RestOfTime);
    // Id 0 means the time outside all ranges, both here and when OkClick stores the rows.
    rest.Checked = lives(0);
  };
  if (AddMode) {
    // Clearing both keeps OkClick on the right path: a leftover MultiEdit would write to
    // SourceList, and a leftover Current would be passed to the id and name check.
    MultiEdit = false;
    Current = nullptr;
    ProposeNewObject(form, kFields, Text::NewEvent, setup != nullptr ? &setup->Events() : nullptr);
    // A new event starts without the trigger, yet its dependent boxes are checked. UpdateControls
    // greys them out, and they take effect as they stand once the trigger is switched on.
    check(kTrigger, false);
    for (const char* box : {kRepeat, kAdjustStart, kAdjustStop, kStopBefore, kAutoStop, kActive, kOnLeave})
      check(box, true);
    addRanges([](int64_t) { return true; });
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    // Trigger, auto stop, time ranges and action lists belong to a single event, so their boxes
    // are locked here and OkClick leaves them out for several events.
    for (const char* box : kGroupBoxes) form.Control(box).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    check(kTrigger, Current->Retriggerable);
    check(kRepeat, Current->RepeateActions);
    check(kAdjustStart, Current->AdjustStartTime);
    check(kAdjustStop, Current->AdjustAutoStopTime);
    check(kStopBefore, Current->StopBefore);
    check(kAutoStop, Current->AutoStopAfter);
    check(kOnLeave, Current->AutoStopOnLeave);
    auto& stopAfter = form.Get<TSpinEditState>(kStopAfter);
    stopAfter.Value = Current->AutoStopTime;
    // OkClick reads the text and not Value, so both must show the stored time.
    stopAfter.Text = std::to_string(Current->AutoStopTime);
    const auto lists = ListsOf(*Current);
    for (size_t i = 0; i < kFrames; ++i)
      m_frames[i]->AttachInterface(TemplateListAdapter(lists[i], kFrameLayouts[i].ShowDelay));
    CTaviUsedTimeRangeList& livesIn = Current->LivesIn();
    // The lock spans the whole fill, so all check marks come from one state of the list. The
    // lambda's reference to livesIn is used only during this call.
    CAutoLock<CTaviUsedTimeRangeList> lock(livesIn);
    addRanges([&livesIn](int64_t id) { return livesIn.Contains(id); });
  }
  rows.EndUpdate();
  form.ActiveControl = AddMode ? kName : kDescription;
  // Has to come after the check marks are set, since it derives the enabled states from them.
  UpdateControls();
}

// Changes only whether controls can be used, not what they hold. A disabled box keeps its check
// mark, and OkClick stores it like the others.
void TEventConfigurationDlg::UpdateControls() {
  TFormState& form = Form();
  const bool trigger = form.Get<TCheckBoxState>(kTrigger).Checked();
  for (const char* box : kTriggerBoxes) form.Control(box).Enabled = trigger;
  const bool autoStop = form.Get<TCheckBoxState>(kAutoStop).Checked();
  for (const char* control : {kStopAfter, kMs, kStopAfterLabel}) form.Control(control).Enabled = autoStop;
}

// Several events take a short path through the shared fields only. For one event the id and name
// are checked first, then the event is created or its description and active state updated, and
// the remaining settings are written the same way for both. Answered is set only at the successful
// ends.
void TEventConfigurationDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // Answered stays false on this return, so closing the form afterwards runs the Cancel path.
  if (setup == nullptr) return;
  CTaviEventList& events = setup->Events();
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    Answered = true;
    return;
  }
  int32_t id = 0;
  if (!CheckIdAndName(*this, kFields, events, Current, id)) return;
  auto text = [&form](const char* edit) { return form.Get<TEditState>(edit).Text; };
  auto checked = [&form](const char* box) { return form.Get<TCheckBoxState>(box).Checked(); };
  if (AddMode) {
    auto* made = new CTaviEvent(&setup->ServerInterface(), id, text(kName), text(kDescription), checked(kActive),
                                setup->ServerFactory());
    if (!events.Add(made)) {
      // The list refused the event, so the reference from its creation is given up here. The form
      // stays open with the focus on the id, and the operator can choose another one.
      made->Release();
      InfoDialogById(0, Text::DoubleID, 0, ButtonsOK, 0);
      KeepOpen();
      form.ActiveControl = kId;
      return;
    }
    // From here on a new event is handled like an existing one, and the settings below are written
    // once for both cases.
    Current = made;
  } else if (Current != nullptr) {
    Current->SetDescription(text(kDescription));
    Current->SetEnabled(checked(kActive));
  }
  if (Current == nullptr) return;
  Current->Retriggerable = checked(kTrigger);
  Current->RepeateActions = checked(kRepeat);
  Current->AdjustStartTime = checked(kAdjustStart);
  Current->AdjustAutoStopTime = checked(kAdjustStop);
  Current->StopBefore = checked(kStopBefore);
  Current->AutoStopAfter = checked(kAutoStop);
  Current->AutoStopOnLeave = checked(kOnLeave);
  // A stop time that is no whole number keeps the stored one.
  const std::string stop = form.Get<TSpinEditState>(kStopAfter).Text;
  int32_t stopTime = 0;
  const auto [end, error] = std::from_chars(stop.data(), stop.data() + stop.size(), stopTime);
  // The whole text must be a number that fits 32 bits. "250" is stored as 250, while "250x" stops
  // before the x and an empty text gives an error, so both leave AutoStopTime alone.
  if (error == std::errc() && end == stop.data() + stop.size()) Current->AutoStopTime = stopTime;
  {
    const auto& rows = form.Get<TListViewState>(kTimeRanges);
    const TTimeRangeList ranges = setup->TimeRanges.TimeRanges;
    CTaviUsedTimeRangeList& livesIn = Current->LivesIn();
    CAutoLock<CTaviUsedTimeRangeList> lock(livesIn);
    // Clearing and refilling happen under one lock, so other code that takes it does not see the
    // list half filled.
    livesIn.Clear();
    // Rows carry no id and are matched by position, so they must be in the order FormActivate
    // added them. With three ranges, rows 0 to 2 are the ranges and row 3 is the rest of time.
    for (int32_t i = 0; i < ranges.Count() && i < rows.Count(); ++i)
      if (rows.Item(i).Checked) livesIn.AddID(ranges.At(i)->TimeRangeID);
    if (ranges.Count() < rows.Count() && rows.Item(ranges.Count()).Checked) livesIn.AddID(0);
  }
  const auto lists = ListsOf(*Current);
  // The adapters are built over the event's lists as they are now; for a new event these did not
  // exist when the form was filled.
  for (size_t i = 0; i < kFrames; ++i) m_frames[i]->StoreItems(TemplateListAdapter(lists[i], kFrameLayouts[i].ShowDelay));
  Answered = true;
}

// Only the frames need emptying. The event has not been touched, and the other controls are
// refilled at the next showing.
void TEventConfigurationDlg::CancelClick() {
  for (auto& frame : m_frames) frame->ClearItems();
  Answered = true;
}

void TEventConfigurationDlg::FormClose() {
  // After OK or Cancel the mark is set and nothing more happens; without it the entries are
  // dropped here.
  if (!Answered) CancelClick();
}
