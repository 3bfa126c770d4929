// State records of commands: actions, menus and their items, tool bars with
// their buttons, and the status bar. Menu items and tool buttons belong to
// their menu, parent item or tool bar through Parent.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

// A command shared by buttons, menu items and tool buttons; its Execute event
// runs when any of them is clicked or its short cut is pressed.
struct TActionState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Action;
  explicit TActionState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  std::string ShortCut;  // "Ctrl+M", "F5", "Ctrl+Alt+S", "Ins"; empty for none
  bool Checked = false;
  TStandardIcon Icon = TStandardIcon::None;
};

struct TMainMenuState : TControlState {
  static constexpr TControlKind kKind = TControlKind::MainMenu;
  explicit TMainMenuState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
};

// Its Popup event runs before it opens, so the presenter can fill it.
struct TPopupMenuState : TControlState {
  static constexpr TControlKind kKind = TControlKind::PopupMenu;
  explicit TPopupMenuState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
};

// A menu item; the caption "-" makes a separator. With an action, a click
// executes the action and the item shows the action's caption and state. An
// item of the main menu that holds others gets its Click when its menu opens
// (so its handler can set the items' state first).
struct TMenuItemState : TControlState {
  static constexpr TControlKind kKind = TControlKind::MenuItem;
  explicit TMenuItemState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  std::string ShortCut;
  std::string Action;
  bool Checked = false;
  bool Default = false;  // the menu's default item, shown in bold
};

struct TToolBarState : TControlState {
  static constexpr TControlKind kKind = TControlKind::ToolBar;
  explicit TToolBarState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  bool ShowCaptions = false;
};

struct TToolButtonState : TControlState {
  static constexpr TControlKind kKind = TControlKind::ToolButton;
  explicit TToolButtonState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Action;
  std::string Caption;
  TStandardIcon Icon = TStandardIcon::None;
  bool Separator = false;
};

struct TStatusPanel {
  std::string Text;
  int Width = 50;
};

struct TStatusBarState : TControlState {
  static constexpr TControlKind kKind = TControlKind::StatusBar;
  explicit TStatusBarState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string SimpleText;  // shown when there are no panels
  std::vector<TStatusPanel> Panels;
};
