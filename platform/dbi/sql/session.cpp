#include "platform/dbi/sql/session.h"

#include <atomic>

#include "framework/base/system_time.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

// Counts the prepares of the whole process.
std::atomic<uint32_t> g_prepare_serial{0};

}  // namespace

CSQLSession::AbortAttachment::AbortAttachment(CSQLSession& session, IAbortInterface* abort) : session_(session) {
  const std::lock_guard<std::mutex> guard(session.abort_mutex_);
  previous_ = session.abort_;
  session.abort_ = abort;
}

CSQLSession::AbortAttachment::~AbortAttachment() {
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

bool CSQLSession::Aborted() {
  // Only the operation's own thread changes the attachment, so no guard here.
  return abort_ != nullptr && abort_->Aborted(0);
}

void CSQLSession::RequestAbort(int32_t level) {
  const std::lock_guard<std::mutex> guard(abort_mutex_);
  if (abort_ != nullptr) abort_->SetAbortLevel(level);
}

void CSQLSession::CancelOperation() {
  const std::lock_guard<std::mutex> guard(abort_mutex_);
  if (abort_ != nullptr) abort_->Cancel();
}

std::vector<CTableCursor*> CSQLSession::Cursors() const {
  std::vector<CTableCursor*> cursors;
  cursors.reserve(Statement.Analysis.Cursors.size());
  for (const auto& cursor : Statement.Analysis.Cursors) cursors.push_back(cursor.get());
  return cursors;
}

void CSQLSession::GetBookmark(TSQLBookmark& bookmark) {
  const ScopedLock lock(Lock);
  FillBookmark(bookmark, static_cast<int32_t>(Handle), static_cast<int32_t>(TimeStamp), static_cast<int32_t>(Serial),
               Position, Cursors());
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
    GetBookmark(bookmark);
    return true;
  }
  SetParserError(error.error_class, error.position, error.expected_token, error);
  return false;
}

}  // namespace Zantor::Sql
