#include "setup/logic/timer_config_dialog.h"

#include <charconv>
#include <memory>
#include <tuple>

#include "server/match/match_action.h"
#include "server/match/setup_templates.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/timers.h"

namespace {

constexpr char kActive[] = "ST_CB_Enabled";
constexpr char kId[] = "ST_E_TimerID";
constexpr char kName[] = "ST_E_Name";
constexpr char kDescription[] = "ST_E_Description";
constexpr char kType[] = "ST_RG_Type";
constexpr char kPeriod[] = "ST_SE_Period";
constexpr char kEmbedded[] = "ST_SE_EmbeddedTime";
constexpr char kLabel1[] = "ST_L_Action1";
constexpr char kName1[] = "ST_E_Action1_Name";
constexpr char kNew1[] = "ST_BT_Action1_New";
constexpr char kRemove1[] = "ST_BT_Action1_Remove";
constexpr char kLabel2[] = "ST_L_Action2";
constexpr char kName2[] = "ST_E_Action2_Name";
constexpr char kNew2[] = "ST_BT_Action2_New";
constexpr char kRemove2[] = "ST_BT_Action2_Remove";
constexpr char kOnStart[] = "ST_CB_ActionMain_OnStart";
constexpr char kOk[] = "ST_BT_Ok";

namespace Text {
constexpr uint32_t NewTimer = 10222;
constexpr uint32_t NewAction = 10236;
constexpr uint32_t EditAction = 10238;
constexpr uint32_t OnStart = 10592;
constexpr uint32_t OnEmbeddedTick = 10598;
constexpr uint32_t EmptyText = 10144;
}  // namespace Text

constexpr int kTickStep = 100;
constexpr int kNewTick = 1000;

constexpr TResourceFields kFields{kName, kId, kDescription, kActive, TTimerConfigDlg::kMaxTimerID};

// The CMatchAction a slot holds, with a reference of the caller's; none for an empty slot.
CMatchAction* TakeSlot(const TMatchTemplate* slot) {
  CMatchAction* action = MatchActionOf(slot);
  if (action != nullptr) action->AddRef();
  return action;
}

// Hands the held action over to the slot (which releases what it held); none empties it.
std::unique_ptr<TMatchTemplate> GiveSlot(CMatchAction*& action) {
  CMatchAction* given = action;
  action = nullptr;
  return given != nullptr ? std::make_unique<CSetupMatchTemplate>(given) : nullptr;
}

TSpinEditState& AddTickRow(TFormState& form, const char* row, const char* label, const char* spin,
                           const char* caption, int minimum) {
  form.Add<TPanelState>(row, "ST_P_Ticks").Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, label, row, caption).FocusControl = spin;
  auto& tick = form.Add<TSpinEditState>(spin, row);
  tick.MinValue = minimum;
  tick.MaxValue = TTimerConfigDlg::kMaxTick;
  tick.Increment = kTickStep;
  AddCaptioned<TLabelState>(form, (std::string(label) + "_ms").c_str(), row, "ms");
  return tick;
}

// A line of the ticks' grid: the label, the action's name and its two buttons.
void AddActionRow(TFormState& form, const char* label, const char* name, const char* create, const char* remove) {
  AddCaptioned<TLabelState>(form, label, "ST_P_Ticks", "On main tick:");
  auto& edit = form.Add<TEditState>(name, "ST_P_Ticks");
  SetEditReadOnly(edit, true);
  edit.TabStop = false;
  AddCaptioned<TButtonState>(form, create, "ST_P_Ticks", "New ...");
  AddCaptioned<TButtonState>(form, remove, "ST_P_Ticks", "Remove");
}

}  // namespace

