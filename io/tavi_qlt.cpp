#include "io/tavi_qlt.h"

#include <sched.h>

#include <atomic>
#include <cstring>

#include "base/debug_out.h"
#include "compat/wait.h"
#include "io/driver_support.h"
#include "io/serial_thread.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;
constexpr uint32_t kPurgeReceive = 8;
constexpr int32_t kSwitchMode = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::atomic<int32_t> g_receiveTimeoutMs{CTaviQLT::kReadTimeoutMs};

// Holds one measurement: stops the timer and leaves the measure lock on every way out.
class CMakeMeasureSafe {
 public:
  CMakeMeasureSafe(TPerformanceTimer& timer, std::mutex& lock) : m_timer(timer), m_lock(lock) {}
  ~CMakeMeasureSafe() {
    m_timer.Stop();
    m_lock.unlock();
  }
  CMakeMeasureSafe(const CMakeMeasureSafe&) = delete;
  CMakeMeasureSafe& operator=(const CMakeMeasureSafe&) = delete;

 private:
  TPerformanceTimer& m_timer;
  std::mutex& m_lock;
};

}  // namespace

TInterfaceThread* CTaviQLT::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  auto* own = dynamic_cast<CQLTInterface*>(setup);
  if (own == nullptr) throw ClientError("interface setup is no QLT interface");
  auto* driver = new CTaviQLT(*own, client);
  try {
    driver->Open();
  } catch (const ClientError&) {
    driver->Release();  // both references: no thread ever ran
    driver->Release();
    throw;
  }
  return driver;
}

CVideoInputInfo CTaviQLT::NewVideoInputInfo(int32_t video_input, int32_t percent, int32_t alarm_limit) {
  CVideoInputInfo record;
  record.VideoInput = video_input;
  record.AlarmLimit = alarm_limit;
  record.PreAlarmLimit = static_cast<int32_t>(alarm_limit + static_cast<int64_t>(percent) * alarm_limit / 100);
  return record;
}

int32_t CTaviQLT::ReceiveTimeoutMs() { return g_receiveTimeoutMs.load(); }

void CTaviQLT::SetReceiveTimeoutMs(int32_t timeout_ms) { g_receiveTimeoutMs.store(timeout_ms); }

std::string CTaviQLT::BuildCommand(const char* code) { return std::string("\x1b" "0 ") + code + "\r\n"; }

CTaviQLT::CTaviQLT(CQLTInterface& setup, CTaviIOClientLink* client)
    : CThread(true),
      TInterfaceThread(client, setup.GetUserID()),
      m_port(MakeSerialPort(setup.Port())),
      m_matrixId(setup.CrossSwitchID),
      m_echo(setup.Port().Echo),
      m_portName(SerialPortName(setup.Port())),
      m_sensorOutput(setup.VideoOutputID),
      m_outputState(setup.VideoOutputState),
      m_signalNorm(setup.VideoSignalNorm) {
  setup.ThresholdValues.ForEach([&](CThresholdValue& entry) {
    if (entry.IsEnabled())
      m_inputs.push_back(NewVideoInputInfo(entry.GetLocalID(), setup.ThresholdValue, entry.GetThreshold()));
  });
  DebugOutColor(kColorStartStop, "TaviQLT interface at port[%s] started.\n", m_portName.c_str());
}

CTaviQLT::~CTaviQLT() {
  m_inputs.clear();
  DebugOutColor(kColorStartStop, "TaviQLT interface at port[%s] terminated.\n", m_portName.c_str());
}

void CTaviQLT::Open() { m_port->Initialize(GetStopEvent().fd()); }

bool CTaviQLT::IsAttached() { return Client()->IsInterfaceAttached(m_matrixId); }

void CTaviQLT::StartInterface() { StartThread(); }

void CTaviQLT::StopInterface(int timeout_ms) {
  EndSendThread();
  TerminateAndWaitForEnd(timeout_ms);
  Release();
}

int32_t CTaviQLT::SendData(const void* bytes, int32_t count) {
  std::lock_guard<std::mutex> guard(m_sendLock);
  try {
    return WritePortData(*m_port, bytes, count, m_echo, m_portName);
  } catch (const ClientError& error) {
    DebugOutWarning("CTaviQLT::SendData: %s\n", error.what());
    Client()->MarkInterfaceLost(InterfaceId());
    return -1;
  }
}

int32_t CTaviQLT::ReceiveData(void* buffer, int32_t size, int32_t timeout_ms) {
  try {
    return ReadPortData(*m_port, buffer, size, timeout_ms, m_echo, m_portName);
  } catch (const ClientError& error) {
    DebugOutWarning("CTaviQLT::ReceiveData: %s\n", error.what());
    Client()->MarkInterfaceLost(InterfaceId());
    return -1;
  }
}

CTaviQLT::AnswerScan CTaviQLT::ScanAnswer(const char* answer, int32_t held, int32_t& scan, int32_t& value,
                                           int32_t& state) {
  while (scan < held) {
    const char* comma = static_cast<const char*>(std::memchr(answer + scan, ',', static_cast<size_t>(held - scan)));
    if (comma == nullptr) {
      scan = held;
      break;
    }
    scan = static_cast<int32_t>(comma - answer);
    const int32_t after = held - scan;
    if (after < 3 || (answer[scan + 1] == 'V' && after < 5)) break;
    const char code = answer[scan + 1];
    if (code == 'S') {
      value = answer[scan + 2] == '0' ? -1 : -2;
      state = 2;
      return AnswerScan::Failed;
    }
    if (code == 'V') {
      if (!IsDigit(answer[scan + 2]) || !IsDigit(answer[scan + 3]) || !IsDigit(answer[scan + 4])) {
        value = -2;
        state = 2;
        return AnswerScan::Failed;
      }
      value = (answer[scan + 2] - '0') * 100 + (answer[scan + 3] - '0') * 10 + (answer[scan + 4] - '0');
      return AnswerScan::Value;
    }
    ++scan;
  }
  return AnswerScan::NeedMore;
}

