/*
 * Carries commands to the database thread as reference-counted objects and brings their results
 * back. Posters push through AddMessage or AddLog, and the consumer takes commands in order with
 * GetFirstMessage or TakeMessages; Finish then records the result and wakes a waiter. Finished log
 * requests circulate: DropAction gives up the action, TakeMessages puts the request among the
 * spares and AddLog fills it again through Reuse. One lock guards the list, the spares and the
 * reported level.
 */
#include "server/database/db_messages.h"

#include <unistd.h>

#include "messages/message_queue.h"
#include "messages/tavi_message.h"

namespace {

constexpr const char kQueueName[] = "db thread";

}  // namespace

CDBMessage::CDBMessage(int32_t type, bool waited)
    : m_type(type), m_completion(waited ? std::make_unique<compat::Event>(compat::EventReset::kManual) : nullptr) {}

CDBMessage::~CDBMessage() { Finish(DBRES_NOT_CARRIED_OUT); }

// The exchange lets one caller through, so the destructor's 22 cannot replace an earlier result.
// The result is stored before the event is set, so a woken waiter reads the final value.
void CDBMessage::Finish(int32_t result) {
  if (m_done.exchange(true)) return;
  m_result.store(result);
  if (m_completion) m_completion->Set();
}

void CDBMessage::Restart(int32_t type) {
  // Published by the queue's lock with the post.
  m_type = type;
  m_result.store(DBRES_NOT_CARRIED_OUT, std::memory_order_relaxed);
  m_done.store(false, std::memory_order_relaxed);
}

bool CDBMessage::WaitDone(int32_t timeout_ms) { return m_completion && m_completion->Wait(timeout_ms); }

CDBNewRegistry::~CDBNewRegistry() {
  // 0 is a valid descriptor; only a negative File means there is nothing to close.
  if (File >= 0) close(File);
}

CDBQuery::CDBQuery(TaviAPI_Namespace::CTaviMessage* query, bool waited)
    : CDBMessage(DBMSG_QUERY, waited), Query(query) {}

CDBQuery::~CDBQuery() {
  if (Query != nullptr) Query->Release();
}

CDBLogActionBase::CDBLogActionBase(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms,
                                   int32_t day, const char* text, int64_t alarm_key)
    : CDBMessage(type, false), Action(action), TimeMs(time_ms), Day(day),
      HasText(text != nullptr && *text != '\0'), Text(HasText ? text : ""), AlarmKey(alarm_key) {
  if (Action != nullptr) Action->AddRef();
}

CDBLogActionBase::~CDBLogActionBase() { DropAction(); }

void CDBLogActionBase::Reuse(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms, int32_t day,
                             const char* text, int64_t alarm_key) {
  Restart(type);
  // Overwrites the pointer without a release, so DropAction must have run before.
  Action = action;
  if (Action != nullptr) Action->AddRef();
  TimeMs = time_ms;
  Day = day;
  HasText = text != nullptr && *text != '\0';
  if (HasText) {
    Text.assign(text);
  } else {
    Text.clear();
  }
  AlarmKey = alarm_key;
  ActionKey = 0;
}

void CDBLogActionBase::DropAction() {
  if (Action != nullptr) Action->Release();
  Action = nullptr;
}

CDBMessageQueue::CDBMessageQueue() = default;

CDBMessageQueue::~CDBMessageQueue() {
  Clear();
  for (CDBLogActionBase* spare : m_spares) spare->Release();
}

void CDBMessageQueue::Push(CDBMessage* message, bool deferrable) {
  ReportQueueLevel(static_cast<int32_t>(m_messages.size()), kQueueName, &m_level);
  m_messages.push_back(message);
  m_count.fetch_add(1, std::memory_order_relaxed);
  // An ordinary command sets the event every time. A deferrable one asks for a wake only when it
  // is alone in the list: of three logs added to an empty queue, the second and third see sizes 2
  // and 3 and leave the event alone.
  if (!deferrable) {
    m_event.Set();
  } else if (m_messages.size() == 1 && m_poll.NeedsWake() && !CWakeDeferral::Defer(m_event)) {
    m_event.Set();
  }
}

void CDBMessageQueue::AddMessage(CDBMessage* message, bool deferrable) {
  if (message == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  Push(message, deferrable);
}

void CDBMessageQueue::AddLog(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms, int32_t day,
                             const char* text, int64_t alarm_key) {
  CDBLogActionBase* request = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_spares.empty()) {
      request = m_spares.back();
      m_spares.pop_back();
      request->Reuse(type, action, time_ms, day, text, alarm_key);
      Push(request, true);
      return;
    }
  }
  // Made outside the lock, so that other posters and the consumer need not wait for the
  // allocation.
  request = new CDBLogActionBase(type, action, time_ms, day, text, alarm_key);
  std::lock_guard<std::mutex> lock(m_lock);
  Push(request, true);
}

bool CDBMessageQueue::GetFirstMessage(CDBMessage*& message) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_messages.empty()) {
    message = nullptr;
    return false;
  }
  message = m_messages.front();
  m_messages.pop_front();
  m_count.fetch_sub(1, std::memory_order_relaxed);
  // Reset under the same lock as the emptiness test; otherwise a push in between could lose its
  // wake-up.
  if (m_messages.empty()) m_event.Reset();
  ReportQueueLevel(static_cast<int32_t>(m_messages.size()), kQueueName, &m_level);
  return true;
}

size_t CDBMessageQueue::TakeMessages(std::vector<CDBMessage*>& messages, size_t max,
                                     std::vector<CDBLogActionBase*>& spares) {
  std::lock_guard<std::mutex> lock(m_lock);
  // With 1000 spares kept and 40 handed in, 24 move over and 16 stay in the caller's vector.
  while (!spares.empty() && m_spares.size() < kMaxSpares) {
    m_spares.push_back(spares.back());
    spares.pop_back();
  }
  size_t taken = 0;
  while (taken < max && !m_messages.empty()) {
    messages.push_back(m_messages.front());
    m_messages.pop_front();
    ++taken;
  }
  if (m_messages.empty()) m_event.Reset();
  if (taken > 0) ReportQueueLevels(static_cast<int32_t>(m_messages.size()), kQueueName, &m_level);
  return taken;
}

void CDBMessageQueue::Clear() {
  std::deque<CDBMessage*> taken;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    taken.swap(m_messages);
    // Subtracts just what was still queued; commands taken but not yet started stay counted.
    m_count.fetch_sub(taken.size(), std::memory_order_relaxed);
    m_event.Reset();
  }
  // Released outside the lock: a release finishes the command and wakes its waiter.
  for (CDBMessage* message : taken) message->Release();
}