TTimerConfigDlg::TTimerConfigDlg(TSetupSource setup) : TFormPresenter(kTimerConfigDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "System timer settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 460;
  form.ClientHeight = 500;

  form.Add<TPanelState>("ST_P_Fields");
  AddCaptioned<TLabelState>(form, "ST_L_Enabled", "ST_P_Fields", "Active:").FocusControl = kActive;
  AddCaptioned<TCheckBoxState>(form, kActive, "ST_P_Fields", "");
  for (auto [label, name, caption] : {std::tuple{"ST_L_TimerID", kId, "Timer ID:"},
                                      std::tuple{"ST_L_Name", kName, "Name:"},
                                      std::tuple{"ST_L_Description", kDescription, "Description:"}}) {
    AddCaptioned<TLabelState>(form, label, "ST_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "ST_P_Fields");
  }
  auto& type = AddCaptioned<TRadioGroupState>(form, kType, "", "Timer type:");
  type.Items = {"Once", "Periodical", "Periodical with embedded tick"};
  form.Add<TPanelState>("ST_P_Ticks");
  AddTickRow(form, "ST_P_Period", "ST_L_Period", kPeriod, "Main tick on:", kTickStep);
  AddTickRow(form, "ST_P_Embedded", "ST_L_EmbeddedTime", kEmbedded, "Embedded tick on:", 0);
  AddActionRow(form, kLabel1, kName1, kNew1, kRemove1);
  AddActionRow(form, kLabel2, kName2, kNew2, kRemove2);
  AddCaptioned<TCheckBoxState>(form, kOnStart, "ST_P_Ticks", "On Start");

  form.Add<TPanelState>("ST_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, kOk, "ST_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "ST_BT_Cancel", "ST_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = kOk;
  form.CancelButton = "ST_BT_Cancel";
  InstallDialogKeyHandlers(*this);

  On(kOk, TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kType, TEventKind::Click, [this](TFormEvent&) { UpdateForm(); });
  On(kNew1, TEventKind::Click, [this](TFormEvent&) { ActionButton(m_action1); });
  On(kNew2, TEventKind::Click, [this](TFormEvent&) { ActionButton(m_action2); });
  On(kRemove1, TEventKind::Click, [this](TFormEvent&) { RemoveAction(m_action1); });
  On(kRemove2, TEventKind::Click, [this](TFormEvent&) { RemoveAction(m_action2); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxTimerID); });
  On(kPeriod, TEventKind::KeyUp, [this](TFormEvent&) { LowerEmbeddedToPeriod(); });
  On(kEmbedded, TEventKind::KeyUp, [this](TFormEvent&) { RaisePeriodToEmbedded(); });
  // The period's down arrow and the embedded tick's up arrow push the other value.
  On(kPeriod, TEventKind::Click, [this](TFormEvent& event) {
    auto& period = Form().Get<TSpinEditState>(kPeriod);
    period.SetValue(period.Value + (event.Index == 1 ? kTickStep : -kTickStep));
    if (event.Index != 1) LowerEmbeddedToPeriod();
  });
  On(kEmbedded, TEventKind::Click, [this](TFormEvent& event) {
    auto& embedded = Form().Get<TSpinEditState>(kEmbedded);
    embedded.SetValue(embedded.Value + (event.Index == 1 ? kTickStep : -kTickStep));
    if (event.Index == 1) RaisePeriodToEmbedded();
  });
  Reset();
}

TTimerConfigDlg::~TTimerConfigDlg() { ReleaseActions(); }

void TTimerConfigDlg::ReleaseActions() {
  for (CMatchAction** action : {&m_action1, &m_action2})
    if (*action != nullptr) {
      (*action)->Release();
      *action = nullptr;
    }
}

void TTimerConfigDlg::Reset() {
  TFormState& form = Form();
  ReleaseActions();
  m_timer = nullptr;
  m_source = nullptr;
  form.Get<TEditState>(kName1).Text.clear();
  form.Get<TEditState>(kName2).Text.clear();
  auto& active = form.Get<TCheckBoxState>(kActive);
  active.AllowGrayed = false;
  active.SetChecked(true);
  form.Get<TRadioGroupState>(kType).ItemIndex = Once;
  form.Get<TSpinEditState>(kPeriod).SetValue(kNewTick);
  form.Get<TSpinEditState>(kEmbedded).SetValue(kNewTick);
  form.Get<TCheckBoxState>(kOnStart).SetChecked(true);
  SetEditReadOnly(form.Get<TEditState>(kName), true);
  SetEditReadOnly(form.Get<TEditState>(kId), true);
  for (const char* control : {kType, kPeriod, kEmbedded, kOnStart, kNew1, kRemove1, kNew2, kRemove2})
    form.Control(control).Enabled = false;
}

void TTimerConfigDlg::PrepareAdd() {
  Reset();
  m_mode = TMode::Add;
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  ProposeNewObject(form, kFields, Text::NewTimer, setup != nullptr ? &setup->SystemTimers() : nullptr);
  for (const char* control : {kType, kPeriod, kNew1}) form.Control(control).Enabled = true;
  UpdateForm();
  form.ActiveControl = kName;
}

void TTimerConfigDlg::PrepareEditOne(CSystemTimer& timer) {
  Reset();
  m_mode = TMode::EditOne;
  m_timer = &timer;
  TFormState& form = Form();
  for (const char* control : {kType, kPeriod, kNew1}) form.Control(control).Enabled = true;
  ShowOneObject(form, kFields, timer);
  auto& type = form.Get<TRadioGroupState>(kType);
  if (timer.OneTime) {
    m_action1 = TakeSlot(timer.GetStartAction());
    m_action2 = TakeSlot(timer.GetSecondAction());
    type.ItemIndex = Once;
  } else {
    m_action1 = TakeSlot(timer.GetSecondAction());
    m_action2 = TakeSlot(timer.GetStartAction());
    type.ItemIndex = timer.Aperiodic ? PeriodicalEmbedded : Periodical;
  }
  form.Get<TSpinEditState>(kPeriod).SetValue(timer.Period);
  form.Get<TSpinEditState>(kEmbedded).SetValue(timer.HalfTime);
  form.Get<TCheckBoxState>(kOnStart).SetChecked(timer.FirstTick);
  UpdateForm();
  form.ActiveControl = kDescription;
}

void TTimerConfigDlg::PrepareEditSeveral(TListViewState& list) {
  Reset();
  m_mode = TMode::EditSeveral;
  m_source = &list;
  ShowSeveralObjects(Form(), kFields, &list);
  Form().ActiveControl = kDescription;
}

TTimerConfigDlg::TKind TTimerConfigDlg::Kind() const {
  const int index = Form().Get<TRadioGroupState>(kType).ItemIndex;
  return index == Periodical ? Periodical : index == PeriodicalEmbedded ? PeriodicalEmbedded : Once;
}

void TTimerConfigDlg::UpdateForm() {
  TFormState& form = Form();
  for (auto [action, name, create, remove] :
       {std::tuple{m_action1, kName1, kNew1, kRemove1}, std::tuple{m_action2, kName2, kNew2, kRemove2}}) {
    form.Control(remove).Enabled = action != nullptr;
    form.Get<TEditState>(name).Text = action != nullptr ? action->GetName() : std::string();
    form.Get<TButtonState>(create).Caption = TaviSetString(action != nullptr ? Text::EditAction : Text::NewAction);
  }
  form.Control(kNew2).Enabled = true;
  const TKind kind = Kind();
  form.Control(kEmbedded).Enabled = kind == PeriodicalEmbedded;
  auto& onStart = form.Get<TCheckBoxState>(kOnStart);
  onStart.Enabled = kind != Once;
  if (kind == Once) onStart.SetChecked(false);
  form.Get<TLabelState>(kLabel1).Caption = TaviSetString(kind == Once ? Text::OnStart : Text::OnEmbeddedTick) + ":";
  form.Control(kNew1).Enabled = kind != Periodical;
}

void TTimerConfigDlg::ActionButton(CMatchAction*& action) {
  if (action != nullptr) {
    // The editor replaces the reference it is given: edit one of our own.
    CMatchAction* edited = action;
    edited->AddRef();
    if (EditActionTemplate(edited, false, true)) {
      action->Release();
      action = edited;
    } else {
      edited->Release();
    }
  } else {
    action = NewActionTemplate(false, true);
  }
  UpdateForm();
}

void TTimerConfigDlg::RemoveAction(CMatchAction*& action) {
  if (action != nullptr) action->Release();
  action = nullptr;
  UpdateForm();
}

void TTimerConfigDlg::LowerEmbeddedToPeriod() {
  auto& period = Form().Get<TSpinEditState>(kPeriod);
  auto& embedded = Form().Get<TSpinEditState>(kEmbedded);
  if (embedded.Value > period.Value) embedded.SetValue(period.Value);
}

void TTimerConfigDlg::RaisePeriodToEmbedded() {
  auto& period = Form().Get<TSpinEditState>(kPeriod);
  auto& embedded = Form().Get<TSpinEditState>(kEmbedded);
  if (embedded.Value > period.Value) period.SetValue(embedded.Value);
}

void TTimerConfigDlg::OkClick() {
  if (m_mode == TMode::EditSeveral) return;
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // The name comes before the id here.
  if (form.Get<TEditState>(kName).Text.empty()) {
    InfoDialogById(0, Text::EmptyText, 0, ButtonsOK, 0);
    KeepOpen();
    form.ActiveControl = kName;
    return;
  }
  int32_t id = 0;
  if (setup != nullptr) CheckIdAndName(*this, kFields, setup->SystemTimers(), m_timer, id);
}

void TTimerConfigDlg::WriteKind(CSystemTimer& timer) {
  const TFormState& form = Form();
  const TKind kind = Kind();
  timer.OneTime = kind == Once;
  timer.Aperiodic = kind == PeriodicalEmbedded;
  timer.FirstTick = kind != Once && form.Get<TCheckBoxState>(kOnStart).Checked();
  if (kind == PeriodicalEmbedded) timer.HalfTime = form.Get<TSpinEditState>(kEmbedded).Value;
  timer.Period = form.Get<TSpinEditState>(kPeriod).Value;
  if (kind == Once) {
    timer.SetStartAction(GiveSlot(m_action1));
    timer.SetSecondAction(GiveSlot(m_action2));
  } else {
    timer.SetStartAction(GiveSlot(m_action2));
    timer.SetSecondAction(GiveSlot(m_action1));
  }
}

CSystemTimer* TTimerConfigDlg::MakeTimer() {
  const TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr || m_mode != TMode::Add) return nullptr;
  int32_t id = 0;
  std::from_chars_result parsed{};
  const std::string& text = form.Get<TEditState>(kId).Text;
  parsed = std::from_chars(text.data(), text.data() + text.size(), id);
  if (parsed.ec != std::errc()) return nullptr;
  auto* timer = new CSystemTimer(&setup->ServerInterface(), id, form.Get<TEditState>(kName).Text,
                                 form.Get<TEditState>(kDescription).Text, form.Get<TCheckBoxState>(kActive).Checked());
  WriteKind(*timer);
  return timer;
}

void TTimerConfigDlg::WriteTimer(CSystemTimer& timer) {
  const TFormState& form = Form();
  timer.SetEnabled(form.Get<TCheckBoxState>(kActive).Checked());
  timer.SetDescription(form.Get<TEditState>(kDescription).Text);
  WriteKind(timer);
}

void TTimerConfigDlg::WriteSeveral() { WriteSeveralObjects(Form(), kFields, m_source); }

void TTimerConfigDlg::FormClose() {
  // OK leaves the actions to the list dialog's write; anything else drops them.
  if (ModalResult() != ModalResult::Ok) ReleaseActions();
}
