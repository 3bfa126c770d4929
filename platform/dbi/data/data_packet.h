#pragma once

#include <cstdint>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/date_time.h"
#include "platform/dbi/data/fetch_command.h"
#include "platform/dbi/data/field_defs.h"
#include "platform/dbi/data/packet_reader.h"

// A data packet: the rows of one transfer, kept as records whose values point
// into the transfer's result buffer. The record list and the buffer are
// replaced and cleared together, under the packet's lock (that of its field
// descriptions).
//
// A transfer fetches rows of an open data set or runs a statement of its own,
// asynchronously; one transfer at a time is pending until WaitForTransfer
// accepts it or Reset drops it. Handles are pollable descriptors; -1 is none.
// The implementation of a transfer is the derived class's: the base packet
// starts none and has no cancel handle.

class TPlxDataSet;
struct TPlxFetchParams;
struct TPlxDataPacketState;

class TPlxDataPacket : public TPlxSQLFieldDefs {
 public:
  static constexpr int kNoTransfer = -1;

  TPlxDataPacket() = default;
  ~TPlxDataPacket() override = default;

  // Caller kinds of Fetch and ExecuteSql: 0 the rows after the position (the
  // first rows without one), 1 the rows before it (the last rows without
  // one), 2 the first rows, 3 the last rows, 4 the last row alone; any other
  // kind the rows after the position, which is the packet's own last record
  // when none is given. Each start raises EDBI "The record buffer has a
  // pending transfer." (code 8) while one is pending and returns the new
  // transfer's handle. The data set operations take the data set's lock
  // first, then the packet's; the data set must be open (code 1).
  int ExecuteSql(int32_t encoding, const void* text, int32_t kind, const TPlxFetchParams* params,
                 const TPlxBookmark& position);
  int Fetch(TPlxDataSet& data_set, int32_t encoding, const void* text, int32_t kind, const TPlxFetchParams* params,
            const TPlxBookmark& position);
  // Types 0 from the start forwards, 1 from the end backwards, 2 forwards and
  // 3 backwards from the position, which they need (EDBI "PositionBookmark
  // required.", code 5).
  int LocateWhere(TPlxDataSet& data_set, int32_t encoding, const void* condition, int32_t type,
                  const TPlxFetchParams* params, const TPlxBookmark& position);
  // Modes 0 to 4 (bit 0x80 ignored; 1 and 4 backwards) from the bookmark,
  // which is required (code 5).
  int LocateBookmark(TPlxDataSet& data_set, const TPlxBookmark& bookmark, int32_t mode,
                     const TPlxFetchParams* params);

  // Waits without the lock up to `wait_ms` (negative: no end) for the
  // pending transfer, the cancel event or the cancel handle. True when the
  // transfer was accepted (its result read, an error of it raised here);
  // false on a time-out or the cancel event (still pending), and when the
  // cancel handle ended it or another thread dropped it. Without a pending
  // transfer raises EDBI "The record buffer has no pending transfer." (code 9).
  bool WaitForTransfer(TPlxDataPacketState& state, int32_t wait_ms);
  void State(TPlxDataPacketState& state) const;
  // Aborts a pending transfer hard (waiting up to `wait_ms` without the
  // lock), clears, then signals the cancel event, which ends a
  // WaitForTransfer of another thread.
  void Reset(int32_t wait_ms);
  // Manual reset; reset at the start of every wait.
  compat::Event& CancelEvent() { return cancel_; }
  int PendingTransfer() const;

  // The implementation's operations.
  // No transfer pending, no rows, status 0, no descriptions.
  virtual void Clear();
  // Each returns the handle of the event that signals the completion.
  virtual int StartExecute(const TSQLFetchCommandBaseParams& params, int32_t flags);
  virtual int StartFetch(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& params);
  // Asks the pending transfer to stop, keeping its rows when soft; waits up
  // to `wait_ms` (0: not at all) for it. The transfer still completes. The
  // lock is taken only to ask: the caller must not hold it, so that state,
  // accept, another abort and the destruction go on during the wait.
  virtual void Abort(bool soft, int32_t wait_ms);
  // Reads the completed transfer's result.
  virtual void Complete() {}
  // A handle whose signal ends a wait as failed, or -1 when no transfer can run.
  virtual int CancelHandle() { return kNoTransfer; }

