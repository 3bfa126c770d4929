// The small value types of the form model: modal results, colours, key numbers,
// shift states, alignment, layouts and the standard pictures.
#pragma once

#include <cstdint>

// Modal results of forms and message dialogs.
namespace ModalResult {
inline constexpr int None = 0;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
inline constexpr int All = 8;
inline constexpr int NoToAll = 9;
inline constexpr int YesToAll = 10;
}  // namespace ModalResult

// Virtual key numbers of key-down and key-up events. Key-press events carry the
// character instead (3 for Ctrl+C, 8 Backspace, 13 Enter, 27 Escape, 43 "+").
namespace VirtualKey {
inline constexpr int Cancel = 3;
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33;
inline constexpr int Next = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Execute = 43;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Digit0 = 48;  // "0" to "9" are 48 to 57, "A" to "Z" 65 to 90
inline constexpr int LetterA = 65;
inline constexpr int Add = 107;  // "+" on the number block
inline constexpr int Subtract = 109;
inline constexpr int F1 = 112;  // F1 to F12 are 112 to 123
inline constexpr int F3 = 114;
inline constexpr int F5 = 116;
inline constexpr int OemPlus = 187;
inline constexpr int OemComma = 188;
inline constexpr int OemMinus = 189;
inline constexpr int OemPeriod = 190;
}  // namespace VirtualKey

// Characters of key-press events that the dialogs look at.
namespace KeyChar {
inline constexpr int CtrlC = 3;
inline constexpr int Back = 8;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Plus = 43;
}  // namespace KeyChar

// Shift state of key and mouse events (bit set).
enum TShiftState : uint32_t {
  ShiftNone = 0,
  ShiftShift = 1,
  ShiftAlt = 2,
  ShiftCtrl = 4,
  ShiftLeftButton = 8,
  ShiftRightButton = 16,
};

// The named colours of the forms; Default is the style's own colour of the control.
enum class TColour : uint8_t {
  Default,
  Silver,
  Lime,
  Red,
  Yellow,
  White,
  Black,
  Green,
  ButtonFace,
  Window,
  InactiveBorder,
  Gray,
  InactiveCaption,  // the title bar colour of an inactive window
  AppWorkSpace,  // the background of a multi-document program's work space
  Blue,
  Navy,
  Fuchsia,  // RGB 255, 0, 255
  Aqua,     // RGB 0, 255, 255
};

// The mouse button of a cell grid's mouse events; None for the other buttons.
enum class TMouseButton : uint8_t { None, Left, Right, Middle };

// Where the pointer is on a cell grid: the cell under it (Col or Row -1 where
// the pointer lies outside the columns or rows) and the point in pixels from
// the top left corner of the cells.
struct TCellPoint {
  int Col = -1;
  int Row = -1;
  int X = -1;
  int Y = -1;
};

enum class TAlignment : uint8_t { Left, Right, Center };

// How a container (form, group box, panel, page) places its children: in rows
// in tab order, side by side, or at each child's own position.
enum class TLayout : uint8_t { Rows, Columns, Absolute };

// Pictures of buttons, actions and list items, named by what they show; the
// host draws them from its icon theme (the style's standard icons where the
// theme has none).
enum class TStandardIcon : uint8_t {
  None,
  Ok,
  Cancel,
  Apply,
  Add,
  Remove,
  Edit,
  Up,
  Down,
  Open,
  Save,
  Refresh,
  Information,
  Warning,
  Error,
  Question,
  Computer,
  Folder,
  File,
  Left,
  Right,
  NewDocument,
  Import,
  Export,
  NetworkConnect,
  NetworkDisconnect,
  Upload,
  UserWithLock,
  CalendarWeek,
  Stopwatch,
  Tag,
  LogViewer,
  ConnectedNodes,
  InsertText,
  Notification,
  Link,
  Important,
  Display,
  Bell,
  VideoMixer,
  Repeat,
  Webcam,
  TaskDone,
  DatabaseServer,
  HardDisk,
  Workgroup,
  Move,
  Engineering,
  Terminal,
  Sync,
  Print,
  Send,
};

// Position and size in pixels, as the forms give them; a width or height of 0
// leaves the size to the layout.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TBounds&) const = default;
};

// A calendar date and a time of day, as date pickers, calendars and the
// regional settings hand them around. Month 1 to 12.
struct TDateValue {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  bool operator==(const TDateValue&) const = default;
};

struct TTimeValue {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  bool operator==(const TTimeValue&) const = default;
};
