#include "io/phoenix_bus.h"

#include <new>

#include "base/debug_out.h"
#include "compat/clock.h"
#include "compat/wait.h"
#include "io/driver_support.h"
#include "serial/client/serial_port.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr uint16_t kBusStopped1 = 61441;
constexpr uint16_t kBusStopped2 = 61442;
constexpr uint16_t kDirectionInput = 0;
constexpr uint16_t kDirectionOutput = 1;
constexpr int32_t kReportMarkStep = 16;

}  // namespace

void TInterfaceThread_Phoenix0::HandleServerMessage(CTaviMessage* message) {
  const int32_t type = MessageTypeId(message);
  if (message->GetKind() == TAVI_KIND_ACTION &&
      (type == CActRescannRequest::TypeId || type == CActRescannRequestToClient::TypeId)) {
    ReportRescan();
    return;
  }
  if (message->GetKind() != TAVI_KIND_ACTIVITY) return;
  if (auto* close = dynamic_cast<CAtyCloseContact*>(message)) {
    SetOutput(close->Segment(), close->Contact(), 1);
  } else if (auto* open = dynamic_cast<CAtyOpenContact*>(message)) {
    SetOutput(open->Segment(), open->Contact(), 0);
  } else if (auto* blink = dynamic_cast<CAtyAlternateContact*>(message)) {
    SetOutputBlinkRegister(blink->Segment(), blink->Contact(), blink->BlinkPeriod(), blink->BlinkOnTime());
  }
}

void TInterfaceThread_Phoenix0::SendSystemError(const CTIBSerrObj& error) {
  if (CAction* report = error.MakeReport()) SendToServer(report);
}

CThread_Phoenix0::CThread_Phoenix0(CTaviIOClientLink* client, int64_t interface_id)
    : TInterfaceThread_Phoenix0(client, interface_id), CThread(true) {}

void CThread_Phoenix0::StartInterface() { StartThread(); }

void CThread_Phoenix0::StopInterface(int timeout_ms) {
  EndSendThread();
  TerminateAndWaitForEnd(timeout_ms);
  Release();
}

TInterfaceThread* CPhoenix_Bus::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  auto* own = dynamic_cast<CPhoenixInterface*>(setup);
  if (own == nullptr) throw ClientError("interface setup is no field-bus interface");
  return new CPhoenix_Bus(*own, client);
}

CPhoenix_Bus::CPhoenix_Bus(CPhoenixInterface& setup, CTaviIOClientLink* client)
    : CThread_Phoenix0(client, setup.GetUserID()) {
  m_periodStart = compat::TickCount();
  m_lastSeen = m_periodStart;
  m_deadline = m_periodStart + m_blinkTick;
  BuildTables(setup);
}

CPhoenix_Bus::~CPhoenix_Bus() {
  // The controller goes first: it ends the library's use of the value words.
  m_controller.reset();
}

void CPhoenix_Bus::BuildTables(CPhoenixInterface& setup) {
  std::vector<CPhoenixSegment*> segments;
  {
    CAutoLock<CPhoenixSegmentList> lock(setup.Segments());
    setup.Segments().ForEach([&](CPhoenixSegment* segment) {
      if (segment->Enabled) segments.push_back(segment);
    });
  }
  try {
    for (CPhoenixSegment* segment : segments)
      segment->Inputs.ForEach([&](TInputContact& contact) {
        if (!contact.IsEnabled()) return;
        auto input = std::make_unique<CTIBS_Input>();
        input->OperationType = contact.GetOperationType();
        input->SegmentNr = static_cast<int16_t>(segment->GetSegmentNr());
        input->LocalId = static_cast<int16_t>(contact.GetLocalID());
        input->ReactionSetup = contact.GetReactionSetup();
        input->ReactionRescann = contact.GetReactionRescann();
        m_inputs.push_back(std::move(input));
      });
  } catch (const std::bad_alloc&) {
    m_error.Set(IBS_ERROR_INIT, "Not enough memory for %u inputs", static_cast<unsigned>(m_inputs.size() + 1));
    return;
  }
  try {
    for (CPhoenixSegment* segment : segments)
      segment->Outputs.ForEach([&](TOutputContact& contact) {
        if (!contact.IsEnabled()) return;
        auto output = std::make_unique<CTIBS_Output>();
        output->SegmentNr = static_cast<int16_t>(segment->GetSegmentNr());
        output->LocalId = static_cast<int16_t>(contact.GetLocalID());
        output->StartState = contact.GetStartState();
        output->BlinkTick = m_blinkTick;
        output->StartBlinkPeriod = static_cast<uint32_t>(contact.GetBlinkPeriod());
        output->StartBlinkOnTime = static_cast<uint32_t>(contact.GetBlinkOnTime());
        m_outputs.push_back(std::move(output));
      });
  } catch (const std::bad_alloc&) {
    m_error.Set(IBS_ERROR_INIT, "Not enough memory for %u outputs", static_cast<unsigned>(m_outputs.size() + 1));
  }
}

