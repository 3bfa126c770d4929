#include "io/rk4_boards.h"

#include <cstdio>

#include "base/debug_out.h"
#include "compat/wait.h"
#include "io/decode_escapes.h"
#include "io/rk4_port.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int kSyncAnswerTimeoutMs = 3000;
constexpr int kQueryTimeoutMs = 2000;
constexpr int32_t kMinimumInterval = 100;
constexpr int kNoBoardsHistoryMs = 30000;
constexpr int kNoBoardsIntervalMs = 60000;
constexpr int kHistoryRequests = 15;
constexpr int32_t kHistoryBatch = 30;

}  // namespace

bool TSyncVector::IsZero() const {
  for (uint8_t byte : Bytes)
    if (byte != 0) return false;
  return true;
}

TSyncVector TSyncVector::operator&(const TSyncVector& other) const {
  TSyncVector result;
  for (size_t i = 0; i < Bytes.size(); ++i) result.Bytes[i] = Bytes[i] & other.Bytes[i];
  return result;
}

TSyncVector TSyncVector::FromText(const char* text) {
  TSyncVector result;
  for (size_t i = 0; i < result.Bytes.size() && text[0] != '\0' && text[1] != '\0'; ++i, text += 2) {
    const int high = HexDigitValue(text[0]);
    const int low = HexDigitValue(text[1]);
    result.Bytes[i] = static_cast<uint8_t>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
  }
  return result;
}

void CRk4Motherboard::Calculate(const std::vector<TRk4VideoInput>& inputs, size_t& position) {
  DebugOut("----------------------------- calculate\n");
  while (position < inputs.size()) {
    const TRk4VideoInput& input = inputs[position];
    if (input.LocalID > FirstVideoInput + NrVideoInputs - 1) break;
    if (input.Enabled && input.SyncDetection) {
      const int32_t bit = ((input.LocalID - 1) % 128 + 128) % 128;
      TestMask.Set(bit);
      if (input.ReactionRescann) RescanMask.Set(bit);
      if (input.ReactionSetup) SetupMask.Set(bit);
    }
    ++position;
  }
  Reported = TestMask;
  char query[64];
  std::snprintf(query, sizeof query, "MQS%d,%d\r\n", FirstVideoOutput, FirstVideoInput);
  Query = query;
}

TSyncVector CRk4Motherboard::GetActualVector() {
  HistoryIndex = (HistoryIndex + 1) % 3;
  m_port->SyncAnswerEvent().Reset();
  m_port->SendText(Query);
  int result = compat::WaitAny({m_port->GetStopEvent(), m_port->SyncAnswerEvent()}, kSyncAnswerTimeoutMs);
  if (result == 0) {
    Actual = TSyncVector{};
    return Actual;
  }
  if (result == 1) {
    const std::string answer = m_port->SyncAnswer();
    int output = 0;
    int input = 0;
    char text[33] = {};
    if (std::sscanf(answer.c_str(), "Sync:%d,%d,%32s\r\n", &output, &input, text) == 3) {
      SyncText = text;
      Actual = TSyncVector::FromText(text);
      m_port->SyncAnswerEvent().Reset();
      Actual = Actual & TestMask;
      return Actual;
    }
    if (m_port->TestChannelLost().exchange(false)) {
      DebugOutNotice("Setting test channel again!!!\n");
      m_port->SendText("TCV" + std::to_string(m_port->SyncOutput()) + "\r\n");
    }
    DebugOutNotice("Sync vector '%s' is corrupted!!!\n", answer.c_str());
    Actual = Actual & TestMask;
    return Actual;
  }
  if (result != compat::kWaitTimeout) DebugOutError("Internal error in CRk4Motherboard::GetActualVector!\n");
  m_port->TestChannelLost().store(true);
  Actual = TSyncVector{};
  return Actual;
}

void CRk4Motherboard::SyncOk(int32_t n) {
  const int32_t input = n + FirstVideoInput - 1;
  DebugOut("Sync signal okay at video input %d.\n", input);
  m_port->SendToServer(new CAtyVideoSyncOk(input));
}

void CRk4Motherboard::SyncFailure(int32_t n) {
  const int32_t input = n + FirstVideoInput - 1;
  DebugOut("New sync signal failure at video input %d.\n", input);
  m_port->SendToServer(new CAtyVideoSyncFailure(input));
}

CRk4MotherboardList::~CRk4MotherboardList() {
  for (CRk4Motherboard* board : m_boards) delete board;
}

void CRk4MotherboardList::Add(CRk4Motherboard* board) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_boards.push_back(board);
  if (m_boards.size() == 1) m_restart = true;
}

void CRk4MotherboardList::Restart() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_restart = true;
}

CRk4Motherboard* CRk4MotherboardList::Next() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_boards.empty()) return nullptr;
  if (m_restart) {
    m_restart = false;
    m_position = 0;
    return m_boards[0];
  }
  if (m_position + 1 >= m_boards.size()) return nullptr;
  return m_boards[++m_position];
}

bool CRk4MotherboardList::IsEmpty() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_boards.empty();
}

