/*
 * Takes queued messages one by one and steers each to its handler while holding the setup lock
 * shared. A message travels from NextMessage through HandleMessage, which follows moved logins and
 * checks the reply address, to Route, which picks the path by kind. Rounds run on the dispatcher
 * thread or, while that thread waits idle, on a posting thread; m_role keeps the two apart and so
 * guards the unsynchronized members such as m_taken, m_setupLocked and m_roundClock. References
 * are counted by hand: HandleMessage releases the one it was given, so a path that passes the
 * message on adds its own first.
 */
#include "server/dispatch/dispatch_thread.h"

#include "server/dispatch/camera_priority.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <strings.h>

#include "base/debug_out.h"
#include "base/md5.h"
#include "compat/wait.h"
#include "messages/actions/actions.h"
#include "messages/queries/query_classes.h"
#include "server/bridges/opc/opc_bridge.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/login_history.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/state_answers.h"
#include "server/global_vars.h"
#include "server/hop_trace.h"
#include "server/plugins/condition_bridge.h"
#include "server/plugins/text_action_bridge.h"
#include "server/server_options.h"

using namespace TaviAPI_Namespace;

namespace {
// Special state queries the dispatcher answers itself.
constexpr int32_t QUERY_THRESHOLD_VALUE = 80;
constexpr int32_t QUERY_SERVER_START_TIME = 120;
constexpr int32_t QUERY_DATABASE_CREATION_TIME = 121;
constexpr int32_t QUERY_IP_FAILOVER_INFO = 130;
// Database query kinds that only the all-queries right opens.
constexpr int32_t DB_QUERY_RESTRICTED_1 = 13;
constexpr int32_t DB_QUERY_RESTRICTED_2 = 14;
}  // namespace

CDispatchThread::CDispatchThread(TaviServerGlobalVarsRef& globals, CDispatchServices& services,
                                 SetupSource setups)
    : CThread(true), m_globals(globals), m_services(services), m_setups(std::move(setups)),
      m_context(services, m_followUps) {
  // A session posting what one receive brought wakes the dispatcher once.
  m_normal.SetDeferredWake(true);
  SetCurrentDispatcher(this);
}

CDispatchThread::~CDispatchThread() {
  // The global pointer goes first, so that it no longer names this object while its queues are
  // being emptied. Messages in m_taken have left the normal queue, so clearing that queue would
  // not release them; DropTaken does.
  ClearCurrentDispatcher(this);
  DropTaken();
  m_prior.Clear();
  m_normal.Clear();
  m_followUps.Clear();
}

void CDispatchThread::PostNormal(CTaviMessage* message) {
  hoptrace::Stamp(hoptrace::kReceived, message);
  if (message != nullptr) m_normal.AddMessage(message);
}

void CDispatchThread::PostPrior(CTaviMessage* message) {
  if (message != nullptr) m_prior.AddMessage(message);
}

void CDispatchThread::ClearQueues() {
  // m_taken belongs to whoever runs the round and has no lock of its own, so a foreign thread just
  // leaves a flag here; NextMessage does the dropping at its next call.
  m_dropTaken.store(true);
  m_normal.Clear();
  m_prior.Clear();
}

// The normal count is the sum of both places: with 5 messages in the queue and 3 in m_taken it
// reports 8. The highest value stays as the queue keeps it, without the taken ones.
bool CDispatchThread::GetStatistics(int32_t& priorCount, int32_t& priorHighest, int32_t& normalCount,
                                    int32_t& normalHighest, int32_t& averageTime, int32_t& highestTime) {
  m_prior.GetStatistics(priorCount, priorHighest);
  m_normal.GetStatistics(normalCount, normalHighest);
  // Taken out for handling and not handled yet: still waiting.
  normalCount += GetTakenCount();
  m_statistics.Get(averageTime, highestTime);
  return true;
}

