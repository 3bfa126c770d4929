/*
 * Turns the document's texts, groups and positions, and the clock, into command lines and hands
 * them one at a time to the serial port or the server connection. Each step builds its lines with
 * the static line functions and passes them to SendTextLine, which picks the way out. Speed and
 * handshake only change the stored settings, so they must be set before Open passes those on. A
 * step stops at its first failed line and reports through Progress, which may be absent.
 */
#include "tools/tavitext/send_module.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "dialogs/common/string_table.h"
#include "tools/tavitext/cp1252_text.h"
#include "tools/tavitext/io_module.h"
#include "tools/tavitext/server_connection.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

namespace {

constexpr char kTextKinds[] = {'I', 'A', 'O', 'M'};
constexpr char kGroupKinds[] = {'I', 'O'};
constexpr char kPositionKindLetters[] = {'I', 'A', 'O', 'M', 'D', 'T', 'F'};
constexpr char kSpecialKinds[] = {'D', 'T', 'L', 'C'};
constexpr uint32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint32_t kTextSteps[] = {TaviTextText::StepInputTexts, TaviTextText::StepAlarmTexts,
                                   TaviTextText::StepOutputTexts, TaviTextText::StepMacros};
constexpr uint32_t kGroupSteps[] = {TaviTextText::StepInputGroups, TaviTextText::StepOutputGroups};
// The combinations in line order: I1OA, I1OB, I2OA, I2OB.
constexpr int kLineCombinations[] = {0, 2, 1, 3};
constexpr const char* kLineEnd = "\r\n";

std::string PositionField(const TTextPosition& position) {
  if (!position.Active) return "000";
  std::string field = position.VerticalAlign == 0 ? "T" : "B";
  field += std::to_string(position.LineNo);
  static constexpr const char* kAlign[] = {"L", "C", "R"};
  if (position.HorizontalAlign <= 2) field += kAlign[position.HorizontalAlign];
  return field;
}

// The width is a minimum, not a cut: 7 gives "07", but 2031 would keep its four digits. ClockLine
// therefore takes the year modulo 100 first.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

TSendModule::TSendModule(TTextTableDocument& document, ISendPort& port) : m_document(document), m_port(port) {}

bool TSendModule::ServerMode() const { return Connection != nullptr && !InterfaceName.empty(); }

void TSendModule::SetSpeed(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kBaudRates)))
    m_settings.BaudRate = kBaudRates[static_cast<size_t>(index)];
}

void TSendModule::SetHandshake(bool disabled) { m_settings.RtsCts = !disabled; }

int TSendModule::Open(const std::string& portName) {
  // Server mode leaves the port untouched, and Close makes the same test. Connection and
  // InterfaceName must therefore stay as they are from Open to Close.
  if (ServerMode()) return 0;
  m_settings.Name = portName;
  const int result = m_port.Open(m_settings);
  if (result != 0) return result;
  if (OpenWaitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(OpenWaitMs));
  return 0;
}

int TSendModule::Close() { return ServerMode() ? 0 : m_port.Close(); }

int TSendModule::SendTextLine(const std::string& line) {
  // Converted before the length is taken: an umlaut is two bytes in UTF-8 but one on the line, and
  // the time-out goes by the bytes sent. "TSI5,Cam" with its CR LF is 10 bytes and gets 2000 ms.
  const std::string bytes = Utf8ToWindows1252(line);
  if (ServerMode()) {
    // A refused send stops the run with the client library's error.
    if (!Connection->SendRawData(InterfaceName, 0, InterfaceName, bytes)) {
      // A refusal may come without an error code; returning that 0 would pass for success, so it
      // becomes -1.
      const int32_t error = Connection->LastError();
      return error != 0 ? error : -1;
    }
    return 0;
  }
  return m_port.Write(bytes, WriteTimeoutMs(bytes.size()));
}

// Kind 0, number 12 and "Door" give "TSI12,Door"; without a text the comma goes too, leaving
// "TSI12". The kind is not checked and must be 0 to 3.
std::string TSendModule::TextEntryLine(int kind, int number, const std::string& text) {
  std::string line = std::string("TS") + kTextKinds[kind] + std::to_string(number);
  if (!text.empty()) line += "," + text;
  return line + kLineEnd;
}

std::string TSendModule::GroupEntryLine(int kind, int number, bool secondGroup) {
  return std::string("TG") + kGroupKinds[kind] + std::to_string(number) + (secondGroup ? ",0" : ",1") + kLineEnd;
}

