#include "server/dispatch/mq_list.h"

#include <unordered_map>
#include <vector>

#include "base/debug_out.h"
#include "messages/query_messages.h"
#include "server/hop_trace.h"

using TaviAPI_Namespace::CDataBaseAnswer;
using TaviAPI_Namespace::CDataBaseQuery;
using TaviAPI_Namespace::CStateQuery;
using TaviAPI_Namespace::CTaviMessage;

namespace {
std::atomic<TSessionID> g_nextSessionID{0};

// The thread's innermost deferral.
thread_local CMQList::CDeferredSignals* t_deferral = nullptr;

// What a thread with a deferral sends waits here, per session in the order
// sent, until the flush appends each session's share to its queue at once.
class CStagedSends {
 public:
  struct TSession {
    TSessionID Session = 0;
    std::vector<BlockMessageEntry> Entries;
  };
  // Takes over the caller's reference; the session's entries.
  std::vector<BlockMessageEntry>& Add(TSessionID session, CTaviMessage* message, int64_t recipient) {
    TSession& staged = Find(session);
    staged.Entries.emplace_back(message, recipient);
    return staged.Entries;
  }
  bool Empty() const { return m_used == 0; }
  // Each session with entries, in the order first sent to except that `last`
  // comes last; then empty.
  template <class Each>
  void TakeEach(TSessionID last, Each each) {
    size_t lastAt = m_used;
    for (size_t i = 0; i < m_used; ++i) {
      if (last != 0 && m_sessions[i].Session == last) {
        lastAt = i;
        continue;
      }
      if (!m_sessions[i].Entries.empty()) each(m_sessions[i]);
      m_sessions[i].Entries.clear();
    }
    if (lastAt < m_used) {
      if (!m_sessions[lastAt].Entries.empty()) each(m_sessions[lastAt]);
      m_sessions[lastAt].Entries.clear();
    }
    m_used = 0;
    m_next = 0;
    m_index.clear();
  }

 private:
  static constexpr size_t kScanAtMost = 16;
  TSession& Find(TSessionID session) {
    // A fan-out sends to the same sessions in the same order again and again.
    if (m_next < m_used && m_sessions[m_next].Session == session) return m_sessions[m_next++];
    size_t found = m_used;
    if (m_used <= kScanAtMost) {
      for (size_t i = 0; i < m_used; ++i) {
        if (m_sessions[i].Session == session) found = i;
      }
    } else if (const auto known = m_index.find(session); known != m_index.end()) {
      found = known->second;
    }
    if (found == m_used) {
      if (m_used == m_sessions.size()) m_sessions.emplace_back();
      m_sessions[m_used].Session = session;
      ++m_used;
      if (m_used > kScanAtMost) {
        if (m_index.empty()) {
          for (size_t i = 0; i < m_used; ++i) m_index.emplace(m_sessions[i].Session, i);
        } else {
          m_index.emplace(session, found);
        }
      }
    }
    m_next = found + 1;
    return m_sessions[found];
  }

