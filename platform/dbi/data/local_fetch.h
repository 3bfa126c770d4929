#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/server_cursor.h"
#include "platform/dbi/sql/session.h"

// The local fetch driver: one transfer's rows from an engine cursor into the
// packet's result buffer, pulled row by row from the engine or pushed by the
// SQL server that serves the cursor's statement.

class CSQLAbortHandler;
class TLocalSqlAccess;
class TSqlBlobTransferList;

// The limits of one transfer, normalised from the command; compared unsigned.
struct TFetchLimits {
  static constexpr uint32_t kRecordLimit = 30000;
  static constexpr uint32_t kDefaultBytes = 0x200000;
  static constexpr uint32_t kFewestBytes = 16000;
  static constexpr uint32_t kMostBytes = 0x600000;
  static constexpr uint32_t kReservePerRecord = 196;
  static constexpr uint32_t kReserveExtra = 8000;
  static constexpr uint32_t kLargestReserve = 0x400000;
  static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;
  static constexpr uint32_t kShortestTime = 100;  // ms

  uint32_t MaxRecords = 1;
  uint32_t MinRecords = 0;
  uint32_t MaxBytes = kDefaultBytes;
  uint32_t MinBytes = 0;
  uint32_t BufferReserve = 0;  // grown once before the first row
  uint32_t MaxTime = kNoTimeLimit;
  uint32_t MinTime = 0;
  bool NoMinimum = true;

  static TFetchLimits From(const TSQLFetchCommandBaseParams& params);
};

// Transfer status words.
inline constexpr int32_t kStatusOnRow = 0;
inline constexpr int32_t kStatusBeginning = 1;
inline constexpr int32_t kStatusEnd = 2;
inline constexpr int32_t kStatusNotFound = 3;
inline constexpr int32_t kStatusAborted = 0x7FFFFFFF;
// Flag bit 0 of the command: the blob data stay out.
inline constexpr uint16_t kFetchFlagNoBlobData = 1;

// Appends int32 status, int32 record count and the rows (the layout of
// packet_reader.h) to the result. Repeats the command with pauses of 10, 20
// ... 50 ms while a set minimum is not reached; a repetition goes on after the
// last row written. The blob list appends the blob data unless flag bit 0 is
// set. A hard abort leaves status 0x7FFFFFFF, count 0 and no rows. Raises
// the engine's, the server's and the command's errors.
void RunLocalFetch(const TLocalFetchCommand& command, TLocalSqlAccess& engine, CSQLAbortHandler& abort,
                   Zantor::Buffer& result, TSqlBlobTransferList* blobs);

// One transfer on one engine cursor, whose lock it holds from construction to
// destruction; the abort handler is attached to the cursor for the whole
// transfer, so closing the cursor cancels it. While another transfer holds
// the lock, an abort ends the wait: the transfer is then aborted before its
// first row.
class TSQLCursor {
 public:
  class TSQLCursorFetchCallback;

  // Positions other than rows.
  static constexpr int64_t kNothingLocated = -3;

  // Raises EDBISqlError for an identifier without a cursor or a refused
  // statement text.
  TSQLCursor(const TLocalFetchCommand& command, TLocalSqlAccess& engine, CSQLAbortHandler& abort,
             Zantor::Buffer& result, TSqlBlobTransferList* blobs);
  TSQLCursor(const TSQLCursor&) = delete;
  TSQLCursor& operator=(const TSQLCursor&) = delete;
  ~TSQLCursor();

  // True when the command ran to its end (or was handed to the server),
  // false when a limit or an abort stopped it.
  bool ExecuteFetchCommand();
  // Before a repetition: after a row was written, the command becomes a fetch
  // of the rows after it.
  void ContinueAfterLastRow();
  bool Aborted(int32_t level);
  bool MinimumReached() const;
  // Ends the row: 0xFFFF, counted; whether the transfer must stop.
  bool EndRecord();
  // The status word of the position reached.
  int32_t Status() const;

  int64_t Position() const { return position_; }
  int32_t RecordCount() const { return record_count_; }
  int32_t Step() const { return step_; }
  const TFetchLimits& Limits() const { return limits_; }
  // The callback object given to the server; null without one.
  Korrin::IFetchCallback* Callback() const;

