// Server rows through the backup writer's containers and record encoders.
// Byte 0 picks the table (mod 6); the rest is the rows of a transfer as a
// server sends them (status, record count, then per record its bookmark and
// field entries), read with that table's columns. The source answers every
// first request of a statement with the same rows (with other columns for
// the other tables) and a continuation with the end, so dependent rows,
// event data, reference repairs and bulk writing all run over them. Each row
// is placed as a record; then every open slot's record count, its header and
// its variable area must agree and fit the slot.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/columns.h"
#include "platform/dbi/backup/containers.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/backup/tests/source_base.h"

namespace {

const uint8_t* g_rows = nullptr;
size_t g_size = 0;

class DataSet : public TPlxDataSet {
 public:
  void Open(int32_t) override {
    const std::string statement = Statement();
    table_ = statement.substr(statement.rfind(' ') + 1);
    for (uint32_t kind = 0; kind < kBackupTableCount; ++kind) {
      if (table_ != kBackupTableDirectory[kind].name) continue;
      for (const TBackupColumnRequirement& column : BackupColumnRequirements(TBackupTableKind(kind))) {
        Add(column.type != 0 ? column.type : kServerTypeUInt8, 0, 0, table_.c_str(), column.name);
      }
    }
    SetOpenHandle(1);
  }
  void CloseCursor() override {}
  int32_t Kind() const override { return kRemoteKind; }
  TPlxServer* Server() const override { return nullptr; }

 private:
  std::string table_;
};

class Packet : public scripted::AnsweringPacket {
 protected:
  Zantor::Buffer::PtrType Answer(TPlxDataSet&, const TSQLFetchCommandBaseParams& command) override {
    Zantor::Buffer::PtrType result = Zantor::BufferPool::Instance()->Allocate(uint32_t(g_size + 16));
    result->AppendUInt8(1);
    if (command.Position.empty()) {
      result->Append(g_rows, uint32_t(g_size));
    } else {
      result->AppendInt32(2);
      result->AppendInt32(0);
    }
    result->SetReadOffset(1);
    return result;
  }
};

class Source : public scripted::SourceBase {
 public:
  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override {
    return Zantor::ReferencePointer<TPlxDataSet>(new DataSet);
  }
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override {
    return Zantor::ReferencePointer<TPlxDataPacket>(new Packet);
  }
};

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckSlot(const TTableSlotWriter& slot) {
  if (!slot.IsOpen()) return;
  const SlotVariableArea& area = *slot.Area;
  Require(slot.State.Header->RecordCount == area.RecordCount());
  Require(uint64_t(area.RecordCount()) * area.RecordSize() + area.Used() <= area.Size());
}

struct Session {
  Session() {
    const std::string path = "/tmp/backup_encoders_fuzz." + std::to_string(getpid()) + ".bak";
    writer = new TZBKBackupWriter;
    writer->Stream = new TDBIBackupFile(std::u16string(path.begin(), path.end()),
                                        Zantor::kGenericRead | Zantor::kGenericWrite, 0, Zantor::kCreateAlways, 0);
    unlink(path.c_str());
    writer->WriteBufferSize = 8192;
    const uint8_t fresh[16] = {1};
    BuildFileHeader(header, nullptr, 0, 0, 0, 0xFFFFFFFF, nullptr, 5, fresh);
    source = new Source;
  }
  Zantor::ReferencePointer<TZBKBackupWriter> writer;
  TBackupFileHeader header;
  Zantor::ReferencePointer<Source> source;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session* session = new Session;
  if (size < 9 || size > 0x100000) return 0;
  g_rows = data + 1;
  g_size = size - 1;
  const auto kind = TBackupTableKind(data[0] % kBackupTableCount);

  session->writer->SetPosition(4096);
  TBackupClusterWriter cluster(*session->writer, session->header, nullptr);
  TBackupPrivacySession privacy(nullptr, nullptr, Zantor::Guid{}, TBackupPrivacyOptions{}, nullptr);
  TBackupRecordContext context(cluster, *session->source);
  context.Privacy = &privacy;
  try {
    if (!context.InitializeContainers()) std::abort();
    TDataSetContainerBase& container = context.Container(kind);
    Zantor::ReferencePointer<TPlxDataSet> rows = session->source->CreateDataSet();
    rows->OpenStatement(std::string("select * from ") + container.TableName(), 0);
    Zantor::ReferencePointer<TPlxDataPacket> packet = session->source->CreateDataPacket();
    const TPlxFetchParams params = BackupFetchParams(1000, -1, -1);
    packet->Fetch(*rows, kStatementUtf8, "with the rows", 0, &params, {});
    TPlxDataPacketState state{};
    if (packet->WaitForTransfer(state, -1)) {
      for (size_t i = 0; i < packet->RecordCount() && i < 64; ++i) {
        const TPacketFieldRow row(packet->RecordAt(int32_t(i)));
        try {
          container.WriteRow(row, context);
        } catch (const Zantor::ZantorException&) {
          // A key out of range, or rows the packet could not read.
        }
      }
    }
  } catch (const Zantor::ZantorException&) {
    // The rows as a whole were not readable.
  }
  CheckSlot(context.SamplesSlot);
  for (TBackupTableKind table : {kKindEvents, kKindEventData, kKindEventTypes, kKindMediaChannels, kKindVCAData}) {
    CheckSlot(context.Container(table).Slot());
  }
  return 0;
}
