#include "platform/dbi/data/local_fetch.h"

#include <algorithm>
#include <cstring>

#include "compat/clock.h"
#include "compat/wait.h"
#include "framework/base/com_wrapper.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/blob_transfer_list.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/engine_access.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

using Zantor::ReferencePointer;
using Zantor::Sql::CResultColumn;
using Zantor::Sql::CSQLSession;
using Zantor::Sql::TSqlError;
using Zantor::Sql::TSQLBookmark;
using Zantor::Sql::TSQLBookmarkEntry;

namespace {

using CallbackObject =
    Zantor::ComWrapper<TSQLCursor::TSQLCursorFetchCallback, Korrin::IFetchCallback, Korrin::IID_IFetchCallback>;

constexpr uint32_t kPauseStep = 10;     // ms
constexpr uint32_t kLongestPause = 50;  // ms
constexpr uint16_t kEndOfRecord = 0xFFFF;
constexpr int kCursorLockPollMs = 10;

// The pause between repetitions; the stop handle ends it at once.
void PauseBeforeRepeating(int stop_handle, uint32_t pause) {
  if (stop_handle == -1) {
    compat::Sleep(pause);
  } else {
    compat::WaitAny({compat::Waitable::Readable(stop_handle)}, static_cast<int>(pause));
  }
}

void PutUInt32(Zantor::Buffer& buffer, uint32_t offset, uint32_t value) {
  std::memcpy(buffer.CheckedPointer(offset), &value, sizeof value);
}

}  // namespace

TFetchLimits TFetchLimits::From(const TSQLFetchCommandBaseParams& params) {
  TFetchLimits limits;
  limits.MaxRecords = std::clamp(static_cast<uint32_t>(params.MaxRecords), 1u, kRecordLimit);
  limits.MinRecords = std::min(static_cast<uint32_t>(params.MinRecords), limits.MaxRecords);
  const auto max_bytes = static_cast<uint32_t>(params.MaxBytes);
  const bool default_bytes = max_bytes == 0 || max_bytes == 0xFFFFFFFF;
  limits.MaxBytes = default_bytes ? kDefaultBytes : std::clamp(max_bytes, kFewestBytes, kMostBytes);
  limits.MinBytes = std::min(static_cast<uint32_t>(params.MinBytes), limits.MaxBytes);
  limits.BufferReserve = std::min(
      default_bytes ? limits.MaxRecords * kReservePerRecord + kReserveExtra : limits.MaxBytes + kReserveExtra,
      kLargestReserve);
  const auto max_time = static_cast<uint32_t>(params.MaxTime);
  limits.MaxTime = max_time == 0 ? kNoTimeLimit : std::max(max_time, kShortestTime);
  limits.MinTime = std::min(static_cast<uint32_t>(params.MinTime), limits.MaxTime);
  limits.NoMinimum = limits.MinRecords == 0 && limits.MinBytes == 0 && limits.MinTime == 0;
  if (!limits.NoMinimum && limits.MinTime == 0) limits.MinTime = kShortestTime;
  return limits;
}

void RunLocalFetch(const TLocalFetchCommand& command, TLocalSqlAccess& engine, CSQLAbortHandler& abort,
                   Zantor::Buffer& result, TSqlBlobTransferList* blobs) {
  TSQLCursor cursor(command, engine, abort, result, blobs);
  const uint32_t slots = result.Reserve(2 * sizeof(int32_t));
  const uint32_t end = result.DataSize();
  if (!cursor.Aborted(CSQLAbortHandler::kStop)) {
    uint32_t pause = 0;
    for (;;) {
      const bool completed = cursor.ExecuteFetchCommand();
      if (!completed || cursor.Step() < 0 || cursor.Aborted(CSQLAbortHandler::kStop) || cursor.MinimumReached()) {
        break;
      }
      pause = std::min(pause + kPauseStep, kLongestPause);
      PauseBeforeRepeating(abort.StopHandle(), pause);
      cursor.ContinueAfterLastRow();
    }
  }
  int32_t status = cursor.Status();
  int32_t count = cursor.RecordCount();
  if ((command.Params.Flags & kFetchFlagNoBlobData) == 0 && !cursor.Aborted(CSQLAbortHandler::kDiscard) &&
      blobs != nullptr) {
    blobs->Transfer(result, &abort);
  }
  if (cursor.Aborted(CSQLAbortHandler::kDiscard)) {
    status = kStatusAborted;
    count = 0;
    result.SetWriteOffset(end);
  }
  PutUInt32(result, slots, static_cast<uint32_t>(status));
  PutUInt32(result, slots + sizeof(int32_t), static_cast<uint32_t>(count));
}

