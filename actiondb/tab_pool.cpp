#include "actiondb/tab_pool.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "actiondb/message_buffer.h"
#include "base/debug_out.h"
#include "messages/actions/act_system.h"

using namespace tavidb;
using TaviAPI_Namespace::CAction;

namespace {
// The actions that a log batch reports wait until the batch has given the
// page lock back: a query answer holds the message buffer while it reads
// pages, so sending under the page lock could deadlock with it.
thread_local std::vector<CAction*>* t_batch_reports = nullptr;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Writes the line for an exception that ended an operation of the pool.
void LogException(const char* where) {
  try {
    throw;
  } catch (const EException& e) {
    DebugOutError("TaviDB, CDB_TabPool::%s-Exception: %s\n", where, DB_Describe(e).c_str());
  } catch (...) {
    DebugOutError("TaviDB, CDB_TabPool::%s-Exception: unknown\n", where);
  }
}

// The code and category of the exception being handled.
std::pair<int32_t, int32_t> CodeOfCurrent() {
  try {
    throw;
  } catch (const EException& e) {
    return {e.Code(), e.Category()};
  } catch (...) {
    return {DBERR_UNKNOWN_EXCEPTION, DB_EXCEPTION_KIND};
  }
}
}  // namespace

CDB_TabPool::CDB_TabPool(void* server_context, TDB_ActionCallback callback, const TDB_Resolvers& resolvers,
                         const char* path, CDB_LogQueue& queue, TDB_Env* env)
    : server_context_(server_context),
      callback_(callback),
      queue_(queue),
      file_(env),
      header_writer_(file_.PagedFile()),
      data_(file_.PagedFile(), map_),
      desc_(file_.PagedFile(), map_, data_, resolvers),
      actions_(file_.PagedFile(), map_, data_, desc_),
      alarm_actions_(file_.PagedFile(), map_, data_, desc_),
      alarm_(file_.PagedFile(), map_, data_, desc_) {
  file_.Open(path);
  ring_mode_ = file_.RingMode();
  map_.LoadFromFile(file_);
  data_.Initialize();
  desc_.Initialize();
  actions_.Initialize();
  alarm_actions_.Initialize();
  alarm_.Initialize();
}

CDB_TabPool::~CDB_TabPool() {
  try {
    header_writer_.WaitIdle();
    CAutoExclusiveLock guard(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.SealKeyMark(); });
  } catch (...) {
    LogException("Close");
  }
  try {
    FlushAll();
  } catch (...) {
    LogException("Close");
  }
}

bool CDB_TabPool::HasSpace() const { return ring_mode_ || FreePages() - kReservedPages >= 0; }

void CDB_TabPool::SendAction(CAction* action) {
  if (!action) return;
  if (t_batch_reports != nullptr) {
    t_batch_reports->push_back(action);
    return;
  }
  CTaviMessageBuffer::Instance().Send(callback_, server_context_, action);
  action->Release();
}

void CDB_TabPool::SendError(const char* text) { SendAction(new TaviAPI_Namespace::CActSystemError(0, 2000, 1, text)); }

void CDB_TabPool::ReportFill(int32_t free_before, int32_t free_after) {
  if (ring_mode_) return;
  double usable = double(TotalPages() - kReservedPages);
  if (usable <= 0) return;
  double before = double(free_before - kReservedPages) / usable;
  double after = double(std::max(free_after - kReservedPages, 0)) / usable;
  double threshold = 0.30;
  for (int i = 0; i < 7; ++i, threshold -= 0.05) {
    if (!(before > threshold && after < threshold)) continue;
    if (after == 0) {
      SendError("Tavi database is full");
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "Tavi database exploitation %d %%", int((1 - after + 0.005) * 100));
      SendAction(new TaviAPI_Namespace::CActSystemWarning(0, 2000, 1, text));
    }
    return;
  }
}

