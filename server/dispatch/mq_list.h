// CMQList: the registered back-channel queues of the client sessions, one list
// for the whole server. A back-channel thread registers its session's queue
// under the session id when it starts serving and unregisters it when it stops;
// everything that sends to a reply address goes through this list, which only
// delivers to queues that are still registered.
//
// Lock order: the list, then the target queue (SendTo and SendToAll append while
// they hold the list's lock, so a queue cannot go away during the append). The
// consumers are woken after the list's lock is let go; the queues to wake are
// pinned meanwhile, and Unregister waits for that.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "messages/message_queue.h"
#include "base/ptr_vector.h"
#include "server/dispatch/reply_address.h"

// What a session was opened with: the number, the peer's address, the text
// given at login.
struct TSessionLoginInfo {
  int32_t Number = 0;
  std::string Host;
  std::string Text;
};

// One registered queue; owned by the list. Its creation links it to the queue,
// its destruction clears the link.
class CDistributorQueue {
 public:
  CDistributorQueue(TSessionID session, CBlockMessageQueue* queue);
  ~CDistributorQueue();
  CDistributorQueue(const CDistributorQueue&) = delete;
  CDistributorQueue& operator=(const CDistributorQueue&) = delete;

  TSessionID GetSession() const { return m_session; }
  CBlockMessageQueue* GetQueue() const { return m_queue; }
  // The second user of a session that two users logged in; empty when none.
  const std::string& GetSecondUser() const { return m_secondUser; }
  void SetSecondUser(std::string name) { m_secondUser = std::move(name); }
  const TSessionLoginInfo& GetLoginInfo() const { return m_loginInfo; }
  void SetLoginInfo(TSessionLoginInfo info) { m_loginInfo = std::move(info); }

 private:
  TSessionID m_session;
  CBlockMessageQueue* m_queue;
  std::string m_secondUser;
  TSessionLoginInfo m_loginInfo;
};

class CMQList : public CTPtrVector<CDistributorQueue, 16, 16> {
 public:
  CMQList() = default;
  // Reports "There are stil some registered queues" when entries remain.
  ~CMQList() override;

  // False when the session id is 0 or already registered, or the queue is null.
  bool Register(TSessionID session, CBlockMessageQueue* queue);
  // Registers the queue under a new session id and returns it; a queue
  // registered already keeps its id.
  TSessionID Register(CBlockMessageQueue& queue);
  // The session id of a registered queue, or 0.
  TSessionID GetSession(CBlockMessageQueue& queue);
  // Unregisters the queue under its session id; false when not registered.
  bool Unregister(CBlockMessageQueue& queue) { return Unregister(GetSession(queue)); }
  // Removes the session's entry; then tells the session-ended listener (the
  // database link frees the session's open queries). False when not registered.
  bool Unregister(TSessionID session);
  // Appends the message to the session's queue (with the message's recipient)
  // when it is registered. Always releases the caller's reference.
  void SendTo(TaviAPI_Namespace::CTaviMessage* message, TSessionID session);
  // The same with the recipient that the back channel writes into the message.
  void SendTo(TaviAPI_Namespace::CTaviMessage* message, TSessionID session, int64_t recipient);
  // One session of a distribution and the recipient its entry carries.
  struct TDelivery {
    TSessionID Session;
    int64_t Recipient;
  };
  // Appends a reference of the message to each registered session of the
  // deliveries, in their order, under one hold of the list's lock; then
  // releases the caller's reference.
  void SendToEach(TaviAPI_Namespace::CTaviMessage* message, const std::vector<TDelivery>& deliveries);
  // Appends a reference of the command to every registered queue in list
  // order, then releases the caller's reference.
  void SendToAll(TaviAPI_Namespace::CTaviMessage* command);
  bool IsRegistered(TSessionID session);
  // Grows whenever a session leaves the list: one found registered is still
  // there while this has not changed.
  uint64_t GetUnregisterCount() const { return m_unregisterCount.load(std::memory_order_acquire); }
  // The second user's name of a registered session (empty when it has none);
  // false when the session is not registered.
  bool SetSecondUser(TSessionID session, const std::string& name);
  bool GetSecondUser(TSessionID session, std::string& name);
  // Some registered session has a second user: without one, GetSecondUser
  // needs no look at the list.
  bool AnySecondUser() const { return m_secondUsers.load() > 0; }
  bool SetLoginInfo(TSessionID session, const TSessionLoginInfo& info);
  bool GetLoginInfo(TSessionID session, TSessionLoginInfo& info);