uint16_t CPhoenix_Bus::CheckHliResult(const char* /*step*/, uint16_t code) { return code; }

bool CPhoenix_Bus::IsReady() {
  return m_started && m_controller != nullptr && m_controller->IsInitialized() && m_busState.load() == kBusRunning;
}

void CPhoenix_Bus::StartBus() {
  DebugOutNotice("Starting Phoenix-Bus, LoadLibrary \n");
  if (!m_error.IsSet() && !m_library.Load()) {
    const std::string path = TIbsLibrary::Path();
    m_error.Set(IBS_ERROR_INIT, "%s is missing!", path.c_str());
    DebugOutError("Starting Phoenix-Bus: %s is missing!\n", path.c_str());
  }
  if (!m_error.IsSet()) {
    const uint16_t id = PhoenixControllerId();
    m_controller.reset(new (std::nothrow) CPhoenix_Controller(m_library, id));
    if (m_controller == nullptr) m_error.Set(IBS_ERROR_INIT, "Cannot create controller (ID = %d)", id);
  }
  if (!m_error.IsSet()) {
    const uint16_t code = m_controller->Initialize();
    if (code != 0) m_error.Set(IBS_ERROR_INIT, "Bus not initialized (controller, driver or bus expected) (HLIRET=%x)", code);
  }
  if (!m_error.IsSet()) RegisterInputs();
  if (!m_error.IsSet()) StartOutouts();
  if (!m_error.IsSet()) {
    const uint16_t code = m_controller->ProcessDataOut();
    if (code != 0) m_error.Set(IBS_ERROR_INIT, "Controller do not realize PD_Out (set outputs) (HLIRET=%x)", code);
  }
  if (!m_error.IsSet()) {
    const uint16_t code = m_controller->StartBus();
    if (code != 0) m_error.Set(IBS_ERROR_START, "Bus not started (HLIRET=%x)", code);
  }
  if (!m_error.IsSet()) {
    std::lock_guard<std::mutex> guard(m_inputLock);
    const uint16_t code = m_controller->ProcessDataIn();
    if (code != 0) m_error.Set(IBS_ERROR_START, "Controller do not realize PD_In (get inputs) (HLIRET=%x)", code);
  }
  ReportError();
  m_lastState = 0;
  m_lastDiagnostic = 0;
  if (m_controller != nullptr) m_busState.store(m_controller->State());
  m_started = true;
  if (!m_error.IsSet()) ReportInputs(Rule::Setup);
}

bool CPhoenix_Bus::GetRegisterInfos4Bit(int32_t segment, int32_t local_id, int direction, uint16_t& position,
                                        uint16_t& offset, uint16_t& bit) {
  const auto s = static_cast<int16_t>(segment - 1);
  const int32_t i = local_id - 1;
  if (s != m_scanSegment) {
    m_scanSegment = s;
    m_deviceCounter = 0;
    m_first = 0;
    m_last = 0;
    m_scanNew = true;
  }
  while (m_scanNew || i > m_last) {
    if (m_deviceCounter == m_controller->DeviceCount()) return false;
    ++m_deviceCounter;
    if (CheckHliResult("CPhoenix_Bus::GetRegisterInfos4Bit", m_controller->DeviceInfo(m_deviceCounter, m_deviceInfo)) != 0)
      return false;
    const uint16_t n = direction == kDirectionInput ? m_deviceInfo.Words[7] : m_deviceInfo.Words[8];
    if (n == 0) continue;
    if (m_scanNew) {
      m_first = 0;
      m_last = static_cast<uint16_t>(n - 1);
      m_scanNew = false;
    } else {
      m_first = static_cast<uint16_t>(m_last + 1);
      m_last = static_cast<uint16_t>(m_last + n);
    }
  }
  // A local id below the current device (0 or less) is no contact.
  if (i < m_first) return false;
  const int32_t k = i - m_first;
  offset = k <= 15 ? 0 : 2;
  bit = static_cast<uint16_t>(k <= 15 ? k : k - 16);
  position = m_deviceInfo.Words[0];
  return true;
}

