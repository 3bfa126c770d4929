// State records of a navigation bar in the manner of a mail program's
// shortcut bar: the bar with its sheets, whose header buttons stack at the top
// and the bottom around the active sheet's panel, the gray panels and the
// large picture buttons on them.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

// A picture button with its caption below the picture. A left click makes it
// Down (or toggles Down with Check) and reports Change.
struct TOutlookButtonState : TControlState {
  static constexpr TControlKind kKind = TControlKind::OutlookButton;
  explicit TOutlookButtonState(std::string name) : TControlState(kKind, std::move(name)) {
    TabStop = false;
    Bounds = {0, 0, 32, 32};
  }
  std::string Caption;
  TStandardIcon Picture = TStandardIcon::None;
  bool Down = false;
  bool Check = false;  // toggles
};

// A gray panel with a sunken border line, thicker with ThickBorder; its
// children follow Layout like a plain panel's.
struct TOutlookPanelState : TControlState {
  static constexpr TControlKind kKind = TControlKind::OutlookPanel;
  explicit TOutlookPanelState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  TLayout Layout = TLayout::Absolute;
  bool ThickBorder = false;
};

struct TOutlookSheetState {
  std::string Caption;  // the header button's text
  std::string Panel;    // the TOutlookPanelState shown while the sheet is active; empty: no header either
};

// The bar: the sheets' panels are its children (Parent = the bar). A click on
// a header makes its sheet active and reports Change; the host then copies
// the panels' visibility back into their records.
struct TOutlookBarState : TControlState {
  static constexpr TControlKind kKind = TControlKind::OutlookBar;
  explicit TOutlookBarState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::vector<TOutlookSheetState> Sheets;
  int ActivePanel = -1;  // -1 no active sheet; other values outside the sheets are ignored
  bool ThickBorder = false;
};