// userId is written on success alone; after a false return the caller's value is unchanged. The
// setup pointer and the user found through it are used under the lock, because a setup update may
// replace them once it is released.
bool CDispatchThread::CheckLogin(int64_t& userId, const char* name, const char* password) {
  if (name == nullptr) return false;
  CAutoMultiLock lock(m_globals.GetSetupLock());
  CDispatchSetup* setup = m_setups ? m_setups() : nullptr;
  if (setup == nullptr) return false;
  CDispatchUser* user = setup->Users().FindByName(name);
  if (user == nullptr || !user->IsIntact()) return false;
  TMD5Result digest;
  const char* text = MD5Text(digest, password != nullptr ? password : "");
  if (strcasecmp(text, user->GetPasswordDigest().c_str()) != 0) return false;
  userId = user->GetUserID();
  return true;
}

// Unlike CheckLogin this does not ask whether the user is intact, so a true result says that the
// name exists, not that a login would succeed.
bool CDispatchThread::FindUserID(const char* name, int64_t& userId) {
  if (name == nullptr) return false;
  CAutoMultiLock lock(m_globals.GetSetupLock());
  CDispatchSetup* setup = m_setups ? m_setups() : nullptr;
  CDispatchUser* user = setup != nullptr ? setup->Users().FindByName(name) : nullptr;
  if (user == nullptr) return false;
  userId = user->GetUserID();
  return true;
}

void CDispatchThread::Execute() {
  CWorkerSemaphore& semaphore = m_globals.GetWorkerSemaphore();
  compat::Event& setupChange = m_globals.GetResetEvent();
  StartOPCBridge();
  StartForeignBridges();
  ApplyForeignServerLists();
  // The condition engine's callbacks live until the very end of the loop.
  auto conditions = std::make_unique<TTaviConditionDispatcherHandler>(m_globals);
  TextActionServer().Initialize(*this);
  semaphore.Acquire();
  KameraPrioServer().SetDispatcher(this);
  // Parked for a reset or stopped, this thread keeps the role: no poster runs
  // a round meanwhile.
  std::unique_lock<std::mutex> role(m_role);
  while (!IsStopRequested()) {
    if (setupChange.IsSet()) m_globals.WaitWhileReset();
    // Messages taken and not handled yet go on without a wait. A wait without
    // end lends the role to a poster whose adds this thread has not heard of.
    const bool idle = GetTakenCount() == 0;
    // The order matters on both sides of the wait. The flag is raised before the mutex is
    // released, and lowered before it is taken back: a poster that wins the mutex in between sees
    // the lowered flag and gives up, while a poster already in its round makes this thread block
    // at role.lock() until it is done.
    if (idle) {
      m_roleFree.store(true);
      role.unlock();
    }
    // The result is the position in the list: 0 prior, 1 normal, 2 stop, 3 setup change. With
    // taken messages left the timeout is 0, so this merely polls, and a timeout goes on to the
    // round below like a queue event does.
    const int ready = compat::WaitAny({m_prior.GetEvent(), m_normal.GetEvent(), GetStopEvent(), setupChange},
                                      idle ? compat::kInfinite : 0);
    if (idle) {
      m_roleFree.store(false);
      role.lock();
    }
    if (ready == 3) {
      m_globals.WaitWhileReset();
      continue;
    }
    // The loop condition sees the stop request and ends the loop; no further round is run.
    if (ready == 2) continue;
    // What is queued goes without a wait per message; the stop and the setup
    // change are looked at again after each round.
    RunRound(kMessagesPerRound);
  }
  // The role mutex is still held during the whole teardown, so no poster can start a round while
  // the bridges and servers are being shut down.
  DropTaken();
  semaphore.Release();
  StopForeignBridges();
  StopOPCBridge();
  TextActionServer().Destroy();
  KameraPrioServer().ClearDispatcher();
  m_normal.Clear();
  m_prior.Clear();
  conditions.reset();
}

int32_t CDispatchThread::RunRound(int32_t max) {
  // While more messages wait, the receivers' queues are woken once for all of
  // them, else at once.
  CMQList::CDeferredSignals wake(GetMQList());
  // With nothing else to do, the round writes to idle receivers itself.
  return HandleRound(max, [&wake](bool idle) {
    hoptrace::Stamp(hoptrace::kFlushStart);
    wake.Flush(idle);
    hoptrace::Stamp(hoptrace::kFlushEnd);
  });
}

