#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

bool IsBlankCondition(const char* condition) {
  if (condition == nullptr) return true;
  for (; *condition != '\0'; ++condition) {
    if (*condition != ' ' && *condition != '\t' && *condition != '\r' && *condition != '\n') return false;
  }
  return true;
}

}  // namespace

bool CSQLCatalog::LocateWhere(CSQLSession& session, int32_t mode, const char* condition, int64_t& position,
                              bool& found, CResultColumns& columns, IAbortInterface* abort, TSqlError& error,
                              TSQLBookmark& bookmark, const TSQLBookmark* start) {
  found = false;
  const ScopedLock lock(session.Lock);
  if (IsBlankCondition(condition)) {
    SetParserError(kErrMissWhere, 0, 0, error);
    return false;
  }
  ReferencePointer<CSQLSession> filtered;
  if (!OpenFilteredSession(filtered, condition, session, error)) return false;
  TSQLBookmark from;
  if (start != nullptr) {
    from = *start;
  } else {
    session.GetBookmark(from);
  }

  bool moved = false;
  const auto fetch = [&](int32_t fetch_mode, int32_t count) {
    SetParserError(kErrNoErr, 0, 0, error, true);
    return filtered->Fetch(fetch_mode, count, position, columns, abort, error, bookmark);
  };
  if (mode == 2 || mode == 3) {
    const bool forward = mode == 2;
    const auto fetch_from_end = [&] {
      return fetch(forward ? CSQLSession::kFetchFirst : CSQLSession::kFetchLast, forward ? 1 : -1);
    };
    bool located = false;
    moved = filtered->LocateBookmark(forward ? CSQLSession::kLocateOrAfter : CSQLSession::kLocateOrBefore, from, 0,
                                     position, located, columns, abort, error, bookmark);
    if (!moved) {
      moved = fetch_from_end();
    } else {
      found = true;
      if (SameBookmarkRow(bookmark, from)) {
        moved = fetch(CSQLSession::kFetchCurrent, forward ? 1 : -1);
        if (!moved) moved = fetch_from_end();
      }
    }
  } else if (mode == 0 || mode == 1) {
    moved = fetch(mode, mode == 0 ? 1 : -1);
  }

  if (filtered->Position == kBeforeFirst || filtered->Position == kAfterLast) {
    found = false;
    columns = nullptr;
  } else if (moved) {
    const TSQLBookmark row = bookmark;
    session.LocateBookmark(CSQLSession::kLocateExact, row, 0, position, found, columns, abort, error, bookmark);
  }
  if (error.error_class == kErrNoErr) {
    session.GetBookmark(bookmark);
    return true;
  }
  SetParserError(error.error_class, error.position, error.expected_token, error);
  return false;
}

}  // namespace Zantor::Sql
