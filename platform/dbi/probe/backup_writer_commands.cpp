// Commands of the backup writer's I/O: its settings and a raw driver of the
// cluster and blob buffers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/write_settings.h"
#include "platform/dbi/backup/writer_io.h"

namespace zantor_probe {

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// backup-write-settings DRIVE-TYPE FLAGS [FOLDER]: the buffer size, the
// flags and overlapped answer of ApplyWriteMode, and the folder's drive type.
void BackupWriteSettings(const Args& args) {
  NeedArgs(args, 2);
  const uint32_t drive = uint32_t(ToUInt(args[0]));
  uint32_t flags = uint32_t(ToUInt(args[1]));
  std::cout << "buffer " << WriteBufferSizeFor(drive) << "\n";
  const bool overlapped = ApplyWriteMode(flags, drive);
  char text[16];
  std::snprintf(text, sizeof text, "%08X", flags);
  std::cout << "flags " << text << "\noverlapped " << (overlapped ? 1 : 0) << "\n";
  if (args.size() > 2) std::cout << "drive-type " << DriveTypeOfFolder(args[2]) << "\n";
}

bool PrintClusterProgress(void* /*user_data*/, const TClusterProgress* record) {
  std::cout << "progress size " << record->Size << " zero " << record->Zero << " position " << record->Position
            << " samples " << record->SamplesWritten << " sample-id " << record->SampleID << " time "
            << record->Time << "\n";
  return true;
}

// A record with the counting pattern (word k = r + k) and its CRC-32C.
void FillRecord(uint8_t* record, uint32_t size, uint32_t r) {
  for (uint32_t k = 1; k < size / 4; ++k) {
    const uint32_t word = r + k;
    std::memcpy(record + 4 * k, &word, 4);
  }
  const uint32_t crc = BackupCrc32c(record + 4, size - 4);
  std::memcpy(record, &crc, 4);
}

uint32_t RecordSizeOfKind(uint32_t kind) {
  for (const auto& entry : kBackupTableDirectory) {
    if (entry.kind == kind) return entry.record_size;
  }
  throw UsageError("unknown table kind " + std::to_string(kind));
}

// Flips one byte of the file behind the writer's back.
void DamageAt(const std::string& path, uint64_t position) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) throw UsageError("cannot open " + path);
  uint8_t byte = 0;
  if (pread(fd, &byte, 1, off_t(position)) != 1) byte = 0;
  byte ^= 0xFF;
  const bool written = pwrite(fd, &byte, 1, off_t(position)) == 1;
  close(fd);
  if (!written) throw UsageError("cannot damage " + path);
}