bool CDispatchThread::RunRoundHere() {
  // Only the poster whose adds the dispatcher thread has not heard of yet.
  if (!m_roleFree.load() || !CWakeDeferral::IsDeferred(m_normal.GetEvent())) return false;
  // Trying instead of waiting keeps the poster from blocking behind a running round. The flag is
  // read again under the mutex because the dispatcher thread may have woken since the first look.
  std::unique_lock<std::mutex> role(m_role, std::try_to_lock);
  if (!role.owns_lock() || !m_roleFree.load() || IsStopRequested() || m_globals.GetResetEvent().IsSet()) {
    return false;
  }
  const int32_t queued = m_prior.GetCount() + m_normal.GetCount() + GetTakenCount();
  if (queued == 0) return false;
  // From here on the poster's deferred wake-up is gone, so this function must see to it that
  // leftover messages are noticed.
  CWakeDeferral::Withdraw(m_normal.GetEvent());
  // What was queued when it started, and not much of it: this thread's own
  // connection waits meanwhile.
  RunRound(queued < kMessagesPerLentRound ? queued : kMessagesPerLentRound);
  // With 50 messages queued, 32 are handled here and 18 remain; without this event the dispatcher
  // thread could sleep on while they wait. With 10 queued and nothing new arriving, the input is
  // empty and the thread is left asleep.
  if (!InputEmpty()) m_normal.GetEvent().Set();
  return true;
}

// Setting m_keepSetupLock makes HandleMessage leave the lock taken when it returns, which saves a
// lock and unlock per message. The flag must be reset and the lock given back before returning, or
// a setup writer would wait for a thread that has gone idle.
int32_t CDispatchThread::HandleRound(int32_t max, const std::function<void(bool idle)>& flush) {
  CMultiLock& setupLock = m_globals.GetSetupLock();
  m_keepSetupLock = true;
  int32_t n = 0;
  for (; n < max && !IsStopRequested(); ++n) {
    // The limit is what the round has left: with max 256 and n at 250, at most 6 messages are
    // taken out. Prior messages arriving later can still use up that remainder, so some taken ones
    // may be left for the next round.
    CTaviMessage* message = NextMessage(max - n);
    if (message == nullptr) break;
    // A waiting writer gets the lock between two messages.
    if (m_setupLocked && setupLock.GetWaitingWriters() > 0) UnlockSetup();
    HandleMessage(message);
    // The receivers hear of a long run of messages in parts.
    if (!flush) continue;
    // In a long run flush(false) comes after messages 64, 128 and so on, and flush(true) as soon
    // as nothing waits. The clock is reset after either, since otherwise the time spent flushing
    // would be charged to the next message.
    if (InputEmpty()) {
      flush(true);
      m_roundClock = -1;
    } else if ((n + 1) % kFlushEvery == 0) {
      flush(false);
      m_roundClock = -1;
    }
  }
  m_roundClock = -1;
  m_keepSetupLock = false;
  UnlockSetup();
  return n;
}

// Harmless to call when the lock is not held: m_setupLocked decides, and it is what HandleMessage
// consults before locking again.
void CDispatchThread::UnlockSetup() {
  if (!m_setupLocked) return;
  m_setupLocked = false;
  m_globals.GetSetupLock().UnlockShared();
}

bool CDispatchThread::HandleOneQueued() {
  // One call may take up to 256 messages out of the normal queue but handles one; the others stay
  // in m_taken for later calls. As m_keepSetupLock is not set here, the setup lock is released
  // after the message.
  CTaviMessage* message = NextMessage(kMessagesPerRound);
  if (message == nullptr) return false;
  HandleMessage(message);
  return true;
}

