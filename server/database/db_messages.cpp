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

void CDBMessage::Finish(int32_t result) {
  if (m_done.exchange(true)) return;
  m_result.store(result);
  if (m_completion) m_completion->Set();
}

bool CDBMessage::WaitDone(int32_t timeout_ms) { return m_completion && m_completion->Wait(timeout_ms); }

CDBNewRegistry::~CDBNewRegistry() {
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

CDBLogActionBase::~CDBLogActionBase() {
  if (Action != nullptr) Action->Release();
}

CDBMessageQueue::CDBMessageQueue() = default;

CDBMessageQueue::~CDBMessageQueue() { Clear(); }

void CDBMessageQueue::AddMessage(CDBMessage* message, bool deferrable) {
  if (message == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  ReportQueueLevel(static_cast<int32_t>(m_messages.size()), kQueueName, &m_level);
  m_messages.push_back(message);
  if (m_messages.size() == 1 && !(deferrable && CWakeDeferral::Defer(m_event))) m_event.Set();
}

bool CDBMessageQueue::GetFirstMessage(CDBMessage*& message) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_messages.empty()) {
    message = nullptr;
    return false;
  }
  message = m_messages.front();
  m_messages.pop_front();
  if (m_messages.empty()) m_event.Reset();
  ReportQueueLevel(static_cast<int32_t>(m_messages.size()), kQueueName, &m_level);
  return true;
}

void CDBMessageQueue::Clear() {
  std::deque<CDBMessage*> taken;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    taken.swap(m_messages);
    m_event.Reset();
  }
  // Released outside the lock: a release finishes the command and wakes its waiter.
  for (CDBMessage* message : taken) message->Release();
}

size_t CDBMessageQueue::Count() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_messages.size();
}
