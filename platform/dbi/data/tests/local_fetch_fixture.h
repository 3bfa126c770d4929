#pragma once

// The local engine of the fetch tests: generated tables in an access
// object's catalogue, statements opened as cursors, and one transfer's result
// run and read back as a data packet.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/engine_access.h"
#include "platform/dbi/data/local_fetch.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/data/testing/test_sql_access.h"

namespace fetch_test {

using Bytes = std::vector<uint8_t>;

// The bookmark bytes of row r of the catalogue's first table.
inline Bytes RowBookmark(int64_t row) {
  Bytes bytes(36, 0);
  const int32_t count = 1;
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 24, &row, 8);
  return bytes;
}

inline Bytes BytesOf(const Zantor::Buffer& buffer) {
  return Bytes(buffer.Data(), buffer.Data() + buffer.DataSize());
}

// What one transfer left: the whole result (answer flag first) as written,
// and its rows (reading rewrites the blob and vector headers in place).
struct Fetched {
  Zantor::Buffer::PtrType result;
  Bytes raw;
  Zantor::ReferencePointer<TPlxDataPacket> packet;
  int32_t status = -1;
  int32_t count = -1;

  // Field 0 (ID) of each row.
  std::vector<int64_t> Ids() const {
    std::vector<int64_t> ids;
    for (size_t k = 0; k < packet->RecordCount(); ++k) {
      int64_t id = -1;
      packet->AsInt64(id, static_cast<int32_t>(k), 0);
      ids.push_back(id);
    }
    return ids;
  }
};

class LocalEngine {
 public:
  explicit LocalEngine(bool with_stop = false) : access(new TTestSqlAccess(with_stop)) {}

  TGeneratedTable& AddTable(const char* name, int64_t rows, int columns = 3) {
    return *TGeneratedTable::Register(access->Catalog(), name, rows, columns);
  }
  // The statement's cursor; its result columns become the packets' fields.
  int32_t Open(const std::string& text) {
    fields = Zantor::ReferencePointer<TPlxSQLFieldDefs>(new TPlxSQLFieldDefs);
    return access->OpenLocalStatement(text, *fields);
  }
  TLocalFetchCommand Command(int32_t cursor, uint16_t kind = kFetchKindFetch, int32_t mode = 0) const {
    TLocalFetchCommand command;
    command.Params.CursorId = cursor;
    command.Params.FetchKind = kind;
    command.Params.Mode = mode;
    command.Params.MaxBytes = 0;
    command.Params.MaxTime = 0;
    return command;
  }
  // The validated position of a row's bookmark bytes.
  static void SetPosition(TLocalFetchCommand& command, const TPlxBookmark& bookmark) {
    command.Params.SetPosition(bookmark);
    command.Position = TSQLBookmark::Validate(command.Params.PositionBookmark());
  }

  // Runs the command on the transfer's abort handler and reads the rows.
  Fetched Run(const TLocalFetchCommand& command, TSqlBlobTransferList* blobs = nullptr) {
    Fetched fetched;
    fetched.result = Zantor::CreateSuccessResult();
    abort.Start(access->GetStopHandle());
    if (before_run) before_run();
    RunLocalFetch(command, *access, abort, *fetched.result, blobs);
    return Read(fetched);
  }
  Fetched& Read(Fetched& fetched) const {
    fetched.raw = BytesOf(*fetched.result);
    std::memcpy(&fetched.status, fetched.result->Data() + 1, 4);
    std::memcpy(&fetched.count, fetched.result->Data() + 5, 4);
    fetched.packet = new TPlxDataPacket;
    if (fields) fetched.packet->Assign(*fields);
    fetched.result->SetReadOffset(1);
    fetched.packet->TakeResult(fetched.result);
    return fetched;
  }

  Zantor::ReferencePointer<TTestSqlAccess> access;
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields;
  CSQLAbortHandler abort;
  std::function<void()> before_run;
};

}  // namespace fetch_test