CTaviMessage* CDispatchThread::NextMessage(int32_t limit) {
  CTaviMessage* message = nullptr;
  // Cleared queues take what was taken from them along.
  if (m_dropTaken.load(std::memory_order_relaxed) && m_dropTaken.exchange(false)) DropTaken();
  // A prior message overtakes what was taken from the normal queue.
  if (m_prior.GetCount() > 0 && m_prior.GetFirstMessage(message)) return message;
  // A new take happens only once the previous batch is used up, which keeps the order of the
  // normal queue. The limit is raised to at least 1, so a zero or negative one still makes
  // progress.
  if (m_takenNext == m_taken.size()) {
    m_taken.clear();
    m_takenNext = 0;
    if (m_normal.TakeMessages(m_taken, limit > 0 ? limit : 1) == 0) return nullptr;
  }
  message = m_taken[m_takenNext++];
  // The next message's header is read first thing when its turn comes.
  if (m_takenNext < m_taken.size()) {
    const char* next = reinterpret_cast<const char*>(m_taken[m_takenNext]);
    __builtin_prefetch(next);
    // With 64-byte cache lines, this address lies in the following line unless the object starts
    // exactly on a line boundary, so a header that straddles two lines is fetched whole.
    __builtin_prefetch(next + 63);
  }
  // The count leaves out the message being returned: after a take of 10, the first call stores 9.
  // GetTakenCount, and through it InputEmpty and the idle test in Execute, rely on this.
  m_takenCount.store(static_cast<int32_t>(m_taken.size() - m_takenNext), std::memory_order_relaxed);
  return message;
}

void CDispatchThread::DropTaken() {
  // Entries before m_takenNext were already handed out and are released by HandleMessage; starting
  // at 0 would release them twice.
  for (size_t i = m_takenNext; i < m_taken.size(); ++i) m_taken[i]->Release();
  m_taken.clear();
  m_takenNext = 0;
  m_takenCount.store(0, std::memory_order_relaxed);
}

void CDispatchThread::Trace(CTaviMessage* message) {
  // Tested first, so that no text is built for each message while tracing is off.
  if (!g_ServerOptions.ShowActions.load()) return;
  const char* prefix = nullptr;
  switch (message->GetKind()) {
    case TAVI_KIND_ACTION: prefix = "Action:    %s\n"; break;
    case TAVI_KIND_ACTIVITY: prefix = "Activity:  %s\n"; break;
    case TAVI_KIND_DATABASE_QUERY: prefix = "DB query:  %s\n"; break;
    case TAVI_KIND_DATABASE_ANSWER: prefix = "DB answer: %s\n"; break;
    case TAVI_KIND_STATE_QUERY: prefix = "Query:     %s\n"; break;
    case TAVI_KIND_STATE_ANSWER: prefix = "Answer:    %s\n"; break;
    default: return;
  }
  char text[2048];
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(message, text, sizeof(text), error, used)) {
    DebugOutError("Cannot write ASCII message!\n");
    return;
  }
  // The prefix is the format string and the message text its argument, so percent signs inside a
  // message are printed as they are.
  DebugOutTrace(prefix, text);
}

void CDispatchThread::HandleMessage(CTaviMessage* message) {
  if (message == nullptr) return;
  hoptrace::Stamp(hoptrace::kTaken, message);
  Trace(message);
  // Within a round, a message's time starts where the one before ended.
  if (m_roundClock >= 0) {
    m_statistics.BeginAt(m_roundClock);
  } else {
    m_statistics.Begin();
  }
  m_roundClock = -1;
  // Route and the handlers count messages themselves, so the difference at the end tells how many
  // this call accounted for. If it is 0, as for an activity that could not be translated, no
  // measurement is closed and the next message starts its own clock.
  const uint64_t handledBefore = GetCounter(COUNTER_MESSAGES);
  if (!m_setupLocked) {
    m_globals.GetSetupLock().LockShared();
    m_setupLocked = true;
  }
  // Fetched after locking and cleared before unlocking: the pointer is good only as long as the
  // shared lock keeps writers out.
  m_setup = m_setups ? m_setups() : nullptr;
  try {
    if (FollowLogin(message)) {
      CheckReplyAddress(message);
      Route(message);
    }
  } catch (...) {
    // One message's failure does not end the dispatcher.
    DebugOutError("Exception in dispatch thread\n");
    // The exception may have come from the middle of the action road, so its leftovers are removed
    // here; otherwise the next message would run with this one's current action, replacement or
    // queued follow-ups.
    m_currentAction = nullptr;
    m_triggerAction = nullptr;
    m_followUps.Clear();
    m_context.SetReplacement(nullptr);
  }
  hoptrace::Stamp(hoptrace::kHandled, message);
  // Placed after the catch block, so the reference is given back whether handling succeeded, was
  // refused or threw.
  message->Release();
  m_setup = nullptr;
  if (!m_keepSetupLock) UnlockSetup();
  const uint64_t handled = GetCounter(COUNTER_MESSAGES) - handledBefore;
  if (handled > 0) {
    const int64_t end = m_statistics.End(static_cast<int32_t>(handled));
    if (m_keepSetupLock) m_roundClock = end;
  }
}

