#include "dialogs/apidlgs/edit_dial_up_form.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/debug_out.h"
#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/ras_binding.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_state.h"

namespace {

constexpr int kWidth = 318;
constexpr int kHeight = 363;
constexpr uint32_t kErrorTextChars = 256;

// "<where>: <RAS's text>", or "<where>: unknown<unknown end>" when RAS has none.
void LogRasError(const char* where, uint32_t code, const char* unknownEnd = "") {
  const std::string text = RasErrorText(code, kErrorTextChars);
  if (text.empty())
    DebugOutNotice("Error in %s: unknown%s\n", where, unknownEnd);
  else
    DebugOutNotice("Error in %s: %s\n", where, text.c_str());
}

TLabelState& AddLabel(TFormState& form, const std::string& name, const std::string& parent, uint32_t text,
                      TBounds bounds, const std::string& focus = {}) {
  auto& label = form.Add<TLabelState>(name, parent);
  label.Caption = ApiDlgsString(text);
  label.Bounds = bounds;
  label.FocusControl = focus;
  return label;
}

TEditState& AddEdit(TFormState& form, const std::string& name, uint32_t text, int top) {
  AddLabel(form, "Label_" + name, "GroupBox1", text, {12, top + 3, 136, 16}, name);
  auto& edit = form.Add<TEditState>(name, "GroupBox1");
  edit.Bounds = {150, top, 140, 21};
  return edit;
}

TSpinEditState& AddSpin(TFormState& form, const std::string& name, uint32_t text, int top) {
  AddLabel(form, "Label_" + name, "GroupBox2", text, {12, top + 3, 190, 16}, name);
  auto& spin = form.Add<TSpinEditState>(name, "GroupBox2");
  spin.MinValue = 0;
  spin.MaxValue = kMostDialUpSpinValue;
  spin.Bounds = {222, top, 64, 21};
  return spin;
}

TButtonState& AddButton(TFormState& form, const std::string& name, uint32_t text, TBounds bounds, int result) {
  auto& button = form.Add<TButtonState>(name);
  button.Caption = ApiDlgsString(text);
  button.Bounds = bounds;
  button.ModalResult = result;
  return button;
}

}  // namespace

TFrmEditDialUp::TFrmEditDialUp() : TFormPresenter("TFrmEditDialUp") {
  TFormState& form = Form();
  form.Caption = ApiDlgsString(ApiDlgsText::DialUpCaption);
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = kWidth;
  form.ClientHeight = kHeight;
  form.Layout = TLayout::Absolute;
  AddLabel(form, "LabelChoose", "", ApiDlgsText::DialUpChoose, {8, 8, 300, 16}, "cbDialUpConnections");
  auto& entries = form.Add<TComboBoxState>("cbDialUpConnections");
  entries.Style = TComboStyle::DropDownList;
  entries.Bounds = {8, 28, kWidth - 16, 21};
  AddButton(form, "BtnAddConnection", ApiDlgsText::DialUpAdd, {8, 58, 100, 25}, ModalResult::None);
  AddButton(form, "BtnEditConnection", ApiDlgsText::DialUpProperties, {116, 58, 100, 25}, ModalResult::None);

  auto& logon = form.Add<TGroupBoxState>("GroupBox1");
  logon.Caption = ApiDlgsString(ApiDlgsText::DialUpLogonGroup);
  logon.Layout = TLayout::Absolute;
  logon.Bounds = {8, 94, kWidth - 16, 136};
  AddEdit(form, "edUsername", ApiDlgsText::DialUpUserName, 22);
  AddEdit(form, "edPassword", ApiDlgsText::DialUpPassword, 50).PasswordChar = '*';
  AddEdit(form, "edDomain", ApiDlgsText::DialUpDomain, 78);
  AddEdit(form, "edCallback", ApiDlgsText::DialUpCallback, 106);

  auto& retries = form.Add<TGroupBoxState>("GroupBox2");
  retries.Caption = ApiDlgsString(ApiDlgsText::DialUpRetriesGroup);
  retries.Layout = TLayout::Absolute;
  retries.Bounds = {8, 238, kWidth - 16, 80};
  AddSpin(form, "edDialRepeatCount", ApiDlgsText::DialUpRepeatCount, 22);
  AddSpin(form, "edDialDelay", ApiDlgsText::DialUpDelayLabel, 50);

  AddButton(form, "BtnOk", ApiDlgsText::DialUpOk, {kWidth - 168, kHeight - 35, 75, 25}, ModalResult::Ok);
  AddButton(form, "BtnCancel", ApiDlgsText::DialUpCancel, {kWidth - 85, kHeight - 35, 75, 25}, ModalResult::Cancel);
  form.DefaultButton = "BtnOk";
  form.CancelButton = "BtnCancel";

  On("cbDialUpConnections", TEventKind::Change, [this](TFormEvent&) { GetEntryDialParams(); });
  On("BtnAddConnection", TEventKind::Click, [this](TFormEvent&) { AddConnection(); });
  On("BtnEditConnection", TEventKind::Click, [this](TFormEvent&) { EditConnection(); });
}

