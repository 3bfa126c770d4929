/*
 * Edits one action mapping rule, or makes a new one, through an input action field and a frame of
 * output actions. FormActivate loads the rule and takes a reference to its input action.
 * ChooseInput edits or creates that input, and OkClick passes the reference to the rule and stores
 * the frame's rows. CancelClick, FormClose and the destructor release a reference that was not
 * passed on. Answered tells FormClose whether OK or Cancel has already finished this showing.
 */
#include "setup/logic/mapping_dialog.h"

#include <memory>

#include "server/match/mapping_rules.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/match_actions_lv_if.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"

namespace {

constexpr char kInput[] = "MR_E_Action";
constexpr uint32_t kInputExpected = 11202;
constexpr int kWidth = 400;
constexpr int kFrameHeight = 220;

}  // namespace

TMappingDlg::TMappingDlg(TMappingRuleSource rules, bool resourcePrototype)
    : TFormPresenter(kMappingDialogName), m_rules(std::move(rules)), m_resourcePrototype(resourcePrototype) {
  TFormState& form = Form();
  form.Caption = "Action mapping settings";
  form.Position = TFormPosition::OwnerCenter;
  form.Layout = TLayout::Absolute;
  form.ClientWidth = kWidth;
  // The input box ends at 60, the output box runs from 64 to 314 and the buttons from 324 to 349,
  // within a height of 358. The same terms recur below and must change together.
  form.ClientHeight = 64 + kFrameHeight + 30 + 44;
  form.CancelButton = "MR_BT_Cancel";

  auto& input = AddCaptioned<TGroupBoxState>(form, "GroupBox1", "", "Input action");
  input.Layout = TLayout::Absolute;
  input.Bounds = {8, 4, kWidth - 16, 56};
  auto& field = form.Add<TEditState>(kInput, "GroupBox1");
  field.ReadOnly = true;
  field.Colour = TColour::ButtonFace;
  field.Bounds = {10, 22, kWidth - 16 - 60, 23};
  AddCaptioned<TButtonState>(form, "MR_BT_Action", "GroupBox1", "...").Bounds = {kWidth - 16 - 44, 21, 32, 25};

  auto& outputs = AddCaptioned<TGroupBoxState>(form, "GroupBox2", "", "Output actions");
  outputs.Layout = TLayout::Absolute;
  outputs.Bounds = {8, 64, kWidth - 16, kFrameHeight + 30};
  // Built only now because the frame places its controls inside GroupBox2, which must exist first.
  m_frame.emplace(*this, "EffectActionsLV", "GroupBox2");
  m_frame->Controls().Frame->Bounds.Left = 8;
  m_frame->Controls().Frame->Bounds.Top = 20;
  m_frame->Resize(kWidth - 32, kFrameHeight);

  const int top = 64 + kFrameHeight + 30 + 10;
  auto& ok = AddCaptioned<TButtonState>(form, "MR_BT_Ok", "", "OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {kWidth - 176, top, 80, 25};
  auto& cancel = AddCaptioned<TButtonState>(form, "MR_BT_Cancel", "", "Cancel");
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {kWidth - 88, top, 80, 25};

  On("MR_BT_Action", TEventKind::Click, [this](TFormEvent&) { ChooseInput(); });
  On("MR_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("MR_BT_Cancel", TEventKind::Click, [this](TFormEvent&) { CancelClick(); });
}

TMappingDlg::~TMappingDlg() { DropChosenInput(); }

void TMappingDlg::FormCreate() {
  // The frame keeps using m_resource, which is declared before m_frame and therefore destroyed
  // after it.
  if (m_resourcePrototype) m_frame->SetLogicalRessource(&m_resource);
}

void TMappingDlg::FormActivate() {
  if (m_resourcePrototype) m_frame->UpdateLogicalRessourceField();
  // Starts with an empty output list, so that nothing from an earlier showing remains when a rule
  // is being added.
  m_frame->AttachInterface(std::make_unique<MatchActions_LvIf>(nullptr, true));
  Answered = false;
  DropChosenInput();
  auto& field = Form().Get<TEditState>(kInput);
  if (AddMode || Current == nullptr) {
    FormerInput = nullptr;
    field.Text.clear();
  } else {
    FormerInput = Current->GetTrigger();
    field.Text = FormerInput != nullptr ? FormerInput->GetName() : std::string();
    ChosenInput = FormerInput;
    // ChosenInput needs a reference of its own, because it is later either released or handed to
    // the rule. FormerInput is merely borrowed from the rule.
    if (ChosenInput != nullptr) ChosenInput->AddRef();
    m_frame->AttachInterface(std::make_unique<MatchActions_LvIf>(&Current->GetActions(), true));
  }
  Form().ActiveControl = "MR_BT_Action";
}

void TMappingDlg::ChooseInput() {
  if (ChosenInput != nullptr) {
    // On OK the editor lets go of our reference and hands us the new template.
    EditActionTemplate(ChosenInput, false, true);
  } else {
    ChosenInput = NewActionTemplate(false, true);
  }
  if (ChosenInput != nullptr) Form().Get<TEditState>(kInput).Text = ChosenInput->GetName();
}

void TMappingDlg::OkClick() {
  // The shown text decides, so an input whose name is empty is refused as well.
  if (Form().Get<TEditState>(kInput).Text.empty()) {
    InfoDialogById(0, kInputExpected, 0, ButtonsOK, 0);
    KeepOpen();
    Form().ActiveControl = kInput;
    return;
  }
  TMappingRuleList* rules = m_rules ? m_rules() : nullptr;
  if (AddMode || Current == nullptr) {
    // Without a setup there is nothing to add to.
    if (rules == nullptr || ChosenInput == nullptr) return CancelClick();
    // The new rule is made with its input, which the check above requires.
    auto* rule = new TMappingRule(ChosenInput);
    // The rule now owns the reference; clearing the pointer keeps DropChosenInput from releasing
    // it a second time.
    ChosenInput = nullptr;
    {
      CAutoLock<TMappingRuleList> lock(*rules);
      rules->Add(rule);
    }
    // Lets the storing below work on new and existing rules alike, and lets the caller find the
    // new rule.
    Current = rule;
  } else if (ChosenInput != nullptr) {
    Current->SetTrigger(ChosenInput);
    ChosenInput = nullptr;
  }
  // Output actions reach the rule here and nowhere earlier, so a cancelled dialog leaves them as
  // they were.
  m_frame->StoreItems(std::make_unique<MatchActions_LvIf>(&Current->GetActions(), true));
  Answered = true;
}

void TMappingDlg::CancelClick() {
  DropChosenInput();
  m_frame->ClearItems();
  Answered = true;
}

// Closing the window without a completed OK or Cancel counts as Cancel. A refused OK leaves
// Answered false, so it ends up here too.
void TMappingDlg::FormClose() {
  if (!Answered) CancelClick();
}

// Clearing the pointer makes repeated calls harmless, as when the destructor follows CancelClick.
void TMappingDlg::DropChosenInput() {
  if (ChosenInput != nullptr) ChosenInput->Release();
  ChosenInput = nullptr;
}