bool CDispatchThread::FollowLogin(CTaviMessage* message) {
  const TSessionID reply = GetReplyAddress(message);
  // Messages without a session behind them, and those of the text server, have no login to follow
  // and pass unchanged.
  if (reply == 0 || reply == kTextServerSessionID) return true;
  int64_t sender = message->GetSender();
  switch (GetLoginHistory().Follow(reply, sender)) {
    case CLoginHistory::TSender::kMoved:
      message->SetSender(sender);
      return true;
    case CLoginHistory::TSender::kEnded:
      DebugOutError("User %lld unknown!\n", static_cast<long long>(sender));
      // A refused message does not reach Route, where it would have been counted, so it is counted
      // here to keep the totals complete.
      Count(COUNTER_MESSAGES);
      if (message->GetKind() == TAVI_KIND_ACTION) Count(COUNTER_ACTIONS);
      return false;
    default:
      return true;
  }
}

void CDispatchThread::CheckReplyAddress(CTaviMessage* message) {
  const TSessionID reply = GetReplyAddress(message);
  if (reply == 0 || reply == kTextServerSessionID) return;
  // The last session found registered is looked up again only after a session left.
  CMQList& list = GetMQList();
  // Read before the lookup on purpose. If a session leaves in between, the remembered count is
  // already out of date and the next message looks the address up again; read afterwards, it could
  // hide that departure.
  const uint64_t unregistered = list.GetUnregisterCount();
  if (reply == m_knownSession && unregistered == m_knownUnregistered) return;
  if (list.IsRegistered(reply)) {
    m_knownSession = reply;
    m_knownUnregistered = unregistered;
    return;
  }
  DebugOutError("Message with invalid info block\n");
  // The message itself still goes on, but without a way back: a state query then ends at the
  // zero-address check in DispatchStateQuery, and a database answer at the one in
  // SendDatabaseAnswer.
  SetReplyAddress(message, 0);
  if (message->GetKind() == TAVI_KIND_STATE_QUERY || message->GetKind() == TAVI_KIND_DATABASE_QUERY) {
    SetAnswerAddress(message, 0);
  }
}

void CDispatchThread::Route(CTaviMessage* message) {
  // Direct messages branch off before the kind is looked at, so even a direct action is delivered
  // to its recipient and not dispatched. Sender 0 needs no right; other senders go through
  // MaySendDirect.
  if (message->IsDirect()) {
    Count(COUNTER_MESSAGES);
    Count(COUNTER_DIRECT_MESSAGES);
    if (message->GetSender() == 0 || MaySendDirect(message)) {
      // TransferToClient uses up one reference, and HandleMessage releases another afterwards.
      message->AddRef();
      TransferToClient(message);
    } else {
      DebugOutError("User %lld not allowed to send direct messages\n", static_cast<long long>(message->GetSender()));
    }
    return;
  }
  // The handlers below dereference m_setup without a test of their own. State answers may pass
  // because their case just logs.
  if (m_setup == nullptr && message->GetKind() != TAVI_KIND_STATE_ANSWER) {
    DebugOutError("CDispatchThread::Execute: no setup, message dropped\n");
    return;
  }
  switch (message->GetKind()) {
    case TAVI_KIND_ACTION:
      DispatchAction(static_cast<CAction*>(message));
      break;
    case TAVI_KIND_ACTIVITY:
      DispatchActivity(static_cast<CActivity*>(message));
      break;
    case TAVI_KIND_DATABASE_QUERY:
      DispatchDatabaseQuery(message);
      break;
    case TAVI_KIND_DATABASE_ANSWER:
      SendDatabaseAnswer(message);
      break;
    case TAVI_KIND_STATE_QUERY:
      DispatchStateQuery(message);
      break;
    case TAVI_KIND_STATE_ANSWER:
      DebugOutError("CDispatchThread::Execute: dispatching of state answers is not supported\n");
      break;
    default:
      DebugOutError("CDispatchThread::Execute: cannot dispatch messages of kind %d\n", message->GetKind());
      break;
  }
}