// backup-raw OUT [--cipher K --key HEX [--key-id GUID]] [--flags N]
//   [--write-mode M] [--fixed-time T] [--run-limit UNITS] STEP...
// Steps: slot:KIND:COUNT, blob:LENGTH:KEY, end, final, cut, predict:PENDING, damage.
void BackupRaw(const Args& args) {
  NeedArgs(args, 1);
  const std::string path = args[0];
  uint32_t cipher = 0;
  std::vector<uint8_t> key;
  std::vector<uint8_t> key_id;
  uint32_t flags = 0;
  int write_mode = -1;
  bool fixed = false;
  uint64_t fixed_time = 0;
  int64_t run_limit = -1;
  size_t i = 1;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    const std::string& value = args[i + 1];
    if (args[i] == "--cipher") {
      cipher = uint32_t(ToUInt(value));
    } else if (args[i] == "--key") {
      key = FromHex(value);
    } else if (args[i] == "--key-id") {
      Zantor::Guid guid;
      Zantor::StrToGuid(value.c_str(), guid);
      key_id.resize(16);
      std::memcpy(key_id.data(), &guid, 16);
    } else if (args[i] == "--flags") {
      flags = uint32_t(ToUInt(value));
    } else if (args[i] == "--write-mode") {
      write_mode = int(ToInt(value));
    } else if (args[i] == "--fixed-time") {
      fixed = true;
      fixed_time = ToUInt(value);
    } else if (args[i] == "--run-limit") {
      run_limit = ToInt(value);
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  if (fixed) {
    auto counter = std::make_shared<uint32_t>(0);
    writer->Clock.FileTimeNow = [fixed_time] { return fixed_time; };
    writer->Clock.Counter = [] { return int64_t(0); };
    writer->Clock.NewGuid = [counter](uint8_t guid[16]) {
      for (int b = 0; b < 16; ++b) guid[b] = uint8_t(0xA0 + b + *counter);
      ++*counter;
    };
  }
  const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
  const uint32_t drive = DriveTypeOfFolder(folder);
  uint32_t create_flags = Zantor::kFileAttributeNormal;
  bool overlapped = ApplyWriteMode(create_flags, drive);
  if (write_mode >= 0) overlapped = write_mode != int(kWriteModeSynchronous);
  CreatePrivateFile(path);
  writer->Stream = new TDBIBackupFile(Wide(path), Zantor::kGenericRead | Zantor::kGenericWrite, 0,
                                      Zantor::kCreateAlways, create_flags);
  writer->Stream->DriveType = drive;
  writer->Stream->Overlapped = overlapped;
  writer->WriteBufferSize = WriteBufferSizeFor(drive);
  if (cipher != 0) {
    writer->Encrypter = CreateEncrypter(key.data(), uint32_t(key.size()), cipher,
                                        key_id.empty() ? nullptr : key_id.data());
  }
  writer->ClusterCallback.Function = PrintClusterProgress;
  std::cout << "mode " << (overlapped ? "overlapped" : "synchronous") << " buffer " << writer->WriteBufferSize
            << "\n";

  TBackupFileHeader file_header;
  uint8_t fresh_id[16];
  writer->Clock.NewGuid(fresh_id);
  uint8_t backup_id[16];
  for (int b = 0; b < 16; ++b) backup_id[b] = uint8_t(0x30 + b);
  BuildFileHeader(file_header, writer->Encrypter.Get(), flags, 0, 0, 0xFFFFFFFF, backup_id,
                  writer->Clock.FileTimeNow(), fresh_id);
  AddTableDirectory(file_header);
  FinalizeFileHeader(file_header, 0);
  writer->WriteAt(writer->HeaderIo, 0, &file_header, kBackupFileHeaderSize);
  writer->HeaderIo.GetOverlappedResult();
  writer->SetPosition(kBackupFileHeaderSize);
  writer->StartTimer();

  uint8_t descriptor[kSessionDescriptorSize];
  for (uint32_t b = 0; b < kSessionDescriptorSize; ++b) descriptor[b] = uint8_t(b);
  TBackupClusterWriter session(*writer, file_header, descriptor);
  if (run_limit >= 0) session.RunLimitUnits = uint32_t(run_limit);
  std::cout << "position " << writer->Position << "\n";

  for (; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step.rfind("slot:", 0) == 0) {
      const Args parts = SplitStep(step, 3);
      const uint32_t kind = uint32_t(ToUInt(parts[1]));
      const uint32_t count = uint32_t(ToUInt(parts[2]));
      const uint32_t size = RecordSizeOfKind(kind);
      if (uint64_t(count) * size > kSlotDataSize) throw UsageError("too many records for one slot");
      TBackupSlotState slot;
      if (session.AllocateSlot(uint8_t(kind), uint16_t(size), slot)) {
        for (uint32_t r = 0; r < count; ++r) FillRecord(slot.Data + size_t(r) * size, size, r);
        slot.Header->RecordCount = count;
        std::cout << "slot " << uint32_t(slot.Header->Index) << " kind " << kind << "\n";
      } else {
        std::cout << "slot refused\n";
      }
    } else if (step.rfind("blob:", 0) == 0) {
      const Args parts = SplitStep(step, 3);
      const uint32_t length = uint32_t(ToUInt(parts[1]));
      const uint64_t blob_key = ToUInt(parts[2]);
      std::vector<uint8_t> blob(length);
      for (uint32_t b = 0; b < length; ++b) blob[b] = uint8_t(b * 31 + blob_key);
      uint32_t stored = 0;
      uint32_t unit = 0;
      if (session.AppendBlobChecked(stored, unit, blob.data(), length, uint32_t(blob_key),
                                    uint32_t(blob_key >> 32))) {
        std::cout << "blob unit " << unit << " length " << stored << " run-base " << session.RunBase << "\n";
      } else {
        std::cout << "blob refused\n";
      }
    } else if (step == "end" || step == "final") {
      session.EndCluster(step == "final");
      if (step == "end") session.BeginNextRun();
      std::cout << "cluster " << session.PreviousCluster << " count " << session.ClusterCount << "\n";
    } else if (step == "cut") {
      writer->Stream->SetFileSize(writer->Position, false);
    } else if (step.rfind("predict:", 0) == 0) {
      const Args parts = SplitStep(step, 2);
      std::cout << "predicted " << session.Slots.PredictedClusterBytes(ToUInt(parts[1])) << "\n";
    } else if (step == "damage") {
      DamageAt(path, session.PreviousCluster + 200);
    } else {
      throw UsageError("unknown step " + step);
    }
    std::cout << "position " << writer->Position << "\n";
  }
}

// backup-destroy-log system|unknown|blob: destroys a cluster buffer (blob:
// a blob buffer) whose destruction meets a system error or an unknown
// exception; the error line goes to the debug output.
void BackupDestroyLog(const Args& args) {
  NeedArgs(args, 1);
  if (args[0] == "system") {
    TSlotWriteBuffer::OnDestroyForTest = [] { Zantor::ThrowSystemError(5, "Disk"); };
    { TSlotWriteBuffer slots; }
  } else if (args[0] == "unknown") {
    TSlotWriteBuffer::OnDestroyForTest = [] { throw 1; };
    { TSlotWriteBuffer slots; }
  } else if (args[0] == "blob") {
    TDbiBlobWriteBuffer::OnDestroyForTest = [] { throw 1; };
    { TDbiBlobWriteBuffer blob(8192); }
  } else {
    throw UsageError("system, unknown or blob expected");
  }
  TSlotWriteBuffer::OnDestroyForTest = nullptr;
  TDbiBlobWriteBuffer::OnDestroyForTest = nullptr;
  try {
    Zantor::ThrowSystemError(5, "Disk");
  } catch (const std::exception& error) {
    std::cout << "system-text " << error.what() << "\n";
  }
}

const Command kCommands[] = {
    {"backup-destroy-log", "system|unknown|blob", BackupDestroyLog},
    {"backup-write-settings", "<drive-type> <flags> [<folder>]", BackupWriteSettings},
    {"backup-raw",
     "<out> [--cipher 1|2|3 --key <hex> [--key-id <guid>]] [--flags <n>] [--write-mode <m>] [--fixed-time <t>] "
     "[--run-limit <units>] slot:<kind>:<count>|blob:<length>:<key>|end|final|cut|predict:<pending>|damage...",
     BackupRaw},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
