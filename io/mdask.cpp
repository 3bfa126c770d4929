/*
 * Runs one keyboard on a serial port in both directions. Received lines reach HandleLine, which
 * uses the comma grammar for protocol 1 and otherwise the fixed-width one, after dropping echoes.
 * Server messages enter HandleServerMessage, are read into a TKeyOutput, formatted and written by
 * SendCommand. Both directions meet in the echo store: SendCommand records what it sends, and
 * IsEcho compares incoming lines with it.
 */
#include "io/mdask.h"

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

// A missing value counts as off; with create it is also written as 0, so that it shows up in the
// registry.
bool ReadSwitch(const char* name, bool create) {
  int32_t value = 0;
  if (ReadRegistryDWord(SettingsRegistryKey().c_str(), name, &value)) return value != 0;
  if (create) WriteRegistryDWord(SettingsRegistryKey().c_str(), name, 0);
  return false;
}

}  // namespace

std::atomic<bool> CMDask::s_ignoreTourCommands{false};
std::atomic<bool> CMDask::s_kdt{false};
std::atomic<bool> CMDask::s_kdtSupportsCycles{false};

// The switches are static: each new driver rereads them for all existing ones as well.
void CMDask::ReadSettings() {
  s_ignoreTourCommands = ReadSwitch("MDaskIgnoreTourCommands", false);
  s_kdt = ReadSwitch("MDaskKDT", false);
  s_kdtSupportsCycles = ReadSwitch("MDaskKDTSupportsCycles", true);
}

TInterfaceThread* CMDask::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CMDask, CTaviTelInterface>(setup, client, "interface setup is no TaviTel interface");
}

CMDask::CMDask(CTaviTelInterface& setup, CTaviIOClientLink* client)
    : CKeyboardDriver(setup.Port(), kReadLimit, client, setup.GetUserID(), false),
      m_protocol1(setup.Protocol == 1),
      m_echoSuppression(setup.MDaskMode && setup.Protocol != 1) {
  ReadSettings();
  DebugOutColor(kColorStartStop, "TaviTel interface at port[%s] started.\n", PortName().c_str());
}

// Movements are stopped here and not in the base destructor, where virtual calls would no longer
// reach CMDask.
CMDask::~CMDask() {
  StopMovements();
  DebugOutColor(kColorStartStop, "TaviTel interface at port[%s] terminated.\n", PortName().c_str());
}

void CMDask::SendRequest() { SendToServer(new CActMDaskInitRequest(InterfaceId())); }

void CMDask::OnThreadStart() {
  SendRequest();
  // The request at start counts towards the interval that InitRequest checks.
  m_lastRequestTime = GetCurrentTimeStamp();
}

bool CMDask::InitRequest(bool /*leading*/) {
  if (IsTimeElapsed(m_lastRequestTime, kRequestIntervalMs, true)) SendRequest();
  return true;
}

// Leaves room for CR LF and one more byte within kMirrorSize. It bypasses SendCommand, so a
// mirrored line never replaces the stored last command.
void CMDask::MirrorLine(const std::string& line) {
  const std::string copy = line.substr(0, kMirrorSize - 3) + "\r\n";
  SendData(copy.data(), static_cast<int32_t>(copy.size()));
}

bool CMDask::IsEcho(const std::string& line) {
  if (m_protocol1) return false;
  if (compat::TickCount() - m_lastSendTime.load() >= static_cast<uint32_t>(kEchoWindowMs)) return false;
  bool echo = false;
  {
    std::lock_guard<std::mutex> guard(EchoLock());
    // Any line inside the window, echo or not, releases a SendCommand that is waiting.
    EchoEvent().Set();
    echo = IsEchoOfLastCommand(line);
  }
  if (echo) DebugOut("Mdask: Echoed command skipped\n");
  return echo;
}

void CMDask::HandleLine(const std::string& line) {
  if (m_protocol1) return ParseCommaLine(line);
  // Comes before the echo test, so echoes are mirrored too.
  if (Kdt()) MirrorLine(line);
  if (m_echoSuppression && IsEcho(line)) return;
  ParseFixedLine(line);
}

