/*
 * Builds the small dialog that names a new entry and, where asked, lets the user pick its type.
 * The type list starts empty: after construction the caller fills it through the add and offer
 * functions, and activation then preselects the entry for ChosenType. OK checks the name first and
 * the type second, and keeps the dialog open on a refusal. ChosenType is both the proposal going
 * in and the answer coming out.
 */
#include "setup/devices/new_entry_dialog.h"

#include <utility>

#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/user_list.h"

namespace {

// Each interface type with the id of its display text. A type offered below needs a pair here, or
// its entry in the list would have no text.
constexpr std::pair<int32_t, uint32_t> kInterfaceTypes[] = {
    {2, 10168},  {3, 10170},  {5, 10174},  {6, 10176},  {7, 10178},  {9, 10182},
    {10, 10184}, {11, 10186}, {20, 11001}, {21, 11002}, {22, 11003},
};

}  // namespace

TTQX_DlgNewUser::TTQX_DlgNewUser(int32_t chosenType, bool askType, uint32_t captionId, CUserList* users)
    : TFormPresenter("TTQX_DlgNewUser"), ChosenType(chosenType), m_users(users) {
  TFormState& f = Form();
  f.Caption = TaviSetString(captionId);
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 295;
  f.ClientHeight = 158;
  f.Layout = TLayout::Absolute;
  auto& group = f.Add<TGroupBoxState>("GroupBox1");
  group.Layout = TLayout::Absolute;
  group.Bounds = {8, 8, 279, 105};
  auto& typeLabel = f.Add<TLabelState>("Label_Type", "GroupBox1");
  typeLabel.Caption = "Type:";
  typeLabel.Bounds = {12, 22, 60, 17};
  typeLabel.Visible = askType;
  auto& types = f.Add<TComboBoxState>("CB", "GroupBox1");
  types.Style = TComboStyle::DropDownList;
  types.Bounds = {80, 18, 185, 24};
  types.Visible = askType;
  auto& nameLabel = f.Add<TLabelState>("Label2", "GroupBox1");
  nameLabel.Caption = "Name:";
  nameLabel.Bounds = {12, 64, 60, 17};
  f.Add<TEditState>("Edit_Name", "GroupBox1").Bounds = {80, 60, 185, 24};
  auto& ok = f.Add<TButtonState>("ButtonOk");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {128, 124, 75, 25};
  auto& cancel = f.Add<TButtonState>("Button2");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {212, 124, 75, 25};
  f.DefaultButton = "ButtonOk";
  f.CancelButton = "Button2";
  On("ButtonOk", TEventKind::Click, [this](TFormEvent&) { ButtonOkClick(); });
}

std::string TTQX_DlgNewUser::EnteredName() const { return Form().Get<TEditState>("Edit_Name").Text; }

void TTQX_DlgNewUser::FormActivate() {
  auto& types = Form().Get<TComboBoxState>("CB");
  int index = -1;
  // Entries are matched by the type number they carry, not by position. Without a match the index
  // stays -1, and OK then refuses until a type is picked if the list is visible and filled.
  for (size_t i = 0; i < types.Items.size(); ++i) {
    if (types.Items[i].Object == ChosenType) {
      index = static_cast<int>(i);
      break;
    }
  }
  types.Select(index);
  Form().ActiveControl = "Edit_Name";
}

void TTQX_DlgNewUser::ButtonOkClick() {
  const std::string name = EnteredName();
  uint32_t refusal = 0;
  if (name.empty()) {
    refusal = DeviceText::EmptyName;
  } else if (m_users && m_users->FindByName(name)) {
    refusal = DeviceText::NameTaken;
  }
  if (refusal != 0) {
    // The button carries an OK result of its own, so a refusal has to stop the closing explicitly.
    KeepOpen();
    ErrorDialogById(0, refusal, 0, ButtonsOK, 0);
    Form().ActiveControl = "Edit_Name";
    return;
  }
  auto& types = Form().Get<TComboBoxState>("CB");
  // With the list hidden or empty the name alone decides, and ChosenType stays as the constructor
  // received it.
  if (!types.Visible || types.Items.empty()) return;
  if (types.ItemIndex < 0 || types.ItemIndex >= static_cast<int>(types.Items.size())) {
    // Nothing chosen: nothing to read.
    KeepOpen();
    Form().ActiveControl = "CB";
    return;
  }
  ChosenType = static_cast<int32_t>(types.Items[static_cast<size_t>(types.ItemIndex)].Object);
}

// The type number travels as the item's object; activation and OK both read it back from there, so
// the text is for display only.
void AddTypeChoice(TTQX_DlgNewUser& dialog, const std::string& text, int32_t type) {
  dialog.Form().Get<TComboBoxState>("CB").AddItem(text, type);
}

void AddInterfaceTypeChoice(TTQX_DlgNewUser& dialog, int32_t type) { AddTypeChoice(dialog, InterfaceTypeName(type), type); }

std::string InterfaceTypeName(int32_t type) {
  for (auto [t, id] : kInterfaceTypes) {
    if (t == type) return TaviSetString(id);
  }
  return {};
}

std::string ClientTypeDisplayName(int32_t type) {
  if (type == 1) return TaviSetString(DeviceText::TaviIO);
  if (type == 3) return TaviSetString(DeviceText::TaviKey);
  return "unknown client type";
}

void OfferIOInterfaceTypes(TTQX_DlgNewUser* dialog) {
  if (!dialog) return;
  for (int32_t type : {2, 3, 5, 6, 7, 9, 10, 11}) AddInterfaceTypeChoice(*dialog, type);
}

void OfferKeyboardInterfaceTypes(TTQX_DlgNewUser* dialog) {
  if (!dialog) return;
  for (int32_t type : {20, 21, 22}) AddInterfaceTypeChoice(*dialog, type);
}
