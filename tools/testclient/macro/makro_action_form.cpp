/*
 * Builds the dialog for one macro action in its constructor and keeps its OK button in step with
 * the action text. Prepare puts the values into the form's controls, and Delay and ActionText read
 * them from there, so the class has no fields of its own to keep in step. Activation and a change
 * of EdAction run the same check through EdActionChange. The delay is checked only at the click on
 * BtOkay, which repairs it instead of refusing it.
 */
#include "tools/testclient/macro/makro_action_form.h"

#include <charconv>
#include <memory>

#include "dialogs/common/form_registry.h"
#include "tools/testclient/macro/action_texts.h"

namespace testclient {

namespace {

constexpr int kFieldLeft = 104;

void AddLabel(TFormState& form, const char* name, const char* caption, int top, const char* focus) {
  auto& label = form.Add<TLabelState>(name);
  label.Caption = caption;
  // The 13 high caption is centred on its field: 4 + 13 / 2 = 10.5 is the middle of a 21 high
  // edit.
  label.Bounds = {16, top + 4, 84, 13};
  label.FocusControl = focus;
}

void AddButton(TFormState& form, const char* name, const char* caption, int left, int result) {
  auto& button = form.Add<TButtonState>(name);
  button.Caption = caption;
  button.Bounds = {left, 120, 75, 25};
  button.ModalResult = result;
}

// A whole decimal number of the spin edit's range.
bool IsNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not belong to the number, so "12x" fails on
  // stop == end; a leading blank or "+" fails too, as does a value beyond int.
  return error == std::errc() && stop == end && !text.empty();
}

}  // namespace

TMakroAction::TMakroAction() : TFormPresenter(kMakroActionFormName) {
  TFormState& form = Form();
  form.Caption = "QMakroPlayer action";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.Layout = TLayout::Absolute;
  form.ClientWidth = 524;
  form.ClientHeight = 169;
  AddLabel(form, "Label1", "Delay (in ms)", 24, "EdDelay");
  auto& delay = form.Add<TSpinEditState>("EdDelay");
  delay.Bounds = {kFieldLeft, 24, 121, 22};
  AddLabel(form, "Label2", "Action", 64, "EdAction");
  auto& action = form.Add<TEditState>("EdAction");
  action.Bounds = {kFieldLeft, 64, 377, 21};
  AddButton(form, "BtOkay", "&Ok", 325, ModalResult::Ok);
  AddButton(form, "BtCancel", "&Cancel", 413, ModalResult::Cancel);
  form.DefaultButton = "BtOkay";
  form.CancelButton = "BtCancel";
  On("EdAction", TEventKind::Change, [this](const TFormEvent&) { EdActionChange(); });
  On("BtOkay", TEventKind::Click, [this](const TFormEvent&) { BtOkayClick(); });
}

void TMakroAction::Prepare(int32_t delay, const std::string& actionText) {
  Form().Get<TSpinEditState>("EdDelay").SetValue(delay);
  Form().Get<TEditState>("EdAction").Text = actionText;
}

int32_t TMakroAction::Delay() const {
  return Form().Get<TSpinEditState>("EdDelay").Value;
}

std::string TMakroAction::ActionText() const {
  return Form().Get<TEditState>("EdAction").Text;
}

void TMakroAction::EdActionChange() {
  const std::string& text = Form().Get<TEditState>("EdAction").Text;
  // Blank text passes without a parse, since TextToMatchAction gives no template for it.
  bool ok = text.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!ok) ok = TextToMatchAction(text).Get() != nullptr;  // the template goes at once
  Form().Get<TButtonState>("BtOkay").Enabled = ok;
}

void TMakroAction::BtOkayClick() {
  auto& delay = Form().Get<TSpinEditState>("EdDelay");
  // MinValue is 0 here, as the constructor sets no limits, so "12x" is confirmed as 0.
  if (!IsNumber(delay.Text)) delay.SetValue(delay.MinValue);
}

void RegisterMakroActionForm(TFormRegistry& registry) {
  registry.Register(kMakroActionFormName, [] { return std::make_unique<TMakroAction>(); });
}

}  // namespace testclient
