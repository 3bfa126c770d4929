#include "server/dispatch/login_history.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

CLoginHistory::TRecord& CLoginHistory::RecordOf(TSessionID session) {
  const auto found = m_records.find(session);
  if (found != m_records.end()) return found->second;
  if (m_order.size() >= kSessionsKept) {
    m_records.erase(m_order.front());
    m_order.pop_front();
  }
  m_order.push_back(session);
  m_any.store(true);
  return m_records[session];
}

void CLoginHistory::Moved(TSessionID session, int64_t from, int64_t to) {
  if (session == 0 || from == to) return;
  const std::lock_guard<std::mutex> lock(m_lock);
  TRecord& record = RecordOf(session);
  if (!Contains(record.Former, from)) record.Former.push_back(from);
  record.Current = to;
  record.Moved = true;
}

void CLoginHistory::Ended(TSessionID session, int64_t id) {
  if (session == 0) return;
  const std::lock_guard<std::mutex> lock(m_lock);
  TRecord& record = RecordOf(session);
  if (!Contains(record.Ended, id)) record.Ended.push_back(id);
}

CLoginHistory::TSender CLoginHistory::Follow(TSessionID session, int64_t& sender) {
  if (!m_any.load()) return TSender::kCurrent;
  const std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_records.find(session);
  if (found == m_records.end()) return TSender::kCurrent;
  const TRecord& record = found->second;
  int64_t now = sender;
  if (record.Moved && Contains(record.Former, sender)) now = record.Current;
  if (Contains(record.Ended, now)) return TSender::kEnded;
  if (now == sender) return TSender::kCurrent;
  sender = now;
  return TSender::kMoved;
}

CLoginHistory& GetLoginHistory() {
  static CLoginHistory history;
  return history;
}