bool CTaviQLT::Attempt(int32_t& value, int32_t& state) {
  m_port->Purge(kPurgeReceive);
  const std::string ask = BuildCommand("XV");
  SendData(ask.data(), static_cast<int32_t>(ask.size()));
  value = 0;
  char answer[kAnswerSize];
  int32_t held = 0;
  int32_t scan = 0;
  while (true) {
    // A complete answer behind a comma in what is held.
    switch (ScanAnswer(answer, held, scan, value, state)) {
      case AnswerScan::Value:
        return true;
      case AnswerScan::Failed:
        return false;
      case AnswerScan::NeedMore:
        break;
    }
    const int32_t count = held < kAnswerSize ? ReceiveData(answer + held, kAnswerSize - held, ReceiveTimeoutMs()) : 0;
    if (count <= 0) {
      DebugOutWarning("CTaviQLT::MakeMessure: Could not receive!\n");
      value = -2;
      state = 2;
      return false;
    }
    held += count;
  }
}

int32_t CTaviQLT::MakeMessure(CVideoInputInfo& record, int32_t& value, int64_t* start_ms) {
  m_gateLock.lock();
  m_measureLock.lock();
  m_gateLock.unlock();
  CMakeMeasureSafe safe(m_timer, m_measureLock);
  m_timer.Start();
  const int64_t started = m_timer.StartTimeMs();
  if (start_ms != nullptr) *start_ms = started;
  if (record.FirstMeasureTime == 0) record.FirstMeasureTime = started;

  auto* request = new CAtyCrossSwitch(record.VideoInput, m_sensorOutput, kSwitchMode);
  const bool posted = Client()->PostToInterface(request, m_matrixId);
  request->Release();
  if (!posted) {
    value = -2;
    return 2;
  }
  int32_t state = 2;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Attempt(value, state)) return state;
    state = value > record.PreAlarmLimit ? 0 : (value > record.AlarmLimit ? 1 : 2);
    if (record.Minimum == -1 || value < record.Minimum) record.Minimum = value;
    record.Sum += value;
    ++record.Count;
    if (state == record.LastState) return state;
  }
  if (state == 1 && record.LastState == 2) return 2;
  return state;
}

void CTaviQLT::Report(int32_t video_input, int32_t state, int32_t value) {
  CActivity* activity = nullptr;
  if (state == 0) activity = new CAtyVideoContrastOk(video_input);
  if (state == 1) activity = new CAtyVideoContrastPreAlarm(video_input, value);
  if (state == 2) activity = new CAtyVideoContrastAlarm(video_input, value);
  if (activity != nullptr) SendToServer(activity);
}

void CTaviQLT::Execute() {
  const char* output = m_outputState == 1 ? "YE" : (m_outputState == 2 ? "YI" : "Y0");
  std::string command = BuildCommand(output);
  SendData(command.data(), static_cast<int32_t>(command.size()));
  command = BuildCommand(m_signalNorm == 1 ? "C0" : "C1");
  SendData(command.data(), static_cast<int32_t>(command.size()));
  while (!IsStopRequested()) {
    for (CVideoInputInfo& record : m_inputs) {
      if (IsStopRequested()) break;
      int32_t value = 0;
      const int32_t state = MakeMessure(record, value);
      if (state != record.LastState) {
        record.LastState = state;
        Report(record.VideoInput, state, value);
      }
      sched_yield();
    }
    compat::WaitAny({GetStopEvent()}, kPassPauseMs);
  }
}

void CTaviQLT::RefreshAll() {
  for (CVideoInputInfo& record : m_inputs) {
    if (IsStopRequested()) break;
    int32_t value = 0;
    const int32_t state = MakeMessure(record, value);
    Report(record.VideoInput, state, value);
    sched_yield();
  }
}

void CTaviQLT::HandleServerMessage(CTaviMessage* message) {
  const int32_t kind = message->GetKind();
  const int32_t type = MessageTypeId(message);
  if (type == CActRescannRequest::TypeId || type == CActRescannRequestToClient::TypeId) {
    RefreshAll();
    return;
  }
  if (type == CActSendRawData::TypeId) {
    const std::string* text = RawDataOf(message);
    if (text == nullptr) return;
    const std::string bytes = DecodedBytes(*text);
    SendData(bytes.data(), static_cast<int32_t>(bytes.size()));
    return;
  }
  if (kind != TAVI_KIND_ACTION || type != CActVideoThresholdRequest::TypeId) return;
  auto* request = dynamic_cast<CActVideoThresholdRequest*>(message);
  if (request == nullptr) return;
  CVideoInputInfo record = NewVideoInputInfo(request->VideoInput(), 0, 0);
  for (const CVideoInputInfo& known : m_inputs)
    if (known.VideoInput == request->VideoInput()) {
      std::lock_guard<std::mutex> guard(m_measureLock);
      record = known;
      break;
    }
  int32_t value = 0;
  int64_t started = 0;
  MakeMessure(record, value, &started);
  const int32_t average = record.Count == 0 ? 0 : static_cast<int32_t>(record.Sum / record.Count);
  const auto seconds = static_cast<int32_t>((started - record.FirstMeasureTime) / 1000);
  SendToServer(new CActVideoThresholdValue(request->Client(), request->Internal1(), request->Internal2(), value,
                                           record.Minimum, average, seconds, record.Count));
}
