#include "platform/dbi/sql/session.h"

#include <atomic>
#include <iterator>

#include "framework/base/system_time.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

// Counts the prepares of the whole process.
std::atomic<uint32_t> g_prepare_serial{0};

}  // namespace

// Only the operation's own thread changes the attachment, so it reads it
// unguarded; an attachment of the interface already attached changes nothing.
CSQLSession::AbortAttachment::AbortAttachment(CSQLSession& session, IAbortInterface* abort)
    : session_(session), previous_(session.abort_) {
  if (abort == previous_) return;
  const std::lock_guard<std::mutex> guard(session.abort_mutex_);
  session.abort_ = abort;
}

CSQLSession::AbortAttachment::~AbortAttachment() {
  if (session_.abort_ == previous_) return;
  const std::lock_guard<std::mutex> guard(session_.abort_mutex_);
  session_.abort_ = previous_;
}

CSQLSession::CSQLSession(CSQLCatalog* catalog, const CSQLLanguage* language)
    : Catalog(catalog), Language(language), Statement(&catalog->Tables()) {
  Statement.Session = this;
}

CSQLSession::~CSQLSession() = default;

bool CSQLSession::Prepare(const char* text, CResultColumns& columns, TSqlError& error) {
  const ScopedLock lock(Lock);
  Position = kBeforeFirst;
  TimeStamp = GetSystemTimeAsFileTime().low;
  Serial = g_prepare_serial.fetch_add(1) + 1;
  if (Statement.Compile(*Language, text)) {
    columns = Statement.Analysis.ResultColumns();
    return true;
  }
  columns = nullptr;
  SetParserError(Statement.ErrorClass, Statement.ErrorPosition, Statement.ExpectedToken, error);
  return false;
}

void CSQLSession::RequestAbort(int32_t level) {
  const std::lock_guard<std::mutex> guard(abort_mutex_);
  if (abort_ != nullptr) abort_->SetAbortLevel(level);
}

void CSQLSession::CancelOperation() {
  const std::lock_guard<std::mutex> guard(abort_mutex_);
  if (abort_ != nullptr) abort_->Cancel();
}

CSQLSession::CursorList::CursorList(const CSQLStatement& statement) : count_(statement.Analysis.Cursors.size()) {
  const auto& cursors = statement.Analysis.Cursors;
  if (count_ <= std::size(fixed_)) {
    for (size_t k = 0; k < count_; ++k) fixed_[k] = cursors[k].get();
    data_ = fixed_;
    return;
  }
  more_.reserve(count_);
  for (const auto& cursor : cursors) more_.push_back(cursor.get());
  data_ = more_.data();
}

void CSQLSession::GetBookmark(TSQLBookmark& bookmark) {
  const ScopedLock lock(Lock);
  FillOwnBookmark(bookmark);
}

void CSQLSession::FillOwnBookmark(TSQLBookmark& bookmark) const {
  FillBookmarkFrom(bookmark, static_cast<int32_t>(Handle), static_cast<int32_t>(TimeStamp),
                   static_cast<int32_t>(Serial), Position, Statement.Analysis.Cursors);
}

bool CSQLSession::BookmarkFits(const TSQLBookmark& bookmark) const {
  return Sql::BookmarkFits(bookmark, Cursors());
}

void CSQLSession::ApplyBookmark(const TSQLBookmark& bookmark) {
  ApplyBookmarkRestoreIds(bookmark, Cursors());
  Statement.RowFound = false;
  for (const auto& cursor : Statement.Analysis.Cursors) cursor->Reset(false);
  Position = kBeforeFirst;
}

void CSQLSession::ResetTowards(bool backward) {
  Statement.RowFound = false;
  for (const auto& cursor : Statement.Analysis.Cursors) cursor->Reset(backward);
  Position = backward ? kAfterLast : kBeforeFirst;
}

bool CSQLSession::Step(bool backward, bool exact, bool relative, CResultColumns& columns, TSqlError& error) {
  columns = Statement.Seek(backward, exact, relative, error);
  return Statement.RowFound;
}

int64_t CSQLSession::PositionWithoutRow() const {
  const auto& cursors = Statement.Analysis.Cursors;
  return cursors.empty() || cursors.front()->RecordId == kBeforeFirst ? kBeforeFirst : kAfterLast;
}

bool CSQLSession::Finish(TSqlError& error, TSQLBookmark& bookmark) {
  if (error.error_class == kErrNoErr) {
    FillOwnBookmark(bookmark);
    return true;
  }
  SetParserError(error.error_class, error.position, error.expected_token, error);
  return false;
}

}  // namespace Zantor::Sql
