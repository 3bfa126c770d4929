#include "io/ql40.h"

#include <cstdio>

#include "base/debug_out.h"
#include "base/time_stamp.h"
#include "io/driver_support.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;
constexpr char kAck = 6;
constexpr char kNak = 21;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Format(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The digits of a sensor number, a blank counting as 0; -1 for another character.
int SensorNumber(const char* digits, int count) {
  int number = 0;
  for (int i = 0; i < count; ++i) {
    const char c = digits[i];
    if (c == ' ') {
      number *= 10;
    } else if (IsDigit(c)) {
      number = number * 10 + (c - '0');
    } else {
      return -1;
    }
  }
  return number;
}

// Actions and activities of the same name carry the same parameter; both
// classes are tried.
template <class Act, class Aty>
const TQsmNativeDateTime* DateOf(CTaviMessage* message) {
  if (auto* action = dynamic_cast<Act*>(message)) return &action->DateAndTime();
  if (auto* activity = dynamic_cast<Aty*>(message)) return &activity->DateAndTime();
  return nullptr;
}

}  // namespace

TInterfaceThread* CQL40::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CQL40, CQL40Interface>(setup, client, "interface setup is no QL-40 interface");
}

CQL40::CQL40(CQL40Interface& setup, CTaviIOClientLink* client)
    : CSerialDriver(setup.Port(), 0, client, setup.GetUserID()), m_ql30(setup.SensorMode == 0) {
  DebugOutColor(kColorStartStop, "QL-%d interface at port[%s] started.\n", Model(), PortName().c_str());
}

CQL40::~CQL40() {
  DebugOutColor(kColorStartStop, "QL-%d interface at port[%s] terminated.\n", Model(), PortName().c_str());
}

int32_t CQL40::HandleReceivedData(char* bytes, int32_t count) {
  int32_t start = 0;
  if (m_ql30) {
    // ACK and NAK go: the kept bytes move to the end, the dropped ones count as consumed.
    int32_t to = count;
    for (int32_t from = count - 1; from >= 0; --from)
      if (bytes[from] != kAck && bytes[from] != kNak) bytes[--to] = bytes[from];
    start = to;
  }
  int32_t at = start;
  while (true) {
    while (at < count && IsLineEnd(bytes[at])) ++at;
    if (at >= count) return count;
    int32_t end = at;
    while (end < count && !IsLineEnd(bytes[end])) ++end;
    if (end >= count) return at;
    HandleStatusLine(bytes + at, end - at);
    at = end;
  }
}

void CQL40::HandleStatusLine(const char* line, int32_t length) {
  const int32_t numberAt = m_ql30 ? 12 : 15;
  const int32_t letterAt = m_ql30 ? 14 : 19;
  if (length < letterAt + 2) return;
  const int number = SensorNumber(line + numberAt, m_ql30 ? 2 : 3);
  if (number < 0) return;
  int unit = 1;
  if (!m_ql30) {
    if (!IsDigit(line[18])) return;
    unit = line[18] - '0';
  }
  const char letter = line[letterAt];
  const char argument = line[letterAt + 1];
  const int32_t nextAt = letterAt + 2;
  const bool on = argument == '1';
  const bool binary = argument == '0' || argument == '1';
  CActivity* report = nullptr;
  switch (letter) {
    case 'A':
      if (argument == '0' && nextAt < length && !IsDigit(line[nextAt])) {
        report = new CAtyVSAlarmEnd(number, unit);
      } else if (argument == 'E') {
        report = new CAtyVSAlarmExtern(number, unit);
      } else {
        int field = argument - '0';
        int32_t measureAt = nextAt;
        if (measureAt < length && IsDigit(line[measureAt])) field = field * 10 + (line[measureAt++] - '0');
        if (measureAt >= length) return;
        report = new CAtyVSAlarmInField(number, unit, field, line[measureAt]);
      }
      break;
    case 'D':
      if (binary) {
        report = new CAtyVSArmed(number, unit, argument == '0');
      } else {
        DebugOutWarning("QL-%d: Error in D message\n", Model());
      }
      break;
    case 'L':
      if (!binary) {
        DebugOutWarning("QL-%d: Error in L message\n", Model());
      } else if (number != 0) {
        report = new CAtyVSVMDMode(number, unit, on);
      } else {
        report = new CAtyQL30PMMode(on);
      }
      break;
    case 'M':
      if (argument == '0') {
        report = new CAtyVSVMDOutOfOrder(number, unit);
      } else {
        report = new CAtyQL30VMDMode(number, unit, argument - '0');
      }
      break;
    case 'P':
      if (binary) report = new CAtyVSPreAlarm(number, unit, on);
      break;
    case 'R':
      if (argument == '0') report = new CAtyVSRecorderEnd(number, unit);
      break;
    case 'S':
      if (binary) {
        report = new CAtyVSSyncSignalDetect(number, unit, on);
      } else {
        DebugOutWarning("QL-%d: Error in S message\n", Model());
      }
      break;
    case 'V':
      if (binary) report = new CAtyVSPictureDetect(number, unit, on);
      break;
    default:
      DebugOutWarning("QL-%d: Unknown message received: '%c%c'\n", Model(), letter, argument);
      break;
  }
  if (report != nullptr) SendToServer(report);
}

