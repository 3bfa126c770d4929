#include "io/tavi_hvx.h"

#include <algorithm>

#include "base/debug_out.h"
#include "base/registry_values.h"
#include "compat/clock.h"
#include "io/decode_escapes.h"
#include "io/io_settings.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The types written to the device; the others are refused.
bool IsServed(int32_t type) {
  switch (type) {
    case 100: case 101: case 102: case 203: case 306: case 308: case 320: case 321: case 322: case 553:
    case 560: case 561: case 562:
      return true;
    default:
      return (type >= 500 && type <= 505) || (type >= 510 && type <= 516) || (type >= 520 && type <= 535) ||
             (type >= 540 && type <= 551);
  }
}

std::string TimeLine(const TQsmSystemTime& t) {
  return FormatText("S%04u%02u%02u%02u%02u%02u\r\n", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

}  // namespace

TInterfaceThread* CTaviHVX::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CTaviHVX, CTaviHVXInterface>(setup, client, "interface setup is no HVX interface");
}

CTaviHVX::CTaviHVX(CTaviHVXInterface& setup, CTaviIOClientLink* client)
    : CKeyboardDriver(setup.Port(), 0, client, setup.GetUserID(), true) {
  int32_t offset = 0;
  if (ReadRegistryDWord(SettingsRegistryKey().c_str(), "PCLumicrestOffset", &offset)) m_offset = offset;
  DebugOutColor(kColorStartStop, "TaviHVX interface at port[%s] started.\n", PortName().c_str());
}

CTaviHVX::~CTaviHVX() {
  StopMovements();
  DebugOutColor(kColorStartStop, "TaviHVX interface at port[%s] terminated.\n", PortName().c_str());
}

int32_t CTaviHVX::ParseLumicrestFrames(const char* bytes, int32_t count) {
  int32_t behind = 0;
  for (int32_t at = 0; at + static_cast<int32_t>(kFrameSize) <= count;) {
    const char* f = bytes + at;
    const bool frame = f[0] == 'S' && (f[1] == 'A' || f[1] == 'C') && IsDigit(f[2]) && IsDigit(f[3]) &&
                       IsDigit(f[4]) && static_cast<char>(f[0] ^ f[1] ^ f[2] ^ f[3] ^ f[4]) == f[5];
    if (!frame) {
      ++at;
      continue;
    }
    if (!m_lumicrestSeen) {
      m_lumicrestSeen = true;
      DebugOutColor(kColorStartStop, "TaviHVX interface at port[%s]: PC Lumicrest mode detected (alarm offset: %d)\n",
                    PortName().c_str(), m_offset);
    }
    const int32_t contact = m_offset + (f[2] - '0') * 100 + (f[3] - '0') * 10 + (f[4] - '0');
    Emit(TKeyInput{CActInputContact::TypeId, 1, contact, f[1] == 'A' ? 1 : 0, {}});
    at += static_cast<int32_t>(kFrameSize);
    behind = at;
  }
  return behind;
}

int32_t CTaviHVX::HandleReceivedData(char* bytes, int32_t count) {
  return SplitLines(bytes, ParseLumicrestFrames(bytes, count), count);
}

void CTaviHVX::HandleLine(const std::string& line) {
  if (compat::TickCount() - m_lastSendTime.load() < static_cast<uint32_t>(kEchoWindowMs)) {
    std::lock_guard<std::mutex> guard(EchoLock());
    EchoEvent().Set();
    m_waitCount = 0;
  }
  bool echo = false;
  {
    std::lock_guard<std::mutex> guard(EchoLock());
    echo = IsEchoOfLastCommand(line);
  }
  if (echo) {
    DebugOut("TaviHVX: Echoed command skipped\n");
    return;
  }
  ParseFixedLine(line);
}

bool CTaviHVX::InitRequest(bool leading) {
  if (leading) return false;
  SendToServer(new CActMDaskInitRequest(InterfaceId()));
  return true;
}

void CTaviHVX::AnswerSelf(CTaviMessage* message) {
  HandleServerMessage(message);
  message->Release();
}

void CTaviHVX::ParseTimeTelegram(const std::string& line) {
  if (line.size() < 15) return;
  for (size_t i = 1; i < 15; ++i)
    if (!IsDigit(line[i])) return;
  const auto number = [&](size_t at, size_t digits) { return static_cast<uint32_t>(std::stoul(line.substr(at, digits))); };
  TQsmSystemTime time;
  time.Year = number(1, 4);
  time.Month = number(5, 2);
  time.Day = number(7, 2);
  time.Hour = number(9, 2);
  time.Minute = number(11, 2);
  time.Second = number(13, 2);
  TQsmNativeDateTime stamp;
  BrokenDownToTimeStamp(time, stamp);
  SendToServer(new CActSyncTimeSetTime(stamp, true));
}