  std::vector<TSession> m_sessions;  // the first m_used are in use
  size_t m_used = 0;
  size_t m_next = 0;  // where the next send is looked for first
  std::unordered_map<TSessionID, size_t> m_index;  // beyond kScanAtMost sessions
};
thread_local CStagedSends t_staged;
// The session a flush on this thread appends to last (CLastAtFlush).
thread_local TSessionID t_lastAtFlush = 0;
// Queues pinned under the list's lock to be woken once it is let go.
thread_local std::vector<CBlockMessageQueue*> t_toWake;
// Queues a flush appended to behind a wake-up on its way, pinned the same way:
// an idle flush writes them itself while their channel has not started on them.
thread_local std::vector<CBlockMessageQueue*> t_behindWake;

// A flush that may serve idle consumers serves those of at most this many
// messages, and at most this many consumers: the sender threads keep a burst
// and a wide fan-out.
constexpr int32_t kServeOnFlushAtMost = CBlockMessageQueue::kServeAtMost;
constexpr size_t kServedPerFlush = 16;
// A queue whose wake-up is on its way holds what an earlier flush left to a
// sender thread that has not run yet: waiting longer only makes it older, so
// its oldest are written whatever waits behind them.
constexpr int32_t kServeBehindWakeAtMost = CBlockMessageQueue::kAnyCount;
// A flush with more to do (a busy one) still writes for so few receivers, of
// so few messages each, itself when each one's sender thread sleeps: for one
// receiver (and the sender's own copy) a wake-up and a thread switch cost
// more than such writes. Longer runs go to the sender threads, which write
// them while this thread goes on with its input.
constexpr size_t kServeAsleepReceivers = 2;
constexpr int32_t kServeAsleepAtMost = 4;

hoptrace::EServe TraceKey(CBlockMessageQueue::EDirect outcome) {
  switch (outcome) {
    case CBlockMessageQueue::EDirect::kServed: return hoptrace::kServedInline;
    case CBlockMessageQueue::EDirect::kEmpty: return hoptrace::kFoundEmpty;
    case CBlockMessageQueue::EDirect::kNoConsumer: return hoptrace::kNoConsumer;
    case CBlockMessageQueue::EDirect::kTooMany: return hoptrace::kTooMany;
    case CBlockMessageQueue::EDirect::kRefused: return hoptrace::kRefused;
    case CBlockMessageQueue::EDirect::kLeft: return hoptrace::kLeft;
    case CBlockMessageQueue::EDirect::kMoreCame: return hoptrace::kMoreCame;
  }
  return hoptrace::kLeft;
}

// Wakes the consumers of the pinned queues, whose wake-ups were claimed, and
// unpins them. The sender threads that serve them are kicked once each at the
// deferral's flush. serve_idle: idle consumers are served here instead.
void WakePinned(bool serve_idle = false) {
  size_t served = 0;
  // The older messages first. Whatever is not written here the wake-up on its
  // way finds.
  for (CBlockMessageQueue* queue : t_behindWake) {
    if (serve_idle && served < kServedPerFlush) {
      const CBlockMessageQueue::EDirect outcome = queue->TryServeDirect(kServeBehindWakeAtMost);
      hoptrace::StampServe(hoptrace::BehindWake(TraceKey(outcome)));
      if (outcome == CBlockMessageQueue::EDirect::kServed || outcome == CBlockMessageQueue::EDirect::kEmpty) ++served;
    }
    queue->Unpin();
  }
  t_behindWake.clear();
  const bool few = !serve_idle && t_toWake.size() <= kServeAsleepReceivers;
  for (CBlockMessageQueue* queue : t_toWake) {
    if (few) {
      const CBlockMessageQueue::EDirect outcome = queue->TryServeAsleep(kServeAsleepAtMost);
      hoptrace::StampServe(hoptrace::Asleep(TraceKey(outcome)));
      if (outcome != CBlockMessageQueue::EDirect::kServed && outcome != CBlockMessageQueue::EDirect::kEmpty)
        queue->Wake();
    } else if (serve_idle && served < kServedPerFlush) {
      const CBlockMessageQueue::EDirect outcome = queue->TryServeDirect(kServeOnFlushAtMost);
      hoptrace::StampServe(TraceKey(outcome));
      if (outcome == CBlockMessageQueue::EDirect::kServed || outcome == CBlockMessageQueue::EDirect::kEmpty) {
        ++served;
      } else {
        queue->Wake();
      }
    } else {
      hoptrace::StampServe(serve_idle ? hoptrace::kWokenOverLimit : hoptrace::kWokenBusyFlush);
      queue->Wake();
    }
    queue->Unpin();
  }
  t_toWake.clear();
}

CDataBaseAnswer* AsDatabaseAnswer(CTaviMessage* message) {
  return message->GetKind() == TaviAPI_Namespace::TAVI_KIND_DATABASE_ANSWER
             ? static_cast<CDataBaseAnswer*>(message)
             : nullptr;
}
}  // namespace

