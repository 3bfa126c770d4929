// Commands of the recorder card reader: opening a card file, what it reports,
// and queries over the card tables.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/card/card_reader.h"
#include "platform/dbi/card/card_tables.h"
#include "platform/dbi/probe/local_device_probe.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;
using CorvaneCard::TPlxCardReader;

// card-open FILE [--key-text TEXT] [--stop-after N] [--read ADDRESS SIZE]
// [--attached KIND]: "result R", the summary, the blocks, the card's name and
// description, the file identity and the reads of the card's files; with
// --read the slot at the sector address through ReadBlock ("read HEX" or
// "read failed"), with --attached the attached block of the kind.
void CardOpen(const Args& args) {
  TLocalFileArgs file = OpenLocalFileArgs(args);
  int64_t stop_after = -1;
  std::vector<std::pair<uint64_t, uint32_t>> slot_reads;
  std::vector<uint32_t> attached;
  for (size_t i = 0; i < file.rest.size(); ++i) {
    if (file.rest[i] == "--stop-after" && i + 1 < file.rest.size()) {
      stop_after = int64_t(ToUInt(file.rest[++i]));
    } else if (file.rest[i] == "--read" && i + 2 < file.rest.size()) {
      const uint64_t address = ToUInt(file.rest[i + 1]);
      slot_reads.emplace_back(address, uint32_t(ToUInt(file.rest[i + 2])));
      i += 2;
    } else if (file.rest[i] == "--attached" && i + 1 < file.rest.size()) {
      attached.push_back(uint32_t(ToUInt(file.rest[++i])));
    } else {
      throw UsageError("unknown option " + file.rest[i]);
    }
  }
  Zantor::ReferencePointer<TProbeConnectThread> thread = new TProbeConnectThread(stop_after);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> device;
  const int32_t result =
      CorvaneCard::OpenCardFile(device, nullptr, file.stream.Get(), file.decrypter.Get(), thread.Get(), &summary);
  PrintOpenReport(result, *thread, summary);
  if (!device) return;
  auto& reader = dynamic_cast<TPlxCardReader&>(*device);
  std::cout << "blocks " << reader.Blocks().size() << " streams " << reader.StreamCount() << "\n";
  for (const auto& block : reader.Blocks()) {
    std::cout << "block " << block->Sequence << " " << block->SectorAddress << " " << block->Records.size() << "\n";
  }
  for (const TPlxEventsRecord& event : reader.Events()) {
    std::cout << "event " << event.EventID.Value() << " " << event.EventTypeID.Value() << " "
              << event.StartTime.Milliseconds() << " " << event.StopTime.Milliseconds() << " "
              << event.StopHintID.Value() << "\n";
  }
  std::cout << "name " << Zantor::WideToAnsi(reader.CardName()) << "\n";
  std::cout << "description " << Zantor::WideToAnsi(reader.CardDescription()) << "\n";
  uint8_t id[16];
  bool flag = true;
  if (reader.GetFileIdentity(id, flag)) std::cout << "identity " << ToHex(id, 16) << " flag " << (flag ? 1 : 0) << "\n";
  std::cout << "reads " << reader.Reads() << "\n";
  for (const auto& [address, size] : slot_reads) {
    std::vector<uint8_t> bytes(size);
    if (reader.ReadBlock(bytes.data(), size, address, 0, 0)) {
      std::cout << "read " << ToHex(bytes) << "\n";
    } else {
      std::cout << "read failed\n";
    }
  }
  for (const uint32_t kind : attached) {
    bool valid = false;
    const Zantor::Buffer::PtrType block = reader.ReadAttachedBlock(kind, id, valid);
    std::cout << "attached " << kind << " " << ToHex(id, 16) << " "
              << (block ? ToHex(block->Data(), block->DataSize()) : std::string("none")) << " valid "
              << (valid ? 1 : 0) << "\n";
  }
}

// A result cell: TSV text; a slot reference as "ADDRESS:SIZE:ID".
std::string CardCellText(const sql::CResultColumn& column) {
  const uint8_t* data = column.Buffer->FieldData(column.FieldIndex);
  if (data == nullptr || column.Type != sql::kTypeBlob) return sql::TsvValueText(data, column.Type);
  TCardBlobDesc blob;
  std::memcpy(&blob, data, sizeof blob);
  const uint64_t key = uint64_t(blob.key_high) << 32 | blob.key_low;
  return std::to_string(blob.address) + ":" + std::to_string(blob.size) + ":" + std::to_string(key);
}

// card-sql FILE [--key-text TEXT] STATEMENT [--abort-after ROWS] [--backward]
// [--count-only] [--stop-after N]: "# result R" (another than 0: exit code
// 1), the rows as backup-sql prints them, then "# reads N" of the card's
// files and "# table Samples blocks B loads L" (blocks loaded by the table).
void CardSql(const Args& args) {
  TLocalFileArgs file = OpenLocalFileArgs(args);
  const TLocalQueryArgs query = ParseLocalQueryArgs(file.rest);
  sql::CSQLCatalog catalog(u"card-probe");
  Zantor::ReferencePointer<TProbeConnectThread> thread = new TProbeConnectThread(query.stop_after);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> device;
  const int32_t result =
      CorvaneCard::OpenCardFile(device, &catalog, file.stream.Get(), file.decrypter.Get(), thread.Get(), &summary);
  std::cout << "# result " << result << "\n";
  if (result != 0) {
    std::cout << "# tables " << catalog.Tables().TableCount() << "\n";
    throw ExitCode(1);
  }
  const bool ok = RunLocalQuery(catalog, query, CardCellText);
  const auto& reader = dynamic_cast<const TPlxCardReader&>(*device);
  std::cout << "# reads " << reader.Reads() << "\n";
  if (const auto* samples = dynamic_cast<const TBackupTableBase*>(catalog.FindTable("Samples"))) {
    std::cout << "# table Samples blocks " << samples->SlotCount() << " loads " << samples->SlotLoads() << "\n";
  }
  if (!ok) throw ExitCode(1);
}

const Command kCommands[] = {
    {"card-open", "<file> [--key-text <text>] [--stop-after <n>] [--read <address> <size>] [--attached <kind>]",
     CardOpen},
    {"card-sql",
     "<file> [--key-text <text>] <statement> [--abort-after <rows>] [--backward] [--count-only] [--stop-after <n>]",
     CardSql},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
