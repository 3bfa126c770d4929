#include "server/plugins/text_action_relay.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "compat/thread_name.h"

namespace {
std::atomic<uint64_t> g_textForms{0};
}  // namespace

uint64_t CTextActionRelay::TextFormsWritten() { return g_textForms.load(std::memory_order_relaxed); }

CTextActionRelay::CTextActionRelay(size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

CTextActionRelay::~CTextActionRelay() { Stop(); }

bool CTextActionRelay::Start(Sink sink) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_running || sink == nullptr) return false;
  m_stop = false;
  m_running = true;
  m_thread = std::thread([this, sink] { Run(sink); });
  return true;
}

void CTextActionRelay::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_running) return;
    m_stop = true;
  }
  m_work.Set();
  m_thread.join();
  std::lock_guard<std::mutex> lock(m_lock);
  m_running = false;
}

bool CTextActionRelay::Post(std::string_view text, int32_t origin) { return Queue(text, origin, nullptr); }

bool CTextActionRelay::PostMessage(TaviAPI_Namespace::CTaviMessage* message, int32_t origin) {
  if (message == nullptr) return false;
  if (m_waiting.load(std::memory_order_relaxed) < kWriteHereFrom) return Queue({}, origin, message);
  char text[kTextFormSize];
  size_t length = 0;
  return WriteTextForm(message, text, length) && Queue(std::string_view(text, length), origin, nullptr);
}

bool CTextActionRelay::WriteTextForm(TaviAPI_Namespace::CTaviMessage* message, char (&text)[kTextFormSize],
                                     size_t& length) {
  g_textForms.fetch_add(1, std::memory_order_relaxed);
  int32_t error = 0;
  int32_t used = 0;
  if (!TaviAPI_Namespace::CTaviMessage::WriteText(message, text, sizeof(text), error, used)) return false;
  length = strnlen(text, sizeof(text));
  return length < sizeof(text);
}

bool CTextActionRelay::Queue(std::string_view text, int32_t origin, TaviAPI_Namespace::CTaviMessage* message) {
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_running || m_stop) return false;
  if (m_pending.Entries.size() >= m_capacity) {
    // A full queue is woken now: this thread must not wait on a deferred wake.
    m_work.Set();
    m_progress.wait(lock, [this] { return m_pending.Entries.size() < m_capacity; });
  }
  if (message != nullptr) message->AddRef();
  m_pending.Entries.push_back({m_pending.Texts.size(), static_cast<int32_t>(text.size()), origin, message});
  m_pending.Texts.append(text);
  ++m_posted;
  const size_t count = m_pending.Entries.size();
  m_waiting.store(count, std::memory_order_relaxed);
  const bool wake = count == 1 && m_poll.NeedsWake();
  lock.unlock();
  if ((wake && !CWakeDeferral::Defer(m_work)) || count % kWakeEvery == 0) m_work.Set();
  return true;
}

void CTextActionRelay::Drain() {
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_running) return;
  const uint64_t target = m_posted;
  if (m_handed >= target) return;
  m_work.Set();
  m_progress.wait(lock, [this, target] { return m_handed >= target; });
}

void CTextActionRelay::Run(Sink sink) {
  compat::SetCurrentThreadName("TextActions");
  TBatch batch;
  bool waited = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_pending.Entries.empty() && m_stop) return;
      batch.Texts.clear();
      batch.Entries.clear();
      std::swap(batch, m_pending);
      m_waiting.store(0, std::memory_order_relaxed);
    }
    if (batch.Entries.empty()) {
      // After work: a short wait that needs no wake-up, then one more look
      // (through the lock) before sleeping until woken.
      if (m_poll.Polling()) {
        if (!waited) {
          waited = true;
          m_work.Wait(CWorkerPoll::kPollMs);
        } else {
          waited = false;
          m_poll.Stop();
        }
        continue;
      }
      m_work.Wait(compat::kInfinite);
      continue;
    }
    m_poll.Start();
    waited = false;
    m_progress.notify_all();
    for (const TEntry& entry : batch.Entries) {
      if (entry.Message == nullptr) {
        sink(batch.Texts.data() + entry.Offset, entry.Length, entry.Origin);
        continue;
      }
      char text[kTextFormSize];
      size_t length = 0;
      if (WriteTextForm(entry.Message, text, length)) sink(text, static_cast<int32_t>(length), entry.Origin);
      entry.Message->Release();
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_handed += batch.Entries.size();
    }
    m_progress.notify_all();
  }
}