TSessionID NewSessionID() {
  for (;;) {
    const TSessionID id = ++g_nextSessionID;
    if (id != 0 && id != kTextServerSessionID) return id;
  }
}

TSessionID GetAnswerAddress(const CTaviMessage* message) {
  void* slot = nullptr;
  switch (message->GetKind()) {
    case TaviAPI_Namespace::TAVI_KIND_STATE_QUERY:
      slot = static_cast<const CStateQuery*>(message)->GetAnswerTo();
      break;
    case TaviAPI_Namespace::TAVI_KIND_DATABASE_QUERY:
      slot = static_cast<const CDataBaseQuery*>(message)->GetAnswerTo();
      break;
    case TaviAPI_Namespace::TAVI_KIND_DATABASE_ANSWER:
      slot = AsDatabaseAnswer(const_cast<CTaviMessage*>(message))->GetAnswerTo();
      break;
    default:
      return 0;
  }
  return static_cast<TSessionID>(reinterpret_cast<uintptr_t>(slot));
}

void SetAnswerAddress(CTaviMessage* message, TSessionID session) {
  void* slot = reinterpret_cast<void*>(static_cast<uintptr_t>(session));
  switch (message->GetKind()) {
    case TaviAPI_Namespace::TAVI_KIND_STATE_QUERY:
      static_cast<CStateQuery*>(message)->SetAnswerTo(slot);
      break;
    case TaviAPI_Namespace::TAVI_KIND_DATABASE_QUERY:
      static_cast<CDataBaseQuery*>(message)->SetAnswerTo(slot);
      break;
    case TaviAPI_Namespace::TAVI_KIND_DATABASE_ANSWER:
      AsDatabaseAnswer(message)->SetAnswerTo(slot);
      break;
    default:
      break;
  }
}

CDistributorQueue::CDistributorQueue(TSessionID session, CBlockMessageQueue* queue)
    : m_session(session), m_queue(queue) {
  m_queue->SetRegistration(this, session);
}

CDistributorQueue::~CDistributorQueue() { m_queue->SetRegistration(nullptr); }

CMQList::~CMQList() {
  if (Count() > 0) DebugOutError("There are stil some registered queues\n");
  m_bySession.clear();
  Clear();
}

CDistributorQueue* CMQList::FindEntry(TSessionID session) {
  const auto found = m_bySession.find(session);
  return found != m_bySession.end() ? found->second : nullptr;
}

bool CMQList::Register(TSessionID session, CBlockMessageQueue* queue) {
  if (session == 0 || queue == nullptr) return false;
  CAutoLock<CMQList> lock(*this);
  if (FindEntry(session) != nullptr) return false;
  auto* entry = new CDistributorQueue(session, queue);
  Add(entry);
  m_bySession.emplace(session, entry);
  return true;
}

TSessionID CMQList::Register(CBlockMessageQueue& queue) {
  CAutoLock<CMQList> lock(*this);
  if (const TSessionID known = GetSession(queue); known != 0) return known;
  const TSessionID session = NewSessionID();
  auto* entry = new CDistributorQueue(session, &queue);
  Add(entry);
  m_bySession.emplace(session, entry);
  return session;
}

TSessionID CMQList::GetSession(CBlockMessageQueue& queue) {
  // Entries set and clear the queue's id under the lock; a session thread asks
  // for every message it reads, so this takes no lock of its own.
  return queue.GetRegisteredId();
}