// Either of two users can supply the right: the one the sender id names, or the second user found
// for the reply session. Without a setup nobody has it.
bool CDispatchThread::MaySendDirect(CTaviMessage* message) {
  if (m_setup == nullptr) return false;
  CDispatchUserList& users = m_setup->Users();
  if (CDispatchUser* user = users.FindByAddress(message->GetSender());
      user != nullptr && user->HasRight(TUserRight::DirectMessages)) {
    return true;
  }
  CDispatchUser* second = FindSecondUser(users, GetReplyAddress(message));
  return second != nullptr && second->HasRight(TUserRight::DirectMessages);
}

// Takes over one reference in both outcomes: it is released here when the recipient is unknown,
// else handed on with Send.
bool CDispatchThread::TransferToClient(CTaviMessage* message) {
  CDispatchUser* user = m_setup != nullptr ? m_setup->Users().FindByAddress(message->GetRecipient()) : nullptr;
  if (user == nullptr) {
    DebugOut("CDispatchThread::TransferToClient: cannot transfer message, unknown client\n");
    message->Release();
    return false;
  }
  user->Send(message);
  return true;
}

void CDispatchThread::DispatchActivity(CActivity* activity) {
  Count(COUNTER_ACTIVITIES);
  CDispatchUser* sender = m_setup->Users().FindByAddress(activity->GetSender());
  if (sender == nullptr || sender->GetUserKind() != USER_KIND_INTERFACE) {
    // Counted here because this path returns before DispatchAction.
    Count(COUNTER_MESSAGES);
    DebugOutError("User %lld is not an interface, processing activity aborted\n",
                  static_cast<long long>(activity->GetSender()));
    return;
  }
  CAction* action = sender->TranslateActivity(activity);
  if (action == nullptr) {
    DebugOutWarning("Unable to translate activity!\n");
    return;
  }
  // The counter is unsigned, so at 0 this wraps to the highest 64-bit value and the next increment
  // brings it back to 0.
  m_counters[COUNTER_ACTIONS].fetch_sub(1);
  // The action carries the time of the activity it came from, not the time of its translation.
  action->SetTimeStamp(activity->GetTimeStampMilliseconds(), activity->GetTimeStampDay());
  DispatchAction(action);
  action->Release();
}

// The sender must be a known user even if the second user has every right. For example, a sender
// with DatabaseQuery alone is refused type 13 by the first check, but the query passes if the
// second user holds DatabaseAllQueries.
bool CDispatchThread::MayQueryDatabase(CTaviMessage* query) {
  const int32_t type = static_cast<CDataBaseQuery*>(query)->GetTypeId();
  auto allowed = [type](CDispatchUser* user) {
    if (user == nullptr) return false;
    if (user->HasRight(TUserRight::DatabaseAllQueries)) return true;
    return user->HasRight(TUserRight::DatabaseQuery) && type != DB_QUERY_RESTRICTED_1 && type != DB_QUERY_RESTRICTED_2;
  };
  CDispatchUserList& users = m_setup->Users();
  CDispatchUser* user = users.FindByAddress(query->GetSender());
  if (user == nullptr) return false;
  if (allowed(user)) return true;
  return allowed(FindSecondUser(users, GetReplyAddress(query)));
}

void CDispatchThread::DispatchDatabaseQuery(CTaviMessage* query) {
  Count(COUNTER_MESSAGES);
  Count(COUNTER_DATABASE_QUERIES);
  if (MayQueryDatabase(query)) {
    query->AddRef();
    m_services.ToDatabase(query);
    return;
  }
  auto* answer = new CDBAAccessDenied();
  // The refusal takes over the query's id and answer address, so the asking session can match it
  // to its query.
  answer->SetQueryId(static_cast<CDataBaseQuery*>(query)->GetQueryId());
  SetAnswerAddress(answer, GetAnswerAddress(query));
  SendDatabaseAnswer(answer);
  answer->Release();
  DebugOutTrace("DB answer: !!AccessDenied()\n");
}

