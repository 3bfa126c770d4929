// A form with the controls the toolkit's helpers work on.
#pragma once

#include "dialogs/common/form_presenter.h"

// A dialog like the keyboard interface dialog: port controls, an id field, a
// list view with Add, Edit and Remove and its two actions, OK and Cancel.
class TToolkitForm : public TFormPresenter {
 public:
  TToolkitForm() : TFormPresenter("TToolkitForm") {
    TFormState& f = Form();
    f.Add<TRadioButtonState>("RbSerialCom").Caption = "COM port";
    f.Add<TRadioButtonState>("RbSerialIp").Caption = "TCP/IP redirector";
    f.Add<TEditState>("EdIpHost").Text = "localhost";
    f.Add<TSpinEditState>("EdIpPort");
    f.Add<TSpinEditState>("SP_SE_PortNumber");
    for (const char* combo : {"SP_CB_Databits", "SP_CB_Parity", "SP_CB_Stopbits", "SP_CB_Handshake"}) f.Add<TComboBoxState>(combo);
    f.Add<TComboBoxState>("SP_CB_Baud").Style = TComboStyle::DropDown;
    f.Add<TCheckBoxState>("CB_Echo");
    f.Add<TEditState>("E_Id");
    f.Add<TListViewState>("LV_Interfaces").MultiSelect = true;
    f.Add<TActionState>("A_Configure");
    f.Add<TActionState>("A_Remove");
    f.Add<TButtonState>("BT_Add");
    f.Add<TButtonState>("BT_Edit").Action = "A_Configure";
    f.Add<TButtonState>("BT_Remove");
    auto& ok = f.Add<TButtonState>("BT_Ok");
    ok.ModalResult = ModalResult::Ok;
    auto& cancel = f.Add<TButtonState>("BT_Cancel");
    cancel.ModalResult = ModalResult::Cancel;
    f.DefaultButton = "BT_Ok";
    f.CancelButton = "BT_Cancel";
  }

  TListViewState& List() { return Form().Get<TListViewState>("LV_Interfaces"); }
  TButtonState& Button(const char* name) { return Form().Get<TButtonState>(name); }
  // Items with the captions, selected as the flags say.
  void Fill(std::initializer_list<const char*> captions, std::initializer_list<bool> selected) {
    List().Clear();
    auto s = selected.begin();
    for (const char* caption : captions) {
      TListItem& item = List().Add();
      item.Caption = caption;
      item.Selected = s != selected.end() && *s++;
    }
  }
};