void CDB_TabPool::NoteLost(const char* what, int64_t key, int32_t code, int64_t count, int32_t category) {
  lost_records_ += count;
  unreported_lost_ += count;
  char text[160];
  std::snprintf(text, sizeof text, "%s %" PRId64 ": %i (%s)", what, key, code, DB_ErrorTextOf(code, category));
  last_lost_ = text;
  DebugOutError("TaviDB: %s not written\n", last_lost_.c_str());
  if (last_lost_report_ms_ < 0 || SteadyMs() - last_lost_report_ms_ >= 1000) ReportLost();
}

void CDB_TabPool::ReportLost() {
  if (unreported_lost_ == 0) return;
  char text[256];
  std::snprintf(text, sizeof text, "Tavi database: %" PRId64 " record(s) not written, last: %s", unreported_lost_,
                last_lost_.c_str());
  unreported_lost_ = 0;
  last_lost_report_ms_ = SteadyMs();
  SendError(text);
}

void CDB_TabPool::LogRingError(const char* text) {
  DebugOutError("%s\n", text);
  DebugOutEventLog(DEBUGOUT_EVENT_ERROR, "%s", text);
}

template <class Fn>
void CDB_TabPool::ForEachTable(Fn&& fn) {
  for (CDB_Tab* tab : {static_cast<CDB_Tab*>(&data_), static_cast<CDB_Tab*>(&desc_),
                       static_cast<CDB_Tab*>(&actions_), static_cast<CDB_Tab*>(&alarm_actions_),
                       static_cast<CDB_Tab*>(&alarm_)})
    fn(*tab);
}

void CDB_TabPool::FlushAll() {
  // Records of every page first, then the headers that count them, with a sync
  // after each step. Readers get the lock while the file syncs and while the
  // records are written (that changes no byte they read); the only other
  // writer, a pack step, writes and syncs its pages itself.
  header_writer_.WaitIdle();
  TDB_FlatFile& file = file_.PagedFile().FlatFile();
  {
    CAutoExclusiveLock guard(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.PrepareFlush(); });
  }
  {
    CAutoMultiLock shared(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.FlushBodies(); });
  }
  file.Sync();
  {
    CAutoExclusiveLock guard(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.FlushHeaders(); });
  }
  file.Sync();
  CAutoExclusiveLock guard(lock_);
  ForEachTable([](CDB_Tab& tab) { tab.FinishFlush(); });
  ReportLost();
}

void CDB_TabPool::FlushOverlapped() {
  // The headers of the last flush point are written (their pages may be
  // released now, FinishFlush below).
  header_writer_.WaitIdle();
  {
    CAutoExclusiveLock guard(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.PrepareFlush(); });
  }
  {
    CAutoMultiLock shared(lock_);
    ForEachTable([](CDB_Tab& tab) { tab.FlushBodies(); });
  }
  std::vector<TDB_HeaderCopy> headers;
  {
    // Readers go on: besides this thread only a pack step changes pages, and
    // it needs the lock exclusively.
    CAutoMultiLock shared(lock_);
    ForEachTable([&headers](CDB_Tab& tab) { tab.TakeHeaders(headers); });
    ForEachTable([](CDB_Tab& tab) { tab.FinishFlush(); });
    ReportLost();
  }
  header_writer_.Submit(std::move(headers));
}

void CDB_TabPool::FlushRetiredBodies() {
  std::vector<TDB_BodyRun> runs;
  {
    // Shared: no other writer (a pack step) changes the pages meanwhile.
    CAutoMultiLock shared(lock_);
    header_writer_.FinishBodies();
    TDB_PageGuard pages;
    ForEachTable([&runs](CDB_Tab& tab) { tab.TakeRetiredBodies(runs); });
  }
  header_writer_.SubmitBodies(std::move(runs));
}

bool CDB_TabPool::FlushDue() const {
  return data_.FlushDue() || desc_.FlushDue() || actions_.FlushDue() || alarm_actions_.FlushDue() ||
         alarm_.FlushDue();
}