void TSQLCursor::CallbackRelease::operator()(TSQLCursorFetchCallback* callback) const {
  callback->Detach();
  static_cast<CallbackObject*>(callback)->Release();
}

TSQLCursor::TSQLCursor(const TLocalFetchCommand& command, TLocalSqlAccess& engine, CSQLAbortHandler& abort,
                       Zantor::Buffer& result, TSqlBlobTransferList* blobs)
    : command_(command),
      limits_(TFetchLimits::From(command.Params)),
      start_(compat::PerformanceCounter()),
      engine_(engine),
      abort_(abort),
      result_(result),
      blobs_(blobs),
      step_(command.Params.Step) {
  const int32_t id = command.Params.CursorId;
  cursor_ = OpenEngineCursor(engine, id);
  statement_ = cursor_;
  // The engine's lock is taken before a cursor's lock (opening a statement
  // prepares the new cursor under it): the server is looked up first.
  server_.reset(engine.ServerCursor(id));
  // A transfer of another packet on the same cursor may hold it for long:
  // an abort or the stop handle ends this one's wait before it begins.
  while (!cursor_->Lock.TryEnterFor(kCursorLockPollMs)) {
    if (abort.Aborted(CSQLAbortHandler::kStop)) return;
  }
  lock_.emplace(cursor_->Lock, std::adopt_lock);
  attachment_.emplace(*cursor_, &abort);
  {
    // A close between the look-up and the attachment had nothing to cancel.
    ReferencePointer<CSQLSession> still;
    TSqlError error;
    if (!engine.Catalog().FindSession(static_cast<uint32_t>(id), still, error) || still.Get() != cursor_.Get()) {
      abort.Cancel();
    }
  }
  if (command.Params.FetchKind == kFetchKindFetch && !command.Params.Statement.empty()) {
    TSqlError error;
    if (!PrepareForCursor(engine, statement_, command.Params.Statement, *cursor_, error)) {
      RaiseSqlError(error.error_class, error.text);
    }
  }
  row_bookmark_ = TSQLBookmark::Empty();
  row_bookmark_.session_handle = static_cast<int32_t>(statement_->Handle);
  row_bookmark_.time_stamp = static_cast<int32_t>(statement_->TimeStamp);
  row_bookmark_.serial = static_cast<int32_t>(statement_->Serial);
  row_bookmark_.position = 0;
  if (server_) {
    auto* callback = new CallbackObject(this);
    callback->AddRef();
    callback_.reset(callback);
  }
}

TSQLCursor::~TSQLCursor() {
  callback_.reset();
  server_.reset();
}

Korrin::IFetchCallback* TSQLCursor::Callback() const { return callback_.get(); }

bool TSQLCursor::Aborted(int32_t level) { return abort_.Aborted(level); }

uint64_t TSQLCursor::ElapsedMs() const {
  const int64_t elapsed = compat::PerformanceCounter() - start_;
  const int64_t per_ms = std::max<int64_t>(compat::PerformanceFrequency() / 1000, 1);
  return elapsed <= 0 ? 0 : static_cast<uint64_t>(elapsed / per_ms);
}

bool TSQLCursor::ExecuteFetchCommand() {
  const int32_t mode = command_.Params.Mode;
  const auto listed = static_cast<uint32_t>(mode);
  switch (command_.Params.FetchKind) {
    case kFetchKindFetch:
      switch (mode) {
        case 0:
          Fetch(CSQLSession::kFetchFirst, 1);
          break;
        case 1:
          Fetch(CSQLSession::kFetchLast, -1);
          break;
        case 2:
          LocateBookmark(step_ >= 0 ? CSQLSession::kLocateForward : CSQLSession::kLocateBackward, step_);
          break;
        case 3:
          limits_.MaxRecords = 1;
          Fetch(CSQLSession::kFetchWaitLast, -1);
          break;
        default:
          RaiseInvalidParameter("ExecuteFetchCommand (sfkFetch)", "LocateMode");
      }
      break;
    case kFetchKindLocateBookmark:
      if (listed > CSQLSession::kLocateBackward) {
        RaiseInvalidParameter("ExecuteFetchCommand (sfkLocateBookmark)", "LocateBookmarkMode");
      }
      LocateBookmark(mode, step_);
      break;
    case kFetchKindLocateWhere:
      if (listed > 3) RaiseInvalidParameter("ExecuteFetchCommand (sfkLocateWhere)", "LocateWhereMode");
      if (mode == 0) step_ = 1;
      if (mode == 1) step_ = -1;
      LocateWhere(mode);
      break;
    default:
      RaiseInvalidParameter("ExecuteFetchCommand", "FetchKind");
  }
  if (server_) return true;
  while (OnEngineRow()) {
    ReserveOnce();
    last_bookmark_ = result_.DataSize();
    bookmark_.Write(result_);
    WriteEngineRow();
    if (EndRecord()) return false;
    Fetch(CSQLSession::kFetchCurrent, step_);
  }
  return true;
}

