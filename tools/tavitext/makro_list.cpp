/*
 * Lays out a small modal dialog with a drop-down list between three labels and two buttons. The
 * buttons end it through their modal results, and the list starts out empty for the caller to
 * fill.
 */
#include "tools/tavitext/makro_list.h"

namespace tavitext {

TMakrolist::TMakrolist() : TFormPresenter("TMakrolist") {
  TFormState& f = Form();
  f.Caption = "Choose Macro text";
  f.ClientWidth = 292;
  f.ClientHeight = 123;
  f.Layout = TLayout::Absolute;
  f.Position = TFormPosition::OwnerCenter;
  auto label = [&f](const char* name, const char* caption, TBounds bounds) {
    auto& l = f.Add<TLabelState>(name);
    l.Caption = caption;
    l.FontHeight = 14;
    l.Bounds = bounds;
  };
  label("Label1", "Macro:", {16, 16, 60, 16});
  label("Label2", "No", {64, 40, 30, 16});
  label("Label3", "Macroname", {112, 40, 120, 16});
  auto& combo = f.Add<TComboBoxState>("ComboBox1");
  // This style allows a choice from the lines only, so no free text can come back.
  combo.Style = TComboStyle::DropDownList;
  combo.FontHeight = 14;
  combo.Bounds = {56, 58, 220, 24};
  auto& ok = f.Add<TButtonState>("Button1");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {112, 90, 80, 26};
  auto& cancel = f.Add<TButtonState>("Button2");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {200, 90, 80, 26};
  f.DefaultButton = "Button1";
  f.CancelButton = "Button2";
  f.ActiveControl = "ComboBox1";
}

// Puts the focus back on the list at each activation, whichever control had it before.
void TMakrolist::FormActivate() { Form().ActiveControl = "ComboBox1"; }

}  // namespace tavitext
