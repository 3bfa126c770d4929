// TControlState: what every control of a form holds, and the kinds of control.
// Each kind has its own state record (basic_controls.h, container_controls.h,
// command_controls.h, list_view_state.h, tree_view_state.h, string_grid_state.h,
// cell_grid_state.h), named by the form's control name. A change of a record fires no event: events
// come only from the user (TFormPresenter's input calls), but for a list item's selection, whose
// change raises SelectItem however it is made (list_view_state.h).
#pragma once

#include <string>

#include "dialogs/common/form_types.h"

enum class TControlKind : uint8_t {
  Label,
  Edit,
  CheckBox,
  RadioButton,
  RadioGroup,
  ComboBox,
  SpinEdit,
  Memo,
  DateTimePicker,
  Button,
  GroupBox,
  Panel,
  PageControl,
  TabSheet,
  ListView,
  TreeView,
  StringGrid,
  Action,
  MainMenu,
  PopupMenu,
  MenuItem,
  ToolBar,
  ToolButton,
  StatusBar,
  Timer,
  Shape,
  ProgressBar,
  Image,
  SpeedButton,
  Splitter,
  TrackBar,
  OutlookButton,
  OutlookPanel,
  OutlookBar,
  CellGrid,
  PaintBox,
  UpDown,
};

// The kind's name, for messages.
const char* ControlKindName(TControlKind kind);

struct TControlState {
  TControlState(TControlKind kind, std::string name) : Kind(kind), Name(std::move(name)) {}
  virtual ~TControlState() = default;
  TControlState(const TControlState&) = delete;
  TControlState& operator=(const TControlState&) = delete;

  const TControlKind Kind;
  const std::string Name;
  // The container (group box, panel, page) or menu that holds the control;
  // empty for the form itself.
  std::string Parent;
  bool Visible = true;
  bool Enabled = true;
  std::string Hint;  // tool tip
  bool Bold = false;
  int FontHeight = 0;  // pixels; 0 the style's size
  TColour TextColour = TColour::Default;
  TColour Colour = TColour::Default;  // background
  TBounds Bounds;                     // used by containers with TLayout::Absolute; sizes are minimum sizes elsewhere
  bool TabStop = true;
  // In a container's rows: the control keeps its Bounds height and takes none
  // of the room to spare (a page control above a growing log).
  bool FixedHeight = false;
  std::string PopupMenu;  // popup menu shown on a context request that no handler took
};

// Controls that hold others and lay them out.
inline bool IsContainerKind(TControlKind kind) {
  return kind == TControlKind::GroupBox || kind == TControlKind::Panel || kind == TControlKind::TabSheet ||
         kind == TControlKind::Splitter || kind == TControlKind::OutlookPanel;
}