void CMDask::SendCommand(const std::string& text) {
  if (text.empty()) return;
  if (m_echoSuppression) {
    // Stamped before the wait so that a line arriving meanwhile falls inside the window and can
    // set the event. The event starts set, so the first command does not wait; later ones wait for
    // a line or at most 100 ms.
    m_lastSendTime = compat::TickCount();
    EchoEvent().Wait(kEchoWaitMs);
    {
      std::lock_guard<std::mutex> guard(EchoLock());
      EchoEvent().Reset();
      // Must be stored before SendData, as the echo may arrive at once.
      StoreLastCommand(text);
    }
    m_lastSendTime = compat::TickCount();
  }
  try {
    SendData(text.data(), static_cast<int32_t>(text.size()));
  } catch (const ClientError& error) {
    // A failed command is logged and dropped, not repeated.
    DebugOutNotice("TaviTel: %s\nBuffer %s\n", error.what(), text.c_str());
  }
}

void CMDask::SendRawText(const std::string& raw, size_t limit) { SendCommand(DecodedUpToZero(raw, limit)); }

void CMDask::InitialAssignments(const std::string& sequence) {
  const size_t entry = m_protocol1 ? 7 : 5;
  const size_t monitor_digits = m_protocol1 ? 3 : 2;
  // Splits digits into fixed entries, monitor first: "0201503007" switches camera 15 to monitor 2
  // and camera 7 to monitor 3. Protocol 1 uses three and four digits. An incomplete last entry is
  // ignored.
  for (size_t at = 0; at + entry <= sequence.size(); at += entry) {
    int32_t monitor = 0;
    int32_t camera = 0;
    for (size_t i = 0; i < entry; ++i) {
      int32_t& number = i < monitor_digits ? monitor : camera;
      number = number * 10 + (sequence[at + i] - '0');
    }
    auto* cross = new CAtyCrossSwitch(camera, monitor, 0);
    HandleServerMessage(cross);
    cross->Release();
  }
}

void CMDask::HandleServerMessage(CTaviMessage* message) {
  const int32_t kind = message->GetKind();
  if (kind == TAVI_KIND_ACTION) {
    TKeyOutput out;
    const int32_t type = static_cast<CAction*>(message)->GetTypeId();
    if ((type != CActMDaskInitSeq::TypeId && type != CActSendRawData::TypeId) || !ReadKeyMessage(message, true, out))
      return;
    if (type == CActMDaskInitSeq::TypeId)
      InitialAssignments(out.Text);
    else
      SendRawText(out.Text, kMaxCommandLine);
    return;
  }
  if (kind != TAVI_KIND_ACTIVITY) {
    DebugOutNotice("Unknown Message\n");
    return;
  }
  const int32_t type = static_cast<CActivity*>(message)->GetTypeId();
  // These types are dropped silently, unlike the unknown ones below, which leave a notice.
  switch (type) {
    case 72:
    case 74:
    case 90:
    case 91:
    case 552:
    case 568:
    case 569:
    case 594: return;
    default: break;
  }
  TKeyOutput out;
  // Both named types can be read but are refused as activities; the init sequence is accepted only
  // as an action.
  if (!ReadKeyMessage(message, false, out) || type == CAtySyncTimeSetTime::TypeId ||
      type == CAtyMDaskInitSeq::TypeId) {
    DebugOutNotice("MDask: Unknown Message");
    return;
  }
  if (type == CAtySendRawData::TypeId) return SendRawText(out.Text, kMaxCommandLine);
  if (type == CAtyCameraRAWOutput::TypeId) return SendRawText(out.Text, 253);
  // An acknowledgement for the same range goes out before the quit. The nested call ends after one
  // level because the acknowledgement is not a quit.
  if (type == CAtyMDaskAlarmQuit::TypeId) {
    auto* ack = new CAtyMDaskAlarmAck(out.Up, out.To);
    HandleServerMessage(ack);
    ack->Release();
  }
  const std::string line = m_protocol1 ? CommaCommand(out, KdtSupportsCycles()) : FixedWidthCommand(out);
  if (line.empty())
    DebugOutNotice("MDask: Unknown Message");
  else
    SendCommand(line);
}