int32_t CRk4MotherboardList::Count() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int32_t>(m_boards.size());
}

CSyncSignalTest::CSyncSignalTest(CRk4Port* port, CRk4MotherboardList& boards)
    : m_port(port), m_boards(boards) {
  m_port->AddRef();
  const int32_t time = port->SyncTestTime();
  m_interval = static_cast<uint32_t>(time) < static_cast<uint32_t>(kMinimumInterval) ? kMinimumInterval : time;
}

void CSyncSignalTest::Exit() {
  CRk4Port* port = m_port;
  m_port = nullptr;
  if (port != nullptr) port->Release();
}

bool CSyncSignalTest::DriverStopping() { return m_port->IsStopRequested(); }

bool CSyncSignalTest::WaitForStop(int timeout_ms) {
  const int wait = timeout_ms < 0 ? compat::kInfinite : timeout_ms;
  return compat::WaitAny({GetStopEvent(), m_port->GetStopEvent()}, wait) >= 0;
}

bool CSyncSignalTest::CheckBoard(CRk4Motherboard& board, bool first, bool rescan) {
  const TSyncVector cur = board.GetActualVector();
  TSyncVector rep = board.Reported;
  const TSyncVector hist = board.History[static_cast<size_t>(board.HistoryIndex)];
  TSyncVector& current = board.History[static_cast<size_t>(board.HistoryIndex)];
  if (DriverStopping()) return false;
  if (first) {
    for (int32_t n = 0; n < 128; ++n) {
      if (!board.SetupMask.Test(n) || !cur.Test(n)) continue;
      if (DriverStopping()) return false;
      board.SyncOk(n + 1);
    }
  }
  if (rescan) {
    DebugOut("Rescan...\n");
    for (int32_t n = 0; n < 128; ++n) {
      if (!board.RescanMask.Test(n)) continue;
      if (DriverStopping()) return false;
      if (cur.Test(n))
        board.SyncOk(n + 1);
      else
        board.SyncFailure(n + 1);
    }
  }
  if (cur == rep && hist.IsZero()) return true;
  if (!(cur == rep)) {
    for (int32_t n = 0; n < 128; ++n) {
      const bool inCur = cur.Test(n);
      const bool inRep = rep.Test(n);
      if (inRep && !inCur) {
        if (DriverStopping()) return false;
        board.SyncFailure(n + 1);
        board.Reported.Clear(n);
      } else if (inCur && !inRep) {
        current.Set(n);
      }
    }
  }
  if (hist.IsZero()) return true;
  for (int32_t n = 0; n < 128; ++n) {
    if (!cur.Test(n) && !hist.Test(n)) continue;
    if (!cur.Test(n)) {
      current.Clear(n);
    } else if (board.History[0].Test(n) && board.History[1].Test(n) && board.History[2].Test(n)) {
      for (TSyncVector& vector : board.History) vector.Clear(n);
      if (DriverStopping()) return false;
      board.SyncOk(n + 1);
      board.Reported.Set(n);
    }
  }
  return true;
}

void CSyncSignalTest::PollInputs() {
  for (int32_t n = 1; n <= 97; n += 32) {
    m_port->InputQueryEvent().Reset();
    m_port->SendText("IQI" + std::to_string(n) + "\r\n");
    if (GetStopEvent().IsSet()) break;
    if (!m_port->InputQueryEvent().Wait(kQueryTimeoutMs)) DebugOutNotice("RK6: no reply on query: IQI,%d\n", n);
  }
  m_port->SendText("IE2\r\n");
  if (m_port->HistoryState().load() == 0) return;
  PollHistory();
  if (m_port->HistoryState().load() < 2) {
    m_port->SendText("IR2\r\n");
    m_port->HistoryState().store(2);
  }
}

void CSyncSignalTest::PollHistory() {
  for (int i = 0; i < kHistoryRequests; ++i) {
    m_port->HistoryEvent().Reset();
    m_port->HistoryCount().store(0);
    m_port->SendText("IQH30\r\n");
    if (!m_port->HistoryEvent().Wait(kQueryTimeoutMs)) {
      DebugOutNotice("RK6: no reply on query: IQH30\n");
      return;
    }
    if (m_port->HistoryCount().load() < kHistoryBatch) return;
  }
}

void CSyncSignalTest::Execute() {
  bool first = true;
  while (!IsStopRequested()) {
    const bool rescan = m_rescan.load();
    if (m_port->HasInputContacts()) m_port->SendText("IE0\r\n");
    m_boards.Restart();
    while (CRk4Motherboard* board = m_boards.Next())
      if (!CheckBoard(*board, first, rescan)) break;
    if (m_port->HasInputContacts()) PollInputs();
    if (m_boards.IsEmpty()) {
      if (m_port->HistoryState().load() != 0) {
        m_interval = kNoBoardsHistoryMs;
        if (WaitForStop(kNoBoardsHistoryMs)) return;
        PollHistory();
      } else {
        m_interval = kNoBoardsIntervalMs;
      }
    }
    if (WaitForStop(m_interval)) return;
    first = false;
    if (rescan) m_rescan.store(false);
  }
}