template <class Entry, class Check>
void CPhoenix_Bus::CheckTable(std::vector<std::unique_ptr<Entry>>& table, Check check) {
  m_scanSegment = -1;
  int32_t mark = 0;
  for (size_t n = 0; n < table.size(); ++n) {
    Entry& entry = *table[n];
    if (n == 0 || entry.SegmentNr != table[n - 1]->SegmentNr) mark = 0;
    bool twice = false;
    for (size_t e = 0; e < n && !twice; ++e)
      twice = table[e]->SegmentNr == entry.SegmentNr && table[e]->LocalId == entry.LocalId;
    CTIBSerrObj local;
    check(entry, twice, local);
    // One report per group of 16 local ids.
    if (local.IsSet() && entry.LocalId > mark) {
      SendSystemError(local);
      mark = entry.LocalId / kReportMarkStep * kReportMarkStep + kReportMarkStep;
    }
  }
}

void CPhoenix_Bus::RegisterInputs() {
  CheckTable(m_inputs, [&](CTIBS_Input& input, bool twice, CTIBSerrObj& local) {
    uint16_t position = 0, offset = 0, bit = 0;
    if (twice) {
      local.Set(IBS_ERROR_SETUP, "Double input (Local ID = %d)", input.LocalId);
    } else if (input.OperationType < 0 || input.OperationType > 2) {
      local.Set(IBS_ERROR_SETUP, "Input (Local ID = %d) with unknown type (%d)", input.LocalId, input.OperationType);
    } else if (!GetRegisterInfos4Bit(input.SegmentNr, input.LocalId, kDirectionInput, position, offset, bit)) {
      local.Set(IBS_ERROR_SETUP, "Input (Local ID = %d) is not any bus contact", input.LocalId);
    } else {
      std::lock_guard<std::mutex> guard(m_inputLock);
      const uint16_t code = CheckHliResult(
          "CPhoenix_Bus::RegisterInputs",
          m_controller->RegisterBit(kDirectionInput, position, static_cast<uint16_t>(input.SegmentNr - 1), offset, bit,
                                    &input.Value, &input.Change));
      input.Registered = code == 0;
      if (code != 0)
        local.Set(IBS_ERROR_SETUP,
                  "Register input (Local ID = %d) failed (DevicePosInSegment=%d, ByteOffsetInDevice=%d, "
                  "BitPosInByteOffset=%d)",
                  input.LocalId, position, offset, bit);
    }
  });
}

uint16_t CPhoenix_Bus::RegisterOutput(CTIBS_Output& output, const char* step) {
  if (output.Registered) return 0;
  output.Registered = true;
  return CheckHliResult(step, output.Controller->RegisterBit(kDirectionOutput, output.DevicePosition,
                                                             static_cast<uint16_t>(output.SegmentNr - 1),
                                                             output.ByteOffset, output.BitPosition, &output.Value,
                                                             nullptr));
}

void CPhoenix_Bus::BlinkTicks(uint32_t tick, uint32_t period_ms, uint32_t on_time_ms, uint32_t& on, uint32_t& off) {
  uint32_t period = period_ms / tick;
  if (period < 2) period = 2;
  if (on_time_ms == 0) {
    on = period / 2;
  } else {
    on = on_time_ms / tick;
    if (on == 0) on = 1;
    if (on >= period) on = period - 1;
  }
  off = period - on;
}