bool CTaviHVX::ParseOwnLine(const std::string& line) {
  if (line.size() >= 2 && line[0] == 'S' && line[1] == '2') {
    ParseTimeTelegram(line);
    return true;
  }
  if (line.rfind("S?", 0) == 0) {
    AnswerSelf(new CActSyncTimeSetTimeActual(true));
    return true;
  }
  if (line.rfind("AZ", 0) == 0) {
    if (line.size() >= 3 && line[2] == '?') AnswerSelf(new CActSendRawData(0, "", "AZ0000\\r\\n"));
    return true;
  }
  return false;
}

void CTaviHVX::SendCommand(const std::string& text) {
  if (text.empty()) return;
  m_lastSendTime = compat::TickCount();
  if (m_waitCount.load() < kMaxEchoWaits) {
    EchoEvent().Wait(kEchoWaitMs);
    ++m_waitCount;
  }
  {
    std::lock_guard<std::mutex> guard(EchoLock());
    EchoEvent().Reset();
    StoreLastCommand(text);
  }
  try {
    SendData(text.data(), static_cast<int32_t>(text.size()));
  } catch (const ClientError& error) {
    DebugOutNotice("TaviHVX: %s\nBuffer %s\n", error.what(), text.c_str());
  }
}

void CTaviHVX::SendRawBytes(const std::string& raw) {
  std::string bytes(raw.size() + 1, '\0');
  const int count = DecodeEscapes(bytes.data(), raw.size(), raw.c_str());
  if (count <= 0) return;
  try {
    SendData(bytes.data(), count);
  } catch (const ClientError& error) {
    DebugOutNotice("TaviHVX: Error sending raw data: %s\n", error.what());
  }
}

void CTaviHVX::HandleServerMessage(CTaviMessage* message) {
  const int32_t kind = message->GetKind();
  if (kind == TAVI_KIND_ACTIVITY) {
    if (static_cast<CActivity*>(message)->GetTypeId() == CAtySendRawData::TypeId)
      SendRawBytes(static_cast<CAtySendRawData*>(message)->RawData());
    return;
  }
  if (kind != TAVI_KIND_ACTION) {
    DebugOutNotice("Unknown Message\n");
    return;
  }
  const int32_t type = static_cast<CAction*>(message)->GetTypeId();
  switch (type) {
    case 90:
    case 91:
    case 552:
    case 568:
    case 569: return;
    case 72: return SendCommand(TimeLine(TimeStampToBrokenDown(static_cast<CActSyncTimeSetTime*>(message)->DateAndTime())));
    case 73: return SendCommand(TimeLine(GetLocalSystemTime()));
    case 74:
      return SendCommand(TimeLine(TimeStampToBrokenDown(static_cast<CActSyncTimeSetTimeClient*>(message)->DateAndTime())));
    case 92: return SendRawBytes(static_cast<CActSendRawData*>(message)->RawData());
    default: break;
  }
  TKeyOutput out;
  if (type == CActMDaskInitSeq::TypeId && ReadKeyMessage(message, true, out)) {
    for (size_t at = 0; at + 5 <= out.Text.size(); at += 5) {
      const std::string& s = out.Text;
      const int32_t monitor = (s[at] - '0') * 10 + (s[at + 1] - '0');
      const int32_t camera = (s[at + 2] - '0') * 100 + (s[at + 3] - '0') * 10 + (s[at + 4] - '0');
      AnswerSelf(new CActCrossSwitch(camera, monitor, 0));
    }
    return;
  }
  if (!IsServed(type) || !ReadKeyMessage(message, true, out)) {
    DebugOutNotice("TaviHVX: Unknown Message");
    return;
  }
  if (type == CActCameraRAWOutput::TypeId) return SendCommand(DecodedUpToZero(out.Text, 253));
  out.Camera %= 1000;
  out.Contact %= 1000;
  out.Speed = (out.Speed & 0xFF) % 1000;
  out.Output %= 100;
  out.Value %= 100;
  out.Up %= 100;
  out.To %= 100;
  SendCommand(FixedWidthCommand(out));
}
