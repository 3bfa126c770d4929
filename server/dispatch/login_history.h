// What setup updates did to the logins of sessions. A session stamps each
// message it reads with the id of its login; a setup update may then move the
// login to the id the new setup gives its user, or end it. The dispatcher
// asks here for every message of a session: a message read before a move goes
// on under the login's id now, one read before the end is refused. Only
// sessions that an update touched have a record; the newest kSessionsKept are
// kept (their messages are handled long before).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/dispatch/reply_address.h"

class CLoginHistory {
 public:
  static constexpr size_t kSessionsKept = 4096;

  enum class TSender {
    kCurrent,  // the id of the login as it is
    kMoved,    // an id the login had before: the sender is now its id
    kEnded,    // the login was ended by an update
  };

  // The session's login went from one id to another.
  void Moved(TSessionID session, int64_t from, int64_t to);
  // The session's login under the id was ended.
  void Ended(TSessionID session, int64_t id);
  // What became of the sender of a message of the session; kMoved sets
  // `sender` to the login's id now.
  TSender Follow(TSessionID session, int64_t& sender);

 private:
  struct TRecord {
    bool Moved = false;
    int64_t Current = 0;
    std::vector<int64_t> Former;
    std::vector<int64_t> Ended;
  };
  // Under the lock; made (and the oldest dropped) on first use.
  TRecord& RecordOf(TSessionID session);

  std::mutex m_lock;
  std::unordered_map<TSessionID, TRecord> m_records;
  std::deque<TSessionID> m_order;
  std::atomic<bool> m_any{false};
};

CLoginHistory& GetLoginHistory();
