#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "framework/base/abort_interface.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/sql/bookmark.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/statement_search.h"

// One open statement of a catalogue: the compiled statement, where its result
// stands, and the moves through the result (fetch, bookmark and condition
// locates). Every operation holds the session's lock; a caller's abort
// interface is attached only while an operation runs.

namespace Zantor::Sql {

class CSQLCatalog;
class CSQLLanguage;
class CTableCursor;
struct CResultColumn;

// The result columns of the current row, null-terminated; null without a row.
using CResultColumns = CResultColumn* const*;

class CSQLSession : public ReferenceBaseClass<> {
 public:
  enum FetchMode : int32_t { kFetchFirst = 0, kFetchLast = 1, kFetchCurrent = 2, kFetchWaitLast = 3 };
  enum LocateMode : int32_t {
    kLocateOrAfter = 0,   // the row, else the nearest after it, else before it
    kLocateOrBefore = 1,  // the row, else the nearest before it, else after it
    kLocateExact = 2,
    kLocateForward = 3,   // rows after the bookmarked one
    kLocateBackward = 4,
  };
  // The level a close requests of a running operation.
  static constexpr int32_t kCloseLevel = IAbortInterface::kCancelLevel;

  // Holds an abort interface on the session for one operation (null: none).
  class AbortAttachment {
   public:
    AbortAttachment(CSQLSession& session, IAbortInterface* abort);
    AbortAttachment(const AbortAttachment&) = delete;
    AbortAttachment& operator=(const AbortAttachment&) = delete;
    ~AbortAttachment();

   private:
    CSQLSession& session_;
    IAbortInterface* previous_;
  };

  // Starts without references, handle 0, before the first row.
  CSQLSession(CSQLCatalog* catalog, const CSQLLanguage* language);
  ~CSQLSession() override;

  // Compiles the text: the result columns, or null and the compile error.
  bool Prepare(const char* text, CResultColumns& columns, TSqlError& error);
  // Whether the running operation is to stop: the attached interface's test
  // at level 0; never without one. Only the operation's own thread changes
  // the attachment, so no guard here.
  bool Aborted() { return abort_ != nullptr && abort_->Aborted(0); }
  // Passes a request to the attached interface, if any.
  void RequestAbort(int32_t level);
  // A close's cancel of the running operation through the attached
  // interface, if any.
  void CancelOperation();

  // Steps |count| rows from the first row (mode 0), the last (1) or the
  // current one (2), backward for a negative count; mode 3 waits for a last row.
  bool Fetch(int32_t mode, int32_t& count, int64_t& position, CResultColumns& columns, IAbortInterface* abort,
             TSqlError& error, TSQLBookmark& bookmark);
  // Returns to the bookmarked row by the modes of LocateMode.
  bool LocateBookmark(int32_t mode, const TSQLBookmark& target, int32_t count, int64_t& position, bool& found,
                      CResultColumns& columns, IAbortInterface* abort, TSqlError& error, TSQLBookmark& bookmark);

  // The current row: header from the session, one entry per cursor in search
  // order; more than 16 cursors raise the table limit exception.
  void GetBookmark(TSQLBookmark& bookmark);
  bool BookmarkFits(const TSQLBookmark& bookmark) const;
  // Every cursor restarts at its bookmarked record; position -1.
  void ApplyBookmark(const TSQLBookmark& bookmark);

  CSQLCatalog* Catalog;
  const CSQLLanguage* Language;
  uint32_t Handle = 0;
  uint32_t TimeStamp = 0;
  uint32_t Serial = 0;
  int64_t Position = kBeforeFirst;
  CriticalSection Lock{1000};
  CSQLStatement Statement;

 private:
  // The cursors in search order; no allocation for up to 16 of them.
  class CursorList {
   public:
    explicit CursorList(const CSQLStatement& statement);
    CursorList(const CursorList&) = delete;
    CursorList& operator=(const CursorList&) = delete;
    operator std::span<CTableCursor* const>() const { return {data_, count_}; }

   private:
    CTableCursor* fixed_[TSQLBookmark::kMaxTables];
    std::vector<CTableCursor*> more_;
    CTableCursor* const* data_;
    size_t count_;
  };
  CursorList Cursors() const { return CursorList(Statement); }
  // Clears the row-found flag, resets every cursor for a forward (backward)
  // search and stands before the first (after the last) row.
  void ResetTowards(bool backward);
  // One row search from depth 0; whether it found a row.
  bool Step(bool backward, bool exact, bool relative, CResultColumns& columns, TSqlError& error);
  // -1 without cursors or with the first cursor before its first record, else -2.
  int64_t PositionWithoutRow() const;
  // Sleeps a pause of the waiting fetch in steps of 100 ms, leaving on an abort.
  void Pause(uint32_t pause);
  // GetBookmark with the lock held.
  void FillOwnBookmark(TSQLBookmark& bookmark) const;
  // Fills the bookmark for NoErr, else formats the error; the operation's result.
  bool Finish(TSqlError& error, TSQLBookmark& bookmark);

  std::mutex abort_mutex_;  // guards abort_ against a close from another thread
  IAbortInterface* abort_ = nullptr;
};

}  // namespace Zantor::Sql