std::string TFrmEditDialUp::SelectedEntry() const {
  const auto& entries = Form().Get<TComboBoxState>("cbDialUpConnections");
  if (entries.ItemIndex < 0 || entries.ItemIndex >= static_cast<int>(entries.Items.size())) return {};
  return entries.Items[static_cast<size_t>(entries.ItemIndex)].Text;
}

bool TFrmEditDialUp::EnumEntries() {
  std::vector<RASENTRYNAMEA> names(1);
  names[0].dwSize = sizeof(RASENTRYNAMEA);
  uint32_t size = sizeof(RASENTRYNAMEA);
  uint32_t count = 0;
  uint32_t result = Ras().EnumEntries(nullptr, nullptr, names.data(), &size, &count);
  if (result == RAS_ERROR_BUFFER_TOO_SMALL) {
    names.resize(std::max<size_t>(1, (size + sizeof(RASENTRYNAMEA) - 1) / sizeof(RASENTRYNAMEA)));
    for (auto& name : names) name.dwSize = sizeof(RASENTRYNAMEA);
    size = static_cast<uint32_t>(names.size() * sizeof(RASENTRYNAMEA));
    result = Ras().EnumEntries(nullptr, nullptr, names.data(), &size, &count);
  }
  if (result != 0) {
    LogRasError("RasEnumEntries", result);
    return false;
  }
  auto& entries = Form().Get<TComboBoxState>("cbDialUpConnections");
  for (uint32_t i = 0; i < std::min<size_t>(count, names.size()); ++i)
    entries.Items.push_back({RasFieldText(names[i].szEntryName), 0});
  return true;
}

void TFrmEditDialUp::FillEntries(const std::string& entry) {
  auto& entries = Form().Get<TComboBoxState>("cbDialUpConnections");
  const int former = entries.ItemIndex;
  entries.Items.clear();
  entries.ItemIndex = -1;
  entries.Text.clear();
  EnumEntries();
  if (entries.Items.empty()) return;
  const auto found = std::find_if(entries.Items.begin(), entries.Items.end(),
                                  [&](const TComboItem& item) { return item.Text == entry; });
  if (found != entries.Items.end())
    entries.Select(static_cast<int>(found - entries.Items.begin()));
  else if (former >= 0 && former < static_cast<int>(entries.Items.size()))
    entries.Select(former);
  else
    entries.Select(0);
}

void TFrmEditDialUp::GetEntryDialParams() {
  RASDIALPARAMSA params{};
  params.dwSize = sizeof params;
  SetRasField(params.szEntryName, SelectedEntry());
  int32_t hasPassword = 0;
  const uint32_t result = Ras().GetEntryDialParams(nullptr, &params, &hasPassword);
  if (result != 0) {
    LogRasError("GetEntryDialParams", result);
    return;
  }
  TFormState& form = Form();
  form.Get<TEditState>("edUsername").Text = RasFieldText(params.szUserName);
  form.Get<TEditState>("edDomain").Text = RasFieldText(params.szDomain);
  form.Get<TEditState>("edPassword").Text = RasFieldText(params.szPassword);
  form.Get<TEditState>("edCallback").Text = RasFieldText(params.szCallbackNumber);
  Refresh();
}

void TFrmEditDialUp::AddConnection() {
  const uint32_t result = Ras().CreatePhonebookEntry(this, nullptr);
  if (result != 0) {
    LogRasError("BtnAddConnectionClick", result, ".");
    return;
  }
  FillEntries("");
  GetEntryDialParams();
}

void TFrmEditDialUp::EditConnection() {
  const std::string entry = SelectedEntry();
  if (Ras().EditPhonebookEntry(this, nullptr, entry.c_str()) != 0) return;
  FillEntries(entry);
  GetEntryDialParams();
}

void TFrmEditDialUp::FormShow() {
  FillEntries(SelectedEntry());
  GetEntryDialParams();
  Form().Get<TSpinEditState>("edDialRepeatCount").SetValue(Attempts);
  Form().Get<TSpinEditState>("edDialDelay").SetValue(Delay);
}

void TFrmEditDialUp::FormClose() {
  if (ModalResult() != ModalResult::Ok) return;
  TFormState& form = Form();
  RASDIALPARAMSA params{};
  params.dwSize = sizeof params;
  SetRasField(params.szEntryName, SelectedEntry());
  SetRasField(params.szCallbackNumber, form.Get<TEditState>("edCallback").Text);
  SetRasField(params.szUserName, form.Get<TEditState>("edUsername").Text);
  SetRasField(params.szPassword, form.Get<TEditState>("edPassword").Text);
  SetRasField(params.szDomain, form.Get<TEditState>("edDomain").Text);
  if (Ras().SetEntryDialParams(nullptr, &params, 0) == RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) {
    DialogServices().MessageDialog(
        {TMessageType::Error, "", ApiDlgsString(ApiDlgsText::PhonebookEntryMissing), ButtonOk, 0});
  }
  Attempts = form.Get<TSpinEditState>("edDialRepeatCount").Value;
  Delay = form.Get<TSpinEditState>("edDialDelay").Value;
}
