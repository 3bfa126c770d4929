#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/date_time.h"
#include "platform/dbi/data/field_defs.h"
#include "platform/dbi/data/packet_reader.h"

// A data packet: the rows of one transfer, kept as records whose values point
// into the transfer's result buffer. The record list and the buffer are
// replaced and cleared together, under the packet's lock (that of its field
// descriptions).

class TPlxDataPacket : public TPlxSQLFieldDefs {
 public:
  TPlxDataPacket() = default;
  ~TPlxDataPacket() override = default;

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
  // The given bookmark when it is set, else that of the last record, else the
  // given one.
  TPlxBookmark PositionOf(const TPlxBookmark& bookmark) const;

 private:
  // Under the lock: the record's index after the index rule.
  size_t RecordIndex(int32_t index) const;
  // Under the lock: the field's value reference (null for NULL) and type.
  const uint8_t* Value(int32_t record, int32_t field, int32_t& type) const;

  TPlxRecordList records_;
  Zantor::Buffer::PtrType result_;
  int32_t status_ = 0;
};
