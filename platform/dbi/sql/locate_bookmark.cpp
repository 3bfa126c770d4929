#include <cstdlib>

#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

bool CSQLSession::LocateBookmark(int32_t mode, const TSQLBookmark& target, int32_t count, int64_t& position,
                                 bool& found, CResultColumns& columns, IAbortInterface* abort, TSqlError& error,
                                 TSQLBookmark& bookmark) {
  const ScopedLock lock(Lock);
  const AbortAttachment attached(*this, abort);
  found = false;
  columns = nullptr;
  if (!BookmarkFits(target)) {
    error.error_class = kErrInvalBookmark;
    position = Position;
    return Finish(error, bookmark);
  }
  const bool moves = mode == kLocateForward || mode == kLocateBackward;
  bool row = false;
  if (target.position == kBeforeFirst || target.position == kAfterLast) {
    const bool backward = target.position == kAfterLast;
    ResetTowards(backward);
    row = Step(backward, false, true, columns, error);
  } else {
    const bool backward = mode == kLocateOrBefore || mode == kLocateBackward;
    ApplyBookmark(target);
    row = Step(backward, mode == kLocateExact, moves, columns, error);
    if (!row && (mode == kLocateOrAfter || mode == kLocateOrBefore)) {
      ApplyBookmark(target);
      row = Step(!backward, false, false, columns, error);
    }
  }
  for (const auto& cursor : Statement.Analysis.Cursors) cursor->ClearRestore();
  if (moves) {
    const int64_t steps = std::llabs(static_cast<int64_t>(count));
    for (int64_t i = 1; i < steps && row && error.error_class == kErrNoErr; ++i) {
      row = Step(mode == kLocateBackward, false, false, columns, error);
    }
  }
  // Found means standing on a row; the nearest-row modes too, so a result
  // without any row is not reported as found.
  found = row;
  Position = row ? 0 : PositionWithoutRow();
  position = Position;
  return Finish(error, bookmark);
}

}  // namespace Zantor::Sql