std::string TSendModule::PositionLine(const TPositionEntry& entry) {
  std::string line = std::string("TL") + (entry.Kind < kPositionKinds ? kPositionKindLetters[entry.Kind] : '?');
  for (int combination : kLineCombinations) line += " " + PositionField(entry.Position(combination));
  return line + kLineEnd;
}

std::string TSendModule::SpecialTextLine(int kind, const std::string& text) {
  return std::string("TF") + kSpecialKinds[kind] + text + kLineEnd;
}

// Year 2031, month 3, day 5 at 14:07:09 gives "TD310305140709".
std::string TSendModule::ClockLine(const TDateValue& date, const TTimeValue& time) {
  return "TD" + TwoDigits(date.Year % 100) + TwoDigits(date.Month) + TwoDigits(date.Day) + TwoDigits(time.Hour) +
         TwoDigits(time.Minute) + TwoDigits(time.Second) + kLineEnd;
}

void TSendModule::ShowStep(const std::string& text) {
  if (Progress) Progress->ShowStep(text);
}

void TSendModule::Advance(int count, bool& proceed) {
  if (Progress && !Progress->Advance(count)) proceed = false;
}

int TSendModule::SendDateTime(const TDateValue& date, const TTimeValue& time) {
  ShowStep(TaviTextString(TaviTextText::StepClock));
  const int result = SendClock(date, time);
  // A cancel here is seen by the next step.
  bool proceed = true;
  Advance(1, proceed);
  return result;
}

int TSendModule::SendTexts(int kind) {
  ShowStep(TaviTextString(kTextSteps[kind]));
  // The line for number 0, "TSI0" for input texts, goes out before the entries and takes no part
  // in the progress.
  int result = SendTextEntry(kind, 0, {});
  bool proceed = true;
  const TTableList& list = m_document.List(kind);
  const int step = ProgressStep > 0 ? ProgressStep : 1;
  for (int index = 0; index < list.Count() && result == 0 && proceed; ++index) {
    const TTableEntry& entry = list.Entry(index);
    // Empty texts get no line but still count for the progress, as the total includes them.
    if (entry.Text && !entry.Text->Text().empty()) result = SendTextEntry(kind, entry.Text->Number, entry.Text->Text());
    // A block is reported at its first entry: with step 5, at the indexes 0, 5, 10. A cancel is
    // noticed only here, so a larger step answers it later.
    if (index % step == 0) Advance(step, proceed);
  }
  // A cancel seen after a failed line hides that line's error.
  return proceed ? result : kSendCancelled;
}

int TSendModule::SendGroups(int kind) {
  ShowStep(TaviTextString(kGroupSteps[kind]));
  int result = SendGroupEntry(kind, 0, false);
  bool proceed = true;
  const TTableList& list = m_document.List(kind == 0 ? TableInputGroup : TableOutputGroup);
  const int step = ProgressStep > 0 ? ProgressStep : 1;
  for (int index = 0; index < list.Count() && result == 0 && proceed; ++index) {
    const TTableEntry& entry = list.Entry(index);
    // The number comes from the place in the list: index 4 is sent as 5. Entries of the first
    // group get no line of their own.
    if (entry.Group && entry.Group->SecondGroup) result = SendGroupEntry(kind, index + 1, true);
    if (index % step == 0) Advance(step, proceed);
  }
  return proceed ? result : kSendCancelled;
}

int TSendModule::SendPositions() {
  ShowStep(TaviTextString(TaviTextText::StepPositions));
  int result = 0;
  bool proceed = true;
  // A cancel does not stop the seven lines.
  for (const TPositionListEntry& entry : m_document.Positions()) {
    if (result != 0) break;
    result = SendPosition(entry.Entry);
    Advance(1, proceed);
  }
  return proceed ? result : kSendCancelled;
}

int TSendModule::SendSpecialTexts() {
  ShowStep(TaviTextString(TaviTextText::StepSpecialTexts));
  // In the order of kSpecialKinds, since kind indexes both arrays.
  const std::string* texts[] = {&m_document.DateText, &m_document.TimeText, &m_document.VideoLossText,
                                &m_document.SyncTestText};
  int result = 0;
  bool proceed = true;
  for (int kind = 0; kind < 4 && result == 0; ++kind) {
    // Empty texts are sent as well, "TFD" alone for the date. A cancel does not break off these
    // lines; it only changes the step's result.
    result = SendSpecialText(kind, *texts[kind]);
    Advance(1, proceed);
  }
  return proceed ? result : kSendCancelled;
}

}  // namespace tavitext
