// CDispatchThread: the single consumer of the queues "dispatch prior" (taken
// first) and "dispatch normal". It takes one message at a time under the setup
// lock (shared), checks its reply address, and routes it by kind: direct
// messages to their recipient, actions onto the action road, activities
// through their interface's translator, database queries to the database,
// database answers back to the asking session, state queries to the answers
// built from the runtime state.
//
// The action road: DispatchAction (the top, once per queued action),
// DispatchStep (one step for one action, again for each immediate follow-up)
// and FanOut (what happens to a carried-out action). The generation limit
// MaxTranslateDepth cuts a chain of follow-ups; the step limit
// MaxTranslateAtOneStep puts an action back into the normal queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "messages/message_queue.h"
#include "base/thread.h"
#include "messages/action.h"
#include "messages/query_messages.h"
#include "server/dispatch/reply_address.h"
#include "server/dispatch/resource_dispatcher.h"
#include "server/scheduler/tavi_timer.h"

class CDispatchServices;
class CDispatchSetup;
class CDispatchUser;
class TNamedAction;
class TaviServerGlobalVarsRef;

// A refused rights check. type: 0 video input, 1 PTZ head, 2 video sensor, 3
// video output, 4 output contact, 5 unknown user.
class EDispatcherException : public std::runtime_error {
 public:
  EDispatcherException(bool unknownUser, int32_t type)
      : std::runtime_error("rights check refused"), UnknownUser(unknownUser), Type(type) {}
  bool UnknownUser;
  int32_t Type;
};

// The dispatcher counters in the order the pipe command reports them.
enum TDispatchCounter : int32_t {
  COUNTER_MESSAGES = 0,
  COUNTER_DIRECT_MESSAGES,
  COUNTER_ACTIVITIES,
  COUNTER_ACTIONS,
  COUNTER_STATE_QUERIES,
  COUNTER_DATABASE_QUERIES,
  COUNTER_SERVER_1,
  COUNTER_SERVER_2,
  COUNTER_DROPPED_ACTIONS,
  DISPATCH_COUNTER_COUNT
};

class CDispatchThread : public CThread {
 public:
  // The setup in force, fetched again for every message (null: none).
  using SetupSource = std::function<CDispatchSetup*()>;

  // globals: the directory with the setup lock, the worker semaphore and the
  // setup-change (reset) event; services: the neighbours.
  CDispatchThread(TaviServerGlobalVarsRef& globals, CDispatchServices& services, SetupSource setups);

  const char* GetTypeName() const override { return "CDispatchThread"; }

  // Take over the caller's reference; a null message is ignored. Any thread.
  void PostNormal(TaviAPI_Namespace::CTaviMessage* message);
  void PostPrior(TaviAPI_Namespace::CTaviMessage* message);
  void ClearQueues();
  bool GetStatistics(int32_t& priorCount, int32_t& priorHighest, int32_t& normalCount, int32_t& normalHighest,
                     int32_t& averageTime, int32_t& highestTime);
  // Under the setup lock: the user of that name exists, is intact and the
  // digest of the password matches its stored digest (any letter case).
  bool CheckLogin(int64_t& userId, const char* name, const char* password);
  // Under the setup lock: the id of the user of that name (any letter case).
  bool FindUserID(const char* name, int64_t& userId);

  // Whole 64-bit values, readable from any thread.
  uint64_t GetCounter(TDispatchCounter counter) const { return m_counters[counter].load(); }
  // One more report of the server's own counters (errors, warnings).
  void CountReport(TDispatchCounter counter) { Count(counter); }

