#include "io/rk4_port.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "base/debug_out.h"
#include "compat/clock.h"
#include "io/decode_escapes.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;
constexpr int32_t kLineSize = 200;
constexpr int kFlushReads = 5;
constexpr int kReadTimeoutMs = 1000;
constexpr int32_t kCounterTop = 0x800000;
constexpr int32_t kCounterHalf = 0x400000;
constexpr int32_t kDuplicateWindowS = 60;
constexpr uint32_t kDuplicateAgeMs = 40000;
constexpr int32_t kDetectStep = 32;

std::string Format(const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof line) return std::string(line, static_cast<size_t>(n));
  std::string whole(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(whole.data(), whole.size(), format, values...);
  whole.resize(static_cast<size_t>(n));
  return whole;
}

std::string TimeCommand(const TQsmSystemTime& t) {
  return Format("TD%02u%02u%02u%02u%02u%02u\r\n", t.Year % 100, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

// The "TD" line of a time-setting message of type 72, 73 or 74.
template <class SetTime, class SetTimeClient>
std::string TimeCommandOf(CTaviMessage* message, int32_t type) {
  if (type == 73) return TimeCommand(GetLocalSystemTime());
  if (type == 72) return TimeCommand(TimeStampToBrokenDown(static_cast<SetTime*>(message)->DateAndTime()));
  return TimeCommand(TimeStampToBrokenDown(static_cast<SetTimeClient*>(message)->DateAndTime()));
}

bool IsLevel(char c) { return c >= '0' && c <= '2'; }

TQsmNativeDateTime AddSeconds(TQsmNativeDateTime stamp, int32_t seconds) {
  int64_t ms = static_cast<int64_t>(stamp.Date) * kMillisecondsPerDay + stamp.Time + static_cast<int64_t>(seconds) * 1000;
  if (ms < 0) ms = 0;
  return TQsmNativeDateTime{static_cast<int32_t>(ms % kMillisecondsPerDay), static_cast<int32_t>(ms / kMillisecondsPerDay)};
}

}  // namespace

TInterfaceThread* CRk4Port::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CRk4Port, CBrillaxIIIInterface>(setup, client, "interface setup is no BrillaxIII interface");
}

CRk4Port::CRk4Port(CBrillaxIIIInterface& setup, CTaviIOClientLink* client)
    : CSerialDriver(setup.Port(), 0, client, setup.GetUserID()),
      m_setup(setup),
      m_syncOutput(setup.SyncOutputNumber),
      m_syncTestTime(setup.SyncTestTime),
      m_referenceLocalTime(GetCurrentTimeStamp()) {
  CreateStartEvent();
  m_setup.AddRef();
  setup.VideoInputs.ForEach([this](TVideoInput& input) {
    m_videoInputs.push_back(TRk4VideoInput{input.GetLocalID(), input.IsEnabled(), input.GetSyncDetection(),
                                           input.GetReactionRescann(), input.GetReactionSetup()});
  });
  setup.InputContacts.ForEach([this](TInputContact& contact) {
    if (!contact.IsEnabled()) return;
    TRK6InputContact& entry = m_inputs[contact.GetLocalID()];
    entry.OperationType = contact.GetOperationType();
    entry.Level.store(1);
  });
  DebugOutColor(kColorStartStop, "BrillaxIII interface at port[%s] started.\n", PortName().c_str());
}

CRk4Port::~CRk4Port() {
  if (CSyncSignalTest* test = m_syncTest.load()) test->Release();
  m_setup.Release();
  DebugOutColor(kColorStartStop, "BrillaxIII interface at port[%s] terminated.\n", PortName().c_str());
}

bool CRk4Port::SendText(const std::string& text) {
  if (IsStopRequested()) return false;
  return SendData(text.data(), static_cast<int32_t>(text.size())) >= 0;
}

void CRk4Port::SendCommand(const std::string& command) {
  if (command.empty()) return;
  try {
    SendText(command);
  } catch (const ClientError& error) {
    DebugOutNotice("BrillaxIII: %s\nbuffer %s\n", error.what(), command.c_str());
  }
}

void CRk4Port::SendRawData(const std::string& raw) {
  std::string bytes(raw.size(), '\0');
  const int count = DecodeEscapes(bytes.data(), bytes.size(), raw.c_str());
  if (count <= 0) return;
  try {
    SendData(bytes.data(), count);
  } catch (const ClientError& error) {
    DebugOutNotice("BrillaxIII: Error sending raw data: %s\n", error.what());
  }
}

