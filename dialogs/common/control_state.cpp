#include "dialogs/common/control_state.h"

const char* ControlKindName(TControlKind kind) {
  switch (kind) {
    case TControlKind::Label: return "label";
    case TControlKind::Edit: return "edit";
    case TControlKind::CheckBox: return "check box";
    case TControlKind::RadioButton: return "radio button";
    case TControlKind::RadioGroup: return "radio group";
    case TControlKind::ComboBox: return "combo box";
    case TControlKind::SpinEdit: return "spin edit";
    case TControlKind::Memo: return "memo";
    case TControlKind::DateTimePicker: return "date and time picker";
    case TControlKind::Button: return "button";
    case TControlKind::GroupBox: return "group box";
    case TControlKind::Panel: return "panel";
    case TControlKind::PageControl: return "page control";
    case TControlKind::TabSheet: return "page";
    case TControlKind::ListView: return "list view";
    case TControlKind::TreeView: return "tree view";
    case TControlKind::StringGrid: return "string grid";
    case TControlKind::Action: return "action";
    case TControlKind::MainMenu: return "main menu";
    case TControlKind::PopupMenu: return "popup menu";
    case TControlKind::MenuItem: return "menu item";
    case TControlKind::ToolBar: return "tool bar";
    case TControlKind::ToolButton: return "tool button";
    case TControlKind::StatusBar: return "status bar";
    case TControlKind::Timer: return "timer";
    case TControlKind::Shape: return "shape";
    case TControlKind::ProgressBar: return "progress bar";
    case TControlKind::Image: return "image";
    case TControlKind::SpeedButton: return "speed button";
    case TControlKind::Splitter: return "splitter";
    case TControlKind::TrackBar: return "track bar";
    case TControlKind::OutlookButton: return "navigation button";
    case TControlKind::OutlookPanel: return "navigation panel";
    case TControlKind::OutlookBar: return "navigation bar";
    case TControlKind::CellGrid: return "cell grid";
    case TControlKind::PaintBox: return "paint box";
    case TControlKind::UpDown: return "up-down control";
  }
  return "control";
}