 private:
  struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
  };
  struct CallbackRelease {
    void operator()(TSQLCursorFetchCallback* callback) const;
  };

  // The calls of the command: on the server when there is one, else on the
  // engine, which reports the row.
  void Fetch(int32_t mode, int32_t direction);
  void LocateBookmark(int32_t mode, int32_t step);
  void LocateWhere(int32_t mode);
  // The engine's answer: raised when refused; whether an abort cut it short.
  void TakeEngineResult(bool result, const Zantor::Sql::TSqlError& error);
  void CheckServerResult(HRESULT result);
  // The engine's last call left it on a row with its values.
  bool OnEngineRow() const;
  uint64_t ElapsedMs() const;

  // Writers of the rows, for the engine's rows and the callback's.
  void ReserveOnce();
  void BeginRow(int32_t table_count, const Zantor::Sql::TSQLBookmarkEntry* tables);
  void WriteEngineRow();
  void AppendValue(uint16_t index, const void* bytes, size_t size);
  void AppendString(uint16_t index, uint32_t count, const void* units);
  // Header {count, position after it} and count elements of `element` bytes.
  void AppendCounted(uint16_t index, uint32_t count, const void* data, size_t element);
  uint32_t AppendDeferred(uint16_t index);
  void FillDeferred(uint32_t header, uint32_t count, const int64_t* values);

  TLocalFetchCommand command_;
  TFetchLimits limits_;
  int64_t start_;  // performance counter
  TLocalSqlAccess& engine_;
  CSQLAbortHandler& abort_;
  Zantor::Buffer& result_;
  TSqlBlobTransferList* blobs_;
  int32_t step_;
  Zantor::ReferencePointer<Zantor::Sql::CSQLSession> cursor_;
  Zantor::ReferencePointer<Zantor::Sql::CSQLSession> statement_;  // the cursor's, or prepared from the text
  std::optional<Zantor::ScopedLock> lock_;
  std::optional<Zantor::Sql::CSQLSession::AbortAttachment> attachment_;
  std::unique_ptr<Korrin::IServerCursor, ComRelease> server_;
  std::unique_ptr<TSQLCursorFetchCallback, CallbackRelease> callback_;

  // Until a call reports otherwise: more rows may follow.
  int64_t position_ = 0;
  Zantor::Sql::CResultColumns columns_ = nullptr;
  Zantor::Sql::TSQLBookmark bookmark_;      // the engine's of the row
  Zantor::Sql::TSQLBookmark row_bookmark_;  // the server's rows
  bool interrupted_ = false;
  bool reserved_ = false;
  int32_t record_count_ = 0;
  uint32_t last_bookmark_ = 0;  // where the last row's bookmark lies
};

// The COM object through which a server pushes rows; free-threaded, its
// calls one at a time. It outlives the cursor only detached.
class TSQLCursor::TSQLCursorFetchCallback : public Korrin::IFetchCallback {
 public:
  explicit TSQLCursorFetchCallback(TSQLCursor* cursor);
  virtual ~TSQLCursorFetchCallback();

  // The cursor is gone: every later call answers E_UNEXPECTED.
  void Detach();
  // The first error a call raised (it answered E_FAIL), taken.
  std::exception_ptr TakeError();
  // Callback objects alive in the process.
  static int64_t LiveCount();

  HRESULT BeginRecord(int32_t reserved, int32_t table_count, const Korrin::TSQLBookmarkEntry* tables) override;
  HRESULT EndRecord(int32_t reserved, VARIANT_BOOL* stop) override;
  HRESULT Bool(uint16_t index, uint8_t value) override;
  HRESULT UInt8(uint16_t index, uint8_t value) override;
  HRESULT UInt16(uint16_t index, uint16_t value) override;
  HRESULT Int16(uint16_t index, int16_t value) override;
  HRESULT UInt32(uint16_t index, uint32_t value) override;
  HRESULT Int32(uint16_t index, int32_t value) override;
  HRESULT Int64(uint16_t index, int64_t value) override;
  HRESULT Float(uint16_t index, float value) override;
  HRESULT Double(uint16_t index, double value) override;
  HRESULT Unused(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
  HRESULT DateTime(uint16_t index, const Zantor::TZantorDateTime* value) override;
  HRESULT String(uint16_t index, int32_t count, const char16_t* characters) override;
  HRESULT Blob(uint16_t index, int32_t size, const uint8_t* bytes) override;
  HRESULT Int64Vector(uint16_t index, int32_t count, const int64_t* values) override;
  HRESULT DeferredValue(uint16_t index, int32_t* position) override;
  HRESULT FillDeferredValue(int32_t position, int32_t count, const int64_t* values) override;

 private:
  // Runs the write on the cursor under the object's lock; a raised error is
  // kept and answered with E_FAIL.
  template <class Write>
  HRESULT Run(Write&& write);
  template <class T>
  HRESULT Value(uint16_t index, T value);

  std::mutex lock_;
  TSQLCursor* cursor_;
  std::exception_ptr error_;
  std::set<uint32_t> deferred_;  // headers not filled yet
};