void CDB_TabPool::DeleteAll() {
  data_.DeleteAll();
  desc_.DeleteAll();
  actions_.DeleteAll();
  alarm_actions_.DeleteAll();
  alarm_.DeleteAll();
}

void CDB_TabPool::Pack(const CThread* stop) {
  try {
    ForEachTable([&](CDB_Tab& tab) { tab.PackIfNeeded(stop, &lock_); });
  } catch (...) {
    LogException("Pack");
  }
}

bool CDB_TabPool::RingModeDelete() {
  int64_t a = alarm_.PageCount() + alarm_actions_.PageCount();
  int64_t c = actions_.PageCount();
  bool alarms_first = a > 0 && (c == 0 || int64_t(double(a) * 100000.0 / double(a + c)) >= AlarmSpaceRelation());
  if (!alarms_first) {
    if (c > 0) {
      ++action_ring_counter_;
      actions_.DeleteOldestPage();
      pack_event_.Set();
      return true;
    }
    LogRingError("DATABASE is full of DESC and DATA, no page can be released!");
    return false;
  }
  if (alarm_.PageCount() == 0) {
    // Alarm actions whose alarms are gone: the oldest of them go.
    ++alarm_ring_counter_;
    alarm_actions_.DeleteOldestPage();
    pack_event_.Set();
    return true;
  }
  ++alarm_ring_counter_;
  return ReleaseOldestAlarms();
}

bool CDB_TabPool::ReleaseOldestAlarms() {
  CDB_TabPage& page = alarm_.ReadPage();
  page.Map(alarm_.Entries().front().Page, 0, 0);
  if (page.AllDeleted()) {
    alarm_.DropPage(0, page);
    return true;
  }
  const int32_t action_pages = alarm_actions_.PageCount();
  const int32_t n = page.RecordCount();
  int64_t max_alarm = 0;
  int64_t max_action = 0;
  int32_t scanned = 0;
  for (int32_t limit : {n / 3, 2 * n / 3, n}) {
    for (; scanned < limit; ++scanned) {
      if (page.IsRecordDeleted(scanned)) continue;
      const uint8_t* r = page.Record(scanned);
      max_alarm = std::max(max_alarm, GetI64(r));
      for (int at : {kAlmFirstAction, kAlmLastAction}) {
        int64_t k = GetI64(r + at);
        if (k != 0) max_action = std::max(max_action, k);
      }
    }
    if (max_alarm != 0 && max_action != 0) {
      bool acted = false, finished = true;
      alarm_actions_.DeleteAlarmActions(&lock_, 0, max_alarm, 0, max_action, &acted, &finished);
      if (acted) {
        pack_event_.Set();
        if (alarm_actions_.PageCount() < action_pages) return true;
        LogRingError("DATABASE: deleted alarm action page is not released!");
      }
      if (!finished) LogRingError("DATABASE: all alarm actions released, but not notified!");
    }
    page.Map(alarm_.Entries().front().Page, 0, 0);
    for (int32_t i = 0; i < limit; ++i) {
      if (page.IsRecordDeleted(i)) continue;
      alarm_.ReleaseAlarm(page.Record(i));
      page.MarkDeleted(i);
    }
    alarm_.NotePackDue();
    pack_event_.Set();
    if (page.AllDeleted()) {
      alarm_.DropPage(0, page);
      return true;
    }
  }
  LogRingError("DATABASE: all alarms and alarm actions released, but nor page released!");
  alarm_.DropPage(0, page);
  return true;
}

