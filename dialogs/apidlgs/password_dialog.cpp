#include "dialogs/apidlgs/password_dialog.h"

#include "dialogs/apidlgs/apidlgs_text.h"

namespace {

constexpr int kWidth = 352;
constexpr int kLabelLeft = 56;
constexpr int kEditLeft = 150;
constexpr int kEditWidth = 190;
constexpr int kRow = 22;
// The upper panel: first user above the separator, second user below it.
constexpr int kSeparatorTop = 140;
constexpr int kFullHeight = 262;
constexpr int kBottomHeight = 41;

TLabelState& AddLabel(TFormState& form, const std::string& name, uint32_t text, TBounds bounds,
                      const std::string& focus = {}) {
  auto& label = form.Add<TLabelState>(name, "PanelTop");
  label.Caption = ApiDlgsString(text);
  label.Bounds = bounds;
  label.FocusControl = focus;
  return label;
}

TEditState& AddEdit(TFormState& form, const std::string& name, int top, bool password) {
  auto& edit = form.Add<TEditState>(name, "PanelTop");
  edit.MaxLength = kPasswordEditLength;
  if (password) edit.PasswordChar = '*';
  edit.Bounds = {kEditLeft, top, kEditWidth, kRow};
  return edit;
}

TButtonState& AddButton(TFormState& form, const std::string& name, const std::string& caption, int left, int width,
                        int result) {
  auto& button = form.Add<TButtonState>(name, "PanelBottom");
  button.Caption = caption;
  button.Bounds = {left, 8, width, 25};
  button.ModalResult = result;
  return button;
}

}  // namespace

TPasswordDialogModel::TPasswordDialogModel(TFormState& form) : m_form(form) {
  form.Caption = ApiDlgsString(ApiDlgsText::PasswordCaption);
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = kWidth;

  auto& top = form.Add<TPanelState>("PanelTop");
  top.Layout = TLayout::Absolute;
  top.Bounds = {0, 0, kWidth, kFullHeight};
  auto& image1 = form.Add<TImageState>("Image1", "PanelTop");
  image1.Icon = TStandardIcon::Computer;
  image1.Bounds = {12, 12, 32, 32};
  AddLabel(form, "LabelPrompt", ApiDlgsText::PasswordPrompt, {kLabelLeft, 12, 284, 32}).WordWrap = true;
  AddLabel(form, "LabelUsername", ApiDlgsText::UserNameLabel, {kLabelLeft, 56, 90, kRow}, "edUsername");
  AddEdit(form, "edUsername", 56, false);
  AddLabel(form, "LabelPassword", ApiDlgsText::PasswordLabel, {kLabelLeft, 84, 90, kRow}, "edPassword");
  AddEdit(form, "edPassword", 84, true);
  auto& save = form.Add<TCheckBoxState>("cbSavePwd", "PanelTop");
  save.Caption = ApiDlgsString(ApiDlgsText::SavePassword);
  save.Bounds = {kEditLeft, 112, kEditWidth, kRow};
  auto& bevel = form.Add<TPanelState>("Bevel1", "PanelTop");
  bevel.Bevel = true;
  bevel.Bounds = {8, kSeparatorTop, kWidth - 16, 2};
  auto& image2 = form.Add<TImageState>("Image2", "PanelTop");
  image2.Icon = TStandardIcon::Information;
  image2.Bounds = {12, kSeparatorTop + 12, 32, 32};
  AddLabel(form, "LabelSecondUser", ApiDlgsText::SecondUserPrompt, {kLabelLeft, kSeparatorTop + 10, 284, 48}).WordWrap =
      true;
  AddLabel(form, "LabelUsername2", ApiDlgsText::UserNameLabel, {kLabelLeft, kSeparatorTop + 64, 90, kRow},
           "edUsername2");
  AddEdit(form, "edUsername2", kSeparatorTop + 64, false);
  AddLabel(form, "LabelPassword2", ApiDlgsText::PasswordLabel, {kLabelLeft, kSeparatorTop + 92, 90, kRow},
           "edPassword2");
  AddEdit(form, "edPassword2", kSeparatorTop + 92, true);

  auto& bottom = form.Add<TPanelState>("PanelBottom");
  bottom.Layout = TLayout::Absolute;
  bottom.Bounds = {0, 0, kWidth, kBottomHeight};
  AddButton(form, "Button1", ApiDlgsString(ApiDlgsText::Expand), 8, 100, ModalResult::None);
  AddButton(form, "OKBtn", ApiDlgsString(ApiDlgsText::Ok), kWidth - 168, 75, ModalResult::Ok);
  AddButton(form, "CancelBtn", ApiDlgsString(ApiDlgsText::Cancel), kWidth - 85, 75, ModalResult::Cancel);
  for (auto [name, text] : {std::pair{"LabelExpand", ApiDlgsText::Expand}, std::pair{"LabelCollapse", ApiDlgsText::Collapse}}) {
    auto& label = form.Add<TLabelState>(name, "PanelBottom");
    label.Caption = ApiDlgsString(text);
    label.Visible = false;
  }
  form.DefaultButton = "OKBtn";
  form.CancelButton = "CancelBtn";

  m_fullHeight = top.Bounds.Height;
  m_separatorTop = bevel.Bounds.Top;
  form.ClientHeight = top.Bounds.Top + top.Bounds.Height + bottom.Bounds.Height;
}

void TPasswordDialogModel::SetExpanded(bool on) {
  auto& top = m_form.Get<TPanelState>("PanelTop");
  top.Bounds.Height = on ? m_fullHeight : m_separatorTop;
  m_form.Get<TButtonState>("Button1").Caption = m_form.Get<TLabelState>(on ? "LabelCollapse" : "LabelExpand").Caption;
  m_form.ClientHeight = top.Bounds.Top + top.Bounds.Height + m_form.Get<TPanelState>("PanelBottom").Bounds.Height;
  m_form.Get<TEditState>("edUsername2").Visible = on;
  m_form.Get<TEditState>("edPassword2").Visible = on;
}

bool TPasswordDialogModel::IsExpanded() const { return m_form.Get<TEditState>("edUsername2").Visible; }

void TPasswordDialogModel::Prepare(const std::string& userName) {
  m_form.Get<TEditState>("edUsername").Text = userName;
  for (const char* name : {"edUsername2", "edPassword2", "edPassword"}) m_form.Get<TEditState>(name).Text.clear();
  m_form.Get<TCheckBoxState>("cbSavePwd").SetChecked(false);
  SetExpanded(false);
  m_form.ActiveControl = userName.empty() ? "edUsername" : "edPassword";
}

TPasswordAnswer TPasswordDialogModel::Answer() const {
  TPasswordAnswer answer;
  answer.UserName = m_form.Get<TEditState>("edUsername").Text;
  answer.Password = m_form.Get<TEditState>("edPassword").Text;
  answer.SavePassword = m_form.Get<TCheckBoxState>("cbSavePwd").Checked();
  answer.Expanded = IsExpanded();
  answer.SecondUserName = m_form.Get<TEditState>("edUsername2").Text;
  answer.SecondPassword = m_form.Get<TEditState>("edPassword2").Text;
  return answer;
}

TTaviAPIDlgs_PasswordDialog::TTaviAPIDlgs_PasswordDialog()
    : TFormPresenter("TTaviAPIDlgs_PasswordDialog"), m_model(Form()) {
  On("Button1", TEventKind::Click, [this](TFormEvent&) { SetExpanded(!IsExpanded()); });
}