bool CMQList::Unregister(TSessionID session) {
  CBlockMessageQueue* queue = nullptr;
  {
    CAutoLock<CMQList> lock(*this);
    CDistributorQueue* entry = FindEntry(session);
    if (entry == nullptr) return false;
    queue = entry->GetQueue();
    m_endedTrashed.fetch_add(queue->GetDroppedCount());
    m_unregisterCount.fetch_add(1, std::memory_order_release);
    if (!entry->GetSecondUser().empty()) m_secondUsers.fetch_sub(1);
    m_bySession.erase(session);
    RemoveElement(entry);
    delete entry;
  }
  // A producer that found it registered may still be setting its event.
  queue->WaitUnpinned();
  SessionEndedListener listener;
  {
    CAutoCriticalSection lock(m_listenerLock);
    listener = m_sessionEnded;
  }
  if (listener) listener(session);
  return true;
}

void CMQList::SendTo(CTaviMessage* message, TSessionID session) {
  if (message != nullptr) SendTo(message, session, message->GetRecipient());
}

void CMQList::SendTo(CTaviMessage* message, TSessionID session, int64_t recipient) {
  if (message == nullptr) return;
  if (t_deferral != nullptr && session != 0) {
    Stage(session, message, recipient);
    WakePinned();
    return;
  }
  bool appended = false;
  {
    CAutoLock<CMQList> lock(*this);
    if (CDistributorQueue* entry = session != 0 ? FindEntry(session) : nullptr) {
      // The queue takes over the caller's reference.
      Append(*entry, message, recipient);
      appended = true;
    }
  }
  if (appended) {
    WakePinned();
  } else {
    message->Release();
  }
}

void CMQList::SendToEach(CTaviMessage* message, const std::vector<TDelivery>& deliveries) {
  if (message == nullptr) return;
  if (!deliveries.empty()) {
    // One reference per delivery in one step; those of ended sessions go back.
    int32_t unused = static_cast<int32_t>(deliveries.size());
    message->AddRef(unused);
    if (t_deferral != nullptr) {
      for (const TDelivery& delivery : deliveries) Stage(delivery.Session, message, delivery.Recipient);
      unused = 0;
    } else {
      CAutoLock<CMQList> lock(*this);
      for (const TDelivery& delivery : deliveries) {
        if (CDistributorQueue* entry = FindEntry(delivery.Session)) {
          Append(*entry, message, delivery.Recipient);
          --unused;
        }
      }
    }
    WakePinned();
    while (unused-- > 0) message->Release();
  }
  message->Release();
}

void CMQList::SendToAll(CTaviMessage* command) {
  if (command == nullptr) return;
  {
    CAutoLock<CMQList> lock(*this);
    const int64_t recipient = command->GetRecipient();
    ForEach([this, command, recipient](CDistributorQueue* entry) {
      command->AddRef();
      Append(*entry, command, recipient);
    });
  }
  WakePinned();
  command->Release();
}

void CMQList::Append(CDistributorQueue& entry, CTaviMessage* message, int64_t recipient) {
  if (t_deferral != nullptr) {
    Stage(entry.GetSession(), message, recipient);
    return;
  }
  CBlockMessageQueue* queue = entry.GetQueue();
  if (queue->AddMessageForWake(message, recipient, true) == CBlockMessageQueue::EWake::kNow) {
    queue->Pin();
    t_toWake.push_back(queue);
  }
}

void CMQList::Stage(TSessionID session, CTaviMessage* message, int64_t recipient) {
  std::vector<BlockMessageEntry>& entries = t_staged.Add(session, message, recipient);
  // A long run waits no longer than an unsignalled queue would; the caller
  // wakes it after letting go of the list.
  if (entries.size() < static_cast<size_t>(CBlockMessageQueue::kWakeAtOnce)) return;
  CAutoLock<CMQList> lock(*this);
  AppendStaged(session, entries);
}