std::string CRk4Port::TextClearCommand(int32_t output) {
  const uint32_t length = m_textLengths[static_cast<uint32_t>(output)];
  if (length == 0) return {};
  return Format("TEF%d,%s\r\n", output, std::string(length, '1').c_str());
}

std::string CRk4Port::ActivityCommand(CActivity& activity) {
  switch (activity.GetTypeId()) {
    case CAtyCrossSwitch::TypeId: {
      auto& a = static_cast<CAtyCrossSwitch&>(activity);
      if (a.SwitchMode() == 1) return Format("KP%02d%03d\r\n", a.VideoOutput(), a.VideoInput());
      if (a.SwitchMode() == 3) return Format("CT%d,%d\r\n", a.VideoOutput(), a.VideoInput());
      return Format("CP%d,%d\r\n", a.VideoOutput(), a.VideoInput());
    }
    case CAtyCrossSwitchWithAlarm::TypeId: {
      auto& a = static_cast<CAtyCrossSwitchWithAlarm&>(activity);
      return Format("CA%d,%d\r\n", a.VideoOutput(), a.VideoInput());
    }
    case CAtyClearVideoOutput::TypeId:
      return Format("CP%d,0\r\n", static_cast<CAtyClearVideoOutput&>(activity).VideoOutput());
    case CAtyRK4SystemReset::TypeId: return "RESTART\r\n";
    case CAtyVideoTextOut::TypeId: {
      auto& a = static_cast<CAtyVideoTextOut&>(activity);
      SendCommand(TextClearCommand(a.VideoOutput()));
      m_textLengths[static_cast<uint32_t>(a.VideoOutput())] = static_cast<uint32_t>(a.Text().size());
      return Format("TWF%d,%s\r\n", a.VideoOutput(), a.Text().c_str());
    }
    case CAtyVideoClearTextOut::TypeId:
      return TextClearCommand(static_cast<CAtyVideoClearTextOut&>(activity).VideoOutput());
    case CAtyCloseContact::TypeId: return Format("RY%dS1\r\n", static_cast<CAtyCloseContact&>(activity).Contact());
    case CAtyOpenContact::TypeId: return Format("RY%dS0\r\n", static_cast<CAtyOpenContact&>(activity).Contact());
    default: return {};
  }
}

void CRk4Port::HandleServerMessage(CTaviMessage* message) {
  const int32_t kind = message->GetKind();
  if (kind != TAVI_KIND_ACTION && kind != TAVI_KIND_ACTIVITY) {
    DebugOutNotice("BrillaxIII: Unknown message");
    return;
  }
  const bool action = kind == TAVI_KIND_ACTION;
  const int32_t type = action ? static_cast<CAction*>(message)->GetTypeId() : static_cast<CActivity*>(message)->GetTypeId();
  switch (type) {
    case 72:
    case 73:
    case 74: {
      const std::string line = action ? TimeCommandOf<CActSyncTimeSetTime, CActSyncTimeSetTimeClient>(message, type)
                                      : TimeCommandOf<CAtySyncTimeSetTime, CAtySyncTimeSetTimeClient>(message, type);
      SendCommand(line);
      return;
    }
    case 90:
    case 91: Rescan(); return;
    case 92:
      SendRawData(action ? static_cast<CActSendRawData*>(message)->RawData()
                         : static_cast<CAtySendRawData*>(message)->RawData());
      return;
    default: break;
  }
  if (!action) SendCommand(ActivityCommand(*static_cast<CActivity*>(message)));
}

std::string CRk4Port::SyncAnswer() {
  std::lock_guard<std::mutex> guard(m_syncLock);
  return m_syncAnswer;
}

void CRk4Port::StoreSyncAnswer(const char* line, int32_t length) {
  if (m_syncOutput == 0) {
    DebugOutNotice("Answer of a sync request without sync detection!");
    return;
  }
  if (m_syncAnswerEvent.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> guard(m_syncLock);
    m_syncAnswer.assign(line, static_cast<size_t>(length < kSyncAnswerSize ? length : kSyncAnswerSize - 1));
  }
  m_syncAnswerEvent.Set();
}

