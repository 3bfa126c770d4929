/*
 * Converts in both directions between neutral keyboard records and the message classes, for
 * activities and actions alike. MakeKeyMessage picks a class by type id, and the constructor that
 * class offers decides which of A, B, C and Text are used. The way to the keyboard takes two
 * calls: ReadKeyMessage fills a TKeyOutput from the getters the message class has, then
 * FixedWidthCommand or CommaCommand picks the line by type id. The two X-macro lists decide which
 * types each direction knows, and nothing is kept between calls.
 */
#include "io/keyboard_messages.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

// Every type a keyboard line can give.
#define KEY_INPUT_TYPES(X)                                                                                            \
  X(CrossSwitch) X(ClearVideoOutput) X(CameraTourStop) X(CameraCycleStop) X(CameraTourStart) X(CameraCycleStart)     \
  X(MDaskAlarmAck) X(MDaskAlarmQuit) X(ZoomIn) X(ZoomOut) X(ZoomStop) X(FocusNear) X(FocusFar) X(FocusStop)          \
  X(PanRight) X(PanLeft) X(PanStop) X(PanAuto) X(TiltUp) X(TiltDown) X(TiltStop) X(FastetModeOn) X(NormalModeOn)     \
  X(PrePosCallUp) X(DefaultPosCallUp) X(PrePosSave) X(IrisOpen) X(IrisClose) X(IrisStop) X(CameraLightOn)            \
  X(CameraLightOff) X(CameraOn) X(CameraOff) X(CameraSmearAndWashOn) X(CameraSmearAndWashOff) X(CameraPumpOn)        \
  X(CameraPumpOff) X(CameraManualIrisOff) X(CameraManualIrisOn) X(CameraAutoFocusOff) X(CameraAutoFocusOn)           \
  X(CameraSetCameraText) X(CameraSetPrePosText) X(CameraSelectCharMode) X(CameraSpec1FuncOn) X(CameraSpec1FuncOff)   \
  X(CameraVerOff) X(CameraStopAll) X(CameraSpecUFuncOn) X(CameraSpecUFuncOff) X(CameraSpecVFuncOn)                   \
  X(CameraSpecVFuncOff) X(CameraTextOff) X(CameraTextOn) X(PrePosClear) X(MDaskLockCamera) X(MDaskUnlockCamera)      \
  X(MDaskInitRequest) X(IlluminatorDimLevel)

// Every type a keyboard is sent.
#define KEY_OUTPUT_TYPES(X)                                                                                           \
  X(CrossSwitch) X(CrossSwitchWithAlarm) X(ClearVideoOutput) X(InputContact) X(CameraTourStop) X(CameraCycleStop)    \
  X(CameraTourStart) X(CameraCycleStart) X(MDaskAlarmStart) X(MDaskAlarmAck) X(MDaskAlarmQuit) X(ZoomIn) X(ZoomOut)  \
  X(ZoomStop) X(FocusNear) X(FocusFar) X(FocusStop) X(PanRight) X(PanLeft) X(PanStop) X(PanAuto) X(TiltUp)          \
  X(TiltDown) X(TiltStop) X(FastetModeOn) X(NormalModeOn) X(PrePosCallUp) X(DefaultPosCallUp) X(PrePosSave)          \
  X(IrisOpen) X(IrisClose) X(IrisStop) X(CameraLightOn) X(CameraLightOff) X(CameraOn) X(CameraOff)                   \
  X(CameraSmearAndWashOn) X(CameraSmearAndWashOff) X(CameraPumpOn) X(CameraPumpOff) X(CameraManualIrisOff)           \
  X(CameraManualIrisOn) X(CameraAutoFocusOff) X(CameraAutoFocusOn) X(CameraSetCameraText) X(CameraSetPrePosText)     \
  X(CameraSelectCharMode) X(CameraClearPrePosText) X(CameraSpec1FuncOn) X(CameraSpec1FuncOff) X(CameraVerOff)        \
  X(CameraStopAll) X(CameraSpecUFuncOn) X(CameraSpecUFuncOff) X(CameraSpecVFuncOn) X(CameraSpecVFuncOff)             \
  X(CameraRAWOutput) X(CameraTextOff) X(CameraTextOn) X(DefaultPosSave) X(PrePosClear) X(DefaultPosClear)            \
  X(IlluminatorLightOn) X(IlluminatorLightOff) X(IlluminatorOn) X(IlluminatorOff) X(IlluminatorSpecFuncUOn)          \
  X(IlluminatorSpecFuncUOff) X(IlluminatorSpecFuncVOn) X(IlluminatorSpecFuncVOff) X(IlluminatorSpecFuncXOn)          \
  X(IlluminatorSpecFuncXOff) X(IlluminatorSpecFuncYOn) X(IlluminatorSpecFuncYOff) X(IlluminatorGetDimLevel)          \
  X(IlluminatorSetDimLevel) X(IlluminatorCameraOutput) X(SendRawData) X(MDaskInitSeq) X(SyncTimeSetTime)             \
  X(SyncTimeSetTimeClient)

