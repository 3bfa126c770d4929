#pragma once

// A backup session over a fresh file and the scripted data source: the
// cluster part, the per-channel states, the containers. Finish() closes the
// last cluster and has the format's peer read the file back
// (tests/acceptance/backup_records_dump.py), one line per record.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/columns.h"
#include "platform/dbi/backup/containers.h"
#include "platform/dbi/backup/encoders.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/tests/backup_test_file.h"
#include "platform/dbi/backup/tests/scripted_source.h"
#include "platform/dbi/backup/writer_io.h"

namespace backup_test {


// The value of "Field=" in a dumped record line ("" when absent).
inline std::string Field(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=";
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return line.substr(start, line.find(' ', start) - start);
}

class BackupSession : public ::testing::Test {
 protected:
  BackupSession() : source_(new scripted::Source) {
    writer_ = backup_test::NewBackupFile(temp_ / "out.bak", header_);
    for (TBackupTableKind kind :
         {kKindSamples, kKindEvents, kKindEventData, kKindEventTypes, kKindMediaChannels, kKindVCAData}) {
      scripted::Table& table = source_->tables[kBackupTableDirectory[kind].name];
      for (const TBackupColumnRequirement& column : BackupColumnRequirements(kind)) {
        table.columns.push_back({column.name, column.type != 0 ? column.type : OptionalType(column.name)});
      }
    }
  }

  static int32_t OptionalType(const std::string& name) {
    return name == "DewarpSettings" || name == "PrivacyMaskingSettings" ? kServerTypeString : kServerTypeUInt8;
  }

  scripted::Table& Table(const std::string& name) { return source_->tables.at(name); }

  // Leaves a column of a table out (type 0) or gives it another type code;
  // the columns as they were.
  std::vector<scripted::Column> AlterColumn(const std::string& table, const std::string& column, int32_t type) {
    auto& columns = Table(table).columns;
    const auto saved = columns;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
      if (it->name != column) continue;
      if (type == 0) {
        columns.erase(it);
      } else {
        it->type = type;
      }
      break;
    }
    return saved;
  }

  // The session: cluster part, channel states, containers initialised.
  void Begin(bool expect_initialized = true) {
    cluster_ = std::make_unique<TBackupClusterWriter>(*writer_, header_, nullptr);
    privacy_ = std::make_unique<TBackupPrivacySession>(nullptr, nullptr, Zantor::Guid{}, TBackupPrivacyOptions{},
                                                       nullptr);
    context_ = std::make_unique<TBackupRecordContext>(*cluster_, *source_);
    context_->Privacy = privacy_.get();
    context_->RegisterVcaTime = [this](uint64_t channel, uint64_t ticks) { vca_times_.push_back({channel, ticks}); };
    EXPECT_EQ(context_->InitializeContainers(), expect_initialized);
  }

  // The samples of a statement of the Samples table, written one by one as
  // the writer's samples call does (over a data set of its own), into the
  // fixture's context or the given one; their keys.
  std::vector<uint64_t> WriteSamples(const std::vector<scripted::Row>& rows, TBackupRecordContext* into = nullptr) {
    TBackupRecordContext& context = into != nullptr ? *into : *context_;
    const std::string statement = "with Samples.Test = " + std::to_string(++sample_calls_);
    Table("Samples").answers[statement] = rows;
    Zantor::ReferencePointer<TPlxDataSet> data_set = source_->CreateDataSet();
    data_set->OpenStatement("select * from Samples", 0);
    Zantor::ReferencePointer<TPlxDataPacket> packet = source_->CreateDataPacket();
    const TPlxFetchParams params = BackupFetchParams(1000, -1, -1);
    packet->Fetch(*data_set, kStatementUtf8, statement.c_str(), 0, &params, {});
    TPlxDataPacketState state{};
    EXPECT_TRUE(packet->WaitForTransfer(state, -1));
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < packet->RecordCount(); ++i) {
      const TPacketFieldRow row(packet->RecordAt(int32_t(i)));
      keys.push_back(context.Samples.WriteRow(row, context));
    }
    return keys;
  }

  // Closes the session's last cluster and reads the file back with the peer.
  std::vector<std::string> Finish() {
    cluster_->EndCluster(true);
    cluster_->BeginNextRun();  // waits for every write
    const std::string command = std::string("python3 ") + BACKUP_DUMP_SCRIPT + " '" + (temp_ / "out.bak") + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return lines;
    }
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
      if (c != '\n') {
        line += char(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << (lines.empty() ? std::string() : lines.back());
    return lines;
  }

  // The dumped records of a table kind.
  static std::vector<std::string> Records(const std::vector<std::string>& lines, TBackupTableKind kind) {
    std::vector<std::string> out;
    const std::string tag = " kind=" + std::to_string(int(kind)) + " ";
    for (const std::string& line : lines) {
      if (line.find(tag) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  compat::testing::TempDir temp_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
  TBackupFileHeader header_;
  Zantor::ReferencePointer<scripted::Source> source_;
  std::unique_ptr<TBackupClusterWriter> cluster_;
  std::unique_ptr<TBackupPrivacySession> privacy_;
  std::unique_ptr<TBackupRecordContext> context_;
  std::vector<std::pair<uint64_t, uint64_t>> vca_times_;
  int sample_calls_ = 0;
};

// A media chunk of `length` bytes: header length 80 at 10, chunk size at 12,
// next-chunk offset at 36, the rest filled with `fill`.
inline scripted::Bytes MediaChunk(uint32_t length, uint8_t fill, uint32_t chunk_size = 0, uint32_t next = 0) {
  scripted::Bytes chunk(length, fill);
  const uint16_t header_length = 80;
  if (chunk_size == 0) chunk_size = length;
  std::memcpy(chunk.data() + 10, &header_length, 2);
  std::memcpy(chunk.data() + 12, &chunk_size, 4);
  std::memcpy(chunk.data() + 36, &next, 4);
  return chunk;
}

}  // namespace backup_test