  // One message from "dispatch prior", else from "dispatch normal", handled as
  // the loop does; false when both are empty.
  bool HandleOneQueued();
  // Messages the loop handles per wake before it looks at stop and setup change.
  static constexpr int32_t kMessagesPerRound = 256;
  static constexpr int32_t kFlushEvery = 64;
  // Normal messages taken out of the queue and not handled yet.
  int32_t GetTakenCount() const { return m_takenCount.load(std::memory_order_relaxed); }
  // Handles one message under the setup lock; takes over its reference. An
  // exception is logged and the message dropped.
  void HandleMessage(TaviAPI_Namespace::CTaviMessage* message);
  // Handles up to max queued messages as the loop's round does: the setup lock
  // stays taken from one message to the next until a writer waits for it.
  // flush: called whenever the input runs empty (with true) and after every
  // kFlushEvery messages (false). How many were handled.
  int32_t HandleRound(int32_t max, const std::function<void(bool idle)>& flush = nullptr);
  // For a thread that posted to the normal queue under a CWakeDeferral and has
  // not flushed it yet (a session reader after one receive): while the
  // dispatcher thread waits idle, runs the round that thread would run, here,
  // over what is queued (at most kMessagesPerLentRound messages), in place of
  // this thread's deferred wake-up of it; what is left wakes it once. False
  // when nothing ran: the caller's flush wakes the dispatcher thread as before.
  bool RunRoundHere();
  static constexpr int32_t kMessagesPerLentRound = 32;
  // The dispatcher thread waits without end and lends the role meanwhile.
  bool LendsRole() const { return m_roleFree.load(); }

  // The road (setup lock held, dispatcher thread). The caller of DispatchAction
  // and FanOut keeps its reference; DispatchStep takes one over.
  bool DispatchAction(TaviAPI_Namespace::CAction* action);
  bool DispatchStep(TaviAPI_Namespace::CAction* action, int32_t& dropped, TNamedAction* named);
  bool FanOut(TaviAPI_Namespace::CAction* action, int32_t& dropped, TNamedAction* named);
  bool CheckRights(TaviAPI_Namespace::CAction* action);
  bool TransferToClient(TaviAPI_Namespace::CTaviMessage* message);

  // The foreign-product bridges: callbacks registered at the start of the
  // loop, unregistered (and the server lists emptied) at its end.
  void StartForeignBridges();
  void StopForeignBridges();
  // Hands both bridges the server lists of the setup in force.
  void ApplyForeignServerLists();
  CDispatchServices& Services() { return m_services; }

  CMessageQueue& NormalQueue() { return m_normal; }
  CMessageQueue& PriorQueue() { return m_prior; }
  // The action on the road and the action whose consequences are dispatched.
  TaviAPI_Namespace::CAction* GetCurrentAction() const { return m_currentAction; }
  TaviAPI_Namespace::CAction* GetTriggerAction() const { return m_triggerAction; }

 protected:
  ~CDispatchThread() override;
  void Execute() override;

