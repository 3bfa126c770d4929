#include "io/keyboard_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/debug_out.h"
#include "io/decode_escapes.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits from `at`: its value (0 for none) and its length.
size_t Number(const std::string& s, size_t at, int32_t& value) {
  int64_t v = 0;
  size_t n = 0;
  while (IsDigit(At(s, at + n))) {
    if (v < 1000000000) v = v * 10 + (At(s, at + n) - '0');
    ++n;
  }
  value = static_cast<int32_t>(v);
  return n;
}

// Two characters read as tens and units, without a digit test.
int32_t Pair(const std::string& s, size_t at) { return (At(s, at) - '0') * 10 + (At(s, at + 1) - '0'); }

bool StartsWith(const std::string& s, const char* prefix, size_t at = 0) { return s.compare(at, std::strlen(prefix), prefix) == 0; }

// A preset after ".": one digit, or two when a second follows; -1 without a digit.
int32_t Preset(const std::string& s, size_t at) {
  if (!IsDigit(At(s, at))) return -1;
  return IsDigit(At(s, at + 1)) ? Pair(s, at) : At(s, at) - '0';
}

struct TCameraCode {
  char Code[3];
  int32_t Type;
  bool Speed;
  int Movement;  // CKeyboardDriver::Movement
  bool Enter;
};

}  // namespace

CKeyboardDriver::CKeyboardDriver(const TComPortParams& params, int32_t read_limit, CTaviIOClientLink* client,
                                 int64_t interface_id, bool as_action)
    : CSerialDriver(params, read_limit, client, interface_id), m_asAction(as_action) {}

int32_t CKeyboardDriver::HandleReceivedData(char* bytes, int32_t count) { return SplitLines(bytes, 0, count); }

