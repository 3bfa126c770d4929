#include "server/dispatch/mq_list.h"

#include <vector>

#include "base/debug_out.h"
#include "messages/query_messages.h"

using TaviAPI_Namespace::CDataBaseAnswer;
using TaviAPI_Namespace::CDataBaseQuery;
using TaviAPI_Namespace::CStateQuery;
using TaviAPI_Namespace::CTaviMessage;

namespace {
std::atomic<TSessionID> g_nextSessionID{0};

// The thread's innermost deferral and the queues that wait for a wake-up.
thread_local CMQList::CDeferredSignals* t_deferral = nullptr;
thread_local std::vector<TSessionID> t_unsignalled;
// Queues pinned under the list's lock to be woken once it is let go.
thread_local std::vector<CBlockMessageQueue*> t_toWake;

// Wakes the consumers of the pinned queues (claimed ones, or those whose
// wake-up the deferral's flush claims now) and unpins them. The sender threads
// that serve them are kicked once each at the deferral's flush.
void WakePinned(bool claimed) {
  for (CBlockMessageQueue* queue : t_toWake) {
    if (claimed || queue->ClaimSignal()) queue->Wake();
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
    WakePinned(true);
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
    {
      CAutoLock<CMQList> lock(*this);
      for (const TDelivery& delivery : deliveries) {
        if (CDistributorQueue* entry = FindEntry(delivery.Session)) {
          Append(*entry, message, delivery.Recipient);
          --unused;
        }
      }
    }
    WakePinned(true);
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
  WakePinned(true);
  command->Release();
}

void CMQList::Append(CDistributorQueue& entry, CTaviMessage* message, int64_t recipient) {
  CBlockMessageQueue* queue = entry.GetQueue();
  switch (queue->AddMessageForWake(message, recipient, t_deferral == nullptr)) {
    case CBlockMessageQueue::EWake::kNow:
      queue->Pin();
      t_toWake.push_back(queue);
      break;
    case CBlockMessageQueue::EWake::kLater:
      t_unsignalled.push_back(entry.GetSession());
      break;
    case CBlockMessageQueue::EWake::kNone:
      break;
  }
}

CMQList::CDeferredSignals::CDeferredSignals(CMQList& list) : m_list(list), m_outer(t_deferral) {
  t_deferral = this;
}

CMQList::CDeferredSignals::~CDeferredSignals() {
  t_deferral = m_outer;
  if (m_outer == nullptr) Flush();
}

void CMQList::CDeferredSignals::Flush() {
  // The clients first: the worker threads' wake-ups are not waited for by anyone.
  if (!t_unsignalled.empty()) FlushQueues();
  m_workers.Flush();
}

void CMQList::CDeferredSignals::FlushQueues() {
  {
    // A queue unregistered meanwhile is not looked at again.
    CAutoLock<CMQList> lock(m_list);
    for (TSessionID session : t_unsignalled) {
      if (CDistributorQueue* entry = m_list.FindEntry(session)) {
        entry->GetQueue()->Pin();
        t_toWake.push_back(entry->GetQueue());
      }
    }
  }
  t_unsignalled.clear();
  WakePinned(false);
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