void CRk4Port::HandleReplyLine(const char* line, int32_t length) {
  const std::string text(line, static_cast<size_t>(length));
  const char* s = text.c_str();
  const char* comma = std::strchr(s, ',');
  if (std::strncmp(s, "IH", 2) == 0) {
    const char* second = comma != nullptr ? std::strchr(comma + 1, ',') : nullptr;
    if (second != nullptr && IsLevel(comma[1]))
      HandleHistoryEntry(std::atoi(s + 2), comma[1] - '0', std::atoi(second + 1));
  } else if (std::strncmp(s, "IS", 2) == 0) {
    if (comma != nullptr && IsLevel(comma[1])) SetInputLevel(std::atoi(s + 2), comma[1] - '0');
  } else if (std::strncmp(s, "In", 2) == 0) {
    const char* colon = std::strchr(s, ':');
    if (colon != nullptr) {
      int32_t contact = std::atoi(s + 2);
      for (const char* c = colon + 1; IsLevel(*c); ++c) SetInputLevel(contact++, *c - '0');
    }
    m_inputQueryEvent.Set();
  } else if (std::strncmp(s, "Sy", 2) == 0) {
    StoreSyncAnswer(line, length);
  } else {
    char prefix[4] = {};
    for (int32_t i = 0; i < 4 && i < length; ++i) prefix[i] = s[i];
    DebugOutNotice("BrillaxIII: Unknown or corrupted message, prefix: %c%c%c%c...\n", prefix[0], prefix[1], prefix[2],
                   prefix[3]);
  }
}