 private:
  // The next message in queue order: the prior queue first, then what was
  // taken from the normal queue, then a new take of at most limit; null when
  // there is none.
  TaviAPI_Namespace::CTaviMessage* NextMessage(int32_t limit);
  bool InputEmpty() const {
    return m_prior.GetCount() == 0 && m_normal.GetCount() == 0 && GetTakenCount() == 0;
  }
  // Releases what was taken and not handled.
  void DropTaken();
  // HandleRound with the receivers' deferred signals, flushed as the round asks.
  int32_t RunRound(int32_t max);
  void UnlockSetup();
  void Count(TDispatchCounter counter, int64_t delta = 1) {
    m_counters[counter].fetch_add(static_cast<uint64_t>(delta));
  }
  void Route(TaviAPI_Namespace::CTaviMessage* message);
  // A message read before a setup update moved its session's login goes on
  // under the login's id now; one read before an update ended the login is
  // refused ("User N unknown!").
  bool FollowLogin(TaviAPI_Namespace::CTaviMessage* message);
  void CheckReplyAddress(TaviAPI_Namespace::CTaviMessage* message);
  bool MaySendDirect(TaviAPI_Namespace::CTaviMessage* message);
  bool MayQueryDatabase(TaviAPI_Namespace::CTaviMessage* query);
  void DispatchActivity(TaviAPI_Namespace::CActivity* activity);
  void DispatchDatabaseQuery(TaviAPI_Namespace::CTaviMessage* query);
  void SendDatabaseAnswer(TaviAPI_Namespace::CTaviMessage* answer);
  void DispatchStateQuery(TaviAPI_Namespace::CTaviMessage* query);
  TaviAPI_Namespace::CStateAnswer* AnswerSpecialQuery(TaviAPI_Namespace::CTaviMessage* query, bool& send);
  // The recording-product bridge's failover entry; null when it reports none.
  TaviAPI_Namespace::CStateAnswer* AnswerFailoverQuery(int32_t index);
  void CheckResourceRights(TaviAPI_Namespace::CAction* action, CDispatchUser* user, CDispatchUser* second);
  // While camera priority control is on: a camera control action of a user
  // who may not steer the camera is refused as a PTZ right failure.
  void CheckCameraPriority(TaviAPI_Namespace::CAction* action);
  // Replaces an ActionByName by its named action's action (reference for the
  // caller) and reports failures; null when it cannot be resolved.
  TaviAPI_Namespace::CAction* ResolveNamedAction(TaviAPI_Namespace::CAction* action, TNamedAction*& named);
  // CheckRights with the refusal reported; false when the action may not go on.
  bool SenderMayDispatch(TaviAPI_Namespace::CAction* action);
  // A foreign camera control action on a virtual PTZ channel: the native
  // action for the camera on the channel's monitor runs at once (true).
  bool FollowVirtualPTZ(TaviAPI_Namespace::CAction* action, int32_t& dropped);
  // The resource dispatcher's answer; true for kinds without one here.
  bool DispatchToResource(TaviAPI_Namespace::CAction* action);
  void DrainFollowUps(TaviAPI_Namespace::CAction* action, int32_t& dropped);
  // A time range started: the range before it ends first (logged and
  // distributed, not dispatched).
  void EndPreviousTimeRange(TaviAPI_Namespace::CAction* started, int32_t& dropped);
  void Trace(TaviAPI_Namespace::CTaviMessage* message);
  // After a contact change or an event's start or stop: announces every
  // relation whose condition became true.
  void CheckRelations(TaviAPI_Namespace::CAction* action);

  TaviServerGlobalVarsRef& m_globals;
  CDispatchServices& m_services;
  SetupSource m_setups;
  CMessageQueue m_normal{"dispatch normal"};
  CMessageQueue m_prior{"dispatch prior"};
  CMessageQueue m_followUps{"dispatch aux"};
  // Taken from the normal queue in one step (dispatcher thread only); the
  // messages from m_takenNext on wait.
  std::vector<TaviAPI_Namespace::CTaviMessage*> m_taken;
  size_t m_takenNext = 0;
  std::atomic<int32_t> m_takenCount{0};  // what of m_taken waits, for any thread
  // Set by ClearQueues: what was taken goes too.
  std::atomic<bool> m_dropTaken{false};
  CDispatchContext m_context;
  CDispatchSetup* m_setup = nullptr;
  TaviAPI_Namespace::CAction* m_currentAction = nullptr;
  TaviAPI_Namespace::CAction* m_triggerAction = nullptr;
  int32_t m_stepCount = 0;
  // The setup lock is held shared by this thread; kept after a message while
  // a round asks for it.
  bool m_setupLocked = false;
  bool m_keepSetupLock = false;
  // The last reply address found registered, and the list's unregister count then.
  TSessionID m_knownSession = 0;
  uint64_t m_knownUnregistered = 0;
  std::atomic<uint64_t> m_counters[DISPATCH_COUNTER_COUNT] = {};
  // Processing time per message.
  TTaviTimerStatistics m_statistics;
  // The end of the last message's measurement while a round goes on without
  // a flush since; -1 when the next one reads the clock itself.
  int64_t m_roundClock = -1;
  // Held by whoever runs rounds: the dispatcher thread, except while it waits
  // idle (m_roleFree set), when a poster may take it for one round.
  std::mutex m_role;
  std::atomic<bool> m_roleFree{false};
};
