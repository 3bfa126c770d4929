// State records of the simple controls: label, edit, check box, radio button and
// radio group, combo box, spin edit, memo, date and time picker, button, shape,
// progress bar, timer and image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

struct TLabelState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Label;
  explicit TLabelState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;
  TAlignment Alignment = TAlignment::Left;
  bool WordWrap = false;
  std::string FocusControl;  // the control the label names; it shares the label's row
};

struct TEditState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Edit;
  explicit TEditState(std::string name) : TControlState(kKind, std::move(name)) {}

  std::string Text;
  bool ReadOnly = false;
  int MaxLength = 0;       // bytes; 0 no limit
  char PasswordChar = 0;   // not 0: the text is hidden
  bool UpperCase = false;  // typed letters become capitals
  int SelStart = 0;        // caret position in bytes; with a selection its start
  int SelLength = 0;       // bytes selected from SelStart
  bool Modified = false;   // the user changed the text since the program last cleared this

  // A change made by the user: the text before it becomes the undo text unless
  // an earlier change since the last ClearUndo holds it already; Modified is set.
  void UserEdit(std::string text, int caret);
  bool CanUndo() const { return m_undo.has_value(); }
  // Swaps text and undo text, as an edit control's single-step undo does.
  void Undo();
  void ClearUndo() { m_undo.reset(); }

 private:
  std::optional<std::string> m_undo;
};

enum class TCheckState : uint8_t { Unchecked, Checked, Grayed };

struct TCheckBoxState : TControlState {
  static constexpr TControlKind kKind = TControlKind::CheckBox;
  explicit TCheckBoxState(std::string name) : TControlState(kKind, std::move(name)) {}

  std::string Caption;
  TCheckState State = TCheckState::Unchecked;
  // The grey state is among the user's click states. Without it a grey state
  // the program set shows until the first click leaves it for good.
  bool AllowGrayed = false;

  bool Checked() const { return State == TCheckState::Checked; }
  void SetChecked(bool checked) { State = checked ? TCheckState::Checked : TCheckState::Unchecked; }
  // A click of the user: grey becomes checked, checked clear, and clear
  // becomes grey where the grey state is allowed, else checked.
  void UserToggle();
};

struct TRadioButtonState : TControlState {
  static constexpr TControlKind kKind = TControlKind::RadioButton;
  explicit TRadioButtonState(std::string name) : TControlState(kKind, std::move(name)) {}
  std::string Caption;
  bool Checked = false;  // TFormState::CheckRadio clears the others of the same container
};

struct TRadioGroupState : TControlState {
  static constexpr TControlKind kKind = TControlKind::RadioGroup;
  explicit TRadioGroupState(std::string name) : TControlState(kKind, std::move(name)) {}
  std::string Caption;
  std::vector<std::string> Items;
  int ItemIndex = -1;
  int Columns = 1;
};

struct TComboItem {
  std::string Text;
  int64_t Object = 0;  // the value the item stands for
};

enum class TComboStyle : uint8_t { DropDown, DropDownList };

struct TComboBoxState : TControlState {
  static constexpr TControlKind kKind = TControlKind::ComboBox;
  explicit TComboBoxState(std::string name) : TControlState(kKind, std::move(name)) {}

  TComboStyle Style = TComboStyle::DropDownList;  // DropDown: the text can be edited
  std::vector<TComboItem> Items;
  int ItemIndex = -1;
  std::string Text;  // the selected item's text, or what the user typed
  int SelStart = 0;
  int MaxLength = 0;
  int DropDownCount = 8;  // rows the dropped-down list shows before it scrolls
  // The host draws each item itself: the text up to a tab, and the rest at one
  // tab stop (the average character width plus the width of eleven "F").
  bool TabbedItems = false;

  void Clear();
  void AddItem(std::string text, int64_t object = 0);
  // Selects the item (its text becomes the text); -1 selects nothing and keeps the text.
  void Select(int index);
};

struct TSpinEditState : TControlState {
  static constexpr TControlKind kKind = TControlKind::SpinEdit;
  explicit TSpinEditState(std::string name) : TControlState(kKind, std::move(name)) {}

  int MinValue = 0;
  int MaxValue = 0;  // not above MinValue: no limits
  int Increment = 1;
  int Value = 0;
  bool ReadOnly = false;
  bool TextReadOnly = false;  // nothing can be typed; the buttons still step the value
  std::string Text = "0";  // what the field shows; may be empty while the user types

