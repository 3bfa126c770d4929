// Commands of the backup reader: opening a file, what it reports, and queries over its tables.
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/probe/local_device_probe.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/plx_server.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

std::string GuidText(const uint8_t (&bytes)[16]) { return ToHex(bytes, 16); }

// backup-open FILE [--key HEX|--key-text TEXT] [--stop-after N]: the result,
// the summary, the slots per table, the file identity and the attached block.
void BackupOpen(const Args& args) {
  TLocalFileArgs file = OpenLocalFileArgs(args);
  int64_t stop_after = -1;
  for (size_t i = 0; i < file.rest.size(); ++i) {
    if (file.rest[i] == "--stop-after" && i + 1 < file.rest.size()) {
      stop_after = int64_t(ToUInt(file.rest[++i]));
    } else {
      throw UsageError("unknown option " + file.rest[i]);
    }
  }
  Zantor::ReferencePointer<TProbeConnectThread> thread = new TProbeConnectThread(stop_after);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> reader;
  const int32_t result =
      OpenBackupFile(reader, nullptr, file.stream.Get(), file.decrypter.Get(), thread.Get(), &summary);
  PrintOpenReport(result, *thread, summary);
  if (!reader) return;
  auto* plx = dynamic_cast<TZBKBackupReader<TPlxFactory>*>(reader.Get());
  auto* mrv = dynamic_cast<TZBKBackupReader<TMrvFactory>*>(reader.Get());
  std::cout << "layout " << (plx != nullptr ? "platform" : "older") << "\n";
  std::cout << "slots";
  for (uint32_t t = 0; t < kBackupTableCount; ++t)
    std::cout << " " << (plx != nullptr ? plx->Slots(t).size() : mrv->Slots(t).size());
  std::cout << "\n";
  uint8_t id[16];
  bool flag = false;
  if (reader->GetFileIdentity(id, flag)) std::cout << "identity " << GuidText(id) << " flag " << (flag ? 1 : 0) << "\n";
  bool valid = false;
  const Zantor::Buffer::PtrType block = reader->ReadAttachedBlock(id, valid);
  std::cout << "backup-id " << GuidText(id) << "\n";
  if (block) {
    std::cout << "block " << ToHex(block->Data(), block->DataSize()) << " valid " << (valid ? 1 : 0) << "\n";
  } else {
    std::cout << "block none valid " << (valid ? 1 : 0) << "\n";
  }
}

// A result cell: TSV text ("\\N" for null); a blob as its descriptor and
// its bytes as ReadBlock gives them, "POSITION:LENGTH:KEY:HEX".
std::string CellText(const sql::CResultColumn& column, TDBILocalDevice& reader) {
  const uint8_t* data = column.Buffer->FieldData(column.FieldIndex);
  if (data == nullptr || column.Type != sql::kTypeBlob) return sql::TsvValueText(data, column.Type);
  TZbkBlobDesc blob;
  std::memcpy(&blob, data, sizeof blob);
  std::vector<uint8_t> bytes((uint64_t(blob.length) + kBlobUnitSize - 1) / kBlobUnitSize * kBlobUnitSize);
  std::string hex = "-";
  if (reader.ReadBlock(bytes.data(), uint32_t(bytes.size()), blob.position, blob.key_low, blob.key_high)) {
    hex = ToHex(bytes.data(), blob.length);
  }
  const uint64_t key = uint64_t(blob.key_high) << 32 | blob.key_low;
  return std::to_string(blob.position) + ":" + std::to_string(blob.length) + ":" + std::to_string(key) + ":" + hex;
}

// backup-sql FILE [--key HEX|--key-text TEXT] STATEMENT [--abort-after ROWS]
// [--backward] [--count-only] [--stop-after N]: opens the file into a fresh
// catalogue (the test connect thread stops after N progress reports) and
// prints "# result N" (another result than 0: "# tables N" of the catalogue,
// exit code 1), the result column names and every row as TSV (none with
// --count-only), then "# end ROWS" (or "# aborted ROWS" after the requested
// abort, "# error CLASS CODE TEXT" for an exception, exit code 1), "# time
// open-ms T query-ms T" and per table "# table NAME slots S loads L reads R".
void BackupSql(const Args& args) {
  TLocalFileArgs file = OpenLocalFileArgs(args);
  const TLocalQueryArgs query = ParseLocalQueryArgs(file.rest);
  sql::CSQLCatalog catalog(u"backup-probe");
  Zantor::ReferencePointer<TProbeConnectThread> thread = new TProbeConnectThread(query.stop_after);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> reader;
  const auto started = std::chrono::steady_clock::now();
  const int32_t result =
      OpenBackupFile(reader, &catalog, file.stream.Get(), file.decrypter.Get(), thread.Get(), &summary);
  const auto opened = std::chrono::steady_clock::now();
  std::cout << "# result " << result << "\n";
  if (result != kBackupOpenOk) {
    std::cout << "# tables " << catalog.Tables().TableCount() << "\n";
    throw ExitCode(1);
  }
  const bool ok =
      RunLocalQuery(catalog, query, [&](const sql::CResultColumn& column) { return CellText(column, *reader); });
  const auto done = std::chrono::steady_clock::now();
  const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
  std::cout << "# time open-ms " << ms(started, opened) << " query-ms " << ms(opened, done) << "\n";
  for (const TBackupTableSchema& schema : BackupTableSchemas()) {
    const auto* table = dynamic_cast<const TBackupTableBase*>(catalog.FindTable(schema.name));
    if (table == nullptr) continue;
    std::cout << "# table " << schema.name << " slots " << table->SlotCount() << " loads " << table->SlotLoads()
              << " reads " << table->SlotReads() << "\n";
  }
  if (!ok) throw ExitCode(1);
}

const Command kCommands[] = {
    {"backup-open", "<file> [--key <hex>|--key-text <text>] [--stop-after <n>]", BackupOpen},
    {"backup-sql",
     "<file> [--key <hex>|--key-text <text>] <statement> [--abort-after <rows>] [--backward] [--count-only] "
     "[--stop-after <n>]",
     BackupSql},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