void CPhoenix_Bus::StartBlink(CTIBS_Output& output, uint32_t period_ms, uint32_t on_time_ms) {
  BlinkTicks(output.BlinkTick, period_ms, on_time_ms, output.OnTicks, output.OffTicks);
  output.Countdown = 1;
  output.Value = 0;
  output.Blinking = true;
}

void CPhoenix_Bus::StartOutouts() {
  CheckTable(m_outputs, [&](CTIBS_Output& output, bool twice, CTIBSerrObj& local) {
    uint16_t position = 0, offset = 0, bit = 0;
    if (twice) {
      local.Set(IBS_ERROR_SETUP, "Double output (Local ID = %d)", output.LocalId);
    } else if (output.StartState < 1 || output.StartState > 4) {
      local.Set(IBS_ERROR_SETUP, "Output (Local ID = %d) with unknown type (%d)", output.LocalId, output.StartState);
    } else if (!GetRegisterInfos4Bit(output.SegmentNr, output.LocalId, kDirectionOutput, position, offset, bit)) {
      local.Set(IBS_ERROR_SETUP, "Output (Local ID = %d) is not any bus contact", output.LocalId);
    } else {
      std::lock_guard<std::mutex> guard(m_outputLock);
      output.Started = true;
      output.Controller = m_controller.get();
      output.DevicePosition = position;
      output.ByteOffset = offset;
      output.BitPosition = bit;
      output.Registered = false;
      uint16_t code = 0;
      if (output.StartState == 2 || output.StartState == 3) {
        output.Value = output.StartState == 3 ? 1 : 0;
        code = RegisterOutput(output, "CPhoenix_Bus::StartOutouts");
      } else if (output.StartState == 4) {
        StartBlink(output, output.StartBlinkPeriod, output.StartBlinkOnTime);
        code = RegisterOutput(output, "CPhoenix_Bus::StartOutouts");
      }
      if (code != 0) {
        output.Started = false;
        local.Set(IBS_ERROR_SETUP,
                  "Register output (Local ID = %d) failed (DevicePosInSegment=%d, ByteOffsetInDevice=%d, "
                  "BitPosInByteOffset=%d)",
                  output.LocalId, position, offset, bit);
      }
    }
  });
}

bool CPhoenix_Bus::TestInput(CTIBS_Input& input, Rule rule, bool& state) {
  if (!input.Registered) return false;
  if (rule == Rule::Cyclic && input.Change == 0) return false;
  if (rule == Rule::Setup && !input.ReactionSetup) return false;
  if (rule == Rule::Rescan && !input.ReactionRescann) return false;
  input.Change = 0;
  state = input.Value == 1;
  switch (input.OperationType) {
    case 0: return true;
    case 1: return input.Value == 0;
    case 2: return input.Value == 1;
    default: return false;
  }
}

void CPhoenix_Bus::ReportInputs(Rule rule) {
  for (const auto& input : m_inputs) {
    bool state = false;
    bool report = false;
    {
      std::lock_guard<std::mutex> guard(m_inputLock);
      report = TestInput(*input, rule, state);
    }
    if (report) SendToServer(new CAtyInputContact(input->SegmentNr, input->LocalId, state));
  }
}

void CPhoenix_Bus::ReportRescan() {
  if (IsReady()) ReportInputs(Rule::Rescan);
}

CTIBS_Output* CPhoenix_Bus::FindOutput(int32_t segment, int32_t local_id) {
  if (!IsReady() || m_outputs.empty()) return nullptr;
  for (const auto& output : m_outputs)
    if (output->SegmentNr == segment && output->LocalId == local_id) return output->Started ? output.get() : nullptr;
  return nullptr;
}

void CPhoenix_Bus::SetOutput(int32_t segment, int32_t local_id, int32_t state) {
  CTIBS_Output* output = FindOutput(segment, local_id);
  if (output == nullptr) return;
  std::lock_guard<std::mutex> guard(m_outputLock);
  output->Blinking = false;
  output->Value = state != 0 ? 1 : 0;
  if (RegisterOutput(*output, "CPhoenix_Bus::SetOutput.Register") != 0) return;
  m_outputsChanged = true;
}

