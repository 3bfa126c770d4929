#include "actiondb/db_engine.h"

#include "actiondb/db_exception.h"
#include "actiondb/db_format.h"
#include "actiondb/db_threads.h"
#include "base/debug_out.h"

namespace {
// Starts a thread made by make; code when it cannot be made or started.
template <class Thread, class Make>
Thread* StartOne(Make&& make, const char* text, int32_t code) {
  Thread* thread = nullptr;
  try {
    thread = make();
  } catch (...) {
    thread = nullptr;
  }
  if (thread && thread->StartThread(false, true)) return thread;
  if (thread) {
    thread->Release();  // the reference the thread would have dropped
    thread->Release();
  }
  DebugOutError("%s", text);
  DB_Raise(code);
}

void Join(CThread*& thread) {
  if (!thread) return;
  thread->TerminateAndWaitForEnd(compat::kInfinite);
  thread->Release();
  thread = nullptr;
}
}  // namespace

CDB_Engine::CDB_Engine(const TDB_EngineSetup& setup)
    : env_(setup.Env != nullptr ? setup.Env : TDB_Env::Default()), queue_(std::make_unique<CDB_LogQueue>()) {
  pool_ = std::make_unique<CDB_TabPool>(setup.ServerContext, setup.ActionCallback, setup.Resolvers,
                                        setup.Path.c_str(), *queue_, &env_);
  if (pool_->File().FormatVersion() != tavidb::kFormatVersion) DB_Raise(DBERR_START_OLD_VERSION);
  try {
    StartThreads();
  } catch (...) {
    Stop();
    throw;
  }
  pool_->PackEvent().Set();
}

CDB_Engine::~CDB_Engine() { Stop(); }

void CDB_Engine::StartThreads() {
  log_thread_ = StartOne<CDB_LogThread>([&] { return new CDB_LogThread(*queue_, *pool_); },
                                        "CDB_Engine: Exception raised while creating log-thread!\n",
                                        DBERR_START_LOG_THREAD_PROBLEM);
  ring_thread_ = StartOne<CDB_RingMode_Thread>([&] { return new CDB_RingMode_Thread(*pool_); },
                                               "CDB_Engine: Exception raised while creating ringmode-thread!\n",
                                               DBERR_START_RING_MODE_THREAD_PROBLEM);
  pack_thread_ = StartOne<CDB_PackThread>([&] { return new CDB_PackThread(*pool_); },
                                          "CDB_Engine: Exception raised while creating pack-thread!\n",
                                          DBERR_START_PACK_THREAD_PROBLEM);
}

int CDB_Engine::Stop() {
  // What fails from here on was to be written back by this stop.
  env_.Reset();
  if (log_thread_ && !log_thread_->TerminateAndWaitForEnd(kLogThreadStopMs))
    DebugOutError("~CDB_Engine: Log-thread did not terminate!\n");
  if (ring_thread_) ring_thread_->Terminate();
  if (pack_thread_) pack_thread_->Terminate();
  // No thread may outlive the pool: each is waited for until it has ended.
  CThread* threads[] = {log_thread_, ring_thread_, pack_thread_};
  for (CThread*& thread : threads) Join(thread);
  log_thread_ = nullptr;
  ring_thread_ = nullptr;
  pack_thread_ = nullptr;
  if (!pool_) return 0;
  pool_.reset();
  const int failure = env_.FirstFailure();
  if (failure != 0)
    DebugOutError("TaviDB: the database was not written back completely: %i (%s)\n", failure,
                  DB_ErrorTextOf(failure, EXCEPTION_CATEGORY_SYSTEM));
  DebugOut("TaviDBDLL closed.\n");
  return failure;
}

int64_t CDB_Engine::LogAlarm(const TQsmNativeDateTime& time, int32_t type_id, int32_t group_id, const char* text) {
  if (!pool_) DB_Raise(DBERR_NOT_STARTED);
  if (!pool_->HasSpace()) DB_Raise(DBERR_TABPOOL_FILE_IS_FULL);
  auto request = std::make_unique<CDB_LogQueueRec_Alarm>(time, 0, type_id, group_id, text);
  int64_t& key = request->AlarmKey;
  return queue_->Push(std::move(request), key, [this] { return pool_->Alarm().NextKey(); });
}

int64_t CDB_Engine::LogAction(const uint8_t* bytes, int32_t length, const TQsmNativeDateTime& time,
                              const char* text, int64_t alarm, uint8_t alarm_kind, int64_t reference) {
  if (!pool_) DB_Raise(DBERR_NOT_STARTED);
  if (!pool_->HasSpace()) DB_Raise(DBERR_TABPOOL_FILE_IS_FULL);
  CDB_Tab& table = alarm_kind == 0 ? static_cast<CDB_Tab&>(pool_->Actions()) : pool_->AlarmActions();
  // The action is read here, on the caller's thread; one that cannot be read
  // is left to the log thread, which loses it with the reason as before.
  TDB_ActionFacts facts;
  bool known = false;
  try {
    known = DB_ReadActionFacts(bytes, length, &facts);
  } catch (...) {
  }
  // Each calling thread keeps one written request from its last call, taken
  // with that call's key, so a call enters the queue's lock once.
  thread_local std::unique_ptr<CDB_LogQueueRec_Action> next_request;
  std::unique_ptr<CDB_LogQueueRec_Action> request =
      next_request ? std::move(next_request) : queue_->NewAction();
  request->Assign(bytes, length, 0, time, text, alarm_kind == 0 ? 0 : alarm, alarm_kind,
                  alarm_kind == 1 ? reference : 0);
  request->FactsKnown = known;
  request->Facts = facts;
  int64_t& key = request->ActionKey;
  return queue_->Push(std::move(request), key, [&table] { return table.NextKey(); }, &next_request);
}

void CDB_Engine::DeleteAll() {
  if (!pool_) DB_Raise(DBERR_NOT_STARTED);
  CAutoExclusiveLock guard(pool_->MultiLock());
  queue_->Clear();
  pool_->DeleteAll();
}