void CDB_TabPool::WriteRequest(CDB_LogQueueRec_0& request, CDB_TabPage& alarm_page) {
  if (request.RecordKind == CDB_LogQueueRec_0::kAlarm) {
    auto& r = static_cast<CDB_LogQueueRec_Alarm&>(request);
    alarm_.InsertAlarm(r.Time, r.AlarmKey, r.TypeId, r.GroupId, r.Text.c_str());
    return;
  }
  if (request.RecordKind != CDB_LogQueueRec_0::kAction) DB_Raise(DBERR_LOGQUEUE_UNKNOWN_REQUEST);
  auto& r = static_cast<CDB_LogQueueRec_Action&>(request);
  const uint8_t* bytes = r.Bytes.empty() ? nullptr : r.Bytes.data();
  int32_t length = int32_t(r.Bytes.size());
  if (r.AlarmKind == 0) {
    actions_.InsertAction(r.ActionKey, r.Time, bytes, length, r.Text.c_str(), r.ReferenceKey, 0, 0,
                          r.FactsKnown ? &r.Facts : nullptr);
    return;
  }
  // Keys of alarm actions come from the alarm-actions table: they go there or
  // nowhere. An alarm that is not in the table (ring mode released it, or it was
  // never logged) leaves its actions to be dropped without a word.
  TDB_TabPosition position;
  if (r.AlarmKey <= 0 || !alarm_.Locate(CDB_Tab::kExact, r.AlarmKey, alarm_page, &position)) return;
  auto flags = alarm_actions_.InsertAction(r.ActionKey, r.Time, bytes, length, r.Text.c_str(), r.ReferenceKey,
                                           r.AlarmKey, r.AlarmKind, r.FactsKnown ? &r.Facts : nullptr);
  alarm_.UpdateAlarm(position, r.AlarmKind, r.ActionKey, flags.QsmRelation, flags.VideoOutput);
}

void CDB_TabPool::LockShared() {
  lock_.LockShared();
  if (!writer_waits_.load()) return;
  std::lock_guard<std::mutex> guard(readers_mutex_);
  readers_in_.notify_all();
}

void CDB_TabPool::LockForBatch(int32_t max_wait_ms) {
  if (max_wait_ms > 0 && lock_.GetWaitingReaders() > 0) {
    // Blocked, not spinning: the readers woken by the last batch's end may
    // need a while to run on a loaded machine, and the time is theirs.
    std::unique_lock<std::mutex> guard(readers_mutex_);
    writer_waits_.store(true);
    readers_in_.wait_for(guard, std::chrono::milliseconds(max_wait_ms),
                         [this] { return lock_.GetWaitingReaders() == 0; });
    writer_waits_.store(false);
  }
  lock_.LockExclusive();
}

bool CDB_TabPool::Realize_Log(bool drain, int32_t max_records, int32_t max_ms, int32_t* written) {
  std::vector<CAction*> reports;
  struct SendAfterwards {
    CDB_TabPool& pool;
    std::vector<CAction*>& reports;
    ~SendAfterwards() {
      t_batch_reports = nullptr;
      for (CAction* action : reports) pool.SendAction(action);
    }
  } send{*this, reports};
  t_batch_reports = &reports;
  return WriteBatch(drain, max_records, max_ms, written);
}

