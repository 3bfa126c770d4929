/*
 * Creates a named action, edits one, or sets the switches of several list rows at once.
 * FormActivate fills the fields according to AddMode, MultiEdit and Current, so these (and
 * SourceList for several rows) must be set before the form is shown. ChooseAction parks a picked
 * template in ChosenAction, and OkClick carries name, template and switches into the model.
 * ChosenAction owns one reference until OkClick hands it over or it is released on cancel, on the
 * next showing or on destruction.
 */
#include "setup/logic/named_action_dialog.h"

#include <string>

#include "server/match/named_actions.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr char kName[] = "NA_E_Name";
constexpr char kComment[] = "NA_E_Comment";
constexpr char kLog[] = "NA_CB_LogIntoDB";
constexpr char kUser[] = "NA_CB_InformUser";
constexpr char kTaviCom[] = "NA_CB_InformTaviCom";
// Placeholder in both text fields while several rows are edited; OkClick neither checks nor stores
// the texts in that mode.
constexpr char kSeveral[] = "***";
constexpr uint32_t kEmptyText = 10144;
constexpr uint32_t kDoubleName = 10142;
constexpr uint32_t kNewName = 10292;

struct TSwitches {
  bool Log = false, User = false, TaviCom = false;
};

TSwitches SwitchesOf(const TNamedAction& action) {
  TSwitches s;
  action.GetSwitches(s.Log, s.User, s.TaviCom);
  return s;
}

// These three share one signature so that ShowCommonFlag can take any of them as a function
// pointer.
bool LogsIntoDB(const TNamedAction& a) { return SwitchesOf(a).Log; }
bool InformsUser(const TNamedAction& a) { return SwitchesOf(a).User; }
bool InformsTaviCom(const TNamedAction& a) { return SwitchesOf(a).TaviCom; }

void SetReadOnly(TEditState& edit, bool readOnly) {
  edit.ReadOnly = readOnly;
  edit.Colour = readOnly ? TColour::ButtonFace : TColour::Window;
}

}  // namespace

