#include <cstdlib>

#include "compat/clock.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

constexpr uint32_t kFirstPause = 10;
constexpr uint32_t kPauseDoublingLimit = 5000;
constexpr uint32_t kPauseStep = 100;

}  // namespace

void CSQLSession::Pause(uint32_t pause) {
  if (pause % kPauseStep != 0) compat::Sleep(pause % kPauseStep);
  for (uint32_t step = 0; step < pause / kPauseStep; ++step) {
    if (Aborted()) return;
    compat::Sleep(kPauseStep);
  }
}

bool CSQLSession::Fetch(int32_t mode, int32_t& count, int64_t& position, CResultColumns& columns,
                        IAbortInterface* abort, TSqlError& error, TSQLBookmark& bookmark) {
  const ScopedLock lock(Lock);
  const AbortAttachment attached(*this, abort);
  bool waiting = false;
  if (mode == kFetchWaitLast) {
    mode = kFetchLast;
    count = -1;
    waiting = true;
  }
  uint32_t pause = 0;
  for (;;) {
    if (waiting) {
      count = -1;
      pause = pause == 0 ? kFirstPause : (pause < kPauseDoublingLimit ? pause * 2 : pause);
    }
    if (mode == kFetchFirst) ResetTowards(false);
    if (mode == kFetchLast) ResetTowards(true);
    bool row = false;
    columns = nullptr;
    if (count != 0) {
      const bool backward = count < 0;
      const int64_t steps = std::llabs(static_cast<int64_t>(count));
      for (int64_t i = 0; i < steps; ++i) {
        row = Step(backward, false, false, columns, error);
        if (!row || error.error_class != kErrNoErr) break;
      }
      Position = row ? 0 : (backward ? kBeforeFirst : kAfterLast);
    } else if (Statement.RowFound) {
      row = true;
      columns = Statement.Analysis.ResultColumns();
    } else {
      Position = PositionWithoutRow();
    }
    position = Position;
    if (!waiting || Aborted() || error.error_class != kErrNoErr || row) break;
    Pause(pause);
  }
  return Finish(error, bookmark);
}

}  // namespace Zantor::Sql