int32_t CRk4Port::HandleReceivedData(char* bytes, int32_t count) {
  int32_t at = 0;
  while (true) {
    while (at < count && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (at >= count) return count;
    int32_t end = at;
    while (end < count && bytes[end] != '\r') ++end;
    if (end >= count) return at;
    HandleReplyLine(bytes + at, end - at);
    at = end;
  }
}

void CRk4Port::SetInputLevel(int32_t contact, int32_t level) {
  auto it = m_inputs.find(contact);
  if (it == m_inputs.end()) return;
  TRK6InputContact& input = it->second;
  const int32_t old = input.Level.load();
  if (old == level) return;
  const int32_t type = input.OperationType;
  if (type >= 0 && type <= 3) {
    if (level == 0 && old > 0) {
      if (type != 1) SendToServer(new CAtyInputContact(1, contact, true));
    } else if (level > 0 && old == 0) {
      if (type != 2) SendToServer(new CAtyInputContact(1, contact, false));
    }
    if (type == 3 && level == 2) SendToServer(new CAtyInputContactSabotage(1, contact));
  }
  input.Level.store(level);
}

void CRk4Port::ReportAllInputs() {
  for (auto& [contact, input] : m_inputs) {
    const int32_t level = input.Level.load();
    switch (input.OperationType) {
      case 0:
      case 3:
        SendToServer(new CAtyInputContact(1, contact, level <= 0));
        if (input.OperationType == 3 && level == 2) SendToServer(new CAtyInputContactSabotage(1, contact));
        break;
      case 1:
        if (level > 0) SendToServer(new CAtyInputContact(1, contact, false));
        break;
      case 2:
        if (level == 0) SendToServer(new CAtyInputContact(1, contact, true));
        break;
      default: break;
    }
  }
}

void CRk4Port::Rescan() {
  ReportAllInputs();
  if (CSyncSignalTest* test = m_syncTest.load()) test->SetRescan();
}

void CRk4Port::TakeHistoryReference(int32_t device_time) {
  m_referenceTick.store(compat::TickCount());
  m_referenceDeviceTime.store(device_time);
  m_referenceLocalTime.store(GetCurrentTimeStamp());
}

void CRk4Port::HandleHistoryEntry(int32_t contact, int32_t level, int32_t time) {
  if (contact == 0) {
    m_historyCount.store(0);
    TakeHistoryReference(time);
    m_historyEvent.Set();
    return;
  }
  if (m_historyCount.fetch_add(1) + 1 >= 30) m_historyEvent.Set();
  int32_t d = time - m_referenceDeviceTime.load();
  if (d > kCounterHalf) {
    d -= kCounterTop;
  } else if (d < -kDuplicateWindowS) {
    if (d <= -kCounterHalf) d += kCounterTop;
  } else if (d <= kDuplicateWindowS && m_historyState.load() > 1 &&
             compat::TickCount() - m_referenceTick.load() < kDuplicateAgeMs) {
    return;
  }
  SendToServer(new CAtyHistoricalInput(1, contact, level, AddSeconds(m_referenceLocalTime.load(), d)));
}

int32_t CRk4Port::ReceiveLine(char* buffer, int32_t size, bool silent) {
  int32_t received = 0;
  int32_t empty_reads = 5;
  while (received < size) {
    int32_t n = silent ? ReceiveDataSilent(buffer + received, size - received, kReadTimeoutMs)
                       : ReceiveData(buffer + received, size - received, kReadTimeoutMs);
    if (n < 0) {
      DebugOutNotice("Unexpected answer in receive command: %d on port %s", n, PortName().c_str());
      n = 0;
    }
    if (n == 0) {
      if (empty_reads == 0 || IsStopRequested()) return -1;
      --empty_reads;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const bool line_end = std::memchr(buffer + received, '\n', static_cast<size_t>(n)) != nullptr;
    received += n;
    if (line_end) {
      buffer[received] = '\0';
      return received;
    }
  }
  return -1;
}

bool CRk4Port::DetectBoard(CRk4Motherboard& board, int32_t sync_output, int32_t number) {
  char line[kLineSize + 1] = {};
  if (!SendText(Format("MQV%d,%d\r\n", sync_output, number)) || ReceiveLine(line, kLineSize, false) < 0) return false;
  int32_t board_number = 0;
  int32_t major = 0;
  int32_t minor = 0;
  if (std::strncmp(line, "MB", 2) == 0) {
    if (std::sscanf(line, "MB%d,V%d.%d", &board_number, &major, &minor) != 3) return false;
  } else if (std::strncmp(line, "CR", 2) == 0) {
    if (std::sscanf(line, "CRK,V%d.%d", &major, &minor) != 2) return false;
  } else {
    return false;
  }
  std::memset(line, 0, sizeof line);
  if (!SendText(Format("MQO%d,%d\r\n", sync_output, number)) || ReceiveLine(line, kLineSize, false) < 0) return false;
  int32_t out = 0;
  int32_t outs = 0;
  int32_t in = 0;
  int32_t ins = 0;
  char letter = 0;
  if (std::strncmp(line, "OI", 2) != 0 || std::sscanf(line, "OI:%d,%d,%d,%d,%c", &out, &outs, &in, &ins, &letter) != 5)
    return false;
  board.VersionMajor = major;
  board.VersionMinor = minor;
  board.BoardNumber = board_number;
  board.FirstVideoOutput = out;
  board.NrVideoOutputs = outs;
  board.FirstVideoInput = in;
  board.NrVideoInputs = ins;
  DebugOut("Motherboard, 1.VideoOut %d, NrVideoOut %d, 1. VideoIn %d, NrVideoIn %d\n", out, outs, in, ins);
  board.Type = letter == 'C' ? 0 : letter == 'E' ? 1 : 255;
  // A board without inputs would not move the detection on.
  return ins > 0;
}

void CRk4Port::DetectBoards() {
  size_t position = 0;
  const int32_t last = m_videoInputs.back().LocalID;
  int32_t number = 1;
  while (last >= number && !IsStopRequested()) {
    auto* board = new CRk4Motherboard(this);
    if (DetectBoard(*board, m_syncOutput, number)) {
      board->Calculate(m_videoInputs, position);
      m_boards.Add(board);
      number += board->NrVideoInputs;
    } else {
      DebugOutNotice("RK4: Could not detect motherboard state\n");
      DebugOutNotice("Board with input number %d is not present!\n", number);
      delete board;
      number += kDetectStep;
    }
  }
}

void CRk4Port::OnThreadStart() {
  SendText("IE0\r\n");
  SendText("IQH0\r\n");
  char flush[kLineSize];
  for (int i = 0; i < kFlushReads; ++i)
    if (ReceiveDataSilent(flush, sizeof flush, kReadTimeoutMs) <= 0) break;
  if (m_videoInputs.empty()) m_syncOutput = 0;
  if (m_syncOutput != 0) DetectBoards();
  SendText(Format("TCV%d\r\n", m_syncOutput));
  if (!m_inputs.empty() && SendText("IQH0\r\n")) {
    char line[kLineSize + 1] = {};
    int32_t level = 0;
    int32_t time = 0;
    if (ReceiveLine(line, kLineSize, true) > 0 && std::strncmp(line, "IH", 2) == 0 &&
        std::sscanf(line, "IH0,%d,%d", &level, &time) == 2) {
      TakeHistoryReference(time);
      m_historyState.store(1);
    }
  }
  StartEvent()->Set();
  if (m_syncOutput == 0 && m_inputs.empty()) return;
  DebugOut("BrillaxIII: Starting SyncSignalThreads\n");
  auto* test = new CSyncSignalTest(this, m_boards);
  test->AddRef();
  if (!test->StartThread()) {
    test->Release();
    test->Release();
    return;
  }
  m_syncTest = test;
}