void TSQLCursor::ContinueAfterLastRow() {
  if (record_count_ == 0) return;
  TSQLBookmark last = TSQLBookmark::Empty();
  int32_t tables = 0;
  std::memcpy(&tables, result_.CheckedPointer(last_bookmark_), sizeof tables);
  std::memcpy(&last, result_.CheckedPointer(last_bookmark_),
              TSQLBookmark::kHeaderSize + sizeof(TSQLBookmarkEntry) * static_cast<size_t>(tables));
  command_.Position = last;
  command_.Params.FetchKind = kFetchKindFetch;
  command_.Params.Mode = 2;
}

void TSQLCursor::Fetch(int32_t mode, int32_t direction) {
  if (server_) {
    CheckServerResult(server_->Fetch(mode, static_cast<int32_t>(limits_.MaxRecords), callback_.get(), direction,
                                     &position_));
    return;
  }
  int32_t count = direction;
  TSqlError error;
  const bool result = statement_->Fetch(mode, count, position_, columns_, &abort_, error, bookmark_);
  TakeEngineResult(result, error);
}

void TSQLCursor::LocateBookmark(int32_t mode, int32_t step) {
  const TSQLBookmark& target = command_.Position;
  if (server_) {
    CheckServerResult(server_->LocateBookmark(mode, static_cast<int32_t>(limits_.MaxRecords), callback_.get(),
                                              target.table_count, target.entries, step, &position_));
    return;
  }
  bool found = false;
  TSqlError error;
  const bool result =
      statement_->LocateBookmark(mode, target, step, position_, found, columns_, &abort_, error, bookmark_);
  if (!found) position_ = kNothingLocated;
  TakeEngineResult(result, error);
}

void TSQLCursor::LocateWhere(int32_t mode) {
  const TSQLBookmark* start = command_.Params.Position.empty() ? nullptr : &command_.Position;
  const std::string& condition = command_.Params.Statement;
  if (server_) {
    const TSQLBookmark& from = start != nullptr ? *start : TSQLBookmark::Empty();
    const std::u16string text = Zantor::Utf8ToWide(condition);
    CheckServerResult(server_->LocateWhere(mode, static_cast<int32_t>(limits_.MaxRecords), callback_.get(),
                                           from.table_count, from.entries, text.c_str(), &position_));
    return;
  }
  bool found = false;
  TSqlError error;
  const bool result = engine_.Catalog().LocateWhere(*statement_, mode, condition.c_str(), position_, found, columns_,
                                                    &abort_, error, bookmark_, start);
  if (!found) position_ = kNothingLocated;
  TakeEngineResult(result, error);
}

bool TSQLCursor::OnEngineRow() const {
  return columns_ != nullptr && position_ != kNothingLocated && position_ != Zantor::Sql::kBeforeFirst &&
         position_ != Zantor::Sql::kAfterLast;
}

void TSQLCursor::TakeEngineResult(bool result, const TSqlError& error) {
  if (!result) RaiseSqlError(error.error_class, error.text);
  if (!OnEngineRow()) columns_ = nullptr;
  // An abort seen inside the engine ends its move without a row; more rows
  // may follow all the same.
  interrupted_ = !OnEngineRow() && abort_.IsAborted(CSQLAbortHandler::kStop);
}

void TSQLCursor::CheckServerResult(HRESULT result) {
  if (const std::exception_ptr error = callback_->TakeError()) std::rethrow_exception(error);
  RaiseSqlResult(result);
}

int32_t TSQLCursor::Status() const {
  if (interrupted_) return kStatusOnRow;
  switch (position_) {
    case kNothingLocated:
      if (command_.Params.FetchKind != kFetchKindFetch) return kStatusNotFound;
      return step_ >= 0 ? kStatusEnd : kStatusBeginning;
    case Zantor::Sql::kAfterLast:
      return kStatusEnd;
    case Zantor::Sql::kBeforeFirst:
      return kStatusBeginning;
    default:
      return kStatusOnRow;
  }
}

bool TSQLCursor::EndRecord() {
  result_.AppendUInt16(kEndOfRecord);
  ++record_count_;
  if (static_cast<uint32_t>(record_count_) >= limits_.MaxRecords) return true;
  const uint64_t pending = blobs_ != nullptr ? blobs_->PendingBytes() : 0;
  if (uint64_t(result_.DataSize()) + pending + 32 >= limits_.MaxBytes) return true;
  if (limits_.MaxTime != TFetchLimits::kNoTimeLimit && ElapsedMs() >= limits_.MaxTime) return true;
  return Aborted(CSQLAbortHandler::kStop);
}