void CDispatchThread::SendDatabaseAnswer(CTaviMessage* answer) {
  const TSessionID address = GetAnswerAddress(answer);
  if (address == 0) {
    DebugOutError("Database answer with zero info block!\n");
    return;
  }
  // The caller keeps its own reference, as DispatchDatabaseQuery and HandleMessage both release
  // theirs afterwards; SendTo gets this extra one.
  answer->AddRef();
  GetMQList().SendTo(answer, address);
}

void CDispatchThread::DispatchStateQuery(CTaviMessage* message) {
  Count(COUNTER_MESSAGES);
  Count(COUNTER_STATE_QUERIES);
  auto* query = static_cast<CStateQuery*>(message);
  const TSessionID address = GetAnswerAddress(query);
  if (address == 0) {
    DebugOutError("Query with zero info block!\n");
    return;
  }
  CStateAnswer* answer = nullptr;
  bool send = true;
  switch (query->GetQueryCategory()) {
    case STATE_QUERY_CATEGORY_RESOURCE:
      if (TRessourceList* list = ListForQuery(*m_setup, *query)) {
        answer = AnswerRessourceQuery(*m_setup, *list, *query, address);
      }
      break;
    case STATE_QUERY_CATEGORY_CLIENT:
      answer = AnswerClientQuery(m_setup->Users(), *query);
      break;
    case STATE_QUERY_CATEGORY_SPECIAL:
      answer = AnswerSpecialQuery(query, send);
      break;
    default:
      break;
  }
  if (!send) return;
  // A missing resource list, an unknown category or a query without a result all end here, so the
  // asker gets an empty answer instead of waiting for none.
  if (answer == nullptr) answer = new CSANothing();
  if (g_ServerOptions.ShowActions.load()) Trace(answer);
  answer->SetQueryHandle(query->GetQueryHandle());
  // The answer was created for this query and its one reference goes to SendTo, which is why there
  // is no AddRef as in SendDatabaseAnswer.
  GetMQList().SendTo(answer, address);
}

CStateAnswer* CDispatchThread::AnswerSpecialQuery(CTaviMessage* message, bool& send) {
  auto* query = static_cast<CStateQuery*>(message);
  switch (query->GetTypeId()) {
    case QUERY_THRESHOLD_VALUE: {
      // The type id alone does not prove the object's class, so the cast is checked; a mismatch
      // yields null, which DispatchStateQuery turns into an empty answer.
      auto* threshold = dynamic_cast<CSQGetThresholdValue*>(query);
      if (threshold == nullptr) return nullptr;
      CDispatchUser* client = m_setup->Users().FindByAddress(threshold->Client());
      if (client == nullptr || client->GetUserKind() != USER_KIND_INTERFACE ||
          client->GetInterfaceType() != INTERFACE_QLT || !IsClientPresent(ClientOf(client))) {
        return nullptr;
      }
      // The value is known to the client, not to the server, so the question is passed on. It
      // carries the answer address and query handle needed to assign the later reply to the asker.
      client->Send(new CActVideoThresholdRequest(threshold->Client(),
                                                 static_cast<int32_t>(GetAnswerAddress(query)),
                                                 query->GetQueryHandle(), threshold->VideoInput()));
      // Tells DispatchStateQuery to stay silent; a null answer alone would make it send the empty
      // answer at once.
      send = false;
      return nullptr;
    }
    case QUERY_SERVER_START_TIME:
      return new CSAInfoServerStartTime(m_services.GetServerStartTime());
    case QUERY_DATABASE_CREATION_TIME: {
      TQsmNativeDateTime created;
      if (!m_services.GetDatabaseCreationTime(created)) return nullptr;
      return new CSAInfoDatabaseCreationTime(created);
    }
    case QUERY_IP_FAILOVER_INFO: {
      auto* failover = dynamic_cast<CSQGetIPFailoverInfo*>(query);
      return failover != nullptr ? AnswerFailoverQuery(failover->Index()) : nullptr;
    }
    default:
      return nullptr;
  }
}