  // Replaces the records and the buffer by those of a result whose read
  // position stands after the answer flag. A read failure raises and keeps
  // the buffer and the complete records before the failure.
  void TakeResult(const Zantor::Buffer::PtrType& result);
  void ClearResult();

  int32_t Status() const;
  size_t RecordCount() const;
  Zantor::Buffer::PtrType ResultBuffer() const;

  // -1 is the last record, -n the first; outside raises EDBI "RecordIndex out
  // of range." (code 3). The record points into the packet: use it under the
  // packet's lock.
  TPlxRecord RecordAt(int32_t index) const;
  // The value of a field of a record, converted by the field's type; false
  // for NULL. The field index is checked first (EDBI "FieldIndex out of
  // range.", code 4), then the record index.
  bool AsInt(int32_t& out, int32_t record, int32_t field) const;
  bool AsInt64(int64_t& out, int32_t record, int32_t field) const;
  bool AsFloat(double& out, int32_t record, int32_t field) const;
  bool AsDateTime(Zantor::TZantorDateTime& out, int32_t record, int32_t field) const;

  // The getters that hand values to a caller's callback. Each runs under the
  // packet's lock, the callback included; a callback is called only when the
  // function and the user value are non-zero.
  using BookmarkCallback = void (*)(void* user, const void* bookmark, int32_t size);
  using Int64RangeCallback = void (*)(void* user, const int64_t* first, const int64_t* end);
  using TextCallbackA = void (*)(void* user, const char* text, int32_t length);
  using TextCallbackW = void (*)(void* user, const char16_t* text, int32_t length);
  // The record's bookmark bytes and size; only the record index is checked.
  void Bookmark(int32_t record, BookmarkCallback callback, void* user) const;
  // An Int64Vector as (first, one past the last); NULL: (null, null) and
  // false; another type raises the mismatch naming "AsInt64Vector".
  bool AsInt64Vector(int32_t record, int32_t field, Int64RangeCallback callback, void* user) const;
  // The value as text: a String as stored (narrow: in the system code page),
  // an Int64Vector as its shortened element list, the rest as StringA/StringW
  // give it. NULL: the empty text and false.
  bool AsAnsiString(int32_t record, int32_t field, TextCallbackA callback, void* user) const;
  bool AsWideString(int32_t record, int32_t field, TextCallbackW callback, void* user) const;
  // Under the lock: the value of a field of a record after the index rules
  // above (null for NULL) and the field's type. The value points into the
  // result buffer.
  const uint8_t* FieldValue(int32_t record, int32_t field, int32_t& type) const;
  // The given bookmark when it is set, else that of the last record, else the
  // given one.
  TPlxBookmark PositionOf(const TPlxBookmark& bookmark) const;

 protected:
  bool DescriptionsWithResult() const { return descriptions_with_result_ != 0; }
  void SetDescriptionsWithResult(bool value) { descriptions_with_result_ = value ? 1 : 0; }
  // Under the lock, after the pending transfer's handle was signalled: true
  // when it ended without a result to read, which ends the wait as the
  // cancel handle does.
  virtual bool TransferLost() { return false; }

 private:
  // What a start does after the locks and the pending check: the command
  // with its limits, cursor, statement; the packet cleared; the start.
  int Start(TPlxDataSet* data_set, TSQLFetchCommandBaseParams& command, const TPlxFetchParams* params,
            bool backward, int32_t encoding, const void* text);
  void RequireIdle() const;
  // Clear, with step and backward flag 0.
  void DropTransfer();

  // Under the lock: the record's index after the index rule.
  size_t RecordIndex(int32_t index) const;

  TPlxRecordList records_;
  Zantor::Buffer::PtrType result_;
  int32_t status_ = 0;

  compat::Event cancel_{compat::EventReset::kManual, false};
  int pending_ = kNoTransfer;
  // Changes whenever a transfer starts, is accepted or dropped, so that a
  // wait never acts on a transfer it did not wait for.
  uint32_t serial_ = 0;
  int32_t step_ = 0;
  uint8_t backward_ = 0;
  uint8_t descriptions_with_result_ = 0;
};
