#include "actiondb/db_threads.h"

#include <algorithm>
#include <chrono>

#include "actiondb/db_exception.h"
#include "actiondb/tab_pool.h"
#include "base/debug_out.h"
#include "compat/wait.h"

namespace {
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <class Work>
void Guarded(const char* what, Work&& work) {
  try {
    work();
  } catch (const EException& e) {
    DebugOutError("TaviDB, %s: %s\n", what, DB_Describe(e).c_str());
  } catch (...) {
    DebugOutError("TaviDB, %s: unknown exception\n", what);
  }
}
}  // namespace

void CDB_LogThread::Execute() {
  int64_t last_flush = SteadyMs();
  bool written = false;
  bool more = false;
  for (;;) {
    int timeout = kQuietFlushMs;
    if (more) {
      timeout = 0;
    } else if (written) {
      int64_t due = last_flush + kFlushIntervalMs - SteadyMs();
      timeout = int(std::clamp<int64_t>(due, 0, kIdleFlushMs));
    }
    int result = compat::WaitAny({GetStopEvent(), queue_.Event()}, timeout);
    if (result == 0) {
      Guarded("CDB_LogThread", [&] { pool_.Realize_Log(true); });
      Guarded("CDB_LogThread", [&] { pool_.FlushAll(); });
      return;
    }
    if (result == 1 || more) {
      more = false;
      int32_t taken = 0;
      Guarded("CDB_LogThread", [&] { more = pool_.Realize_Log(false, kBatchRecords, kBatchMs, &taken); });
      Guarded("CDB_LogThread", [&] { pool_.FlushRetiredBodies(); });
      written = true;
      // A stop request ends the gathering at once; the loop sees it next.
      if (!more && taken > 0 && taken < kGatherRecords) compat::WaitAny({GetStopEvent()}, kGatherMs);
      if (SteadyMs() - last_flush < kFlushIntervalMs && !pool_.FlushDue()) continue;
    }
    Guarded("CDB_LogThread", [&] { pool_.FlushOverlapped(); });
    last_flush = SteadyMs();
    written = false;
  }
}

void CDB_PackThread::Execute() {
  for (;;) {
    int result = compat::WaitAny({GetStopEvent(), pool_.PackEvent()}, compat::kInfinite);
    if (result == 0) return;
    if (result != 1) continue;
    pool_.PackEvent().Reset();
    Guarded("CDB_PackThread", [&] { pool_.Pack(this); });
  }
}

void CDB_RingMode_Thread::Execute() {
  for (;;) {
    int result = compat::WaitAny({GetStopEvent(), pool_.RingModeEvent()}, compat::kInfinite);
    if (result == 0) return;
    if (result == 1) pool_.RingModeEvent().Reset();
  }
}