void CMQList::AppendStaged(TSessionID session, std::vector<BlockMessageEntry>& entries, bool serve_behind) {
  CDistributorQueue* entry = FindEntry(session);
  if (entry == nullptr) {
    entries.clear();  // an ended session: the references go back
    return;
  }
  CBlockMessageQueue* queue = entry->GetQueue();
  if (queue->AddEntriesForWake(entries)) {
    queue->Pin();
    t_toWake.push_back(queue);
  } else {
    hoptrace::StampServe(hoptrace::kBehindWake);
    if (serve_behind) {
      queue->Pin();
      t_behindWake.push_back(queue);
    }
  }
}

CMQList::CLastAtFlush::CLastAtFlush(TSessionID session) : m_outer(t_lastAtFlush) { t_lastAtFlush = session; }

CMQList::CLastAtFlush::~CLastAtFlush() { t_lastAtFlush = m_outer; }

CMQList::CDeferredSignals::CDeferredSignals(CMQList& list) : m_list(list), m_outer(t_deferral) {
  t_deferral = this;
}

CMQList::CDeferredSignals::~CDeferredSignals() {
  t_deferral = m_outer;
  if (m_outer == nullptr) Flush();
}

void CMQList::CDeferredSignals::Flush(bool serve_idle) {
  // The clients first: the worker threads' wake-ups are not waited for by anyone.
  if (!t_staged.Empty()) FlushQueues(serve_idle);
  m_workers.Flush();
}

void CMQList::CDeferredSignals::FlushQueues(bool serve_idle) {
  {
    // A session that ended meanwhile gets nothing.
    CAutoLock<CMQList> lock(m_list);
    t_staged.TakeEach(t_lastAtFlush, [this, serve_idle](CStagedSends::TSession& staged) {
      m_list.AppendStaged(staged.Session, staged.Entries, serve_idle);
    });
  }
  WakePinned(serve_idle);
}

std::vector<CMQList::TQueueStatistics> CMQList::GetQueueStatistics() {
  std::vector<TQueueStatistics> queues;
  CAutoLock<CMQList> lock(*this);
  ForEach([&queues](CDistributorQueue* entry) {
    const CBlockMessageQueue& queue = *entry->GetQueue();
    queues.push_back({entry->GetSession(), queue.GetName(), queue.GetCount(), queue.GetDroppedCount()});
  });
  return queues;
}

bool CMQList::IsRegistered(TSessionID session) {
  if (session == 0) return false;
  CAutoLock<CMQList> lock(*this);
  return FindEntry(session) != nullptr;
}

bool CMQList::SetSecondUser(TSessionID session, const std::string& name) {
  CAutoLock<CMQList> lock(*this);
  CDistributorQueue* entry = FindEntry(session);
  if (entry == nullptr) return false;
  m_secondUsers.fetch_add((name.empty() ? 0 : 1) - (entry->GetSecondUser().empty() ? 0 : 1));
  entry->SetSecondUser(name);
  return true;
}

bool CMQList::GetSecondUser(TSessionID session, std::string& name) {
  name.clear();
  if (session == 0) return false;
  CAutoLock<CMQList> lock(*this);
  CDistributorQueue* entry = FindEntry(session);
  if (entry == nullptr) return false;
  name = entry->GetSecondUser();
  return true;
}

bool CMQList::SetLoginInfo(TSessionID session, const TSessionLoginInfo& info) {
  CAutoLock<CMQList> lock(*this);
  CDistributorQueue* entry = FindEntry(session);
  if (entry == nullptr) return false;
  entry->SetLoginInfo(info);
  return true;
}

bool CMQList::GetLoginInfo(TSessionID session, TSessionLoginInfo& info) {
  CAutoLock<CMQList> lock(*this);
  CDistributorQueue* entry = session != 0 ? FindEntry(session) : nullptr;
  if (entry == nullptr) return false;
  info = entry->GetLoginInfo();
  return true;
}

void CMQList::SetSessionEndedListener(SessionEndedListener listener) {
  CAutoCriticalSection lock(m_listenerLock);
  m_sessionEnded = std::move(listener);
}

CMQList& GetMQList() {
  static CMQList list;
  return list;
}