  // While one lives on a thread, what that thread sends to sessions is kept
  // until Flush or its end, in the order sent, and then appended to each
  // queue in one step and woken once: a batch of messages costs one lock and
  // one wake-up per receiver instead of one per message and receiver. A
  // session that is sent kWakeAtOnce messages gets them before. The worker
  // queues that take part in CWakeDeferral are woken at the flush as well.
  // While one lives on a thread, the flushes of its deferrals append to the
  // session's queue (and serve it) after every other's: a sender's own copy
  // waits for no other receiver. Each queue still gets its share in order.
  class CLastAtFlush {
   public:
    explicit CLastAtFlush(TSessionID session);
    ~CLastAtFlush();
    CLastAtFlush(const CLastAtFlush&) = delete;
    CLastAtFlush& operator=(const CLastAtFlush&) = delete;

   private:
    TSessionID m_outer;
  };

  class CDeferredSignals {
   public:
    explicit CDeferredSignals(CMQList& list);
    ~CDeferredSignals();
    CDeferredSignals(const CDeferredSignals&) = delete;
    CDeferredSignals& operator=(const CDeferredSignals&) = delete;
    // serve_idle: an idle receiver that few messages wait for is served on
    // this thread (CBlockMessageQueue::ServeDirect) instead of being woken;
    // for a caller that has nothing else to do.
    void Flush(bool serve_idle = false);

   private:
    void FlushQueues(bool serve_idle);
    CMQList& m_list;
    CDeferredSignals* m_outer;
    CWakeDeferral m_workers;
  };

  // One registered queue as the console shows it: its session, its name, what
  // it holds now and how many messages the overflow rule threw away.
  struct TQueueStatistics {
    TSessionID Session = 0;
    std::string Name;
    int32_t Count = 0;
    int64_t Trashed = 0;
  };
  // Every registered queue, in list order.
  std::vector<TQueueStatistics> GetQueueStatistics();
  // Messages trashed in the queues of sessions that have ended.
  int64_t GetEndedTrashed() const { return m_endedTrashed.load(); }

  // Called after a session's queue was unregistered (outside the list's lock).
  using SessionEndedListener = std::function<void(TSessionID)>;
  void SetSessionEndedListener(SessionEndedListener listener);

 private:
  // Under the lock: the entry of the session, or null.
  CDistributorQueue* FindEntry(TSessionID session);
  // Under the lock: appends to the entry's queue and pins it to be woken, or
  // on a thread with a deferral stages it (Stage).
  void Append(CDistributorQueue& entry, TaviAPI_Namespace::CTaviMessage* message, int64_t recipient);
  // On a thread with a deferral: keeps the message for the session until the
  // flush, or appends what the session has kept once kWakeAtOnce wait.
  void Stage(TSessionID session, TaviAPI_Namespace::CTaviMessage* message, int64_t recipient);
  // Under the lock: appends what was kept for the session in one step and pins
  // its queue to be woken; an ended session's are released. serve_behind: a
  // queue whose wake-up is on its way already is pinned too, for the flush to
  // write it when its channel is idle.
  void AppendStaged(TSessionID session, std::vector<BlockMessageEntry>& entries, bool serve_behind = false);

  // Under the lock: the entries by session.
  std::unordered_map<TSessionID, CDistributorQueue*> m_bySession;
  std::atomic<uint64_t> m_unregisterCount{0};
  // Registered entries with a second user (changed under the lock).
  std::atomic<int32_t> m_secondUsers{0};
  CXCriticalSection m_listenerLock;
  SessionEndedListener m_sessionEnded;
  std::atomic<int64_t> m_endedTrashed{0};
};

// The server's one list.
CMQList& GetMQList();