std::string CQL40::TimeCommand(const TQsmSystemTime& t) const {
  char text[64];
  if (m_ql30) {
    std::snprintf(text, sizeof text, "0,Z%02u.%02u.%04u %02u:%02u:%02u\r\n", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                  t.Second);
  } else {
    std::snprintf(text, sizeof text, "0,Z%04u%02u%02u%02u%02u%02u\r\n", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
  }
  return text;
}

std::string CQL40::TimeCommand(const TQsmNativeDateTime& stamp) const {
  return TimeCommand(TimeStampToBrokenDown(stamp));
}

std::string CQL40::CommandOf(CTaviMessage* message) {
  const int32_t kind = message->GetKind();
  const int32_t type = MessageTypeId(message);
  if (kind != TAVI_KIND_ACTION && kind != TAVI_KIND_ACTIVITY) {
    DebugOutWarning("QL-40: Unkown message\n");
    return {};
  }
  switch (type) {
    case CActSyncTimeSetTime::TypeId:
      if (auto* date = DateOf<CActSyncTimeSetTime, CAtySyncTimeSetTime>(message)) return TimeCommand(*date);
      return {};
    case CActSyncTimeSetTimeActual::TypeId: return TimeCommand(GetLocalSystemTime());
    case CActSyncTimeSetTimeClient::TypeId:
      if (auto* date = DateOf<CActSyncTimeSetTimeClient, CAtySyncTimeSetTimeClient>(message)) return TimeCommand(*date);
      return {};
    case CActRescannRequest::TypeId:
    case CActRescannRequestToClient::TypeId: return "0,?\r\n";
    case CActSendRawData::TypeId: {
      const std::string* text = RawDataOf(message);
      return text != nullptr ? DecodedBytes(*text) : std::string();
    }
    default: break;
  }
  if (kind == TAVI_KIND_ACTION) return {};
  if (auto* m = dynamic_cast<CAtyVSSetArmed*>(message)) return Format("%d,%c\r\n", m->VideoInput(), m->Armed() ? 'A' : 'D');
  if (auto* m = dynamic_cast<CAtyVSSetAllArmed*>(message)) return Format("0,%c\r\n", m->Armed() ? 'A' : 'D');
  if (auto* m = dynamic_cast<CAtyVSPictureToCommonOut*>(message))
    return m_ql30 ? Format("%d,V\r\n", m->VideoInput()) : Format("%d,V%d\r\n", m->VideoInput(), m->Output());
  if (auto* m = dynamic_cast<CAtyVSTestAlarm*>(message)) return Format("%d,T\r\n", m->VideoInput());
  if (dynamic_cast<CAtyVSAllTestAlarm*>(message) != nullptr) return "0,T\r\n";
  if (auto* m = dynamic_cast<CAtyVSTimerReset*>(message)) return Format("%d,R\r\n", m->VideoInput());
  if (dynamic_cast<CAtyVSAllTimerReset*>(message) != nullptr) return "0,R\r\n";
  if (auto* m = dynamic_cast<CAtyVSSetDateAndTime*>(message)) return TimeCommand(m->DateAndTime());
  if (auto* m = dynamic_cast<CAtyVSSetMode*>(message)) return Format("0,M%d\r\n", m->Mode());
  if (auto* m = dynamic_cast<CAtyVSChooseSavedPicture*>(message))
    return Format("%d,S%d\r\n", m->VideoInput(), m->SavedPicture());
  if (auto* m = dynamic_cast<CAtyVSPictureToOutput*>(message))
    return m_ql30 ? Format("%d,V\r\n", m->VideoInput()) : Format("%d,E%c\r\n", m->VideoInput(), m->WhichPicture() ? 'L' : 'M');
  if (auto* m = dynamic_cast<CAtyVSRecorderTimerReset*>(message))
    return Format(m_ql30 ? "%d,E\r\n" : "%d,RR\r\n", m->VideoInput());
  if (auto* m = dynamic_cast<CAtyVSSetSensorMode*>(message)) return Format("%d,M%d\r\n", m->VideoInput(), m->Mode());
  if (auto* m = dynamic_cast<CAtyVSSetSensorOutput*>(message)) {
    std::string line = Format("%d,", m->VideoInput());
    line += m->Output() ? 'C' : 'I';
    line += m->Mode() ? '1' : '0';
    return line + "\r\n";
  }
  DebugOutWarning("QL-40: Unknown message from server\n");
  return {};
}

void CQL40::HandleServerMessage(CTaviMessage* message) {
  const std::string command = CommandOf(message);
  if (!command.empty()) SendData(command.data(), static_cast<int32_t>(command.size()));
}