int32_t CKeyboardDriver::SplitLines(char* bytes, int32_t from, int32_t count) {
  int32_t at = from;
  while (true) {
    while (at < count && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (at >= count) return count;
    int32_t end = at;
    while (end < count && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (end >= count) return at;
    HandleLine(std::string(bytes + at, static_cast<size_t>(end - at)));
    at = end;
  }
}

void CKeyboardDriver::Emit(const TKeyInput& input) {
  CTaviMessage* message = MakeKeyMessage(input, m_asAction);
  if (message != nullptr) SendToServer(message);
}

void CKeyboardDriver::LogUnknown(const std::string& line) {
  DebugOutNotice("Unknown message received: %c%c%c%c...\n", At(line, 0), At(line, 1), At(line, 2), At(line, 3));
}

void CKeyboardDriver::EmitCamera(int32_t type, int32_t camera, int32_t value, Movement movement, bool enter) {
  Emit(TKeyInput{type, camera, value, 0, {}});
  if (movement == kNone) return;
  if (enter)
    m_moving[movement].insert(camera);
  else
    m_moving[movement].erase(camera);
}

void CKeyboardDriver::EmitRange(int32_t type, int32_t first, int32_t last, int32_t cycle) {
  for (int32_t monitor = first; monitor <= last; ++monitor) Emit(TKeyInput{type, monitor, cycle, 0, {}});
}

void CKeyboardDriver::StopMovements() {
  const std::pair<Movement, int32_t> stops[] = {{kFocus, CAtyFocusStop::TypeId},
                                                {kIris, CAtyIrisStop::TypeId},
                                                {kTilt, CAtyTiltStop::TypeId},
                                                {kPan, CAtyPanStop::TypeId}};
  for (const auto& [movement, type] : stops) {
    for (int32_t camera : m_moving[movement]) {
      CTaviMessage* message = MakeKeyMessage(TKeyInput{type, camera, 0, 0, {}}, m_asAction);
      if (message == nullptr) continue;
      HandleServerMessage(message);
      SendToServer(message);
    }
    m_moving[movement].clear();
  }
}

std::string CKeyboardDriver::DecodedUpToZero(const std::string& raw, size_t limit) {
  std::string bytes(raw.size() + 1, '\0');
  const int count = DecodeEscapes(bytes.data(), std::min(limit, raw.size()), raw.c_str());
  bytes.resize(static_cast<size_t>(count > 0 ? count : 0));
  return bytes.substr(0, bytes.find('\0'));
}

void CKeyboardDriver::StoreLastCommand(const std::string& command) { m_lastCommand = command.substr(0, kEchoStoreSize); }

bool CKeyboardDriver::IsEchoOfLastCommand(const std::string& line) {
  return line.size() <= m_lastCommand.size() && m_lastCommand.compare(0, line.size(), line) == 0;
}

void CKeyboardDriver::ParseCamera(const std::string& line, size_t at, int32_t camera, bool comma) {
  static const TCameraCode kCodes[] = {
      {"Z+", 500, true, kNone, false},  {"Z-", 501, true, kNone, false},  {"Z0", 502, false, kNone, false},
      {"F+", 504, true, kFocus, true},  {"F-", 503, true, kFocus, true},  {"F0", 505, false, kFocus, false},
      {"S+", 511, true, kPan, true},    {"S-", 510, true, kPan, true},    {"S0", 512, false, kPan, false},
      {"N+", 514, true, kTilt, true},   {"N-", 515, true, kTilt, true},   {"N0", 516, false, kTilt, false},
      {"B+", 526, false, kIris, true},  {"B-", 525, false, kIris, true},  {"B0", 527, false, kIris, false},
      {"++", 520, false, kNone, false}, {"--", 521, false, kNone, false}, {"A0", 538, false, kNone, false},
      {"A1", 539, false, kNone, false}, {"K0", 531, false, kNone, false}, {"K1", 530, false, kNone, false},
      {"L0", 529, false, kNone, false}, {"L1", 528, false, kNone, false}, {"M0", 536, false, kNone, false},
      {"M1", 537, false, kNone, false}, {"P0", 535, false, kNone, false}, {"P1", 534, false, kNone, false},
      {"T0", 554, false, kNone, false}, {"T1", 555, false, kNone, false}, {"U0", 549, false, kNone, false},
      {"U1", 548, false, kNone, false}, {"V0", 551, false, kNone, false}, {"V1", 550, false, kNone, false},
      {"W0", 533, false, kNone, false}, {"W1", 532, false, kNone, false}, {"X0", 545, false, kNone, false},
      {"X1", 544, false, kNone, false}, {"Y0", 546, false, kNone, false}, {"Y1", 547, false, kNone, false},
  };
  const std::string code = line.substr(std::min(at, line.size()), 2);
  const size_t rest = at + 2;
  int32_t n = 0;
  for (const TCameraCode& entry : kCodes) {
    if (code != entry.Code) continue;
    if (entry.Speed) Number(line, rest, n);
    EmitCamera(entry.Type, camera, entry.Speed ? n : 0, static_cast<Movement>(entry.Movement), entry.Enter);
    return;
  }
  if (code == "TS") {
    if (IgnoreTourCommands()) return;
    if (comma)
      Number(line, rest, n);
    else
      n = std::atoi(line.c_str() + std::min(rest, line.size()));
    if (n >= 1)
      Emit(TKeyInput{CAtyCameraTourStart::TypeId, camera, n, 0, {}});
    else
      Emit(TKeyInput{CAtyCameraTourStop::TypeId, camera, 0, 0, {}});
    return;
  }
  if (code == "GP") {
    if (comma) Number(line, rest, n);
    if (n != 0)
      Emit(TKeyInput{CAtyPrePosCallUp::TypeId, camera, n, 0, {}});
    else
      Emit(TKeyInput{CAtyDefaultPosCallUp::TypeId, camera, 0, 0, {}});
    return;
  }
  if (comma && code == "SP") {
    Number(line, rest, n);
    Emit(TKeyInput{CAtyPrePosSave::TypeId, camera, n, 0, {}});
    return;
  }
  if (!comma) {
    if (code == "SA") return Emit(TKeyInput{CAtyPanAuto::TypeId, camera, 0, 0, {}});
    if (code == "JC" || code == "JP") {
      const int32_t type = code == "JC" ? CAtyCameraSetCameraText::TypeId : CAtyCameraSetPrePosText::TypeId;
      return Emit(TKeyInput{type, camera, 0, 0, line.substr(std::min(rest, line.size()), 16)});
    }
    if (code == "JD" || code == "JM") {
      if (Number(line, rest, n) == 0) return;
      const int32_t type = code == "JD" ? CAtyPrePosClear::TypeId : CAtyCameraSelectCharMode::TypeId;
      return Emit(TKeyInput{type, camera, n, 0, {}});
    }
    if (At(line, at) == '.') {
      const int32_t preset = Preset(line, at + 1);
      if (preset >= 0) Emit(TKeyInput{CAtyPrePosCallUp::TypeId, camera, preset, 0, {}});
      return;
    }
    DebugOutNotice("Unknown message with camera control prefix: %c%c%c%c...\n", At(line, 0), At(line, 1), At(line, 2),
                   At(line, 3));
    return;
  }
  DebugOutNotice("Unknown message with camera control prefix: %c%c%c%c...\n", At(line, at), At(line, at + 1),
                 At(line, at + 2), At(line, at + 3));
}

void CKeyboardDriver::ParseFixedLine(const std::string& line) {
  if (ParseOwnLine(line)) return;
  const std::string head = line.substr(0, 2);
  int32_t n = 0;
  if (StartsWith(line, "KP?")) {
    if (!InitRequest(false)) LogUnknown(line);
  } else if (head == "KP") {
    if (!IsDigit(At(line, 2)) && !IsDigit(At(line, 3))) return;
    if (Number(line, 4, n) == 0) return;
    const int32_t monitor = Pair(line, 2);
    if (n != 0)
      Emit(TKeyInput{CAtyCrossSwitch::TypeId, n, monitor, 1, {}});
    else
      Emit(TKeyInput{CAtyClearVideoOutput::TypeId, monitor, 0, 0, {}});
  } else if (head == "SN") {
    const size_t digits = Number(line, 2, n);
    if (digits != 0) ParseCamera(line, 2 + digits, n, false);
  } else if (head == "PP") {
    const size_t digits = Number(line, 2, n);
    const int32_t preset = At(line, 2 + digits) == '.' ? Preset(line, 3 + digits) : -1;
    if (digits != 0 && preset >= 0) Emit(TKeyInput{CAtyPrePosSave::TypeId, n, preset, 0, {}});
  } else if (head == "PR") {
    if (Number(line, 2, n) == 0) return;
    if (n != 0)
      Emit(TKeyInput{CAtyMDaskLockCamera::TypeId, InterfaceId(), n, 0, {}});
    else
      Emit(TKeyInput{CAtyMDaskUnlockCamera::TypeId, InterfaceId(), 0, 0, {}});
  } else if (head == "QS" || head == "QA") {
    if (!IsDigit(At(line, 2)) && !IsDigit(At(line, 3)) && !IsDigit(At(line, 4)) && !IsDigit(At(line, 5))) return;
    const int32_t type = head == "QS" ? CAtyMDaskAlarmAck::TypeId : CAtyMDaskAlarmQuit::TypeId;
    Emit(TKeyInput{type, Pair(line, 2), Pair(line, 4), 0, {}});
  } else if (head == "AK") {
    Number(line, 2, n);
    Emit(TKeyInput{CAtyInputContact::TypeId, 1, n, 1, {}});
  } else if (head == "RI" && KnowsIlluminatorLines()) {
    const size_t digits = Number(line, 2, n);
    if (!StartsWith(line, "=QL", 2 + digits)) return;
    const size_t at = 5 + digits;
    int32_t level = 0;
    if (StartsWith(line, "DET", at))
      level = -1;
    else if (StartsWith(line, "PCF", at))
      level = -2;
    else
      Number(line, at, level);
    Emit(TKeyInput{CAtyIlluminatorDimLevel::TypeId, n, level, 0, {}});
  } else if (head == "ZY") {
    for (size_t i = 2; i < 6; ++i)
      if (!IsDigit(At(line, i))) return;
    if (StartsWith(line, "SP", 6))
      EmitRange(CAtyCameraCycleStop::TypeId, Pair(line, 2), Pair(line, 4), 0);
    else if (StartsWith(line, "ST", 6))
      EmitRange(CAtyCameraCycleStart::TypeId, Pair(line, 2), Pair(line, 4), 0);
  } else if (head == "QT" || head == "ZC" || head == "PZ" || head == "ZZ") {
  } else if (StartsWith(line, "KP?", 1)) {
    if (!InitRequest(true)) LogUnknown(line);
  } else {
    LogUnknown(line);
  }
}

void CKeyboardDriver::ParseCommaLine(const std::string& line) {
  const std::string head = line.substr(0, 2);
  int32_t a = 0;
  int32_t b = 0;
  if (StartsWith(line, "CP?")) {
    InitRequest(false);
  } else if (head == "CP") {
    const size_t at = 2 + Number(line, 2, a);
    const char sign = At(line, at);
    if (sign == '+' || sign == '-') {
      Emit(TKeyInput{CAtyCrossSwitch::TypeId, sign == '+' ? -1 : -2, a, 2, {}});
    } else if (sign == ',') {
      Number(line, at + 1, b);
      if (b != 0)
        Emit(TKeyInput{CAtyCrossSwitch::TypeId, b, a, 2, {}});
      else
        Emit(TKeyInput{CAtyClearVideoOutput::TypeId, a, 0, 0, {}});
    }
  } else if (head == "SN") {
    const size_t digits = Number(line, 2, a);
    ParseCamera(line, 2 + digits, a, true);
  } else if (head == "PR") {
    Number(line, 2, a);
    if (a != 0)
      Emit(TKeyInput{CAtyMDaskLockCamera::TypeId, InterfaceId(), a, 0, {}});
    else
      Emit(TKeyInput{CAtyMDaskUnlockCamera::TypeId, InterfaceId(), 0, 0, {}});
  } else if (head == "QS" || head == "QA") {
    Number(line, 3 + Number(line, 2, a), b);
    Emit(TKeyInput{head == "QS" ? CAtyMDaskAlarmAck::TypeId : CAtyMDaskAlarmQuit::TypeId, a, b, 0, {}});
  } else if (head == "AK") {
    Number(line, 2, a);
    if (a >= 986 && a <= 993)
      Emit(TKeyInput{CAtyInputContact::TypeId, 1, 990 + (a - 986) / 2, a % 2 == 0 ? 1 : 0, {}});
    else
      Emit(TKeyInput{CAtyInputContact::TypeId, 1, a, 1, {}});
  } else if (head == "RI") {
    ParseFixedLine(line);
  } else if (head == "CY") {
    size_t at = 3 + Number(line, 2, a);
    at += 1 + Number(line, at, b);
    int32_t cycle = 0;
    Number(line, at, cycle);
    if (cycle != 0)
      EmitRange(CAtyCameraCycleStart::TypeId, a, b, SupportsCycles() ? cycle : 0);
    else
      EmitRange(CAtyCameraCycleStop::TypeId, a, b, 0);
  } else if (head == "CC" || head == "PC" || head == "CT" || head == "QT") {
  } else if (StartsWith(line, "KP?", 1)) {
    InitRequest(true);
  } else {
    LogUnknown(line);
  }
}