bool TSQLCursor::MinimumReached() const {
  if (limits_.NoMinimum) return true;
  if (limits_.MinRecords != 0 && static_cast<uint32_t>(record_count_) >= limits_.MinRecords) return true;
  if (limits_.MinBytes != 0 && result_.DataSize() >= limits_.MinBytes) return true;
  if (limits_.MinTime == 0 || limits_.MinTime == TFetchLimits::kNoTimeLimit) return false;
  return ElapsedMs() >= limits_.MinTime;
}

void TSQLCursor::ReserveOnce() {
  if (reserved_) return;
  reserved_ = true;
  const uint32_t size = result_.DataSize();
  result_.SetSize(size + limits_.BufferReserve);
  result_.SetWriteOffset(size);
}

void TSQLCursor::BeginRow(int32_t table_count, const TSQLBookmarkEntry* tables) {
  row_bookmark_.SetTables(table_count, tables);
  ReserveOnce();
  last_bookmark_ = result_.DataSize();
  row_bookmark_.Write(result_);
}

void TSQLCursor::AppendValue(uint16_t index, const void* bytes, size_t size) {
  result_.AppendUInt16(index);
  result_.Append(bytes, size);
}

void TSQLCursor::AppendString(uint16_t index, uint32_t count, const void* units) {
  result_.AppendUInt16(index);
  result_.AppendUInt32(count);
  result_.Append(units, size_t(count) * sizeof(char16_t));
  result_.AppendUInt16(0);
}

void TSQLCursor::AppendCounted(uint16_t index, uint32_t count, const void* data, size_t element) {
  result_.AppendUInt16(index);
  const uint32_t header = result_.DataSize();
  result_.AppendUInt32(count);
  result_.AppendUInt32(header + 2 * sizeof(uint32_t));
  result_.Append(data, size_t(count) * element);
}

uint32_t TSQLCursor::AppendDeferred(uint16_t index) {
  result_.AppendUInt16(index);
  const uint32_t header = result_.DataSize();
  if (header > INT32_MAX) Zantor::ThrowBufferException("deferred value beyond 2 GiB");
  result_.AppendUInt32(0);
  result_.AppendUInt32(0);
  return header;
}

void TSQLCursor::FillDeferred(uint32_t header, uint32_t count, const int64_t* values) {
  PutUInt32(result_, header, count);
  PutUInt32(result_, header + sizeof(uint32_t), result_.DataSize());
  result_.Append(values, size_t(count) * sizeof(int64_t));
}

void TSQLCursor::WriteEngineRow() {
  uint16_t index = 0;
  for (Zantor::Sql::CResultColumns column = columns_; *column != nullptr; ++column, ++index) {
    const CResultColumn& field = **column;
    const uint8_t* data = field.Buffer->FieldData(field.FieldIndex);
    if (data == nullptr) continue;
    switch (field.Type) {
      case Zantor::Sql::kTypeBool:
      case Zantor::Sql::kTypeUInt8:
        AppendValue(index, data, 1);
        break;
      case Zantor::Sql::kTypeUInt16:
      case Zantor::Sql::kTypeInt16:
        AppendValue(index, data, 2);
        break;
      case Zantor::Sql::kTypeUInt32:
      case Zantor::Sql::kTypeInt32:
      case Zantor::Sql::kTypeFloat:
        AppendValue(index, data, 4);
        break;
      case Zantor::Sql::kTypeInt64:
      case Zantor::Sql::kTypeDouble:
      case Zantor::Sql::kTypeDateTime:
        AppendValue(index, data, 8);
        break;
      case Zantor::Sql::kTypeString: {
        uint16_t count;
        std::memcpy(&count, data, sizeof count);
        AppendString(index, count, data + sizeof count);
        break;
      }
      case Zantor::Sql::kTypeBlob: {
        TZbkBlobDesc blob;
        std::memcpy(&blob, data, sizeof blob);
        result_.AppendUInt16(index);
        const uint32_t header = result_.DataSize();
        result_.AppendUInt32(0);
        result_.AppendUInt32(0);
        if (blobs_ != nullptr) {
          PutUInt32(result_, header, static_cast<uint32_t>(blobs_->Add(blob, static_cast<int32_t>(header))));
        }
        break;
      }
      case Zantor::Sql::kTypeVector: {
        uint32_t count;
        std::memcpy(&count, data, sizeof count);
        AppendCounted(index, count, data + sizeof count, sizeof(int64_t));
        break;
      }
      default:
        RaiseFieldTypeMismatch("ExecuteFetchCommand", field.Type);
    }
  }
}