bool CDB_TabPool::WriteBatch(bool drain, int32_t max_records, int32_t max_ms, int32_t* written) {
  // Readers that came while the last batch held the lock go first (a reader
  // woken on a busy machine may take a few milliseconds to run).
  LockForBatch(drain ? 0 : kReaderGraceMs);
  struct Unlock {
    CMultiLock& lock;
    ~Unlock() { lock.UnlockExclusive(); }
  } unlock{lock_};
  // The page lock for the whole batch: no reader is in while the tables are
  // held exclusively, and each page access below then only counts up.
  TDB_PageGuard pages;
  const int64_t started = drain ? 0 : SteadyUs();
  // Requests written are reported done every 128 of them (unless a caller
  // holds the queue's lock right then), so that the busy marker goes off while
  // the batch still runs and the callers go on meanwhile.
  struct Report {
    CDB_LogQueue& queue;
    int32_t taken = 0;
    int32_t reported = 0;
    void Send() {
      queue.Done(taken - reported);
      reported = taken;
    }
    void TrySend() {
      if (queue.TryDone(taken - reported)) reported = taken;
    }
    ~Report() { Send(); }
  } report{queue_};
  int32_t& taken = report.taken;
  for (int32_t pass = 0;; ++pass) {
    if (pass % 128 == 127) report.TrySend();
    if (!drain &&
        (pass >= max_records || (pass % 128 == 127 && (SteadyUs() - started >= max_ms * 1000 || FlushDue()))))
      break;
    if (FreePages() < kReservedPages) {
      if (!ring_mode_) {
        int32_t dropped = queue_.Clear();
        if (dropped > 0) NoteLost("request", 0, DBERR_TABPOOL_FILE_IS_FULL, dropped);
        break;
      }
      bool progress = false;
      try {
        for (int i = 0; i < 3 && FreePages() < kReservedPages; ++i) progress = RingModeDelete() || progress;
      } catch (...) {
        LogException("Realize_Log");
        progress = false;
      }
      if (!progress && FreePages() < kReservedPages) {
        // Nothing can be released: the next request is refused, the content stays.
        std::unique_ptr<CDB_LogQueueRec_0> refused = queue_.Pop();
        if (!refused) break;
        NoteLost("request", 0, DBERR_LOG_NO_FREE_PAGES);
      }
      continue;
    }
    std::unique_ptr<CDB_LogQueueRec_0> request = queue_.Next();
    if (!request) break;
    ++taken;
    int32_t before = FreePages();
    try {
      WriteRequest(*request, alarm_.LookupPage());
    } catch (...) {
      LogException("Realize_Log");
      bool alarm = request->RecordKind == CDB_LogQueueRec_0::kAlarm;
      int64_t key = alarm ? static_cast<CDB_LogQueueRec_Alarm&>(*request).AlarmKey
                          : request->RecordKind == CDB_LogQueueRec_0::kAction
                                ? static_cast<CDB_LogQueueRec_Action&>(*request).ActionKey
                                : 0;
      const auto [code, category] = CodeOfCurrent();
      NoteLost(alarm ? "alarm" : "action", key, code, 1, category);
    }
    queue_.Recycle(std::move(request));
    if (FreePages() != before) ReportFill(before, FreePages());
  }
  report.Send();
  if (written) *written = taken;
  return queue_.Count() > 0;
}

void CDB_TabPool::GetInfo(TDB_PoolInfo& info) {
  CDB_AutoReader<CDB_TabPool> shared(*this);
  info = TDB_PoolInfo();
  info.Created = file_.CreationTime();
  info.Reserved20 = file_.Reserved20();
  info.Reserved24 = file_.Reserved24();
  info.FormatVersion = file_.FormatVersion();
  info.RingMode = ring_mode_;
  info.PageAreaOffset = file_.PageAreaOffset();
  info.PageSize = file_.PagedFile().PageSize();
  info.TotalPages = TotalPages();
  info.UsablePages = TotalPages() - kReservedPages;
  info.FreePages = FreePages();
  if (info.UsablePages > 0) {
    double used = double(info.TotalPages - info.FreePages) / double(info.UsablePages) * 100.0;
    info.Exploitation = int32_t(std::clamp(used, 0.0, 100.0) * 1000.0);
  }
  // Keys come from the file; a damaged one at the end of the range wraps as the counter does.
  info.NextAlarmId = int64_t(uint64_t(alarm_.LastKey()) + 1);
  info.NextActionId = int64_t(uint64_t(actions_.LastKey()) + 1);
  info.PagesInMemory = file_.PagedFile().PagesInMemory();
  info.PagesInMemoryMax = file_.PagedFile().PagesInMemoryMax();
  info.AlarmSpaceRelation = AlarmSpaceRelation();
  info.AlarmRingCounter = AlarmRingCounter();
  info.ActionRingCounter = ActionRingCounter();
  alarm_.GetInfo(info.Alarm);
  alarm_actions_.GetInfo(info.AlarmActions);
  actions_.GetInfo(info.Actions);
  desc_.GetInfo(info.Desc);
  data_.GetInfo(info.Data);
  info.LostRecords = LostRecords();
}
