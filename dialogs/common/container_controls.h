// State records of the containers: group box, panel, page control and its
// pages, split panes.
// A control belongs to a container by naming it as its Parent.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

struct TGroupBoxState : TControlState {
  static constexpr TControlKind kKind = TControlKind::GroupBox;
  explicit TGroupBoxState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  TLayout Layout = TLayout::Rows;
};

struct TPanelState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Panel;
  explicit TPanelState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  TLayout Layout = TLayout::Rows;
  bool Bevel = false;  // a sunken frame around the panel
};

// How the tabs look: the style's tabs, or flat buttons with the current one
// pressed over pages without a frame; flat buttons wrap into rows as
// MultiLine tabs do.
enum class TTabStyle : uint8_t { Tabs, FlatButtons };

// The pages are the TTabSheetState controls whose Parent is the page control,
// in tab order. Without tabs it is a notebook: the program turns its pages.
struct TPageControlState : TControlState {
  static constexpr TControlKind kKind = TControlKind::PageControl;
  explicit TPageControlState(std::string name) : TControlState(kKind, std::move(name)) {}
  int ActivePage = 0;  // index among the visible and hidden pages
  bool ShowTabs = true;
  bool MultiLine = false;  // the tabs wrap into as many rows as the width needs
  TTabStyle Style = TTabStyle::Tabs;
};

struct TTabSheetState : TControlState {
  static constexpr TControlKind kKind = TControlKind::TabSheet;
  explicit TTabSheetState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  TLayout Layout = TLayout::Rows;
};

enum class TOrientation : uint8_t { Horizontal, Vertical };

// Split panes: its children (panels, in tab order) side by side (Horizontal)
// or one above the other, with a handle between two panes that the user drags.
// The user's drag and a new size of the whole report Change.
struct TSplitterState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Splitter;
  explicit TSplitterState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  TOrientation Orientation = TOrientation::Horizontal;
  std::vector<int> Sizes;  // pixels per pane, along the orientation; empty or 0: the layout's
  int MinPaneSize = 0;     // no drag makes a pane smaller
};
