// State records of the containers: group box, panel, page control and its pages.
// A control belongs to a container by naming it as its Parent.
#pragma once

#include <string>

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

// The pages are the TTabSheetState controls whose Parent is the page control,
// in tab order. Without tabs it is a notebook: the program turns its pages.
struct TPageControlState : TControlState {
  static constexpr TControlKind kKind = TControlKind::PageControl;
  explicit TPageControlState(std::string name) : TControlState(kKind, std::move(name)) {}
  int ActivePage = 0;  // index among the visible and hidden pages
  bool ShowTabs = true;
};

struct TTabSheetState : TControlState {
  static constexpr TControlKind kKind = TControlKind::TabSheet;
  explicit TTabSheetState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  TLayout Layout = TLayout::Rows;
};