  // Sets the value, kept inside the limits when they differ, and its text.
  void SetValue(int value);
  // Sets the text as the user typed it; a number in it becomes the value.
  void UserText(std::string text);
};

// An up-down control beside an edit (Associate): an arrow click steps the
// number in the edit (Position while the edit holds none) by Increment within
// Min..Max, writes it into the edit as Position and reports Click (Index 1 up,
// 0 down). At the end of the range the arrow does nothing.
struct TUpDownState : TControlState {
  static constexpr TControlKind kKind = TControlKind::UpDown;
  explicit TUpDownState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }

  std::string Associate;
  int Min = 0;
  int Max = 100;
  int Increment = 1;
  int Position = 0;
};

// Scroll bars of a memo: shown when the text needs them, or both always.
enum class TScrollBars : uint8_t { AsNeeded, Both };

struct TMemoState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Memo;
  explicit TMemoState(std::string name) : TControlState(kKind, std::move(name)) {}
  std::string Text;  // lines separated by "\n"
  bool ReadOnly = false;
  bool WordWrap = true;
  bool WantReturns = true;  // Enter makes a new line instead of pressing the default button
  int MaxLength = 0;
  bool FixedPitch = false;  // the style's fixed-pitch font
  TScrollBars ScrollBars = TScrollBars::AsNeeded;
};

enum class TPickerKind : uint8_t { Date, Time };

struct TDateTimePickerState : TControlState {
  static constexpr TControlKind kKind = TControlKind::DateTimePicker;
  explicit TDateTimePickerState(std::string name) : TControlState(kKind, std::move(name)) {}
  TPickerKind Mode = TPickerKind::Date;
  TDateValue Date{2000, 1, 1};
  TTimeValue Time;
};

struct TButtonState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Button;
  explicit TButtonState(std::string name) : TControlState(kKind, std::move(name)) {}
  std::string Caption;
  int ModalResult = 0;  // not 0: a click sets the form's modal result before its handler runs
  std::string Action;   // an action: a click executes it; it shares its enabled state
  TStandardIcon Icon = TStandardIcon::None;
  bool GlyphOnly = false;  // no caption, not even its action's: only the picture
};

// TopLine: an etched horizontal line along the top of its area (pen and brush unused).
enum class TShapeKind : uint8_t { Rectangle, Circle, TopLine };

struct TShapeState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Shape;
  explicit TShapeState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  TShapeKind Shape = TShapeKind::Rectangle;
  TColour Brush = TColour::White;
  TColour Pen = TColour::Black;
};

struct TProgressBarState : TControlState {
  static constexpr TControlKind kKind = TControlKind::ProgressBar;
  explicit TProgressBarState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  int Min = 0;
  int Max = 100;
  int Position = 0;
};

// A horizontal slider; the user's moves fire Change.
struct TTrackBarState : TControlState {
  static constexpr TControlKind kKind = TControlKind::TrackBar;
  explicit TTrackBarState(std::string name) : TControlState(kKind, std::move(name)) {}
  int Min = 0;
  int Max = 10;
  int Position = 0;
  int Frequency = 1;  // a tick every so many steps
};

// A timer fires its Timer event every Interval milliseconds while it is enabled.
struct TTimerState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Timer;
  explicit TTimerState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  int Interval = 1000;
};

// A picture: one of the style's standard icons, Size pixels square.
struct TImageState : TControlState {
  static constexpr TControlKind kKind = TControlKind::Image;
  explicit TImageState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  TStandardIcon Icon = TStandardIcon::None;
  int Size = 32;
};

// A button that never takes the focus (a key pad's button). Besides Click it
// reports MouseDown when the mouse button goes down on it and MouseUp when that
// button goes up again, so a command can run while it is held.
struct TSpeedButtonState : TControlState {
  static constexpr TControlKind kKind = TControlKind::SpeedButton;
  explicit TSpeedButtonState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }
  std::string Caption;  // "&" marks the character of its dialog key
  std::string Action;   // an action: a click executes it; it shares its enabled state
  TStandardIcon Icon = TStandardIcon::None;
  bool Toggle = false;  // a click puts it down, the next one up again (before the handlers run)
  bool Down = false;
  bool Flat = false;  // no frame until the pointer is over it
};