TNamedActionDlg::TNamedActionDlg(TNamedActionSource actions)
    : TFormPresenter(kNamedActionDialogName), m_actions(std::move(actions)) {
  TFormState& form = Form();
  form.Caption = "Named action settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 380;
  AddCaptioned<TLabelState>(form, "NA_L_Name", "", "Name:").FocusControl = kName;
  form.Add<TEditState>(kName);
  AddCaptioned<TLabelState>(form, "NA_L_Comment", "", "Action:").FocusControl = kComment;
  // Text reaches this field from code only, which lets OkClick treat an empty field as "no action
  // chosen".
  SetReadOnly(form.Add<TEditState>(kComment), true);
  AddCaptioned<TButtonState>(form, "NA_BT_Action", "", "...");
  AddCaptioned<TCheckBoxState>(form, kLog, "", "Log into database");
  AddCaptioned<TCheckBoxState>(form, kUser, "", "Notify user");
  AddCaptioned<TCheckBoxState>(form, kTaviCom, "", "Notify TaviCom");
  AddCaptioned<TButtonState>(form, "NA_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "NA_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "NA_BT_Ok";
  form.CancelButton = "NA_BT_Cancel";

  On("NA_BT_Action", TEventKind::Click, [this](TFormEvent&) { ChooseAction(); });
  On("NA_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("NA_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
}

TNamedActionDlg::~TNamedActionDlg() {
  if (ChosenAction != nullptr) ChosenAction->Release();
}

TNamedAction* TNamedActionDlg::NamedActionOf(const TListItem& row) { return static_cast<TNamedAction*>(row.Data); }

void TNamedActionDlg::FormActivate() {
  TFormState& form = Form();
  Answered = false;
  auto& name = form.Get<TEditState>(kName);
  auto& comment = form.Get<TEditState>(kComment);
  // Turns AllowGrayed off because a single action has a definite value for each switch, whatever
  // state the box had in an earlier showing.
  auto show = [&form](const char* box, bool checked) {
    auto& check = form.Get<TCheckBoxState>(box);
    check.AllowGrayed = false;
    check.SetChecked(checked);
  };
  if (AddMode) {
    // Add mode wins over MultiEdit, so later code can test MultiEdit alone.
    MultiEdit = false;
    SetReadOnly(name, false);
    const std::string base = TaviSetString(kNewName);
    std::string proposal = base;
    if (TNamedActionList* actions = m_actions ? m_actions() : nullptr) {
      CAutoLock<TNamedActionList> lock(*actions);
      // Tries numbered names until one is free: if base and base(1) are taken, the proposal is
      // base(2). Without a list the base name is proposed unchecked.
      for (int i = 1; actions->FindByName(proposal) != nullptr; ++i) proposal = base + "(" + std::to_string(i) + ")";
    }
    name.Text = proposal;
    for (const char* box : {kLog, kUser, kTaviCom}) show(box, true);
    // With no Current, ChooseAction starts from a new template and OkClick counts any action of
    // the same name as a duplicate.
    Current = nullptr;
  } else {
    SetReadOnly(name, true);
    if (MultiEdit) {
      name.Text = kSeveral;
      comment.Text = kSeveral;
      ShowCommonFlag(kLog, LogsIntoDB);
      ShowCommonFlag(kUser, InformsUser);
      ShowCommonFlag(kTaviCom, InformsTaviCom);
    } else if (Current != nullptr) {
      name.Text = Current->GetName();
      const TSwitches s = SwitchesOf(*Current);
      show(kLog, s.Log);
      show(kUser, s.User);
      show(kTaviCom, s.TaviCom);
    }
  }
  // Drops a choice left from an earlier showing; otherwise OkClick could apply it to a different
  // action.
  if (ChosenAction != nullptr) ChosenAction->Release();
  ChosenAction = nullptr;
  if (!MultiEdit) {
    CMatchAction* action = !AddMode && Current != nullptr ? Current->GetTemplate() : nullptr;
    comment.Text = action != nullptr ? action->GetName() : std::string();
  }
  name.Modified = false;
  form.ActiveControl = kName;
}

// Counts the selected rows that have an action and, among them, those with the flag set: three
// such rows, two of them flagged, give rows = 3 and with = 2. Rows without an action don't count.
void TNamedActionDlg::ShowCommonFlag(const char* box, bool (*flag)(const TNamedAction&)) {
  int with = 0, rows = 0;
  if (SourceList != nullptr)
    for (TListItem* row = SourceList->Selected(); row != nullptr; row = SourceList->NextSelected(row)) {
      if (const TNamedAction* action = NamedActionOf(*row)) {
        ++rows;
        if (flag(*action)) ++with;
      }
    }
  auto& check = Form().Get<TCheckBoxState>(box);
  SetCheckBoxGreyOnce(check, rows, with);
}

void TNamedActionDlg::ChooseAction() {
  // A pending choice comes before the stored template, so a second click continues from the first
  // one's result.
  CMatchAction* edited = ChosenAction != nullptr ? ChosenAction : Current != nullptr ? Current->GetTemplate() : nullptr;
  if (edited != nullptr) {
    // The editor replaces the reference it is given: edit one of our own.
    edited->AddRef();
    // When the editor returns false, only the extra reference is given back; ChosenAction and the
    // shown text stay as they were.
    if (!EditActionTemplate(edited, false, false)) {
      edited->Release();
      return;
    }
  } else {
    edited = NewActionTemplate(false, false);
    if (edited == nullptr) return;
  }
  // Safe even if edited is still the same object as ChosenAction, since the AddRef above keeps it
  // alive through this Release.
  if (ChosenAction != nullptr) ChosenAction->Release();
  ChosenAction = edited;
  Form().Get<TEditState>(kComment).Text = ChosenAction->GetName();
}

// The OK button carries a modal result, hence KeepOpen. Callers return before Answered is set, so
// closing the form afterwards still counts as a cancel.
void TNamedActionDlg::Refuse(uint32_t textId, const char* field) {
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  KeepOpen();
  Form().ActiveControl = field;
}

void TNamedActionDlg::OkClick() {
  TFormState& form = Form();
  TNamedActionList* actions = m_actions ? m_actions() : nullptr;
  const std::string name = form.Get<TEditState>(kName).Text;
  if (!MultiEdit) {
    if (form.Get<TEditState>(kComment).Text.empty()) return Refuse(kEmptyText, kComment);
    if (name.empty()) return Refuse(kEmptyText, kName);
    if (actions != nullptr) {
      CAutoLock<TNamedActionList> lock(*actions);
      const TNamedAction* found = actions->FindByName(name);
      // Finding Current itself is no clash: an existing action keeps its own name.
      if (found != nullptr && found != Current) return Refuse(kDoubleName, kName);
    }
  }
  auto checked = [&form](const char* box) { return form.Get<TCheckBoxState>(box).Checked(); };
  if (AddMode) {
    auto* made = new TNamedAction(name, ChosenAction);
    // The new action takes over the reference, so the pointer is cleared without a Release.
    ChosenAction = nullptr;
    if (actions != nullptr) {
      CAutoLock<TNamedActionList> lock(*actions);
      actions->Add(made);
    }
    // Lets the switch code below treat the new action like an edited one.
    Current = made;
  } else if (!MultiEdit && Current != nullptr && ChosenAction != nullptr) {
    Current->SetTemplate(ChosenAction);
    ChosenAction = nullptr;
  }
  if (MultiEdit) {
    const char* boxes[] = {kLog, kUser, kTaviCom};
    for (TListItem* row = SourceList != nullptr ? SourceList->Selected() : nullptr; row != nullptr;
         row = SourceList->NextSelected(row)) {
      TNamedAction* action = NamedActionOf(*row);
      if (action == nullptr) continue;
      TSwitches s = SwitchesOf(*action);
      bool* flags[] = {&s.Log, &s.User, &s.TaviCom};
      for (int i = 0; i < 3; ++i) {
        const auto& box = form.Get<TCheckBoxState>(boxes[i]);
        // A grayed box leaves each row's own value alone. With Log grayed and User checked, a row
        // with Log on and User off ends with both on.
        if (box.State != TCheckState::Grayed) *flags[i] = box.Checked();
      }
      action->SetSwitches(s.Log, s.User, s.TaviCom);
    }
  } else if (Current != nullptr) {
    Current->SetSwitches(checked(kLog), checked(kUser), checked(kTaviCom));
  }
  Answered = true;
}

void TNamedActionDlg::CancelClick() {
  // Clearing the pointer after the release keeps the destructor or the next FormActivate from
  // releasing it again.
  if (ChosenAction != nullptr) ChosenAction->Release();
  ChosenAction = nullptr;
  Answered = true;
}

void TNamedActionDlg::FormClose() {
  // Closing the form by other means than its two buttons is handled as a cancel.
  if (!Answered) CancelClick();
}