void CPhoenix_Bus::SetOutputBlinkRegister(int32_t segment, int32_t local_id, int32_t period_ms, int32_t on_time_ms) {
  CTIBS_Output* output = FindOutput(segment, local_id);
  if (output == nullptr) return;
  std::lock_guard<std::mutex> guard(m_outputLock);
  StartBlink(*output, static_cast<uint32_t>(period_ms < 0 ? 0 : period_ms),
             static_cast<uint32_t>(on_time_ms < 0 ? 0 : on_time_ms));
  if (RegisterOutput(*output, "CPhoenix_Bus::SetOutputBlinkRegister") != 0) return;
  m_outputsChanged = true;
}

void CPhoenix_Bus::HandleBlink() {
  if (m_outputs.empty()) return;
  const uint32_t now = compat::TickCount();
  const bool due = m_deadline < m_periodStart ? (now < m_periodStart && now >= m_deadline)
                                              : (now >= m_deadline || now < m_lastSeen);
  if (!due) return;
  m_lastSeen = now;
  m_periodStart = m_deadline;
  m_deadline += m_blinkTick;
  bool changed = false;
  std::lock_guard<std::mutex> guard(m_outputLock);
  for (const auto& output : m_outputs) {
    if (!output->Blinking) continue;
    if (output->Countdown > 0) --output->Countdown;
    if (output->Countdown != 0) continue;
    output->Value = output->Value == 0 ? 1 : 0;
    output->Countdown = output->Value == 1 ? output->OnTicks : output->OffTicks;
    changed = true;
  }
  if (changed) m_outputsChanged = true;
}

void CPhoenix_Bus::Handle() {
  if (m_controller == nullptr || !m_controller->IsInitialized() || !m_started) return;
  const uint16_t code = CheckHliResult("CPhoenix_Bus::Handle-Process", m_controller->Process());
  const uint16_t state = m_controller->State();
  m_busState.store(state);
  const uint16_t diagnostic = m_controller->Diagnostic();
  if (code == 0 && (state != m_lastState || diagnostic != m_lastDiagnostic)) {
    m_lastState = state;
    m_lastDiagnostic = diagnostic;
    if ((state == kBusStopped1 || state == kBusStopped2) && !m_stopReported) {
      m_stopReported = true;
      m_error.Set(IBS_ERROR_STOPPED, " Bus state = %u", state);
      ReportError();
    }
  }
  if (state != kBusRunning) return;
  {
    std::lock_guard<std::mutex> guard(m_inputLock);
    if (CheckHliResult("CPhoenix_Bus::Handle_Inputs", m_controller->ProcessDataIn()) != 0) return;
  }
  ReportInputs(Rule::Cyclic);
  HandleBlink();
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(m_outputLock);
    changed = m_outputsChanged;
    m_outputsChanged = false;
  }
  if (changed) CheckHliResult("CPhoenix_Bus::Handle.PD_Out", m_controller->ProcessDataOut());
}

uint32_t CPhoenix_Bus::Elapsed(uint32_t start, uint32_t now) {
  if (start == 0) return 0;
  if (now < start) return now + (4294967295u - start);
  return now - start;
}

uint32_t CPhoenix_Bus::NextWait(uint32_t poll_interval, uint32_t duration_ms) {
  if (duration_ms >= poll_interval) return 10;
  uint32_t wait = poll_interval - duration_ms;
  if (wait < 10) wait = 10;
  if (wait > poll_interval) wait = poll_interval;
  return wait;
}

void CPhoenix_Bus::Execute() {
  try {
    StartBus();
  } catch (...) {
    DebugOutError("CPhoenix_Bus::Execute: StartBus-Exception\n");
  }
  if (!IsReady()) {
    compat::WaitAny({GetStopEvent()}, compat::kInfinite);
    return;
  }
  uint32_t wait = m_pollInterval;
  while (compat::WaitAny({GetStopEvent()}, static_cast<int>(wait)) != 0) {
    try {
      const uint32_t start = compat::TickCount();
      Handle();
      wait = NextWait(m_pollInterval, Elapsed(start, compat::TickCount()));
    } catch (...) {
      DebugOutError("CPhoenix_Bus::Execute-Exception\n");
    }
  }
}
