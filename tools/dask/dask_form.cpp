// The controls of the panel's form, in tab order, at their places.
#include "tools/dask/dask_model.h"

#include <string>

namespace {

constexpr int kPadButton = 44;  // pad buttons are square-ish: 44 x 40
constexpr int kPadHeight = 40;
constexpr int kPadStep = 50;    // from one pad button to the next, either way
constexpr int kPadTop = 84;

TBounds At(int left, int top, int width, int height) { return {left, top, width, height}; }

// A pad button in column col and row row of the pad that starts at left.
TSpeedButtonState& PadButton(TFormState& form, const std::string& name, int left, int col, int row) {
  auto& button = form.Add<TSpeedButtonState>(name);
  button.Bounds = At(left + col * kPadStep, kPadTop + row * (kPadHeight + 6), kPadButton, kPadHeight);
  return button;
}

void NumberField(TFormState& form, const std::string& caption, const std::string& captionName,
                 const std::string& name, const std::string& text, int left, int width) {
  auto& title = form.Add<TLabelState>(captionName);
  title.Caption = caption;
  title.Bounds = At(left, 8, width, 16);
  auto& field = form.Add<TLabelState>(name);
  field.Caption = text;
  field.Alignment = TAlignment::Right;
  field.Bold = true;
  field.FontHeight = 32;
  field.TextColour = TColour::Lime;
  field.Colour = TColour::Black;
  field.Bounds = At(left, 26, width, 46);
}

}  // namespace

void TDaskModel::BuildForm() {
  TFormState& f = Form();
  f.Caption = "Crossbar control QU\xC3\x84NDREL GmbH";
  f.Border = TBorderStyle::Dialog;
  f.BorderIcons = BorderIconSystemMenu | BorderIconMinimize;
  f.Position = TFormPosition::ScreenCenter;
  f.KeyPreview = true;
  f.ClientWidth = 402;
  f.ClientHeight = 415;
  f.Layout = TLayout::Absolute;

  NumberField(f, "Camera", "Label_Camera", "Lab_Cam", "0001", 12, 112);
  NumberField(f, "Monitor", "Label_Monitor", "Lab_Mon", "001", 140, 96);
  NumberField(f, "Preset", "Label_Preset", "Lab_Preset", "01", 252, 80);

  // The digit pad: 1 to 9 in three rows, then clear monitor, 0 and switch.
  for (int digit = 1; digit <= 9; ++digit)
    PadButton(f, "Btn_" + std::to_string(digit), 12, (digit - 1) % 3, (digit - 1) / 3).Caption = std::to_string(digit);
  PadButton(f, "Btn_ClearMon", 12, 0, 3).Caption = "&CM";
  PadButton(f, "Btn_0", 12, 1, 3).Caption = "0";
  PadButton(f, "SpeedButton1", 12, 2, 3).Icon = TStandardIcon::Computer;  // switch onto the monitor

  // The camera pad.
  constexpr int kCameraPad = 176;
  PadButton(f, "Btn_FP", kCameraPad, 0, 0).Caption = "F+";
  PadButton(f, "Btn_U", kCameraPad, 1, 0).Icon = TStandardIcon::Up;
  PadButton(f, "Btn_ZP", kCameraPad, 2, 0).Caption = "Z+";
  PadButton(f, "Btn_L", kCameraPad, 0, 1).Icon = TStandardIcon::Left;
  PadButton(f, "Btn_Preset", kCameraPad, 1, 1).Caption = "Pos";
  PadButton(f, "Btn_R", kCameraPad, 2, 1).Icon = TStandardIcon::Right;
  PadButton(f, "Btn_FM", kCameraPad, 0, 2).Caption = "F-";
  PadButton(f, "Btn_D", kCameraPad, 1, 2).Icon = TStandardIcon::Down;
  PadButton(f, "Btn_ZM", kCameraPad, 2, 2).Caption = "Z-";

  // The function actions and their column of buttons.
  for (int n = 1; n <= 4; ++n) {
    const std::string number = std::to_string(n);
    auto& action = f.Add<TActionState>("Act_F" + number);
    action.Caption = "F" + number;
    action.ShortCut = "F" + number;
    auto& button = f.Add<TSpeedButtonState>("Btn_F" + number);
    button.Action = action.Name;
    button.Bounds = At(340, kPadTop + (n - 1) * (kPadHeight + 6), 50, kPadHeight);
  }

  f.Add<TPanelState>("Bevel1").Bevel = true;
  f.Get<TPanelState>("Bevel1").Bounds = At(12, 276, 378, 2);

  // Server, user and password: none is a tab stop, so no control has the focus
  // at start and the digit keys go to the number fields.
  struct TEditRow {
    const char* Label;
    const char* Caption;
    const char* Edit;
    const char* Text;
  };
  int top = 292;
  for (const TEditRow& row : {TEditRow{"Label_Server", "&Server:", "Ed_TaviServer", "localhost"},
                              TEditRow{"Label_User", "&User:", "Ed_UserName", "sysadmin"},
                              TEditRow{"Label_Password", "&Password:", "Ed_Password", ""}}) {
    auto& label = f.Add<TLabelState>(row.Label);
    label.Caption = row.Caption;
    label.FocusControl = row.Edit;
    label.Bounds = At(12, top + 4, 80, 18);
    auto& edit = f.Add<TEditState>(row.Edit);
    edit.Text = row.Text;
    edit.TabStop = false;
    edit.Bounds = At(96, top, 180, 26);
    top += 36;
  }
  f.Get<TEditState>("Ed_Password").PasswordChar = '*';

  auto& connect = f.Add<TButtonState>("Btn_Connect");
  connect.Caption = "&Connect";
  connect.TabStop = false;  // Tab is the form's own key (FormKeyUp)
  connect.Bounds = At(296, 290, 94, 30);
  auto& lamp = f.Add<TShapeState>("Shape_Connected");
  lamp.Shape = TShapeKind::Circle;
  lamp.Brush = TColour::Red;
  lamp.Bounds = At(296, 334, 20, 20);
  auto& lampCaption = f.Add<TLabelState>("Label_Connected");
  lampCaption.Caption = "Connected";
  lampCaption.Bounds = At(322, 335, 70, 18);
}