namespace {

// Resolved at compile time, so a single switch over the type ids serves both class families.
template <bool kAction, class Act, class Aty>
using Pick = std::conditional_t<kAction, Act, Aty>;

// Tries constructor signatures in turn and uses the first that T accepts. Longer forms come first
// because a constructor with a defaulted last parameter also accepts the shorter call, which would
// silently drop an argument. The first three forms narrow A to 32 bits, the last two pass it
// whole. A class that fits none of them gives null at run time, not a compile error.
template <class T>
CTaviMessage* Build(const TKeyInput& in) {
  const char* text = in.Text.c_str();
  if constexpr (std::is_constructible_v<T, int32_t, int32_t, const char*>)
    return new T(static_cast<int32_t>(in.A), in.B, text);
  else if constexpr (std::is_constructible_v<T, int32_t, int32_t, int32_t>)
    return new T(static_cast<int32_t>(in.A), in.B, in.C);
  else if constexpr (std::is_constructible_v<T, int32_t, const char*>)
    return new T(static_cast<int32_t>(in.A), text);
  else if constexpr (std::is_constructible_v<T, int64_t, int32_t>)
    return new T(in.A, in.B);
  else if constexpr (std::is_constructible_v<T, int64_t>)
    return new T(in.A);
  else
    return nullptr;
}

template <bool kAction>
CTaviMessage* Make(const TKeyInput& in) {
  // The labels are the action ids even when activities are built, so both classes of a name must
  // carry the same TypeId.
  switch (in.Type) {
    // The activity carries the segment, the action the contact alone.
    case CActInputContact::TypeId:
      // Any non-zero C becomes true. With A=1, B=12, C=1 the activity is built from (1, 12, true)
      // and the action from (12, true).
      if constexpr (kAction)
        return new CActInputContact(in.B, in.C != 0);
      else
        return new CAtyInputContact(static_cast<int32_t>(in.A), in.B, in.C != 0);
#define KEY_MAKE(Name) \
  case CAct##Name::TypeId: return Build<Pick<kAction, CAct##Name, CAty##Name>>(in);
    // Expands to one case per listed type. A type listed twice fails to compile as a duplicate
    // case; one left out falls through to null.
    KEY_INPUT_TYPES(KEY_MAKE)
#undef KEY_MAKE
    default: return nullptr;
  }
}

// Each getter is probed at compile time, and a field whose getter is missing keeps its old value.
// A renamed getter therefore causes no compile error, the field just stays at its default. Where a
// class has two getters for one field the later line wins, so CameraID beats VideoInput and
// GlobalContactID beats Contact.
template <class M>
void ReadFields(const M& m, TKeyOutput& out) {
  if constexpr (requires { m.VideoInput(); }) out.Camera = m.VideoInput();
  if constexpr (requires { m.CameraID(); }) out.Camera = m.CameraID();
  if constexpr (requires { m.VideoOutput(); }) out.Output = m.VideoOutput();
  if constexpr (requires { m.MonitorID(); }) out.Output = m.MonitorID();
  if constexpr (requires { m.Temp(); }) out.Speed = m.Temp();
  if constexpr (requires { m.Position(); }) out.Value = m.Position();
  if constexpr (requires { m.Mode(); }) out.Value = m.Mode();
  if constexpr (requires { m.TourID(); }) out.Value = m.TourID();
  if constexpr (requires { m.CycleID(); }) out.Value = m.CycleID();
  if constexpr (requires { m.Level(); }) out.Value = m.Level();
  if constexpr (requires { m.Contact(); }) out.Contact = m.Contact();
  if constexpr (requires { m.GlobalContactID(); }) out.Contact = m.GlobalContactID();
  if constexpr (requires { m.Up(); }) out.Up = m.Up();
  if constexpr (requires { m.To(); }) out.To = m.To();
  if constexpr (requires { m.Illuminator(); }) out.Illuminator = m.Illuminator();
  if constexpr (requires { m.Text(); }) out.Text = m.Text();
  if constexpr (requires { m.Command(); }) out.Text = m.Command();
  if constexpr (requires { m.RAWData(); }) out.Text = m.RAWData();
  if constexpr (requires { m.RawData(); }) out.Text = m.RawData();
  if constexpr (requires { m.Seq(); }) out.Text = m.Seq();
  // Date and time have no fields of their own in TKeyOutput: for these types Value holds the date
  // and Speed the time.
  if constexpr (requires { m.DateAndTime(); }) {
    out.Value = m.DateAndTime().Date;
    out.Speed = m.DateAndTime().Time;
  }
}

// The cast is unchecked, so message must really be of the class that type and kAction name. Fields
// are not cleared first, hence callers pass a fresh TKeyOutput; on false it is left untouched.
template <bool kAction>
bool Read(CTaviMessage* message, int32_t type, TKeyOutput& out) {
  switch (type) {
#define KEY_READ(Name)                                                                     \
  case CAct##Name::TypeId:                                                                 \
    ReadFields(*static_cast<Pick<kAction, CAct##Name, CAty##Name>*>(message), out);        \
    break;
    KEY_OUTPUT_TYPES(KEY_READ)
#undef KEY_READ
    default: return false;
  }
  out.Type = type;
  return true;
}

// A line of the format whose only text argument is cut until the line fits.
template <class... Values>
std::string FittedLine(const char* format, std::string text, Values... values) {
  // The text is passed ahead of the values but must be the last argument in the format.
  std::string line = FormatText(format, values..., text.c_str());
  // The text is shortened, not the finished line, so the closing CR LF survives. For
  // "SN%03dJC%16s\r\n" and 300 bytes of text the line has 309 bytes, the excess is 54, the text
  // shrinks to 246 and the new line has exactly 255.
  if (line.size() > kMaxCommandLine) {
    const size_t excess = line.size() - kMaxCommandLine;
    text.resize(text.size() > excess ? text.size() - excess : 0);
    line = FormatText(format, values..., text.c_str());
  }
  return line;
}

// Movement codes with an optional speed.
const char* SpeedCode(int32_t type) {
  // Null means no movement with a speed; both dialects ask here first and go on to the next table.
  switch (type) {
    case 500: return "Z+";
    case 501: return "Z-";
    case 503: return "F-";
    case 504: return "F+";
    case 510: return "S-";
    case 511: return "S+";
    case 514: return "N+";
    case 515: return "N-";
    default: return nullptr;
  }
}

// Codes that both dialects write behind "SN" and the camera alone.
const char* CameraCode(int32_t type) {
  // Code 523 is a bare "GP", while the comma dialect writes "GP" with a number for 522. "JD40" for
  // 562 equals the line of 561 with Value 40.
  switch (type) {
    case 502: return "Z0";
    case 505: return "F0";
    case 512: return "S0";
    case 516: return "N0";
    case 520: return "++";
    case 521: return "--";
    case 523: return "GP";
    case 525: return "B-";
    case 526: return "B+";
    case 527: return "B0";
    case 528: return "L1";
    case 529: return "L0";
    case 530: return "K1";
    case 531: return "K0";
    case 532: return "W1";
    case 533: return "W0";
    case 534: return "P1";
    case 535: return "P0";
    case 536: return "M0";
    case 537: return "M1";
    case 538: return "A0";
    case 539: return "A1";
    case 544: return "X1";
    case 545: return "X0";
    case 546: return "Y0";
    case 547: return "Y1";
    case 548: return "U1";
    case 549: return "U0";
    case 550: return "V1";
    case 551: return "V0";
    case 554: return "T0";
    case 555: return "T1";
    case 562: return "JD40";
    default: return nullptr;
  }
}

// Illuminator codes behind "RI" and the number, the same in both dialects.
const char* IlluminatorCode(int32_t type) {
  static const char* const kCodes[] = {"L1", "L0", "K1", "K0", "U1", "U0", "V1", "V0", "X1", "X0", "Y1", "Y0", "QL"};
  // The table is indexed by the distance from 580, so its order must follow the ids: 580 gives
  // "L1", 592 the thirteenth entry "QL". The range test has to come before the access.
  return type >= 580 && type <= 592 ? kCodes[type - 580] : nullptr;
}

// The lines both dialects write alike.
std::string CommonCommand(const TKeyOutput& o) {
  // The illuminator number is unpadded here in the fixed-width dialect too, whereas the contact
  // below is padded to three digits even in the comma dialect.
  if (const char* code = IlluminatorCode(o.Type)) return FormatText("RI%d%s\r\n", o.Illuminator, code);
  switch (o.Type) {
    case 203: return FormatText("AK%03d\r\n", o.Contact);
    case 593: return FormatText("RI%dDT%d\r\n", o.Illuminator, o.Value);
    // The cut to 128 bytes applies first and already keeps this line below kMaxCommandLine.
    case 595: return FittedLine("RI%dOC%s\r\n", o.Text.substr(0, 128), o.Illuminator);
    // An empty string tells the caller that the type has no line.
    default: return {};
  }
}

}  // namespace

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    // The length n leaves out the terminating zero that vsnprintf also writes, so one byte is
    // added for it and then removed. "KP03000\r\n" has n = 9, is written into 10 bytes and ends as
    // 9. An error or an empty result skips this and returns an empty string.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

// Turns the run-time flag into a template argument. A non-null result is a new object that the
// caller has to release.
CTaviMessage* MakeKeyMessage(const TKeyInput& input, bool as_action) {
  return as_action ? Make<true>(input) : Make<false>(input);
}

// as_action must agree with the message's real kind, since it alone decides the cast; check
// GetKind before calling.
bool ReadKeyMessage(CTaviMessage* message, bool as_action, TKeyOutput& output) {
  const int32_t type = as_action ? static_cast<CAction*>(message)->GetTypeId()
                                 : static_cast<CActivity*>(message)->GetTypeId();
  return as_action ? Read<true>(message, type, output) : Read<false>(message, type, output);
}

std::string FixedWidthCommand(const TKeyOutput& o) {
  // Held to 0..255 so that the speed takes exactly three digits: 20 is written as 020, 300 as 044.
  const int32_t speed = o.Speed & 0xFF;
  // Speed 0 means no speed given, and the digits are left out: type 500 for camera 5 gives
  // "SN005Z+", with speed 20 "SN005Z+020".
  if (const char* code = SpeedCode(o.Type))
    return o.Speed != 0 ? FormatText("SN%03d%s%03d\r\n", o.Camera, code, speed) : FormatText("SN%03d%s\r\n", o.Camera, code);
  if (const char* code = CameraCode(o.Type)) return FormatText("SN%03d%s\r\n", o.Camera, code);
  switch (o.Type) {
    // This dialect has no separate alarm switch, so both types give the same line. Widths are
    // minimums that printf never cuts, so numbers have to fit: output 3 with camera 12 gives
    // "KP03012".
    case 100:
    case 101: return FormatText("KP%02d%03d\r\n", o.Output, o.Camera);
    // Clearing an output is written as switching it to camera 0.
    case 102: return FormatText("KP%02d000\r\n", o.Output);
    case 303: return FormatText("SN%03dTS0\r\n", o.Camera);
    case 306: return FormatText("ZY%02d%02dSP\r\n", o.Output, o.Output);
    case 307: return FormatText("SN%03dTS%d\r\n", o.Camera, o.Value);
    // The cycle number in Value is not sent in this dialect; only the comma dialect can carry it.
    case 308: return FormatText("ZY%02d%02dST\r\n", o.Output, o.Output);
    case 320: return FormatText("AM%02d%02d\r\n", o.Up, o.To);
    case 321: return FormatText("QS%02d%02d\r\n", o.Up, o.To);
    case 322: return FormatText("QA%02d%02d\r\n", o.Up, o.To);
    case 513: return FormatText("SN%03dSA\r\n", o.Camera);
    case 522: return FormatText("SN%03d.%02d\r\n", o.Camera, o.Value);
    case 524: return FormatText("PP%03d.%02d\r\n", o.Camera, o.Value);
    // Text under 16 bytes is padded with spaces on the left; longer text is written whole up to
    // the line limit.
    case 540: return FittedLine("SN%03dJC%16s\r\n", o.Text, o.Camera);
    case 541: return FittedLine("SN%03dJP%16s\r\n", o.Text, o.Camera);
    case 542: return FormatText("SN%03dJM%02d\r\n", o.Camera, o.Value);
    case 543:
    case 561: return FormatText("SN%03dJD%02d\r\n", o.Camera, o.Value);
    // The same line that 524 gives for position 40.
    case 560: return FormatText("PP%03d.40\r\n", o.Camera);
    default: return CommonCommand(o);
  }
}

// Numbers are mostly unpadded because commas or letters end them, and the speed is not masked:
// speed 300 stays 300 here but becomes 044 in the fixed-width dialect.
std::string CommaCommand(const TKeyOutput& o, bool cycles) {
  if (const char* code = SpeedCode(o.Type))
    return o.Speed != 0 ? FormatText("SN%d%s%d\r\n", o.Camera, code, o.Speed) : FormatText("SN%d%s\r\n", o.Camera, code);
  if (const char* code = CameraCode(o.Type)) return FormatText("SN%d%s\r\n", o.Camera, code);
  switch (o.Type) {
    case 100: return FormatText("CP%d,%d\r\n", o.Output, o.Camera);
    case 101: return FormatText("CA%d,%d\r\n", o.Output, o.Camera);
    case 102: return FormatText("CP%d,0\r\n", o.Output);
    case 303: return FormatText("SN%dTS0\r\n", o.Camera);
    case 306: return FormatText("CY%d,%d,0\r\n", o.Output, o.Output);
    case 307: return FormatText("SN%dTS%d\r\n", o.Camera, o.Value);
    // Without cycle support the third number is 1, whatever Value holds; 0 in that place is the
    // stop of type 306.
    case 308: return FormatText("CY%d,%d,%d\r\n", o.Output, o.Output, cycles ? o.Value : 1);
    case 320: return FormatText("AM%d,%d\r\n", o.Up, o.To);
    case 321: return FormatText("QS%d,%d\r\n", o.Up, o.To);
    case 322: return FormatText("QA%d,%d\r\n", o.Up, o.To);
    case 513: return FormatText("SN%dTS1\r\n", o.Camera);
    case 522: return FormatText("SN%dGP%d\r\n", o.Camera, o.Value);
    case 524: return FormatText("SN%dSP%d\r\n", o.Camera, o.Value);
    case 540: return FittedLine("SN%dJC%16s\r\n", o.Text, o.Camera);
    case 541: return FittedLine("SN%dJP%16s\r\n", o.Text, o.Camera);
    case 542: return FormatText("SN%dJM%02d\r\n", o.Camera, o.Value);
    case 543:
    case 561: return FormatText("SN%dJD%02d\r\n", o.Camera, o.Value);
    case 560: return FormatText("SN%dSP40\r\n", o.Camera);
    // Types not handled above still get their shared line, or an empty string if there is none.
    default: return CommonCommand(o);
  }
}
