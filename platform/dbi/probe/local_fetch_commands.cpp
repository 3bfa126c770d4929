// The local fetch driver: one transfer on a generated table through the
// local transfer queue.
#include <iostream>
#include <string>
#include <vector>

#include "compat/wait.h"
#include "framework/base/exception.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/data/local_fetch.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/data/testing/test_server_cursor.h"
#include "platform/dbi/data/testing/test_sql_access.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

// The file error of --file-errors.
constexpr const char* kFileErrorText = "The block of the generated table cannot be read.";
constexpr int32_t kFileErrorCode = 5;
constexpr int32_t kFileErrorClass = 1200;

// Keeps the bytes the driver wrote, before the packet reads them (reading
// rewrites the blob and vector headers in place).
class ProbeAccess final : public TTestSqlAccess {
 public:
  void RunLocalFetch(const TLocalFetchCommand& command, CSQLAbortHandler& abort, Zantor::Buffer& result,
                     TSqlBlobTransferList* blobs) override {
    TLocalSqlAccess::RunLocalFetch(command, abort, result, blobs);
    written.assign(result.Data(), result.Data() + result.DataSize());
  }

  std::vector<uint8_t> written;
};

struct Options {
  TSQLFetchCommandBaseParams params;
  std::string select = "SELECT * FROM GEN";
  bool served = false;
  int32_t extra_tables = 0;
  HRESULT server_result = 0;
  int abort_level = -1;
  int64_t abort_after = -1;
  int file_errors = 0;
};

// NAME=VALUE parameters and the -- options after the four numbers.
Options ParseOptions(const Args& args) {
  Options options;
  TSQLFetchCommandBaseParams& p = options.params;
  p.MaxBytes = 0;
  p.MaxTime = 0;
  for (size_t i = 4; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--abort") {
      if (i + 2 >= args.size()) throw UsageError("--abort needs soft|hard and a row count");
      const std::string& level = args[++i];
      if (level != "soft" && level != "hard") throw UsageError("--abort takes soft or hard");
      options.abort_level = level == "soft" ? 0 : 1;
      options.abort_after = ToInt(args[++i]);
      continue;
    }
    if (arg == "--file-errors") {
      if (i + 1 >= args.size()) throw UsageError("--file-errors needs a count");
      options.file_errors = static_cast<int>(ToInt(args[++i]));
      continue;
    }
    const size_t equals = arg.find('=');
    if (equals == std::string::npos) throw UsageError("a parameter is NAME=VALUE: " + arg);
    const std::string name = arg.substr(0, equals);
    const std::string value = arg.substr(equals + 1);
    const auto number = [&] { return static_cast<int32_t>(ToInt(value)); };
    if (name == "step") {
      p.Step = number();
    } else if (name == "max-records") {
      p.MaxRecords = number();
    } else if (name == "max-bytes") {
      p.MaxBytes = number();
    } else if (name == "max-time") {
      p.MaxTime = number();
    } else if (name == "min-records") {
      p.MinRecords = number();
    } else if (name == "min-bytes") {
      p.MinBytes = number();
    } else if (name == "min-time") {
      p.MinTime = number();
    } else if (name == "flags") {
      p.Flags = static_cast<uint16_t>(ToUInt(value));
    } else if (name == "text") {
      p.Statement = value;
    } else if (name == "position") {
      p.Position = FromHex(value);
    } else if (name == "select") {
      options.select = value;
    } else if (name == "server") {
      options.served = ToInt(value) != 0;
    } else if (name == "extra-tables") {
      options.extra_tables = number();
    } else if (name == "server-result") {
      options.server_result = number();
    } else {
      throw UsageError("unknown parameter " + name);
    }
  }
  return options;
}

// local-fetch ROWS COLUMNS KIND MODE [NAME=VALUE...] [--abort soft|hard ROWS]
// [--file-errors N]: the first COLUMNS columns of a generated table GEN of
// ROWS rows, the statement (select=, default SELECT * FROM GEN) opened as a
// local data set, and one transfer of the fetch kind and mode on its cursor,
// through the local transfer queue. Parameters: step, max-records,
// max-bytes, max-time, min-records, min-bytes, min-time (0 by default),
// flags, text (the statement or condition), position (bookmark in hex),
// server=1 (a test server serves the cursor; extra-tables, server-result).
// --abort requests the packet's abort when the table reads the row after the
// first ROWS; --file-errors makes the first N reads fail. Prints "status S",
// "count N" and "buffer HEX" (answer flag, status, count, rows).
void LocalFetch(const Args& args) {
  NeedArgs(args, 4);
  const int64_t rows = ToInt(args[0]);
  const auto columns = static_cast<int>(ToInt(args[1]));
  if (columns < 1 || columns > TGeneratedTable::kColumnCount) throw UsageError("1 to 11 columns");
  Options options = ParseOptions(args);
  options.params.FetchKind = static_cast<uint16_t>(ToInt(args[2]));
  options.params.Mode = static_cast<int32_t>(ToInt(args[3]));

  ReferencePointer<ProbeAccess> access(new ProbeAccess);
  TGeneratedTable& table = *TGeneratedTable::Register(access->Catalog(), "GEN", rows, columns);
  ReferencePointer<TCustomLocalDataSet> data_set(new TCustomLocalDataSet(access.Get()));
  data_set->OpenStatement(options.select, 0);
  const int32_t cursor = data_set->OpenHandle();
  if (options.served) {
    Korrin::IServerCursor* server = TTestServerCursor::Create(OpenEngineCursor(*access, cursor).Get());
    auto* test_server = static_cast<TTestServerCursor*>(server);
    test_server->extra_tables = options.extra_tables;
    test_server->fail_with = options.server_result;
    access->SetServerCursor(cursor, server);
    server->Release();
  }

  ReferencePointer<TCustomLocalDataPacket> packet(new TCustomLocalDataPacket(access.Get(), nullptr));
  packet->Assign(*data_set);
  if (options.abort_level >= 0) {
    const bool soft = options.abort_level == 0;
    table.OnRead([&, soft](int64_t position) {
      if (position == options.abort_after) packet->Abort(soft, 0);
    });
  }
  if (options.file_errors > 0) table.FailReads(options.file_errors, kFileErrorText, kFileErrorCode, kFileErrorClass);

  options.params.CursorId = cursor;
  const int done = packet->StartFetch(*data_set, options.params);
  if (compat::WaitAny({compat::Waitable::Readable(done)}, compat::kInfinite) != 0) {
    throw UsageError("the transfer's end could not be awaited");
  }
  packet->Complete();
  std::cout << "status\t" << packet->Status() << "\ncount\t" << packet->RecordCount() << "\nbuffer\t"
            << ToHex(access->written) << "\n";
  data_set->DoClose();
}

const Command kCommands[] = {
    {"local-fetch",
     "<rows> <columns> <kind> <mode> [name=value...] [--abort soft|hard <rows>] [--file-errors <n>]", LocalFetch},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
