/*
 * Writes a backup file front to back: OpenDevice puts the header and the optional user block at
 * its start, InitializeSession attaches a data source, StoreSamplesDataSet appends sample records,
 * and CloseDevice trims the file to what was written. SessionLock is held through each of these
 * operations, while LimitsLock covers the short-lived shared values (limits, progress, callback),
 * so progress stays readable during a long store. Space is reserved ahead of the writes:
 * CheckDiskSpace grows the file in steps and PreallocatedEnd remembers how far. Operating system
 * access for sizes, free space and sleeping goes through the volume object.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/blob_write_buffer.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/encoders.h"
#include "platform/dbi/backup/samples_container.h"
#include "platform/dbi/backup/session.h"
#include "platform/dbi/backup/write_settings.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/data/alternating_fetch.h"
#include "platform/dbi/data/packet_reader.h"
#include "platform/dbi/server/plx_server.h"

namespace {

// a + b, or false when it passes 64 bits.
bool CheckedAdd(uint64_t a, uint64_t b, uint64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }

// value rounded up to a multiple of `step`, or false when it passes 64 bits.
bool CheckedRoundUp(uint64_t value, uint64_t step, uint64_t& rounded) {
  // Adding step - 1 first carries any partial step over the next multiple: with a step of 4096,
  // 4097 becomes 8192 and stays there, while 4096 becomes 8191 and is cut back to 4096. `step`
  // must not be zero.
  if (!CheckedAdd(value, step - 1, rounded)) return false;
  rounded -= rounded % step;
  return true;
}

constexpr uint64_t kPage = 4096;
constexpr uint64_t kOpenDeviceSpace = 0x151000;
constexpr uint64_t kBytesPerSlot = 0x41000;
constexpr uint32_t kErrorDiskFull = 112;

}  // namespace

// The file size that must be reserved before one more sample is stored: the written part, the
// units still buffered, the data, a spare page and an allowance per open slot. For position 10000,
// 3 units, 100 bytes and 2 slots: 48 pending bytes round to 4096, the sum 14211 rounds to 16384, a
// page makes 20480, and two slots of 266240 give 552960. `needed` is meaningful only when the
// result is true.
bool SampleSpaceNeeded(uint64_t position, uint64_t pending_units, uint64_t data_length, uint64_t open_slots,
                       uint64_t& needed) {
  uint64_t pending = 0, sum = 0, slots = 0;
  if (__builtin_mul_overflow(pending_units, uint64_t(16), &pending) || !CheckedRoundUp(pending, kPage, pending)) {
    return false;
  }
  if (!CheckedAdd(position, pending, sum) || !CheckedAdd(sum, data_length, sum) || !CheckedAdd(sum, 15, sum) ||
      !CheckedRoundUp(sum, kPage, sum) || !CheckedAdd(sum, kPage, sum)) {
    return false;
  }
  if (__builtin_mul_overflow(open_slots, kBytesPerSlot, &slots)) return false;
  return CheckedAdd(sum, slots, needed);
}

namespace {

// Turns an exception from closing into a log entry. The destructor must not let one escape, and
// OpenDevice's handler must still rethrow the error that brought it there.
void LogClose(const char* operation, const std::function<void()>& close) {
  try {
    close();
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
}

// The folder to ask for free space: "/a/b" gives "/a", "/b" gives "/", and a bare name gives ".",
// the working directory.
std::string FolderOf(const std::u16string& file_name) {
  const std::string name = Zantor::WideToUtf8(file_name);
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

bool TBackupSystemVolume::SetSize(TDBIBackupFile& file, uint64_t size) {
  const int fd = file.Handle();
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  const uint64_t current = uint64_t(info.st_size);
  // off_t is signed, so a larger size would turn negative in the calls below.
  if (size > uint64_t(INT64_MAX)) return false;
  if (size > current) {
    // Growth allocates real blocks, so a full volume shows up here and not in a later write. Only
    // a file system without this call falls through to ftruncate, which sets the length without
    // reserving blocks; other errors are reported as false, which CheckDiskSpace answers by trying
    // less or asking.
    if (fallocate(fd, 0, off_t(current), off_t(size - current)) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  }
  return ftruncate(fd, off_t(size)) == 0;
}

bool TBackupSystemVolume::FreeSpace(TDBIBackupFile& file, uint64_t& bytes) {
  struct statvfs info {};
  if (statvfs(FolderOf(file.FileName()).c_str(), &info) != 0) return false;
  // f_bavail leaves out blocks reserved for privileged users, and it counts in units of f_frsize.
  bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
  return true;
}

void TBackupSystemVolume::Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TZBKBackupWriter::~TZBKBackupWriter() {
  LogClose("TZBKBackupWriter::~TZBKBackupWriter", [this] { CloseDevice(); });
}

// Closes the device that was open before, so its file is trimmed with its own stream before Stream
// is replaced. Failures leave as exceptions; the return value is 0 otherwise.
int TZBKBackupWriter::OpenDevice(TDBIBackupFile* stream, uint64_t max_file_size, uint64_t max_bytes_per_second,
                                 TDBIEncrypter* encrypter, uint32_t flags, uint32_t user_block_length,
                                 const void* user_block, const uint8_t* identifier) {
  const std::lock_guard<std::recursive_mutex> hold(SessionLock);
  CloseDevice();
  SetFileLimits(max_file_size, max_bytes_per_second);
  Stream = stream;
  Encrypter = encrypter;
  try {
    WriteDeviceStart(flags, user_block_length, user_block, identifier);
  } catch (...) {
    // A device whose start could not be written is not open.
    LogClose("TZBKBackupWriter::OpenDevice", [this] { CloseDevice(); });
    throw;
  }
  return 0;
}

void TZBKBackupWriter::WriteDeviceStart(uint32_t flags, uint32_t user_block_length, const void* user_block,
                                        const uint8_t* identifier) {
  // A null block counts as empty whatever length was passed, so nothing below reads through it.
  const uint32_t length = user_block == nullptr ? 0 : user_block_length;
  // Whole pages are set aside for the user block: 5000 bytes reserve 8192, and 0 bytes reserve
  // none. The checksum that follows is taken over the caller's bytes, before encryption.
  const uint64_t reserved = (uint64_t(length) + kPage - 1) / kPage * kPage;
  const uint32_t crc = BackupCrc32c(user_block, length);
  uint8_t fresh[16];
  Clock.NewGuid(fresh);
  Header = TBackupFileHeader{};
  BuildFileHeader(Header, Encrypter.Get(), flags, reserved, length, crc, identifier, Clock.FileTimeNow(), fresh);
  AddTableDirectory(Header);
  FinalizeFileHeader(Header, 0);
  // Space the file already has counts as reserved, so the check below may succeed without growing
  // it.
  PreallocatedEnd = Stream->Size();
  SetPosition(0);
  if (CheckDiskSpace(reserved + kOpenDeviceSpace) != kSpaceOk)
    Zantor::ThrowSystemError(kErrorDiskFull, "TZBKBackupWriter::OpenDevice");
  WriteBufferSize = WriteBufferSizeFor(Stream->DriveType);
  // The write's result is collected in CloseDevice. Header is a member, not a local, so its bytes
  // outlive this call.
  Append(HeaderIo, &Header, sizeof Header);
  if (length > 0) {
    uint32_t key[4];
    std::memcpy(key, Header.FileId, sizeof key);
    // The encrypter's starting position comes from the first eight bytes of the file id, key[1]
    // being the high half, so it is tied to this file's header.
    if (Encrypter) Encrypter->SetPosition(uint64_t(key[1]) << 32 | key[0]);
    TDbiBlobWriteBuffer buffer(WriteBufferSize);
    const auto* at = static_cast<const uint8_t*>(user_block);
    uint32_t remaining = length;
    for (;;) {
      const uint32_t units = buffer.Append(Encrypter.Get(), at, remaining);
      // Units are 16 bytes and the last may be partly filled: 20 remaining bytes take 2 units, or
      // 32 bytes, so without the minimum `remaining` would wrap below zero.
      const uint32_t taken = std::min(remaining, units * 16);
      at += taken;
      remaining -= taken;
      if (remaining == 0) break;
      Append(buffer.Io, buffer.Buffer.data, buffer.PaddedBytes());
      // The buffer is refilled from its start on the next pass, so the write must be finished
      // before UsedUnits is reset. The last write is waited for as well, because the buffer dies
      // with this block.
      buffer.Io.GetOverlappedResult();
      buffer.UsedUnits = 0;
    }
    Append(buffer.Io, buffer.Buffer.data, buffer.PaddedBytes());
    buffer.Io.GetOverlappedResult();
  }
}

void TZBKBackupWriter::FinishSession() {
  // The pointer is cleared before the delete, so nobody loading Session during the destructor gets
  // the object being destroyed.
  TInternalBackupStatus* session = Session.exchange(nullptr);
  delete session;
}

// The order matters: the session ends while Stream and Encrypter are still set, then the header
// write is collected, and only then are they released. Calling it with no device open is harmless,
// as it stops at the Stream test.
void TZBKBackupWriter::CloseDevice() {
  const std::lock_guard<std::recursive_mutex> hold(SessionLock);
  FinishSession();
  if (!Stream) return;
  HeaderIo.GetOverlappedResult();
  Encrypter = nullptr;
  // This local reference keeps the file alive for the trim after the member is cleared.
  const Zantor::ReferencePointer<TDBIBackupFile> stream = Stream;
  Stream = nullptr;
  // Cuts off the space CheckDiskSpace reserved beyond the last written byte.
  volume_->SetSize(*stream, Position);
  PreallocatedEnd = 0;
}

void TZBKBackupWriter::InitializeSession(TDBIServerInterface& source, const TBackupPrivacyOptions& options) {
  const std::lock_guard<std::recursive_mutex> hold(SessionLock);
  auto* fresh = new TInternalBackupStatus(*this, source, options);
  // The new session takes the place of any current one, which is deleted here. If its required
  // fields are missing, it is removed again before the throw, leaving no session.
  delete Session.exchange(fresh);
  if (!fresh->InitializeContainers()) {
    FinishSession();
    throw Zantor::ZantorException("Internal error in InitializeSession: Required sql fields missing.", 0, 0);
  }
}

void TZBKBackupWriter::FinalizeSession() {
  const std::lock_guard<std::recursive_mutex> hold(SessionLock);
  FinishSession();
}

// Takes LimitsLock alone, so another thread can poll while a store holds SessionLock.
TBackupProgress TZBKBackupWriter::GetLastProgressInfo() {
  const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
  return Progress;
}

int TZBKBackupWriter::StoreSamplesDataSet(TPlxDataSet& data_set, const Zantor::Sql::TPlxBookmark& resume,
                                          TBackupSampleCallback callback, void* user_data,
                                          std::vector<uint8_t>* out_resume) {
  const std::lock_guard<std::recursive_mutex> hold(SessionLock);
  AbortRequested.exchange(0);
  // The caller's bookmark starts as a copy of `resume`, so a call that writes nothing hands back
  // the same place. An unset bookmark gives an empty vector.
  if (out_resume != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(resume.Bookmark);
    out_resume->assign(bytes, resume.IsSet() ? bytes + resume.Size : bytes);
  }
  TInternalBackupStatus* session = Session.load();
  if (session == nullptr) return kStoreNoSession;
  // The rows must come from the very server the session was opened on.
  if (static_cast<TDBIServerInterface*>(data_set.Server()) != session->Source.Get()) return kStoreNoSession;
  if (session->SessionDescriptor()[12] != 0) return kStoreSourceRefuses;
  {
    const std::lock_guard<std::recursive_mutex> limits(LimitsLock);
    SampleCallback = {callback, user_data};
  }
  const int result = StoreSamples(*session, data_set, resume, out_resume);
  const std::lock_guard<std::recursive_mutex> limits(LimitsLock);
  SampleCallback = {};
  return result;
}

// Works with two packets in turn: while the rows of one are encoded, the other is already being
// fetched. The first result other than kStoreDone ends the row loop and then the packet loop.
int TZBKBackupWriter::StoreSamples(TInternalBackupStatus& session, TPlxDataSet& data_set,
                                   const Zantor::Sql::TPlxBookmark& resume, std::vector<uint8_t>* out_resume) {
  namespace C = samples_column;
  TSamplesDataSetContainer samples(data_set, session);
  if (!samples.Initialize()) return kStoreColumnMissing;
  StartTimer();
  int current = 0;
  samples.Start(current, resume);
  int result = kStoreDone;
  for (;;) {
    if (!samples.Await(current)) break;
    TPlxDataPacket& packet = *samples.Packets[current];
    Zantor::ScopedLock guard(packet.Lock());
    const size_t count = packet.RecordCount();
    const bool more = !TAlternatingFetch::LastChunk(samples.State.Status) && count != 0;
    // The next fetch continues from this packet's position and must start before the rows are
    // processed, or the two would no longer overlap.
    if (more) samples.Start(current ^ 1, packet.PositionOf({}));
    int32_t last_written = -1;
    for (size_t i = 0; i < count && result == kStoreDone; ++i) {
      const TPacketFieldRow row(packet.RecordAt(int32_t(i)));
      const TRowColumns values(row, samples.Columns);
      int32_t type = 0;
      const uint8_t* data = values.Value(C::kSampleData, type);
      const TPlxValueData blob = data != nullptr ? BlobData(data) : TPlxValueData{};
      // Rows without sample data are passed over and do not move the resume point.
      if (blob.Data == nullptr || blob.Size == 0) continue;
      const uint64_t channel = values.Id(C::kChannelID);
      BackupWriter::TPrivacyEncoder& state = session.Privacy.ChannelState(int64_t(channel));
      // An undecided channel stops the store before this row is written, so a resumed call meets
      // the row again.
      if (state.MaskingUndecided) {
        result = kStorePrivacyUndecided;
        break;
      }
      if (state.Shrink.Mode == kShrinkByTime || state.Shrink.Mode == kShrinkByCount) {
        TShrinkSample sample;
        sample.SampleID = values.Id(C::kSampleID);
        sample.BackLink = values.Id(C::kBackLink);
        sample.TimeStamp = values.Int64(C::kTimeStamp);
        sample.MediaClass = values.Byte(C::kMediaClass);
        sample.MediaSubClass = values.Byte(C::kMediaSubClass);
        sample.DifferentialType = values.Byte(C::kDifferentialType);
        if (!state.ShrinkAccepts(sample)) continue;
      }
      uint64_t needed = 0;
      if (!SampleSpaceNeeded(Position, session.Cluster.CurrentBuffer().UsedUnits, blob.Size,
                             session.Cluster.Slots.SlotCount, needed)) {
        result = kStoreFileLimit;
        break;
      }
      // The space code becomes the store's result as it is. The row loop goes on only because
      // kSpaceOk and kStoreDone compare equal, so the two values must stay the same.
      result = CheckDiskSpace(needed);
      if (result != kSpaceOk) break;
      PlaceRecord(session.Records, session.Records.SamplesSlot, [&](TTableSlotWriter& into, uint64_t& key) {
        return EncodeSample(into, row, samples.Columns, session.Records, key);
      });
      // Set before the callback runs: a sample whose callback asks to abort is already written,
      // and the bookmark must count it as done.
      last_written = int32_t(i);
      {
        // Progress is filled and the callback called under one lock, so pollers see the fields of
        // a single sample. A slow callback holds up everyone who needs LimitsLock.
        const std::lock_guard<std::recursive_mutex> limits(LimitsLock);
        Progress.MediaClass = values.Byte(C::kMediaClass);
        Progress.MediaSubClass = values.Byte(C::kMediaSubClass);
        Progress.DifferentialType = values.Byte(C::kDifferentialType);
        Progress.MediaFlags = values.Byte(C::kMediaFlags);
        Progress.Position = Position;
        Progress.SamplesWritten += 1;
        Progress.SampleID = int64_t(values.Id(C::kSampleID));
        Progress.ChannelID = int64_t(channel);
        Progress.TimeStamp = values.Int64(C::kTimeStamp);
        Progress.Time = uint64_t(values.Int64(C::kTime));
        if (!CallSampleCallback() || AbortRequested.load() != 0) result = kStoreAborted;
      }
    }
    // The bookmark moves to the last row written from this packet, also when the store is stopping
    // early. A packet with no written row leaves the earlier bookmark in place.
    if (out_resume != nullptr && last_written >= 0) {
      packet.Bookmark(
          last_written,
          [](void* user, const void* bookmark, int32_t size) {
            const auto* bytes = static_cast<const uint8_t*>(bookmark);
            static_cast<std::vector<uint8_t>*>(user)->assign(bytes, bytes + size);
          },
          out_resume);
    }
    if (result != kStoreDone || !more) break;
    current ^= 1;
  }
  return result;
}

// Makes sure the file is reserved up to `required`, preferring a larger reservation so that most
// calls need no resizing. The answer is kSpaceOk, kSpaceFileLimit when a size limit forbids it, or
// kSpaceFull when the volume cannot supply it.
int TZBKBackupWriter::CheckDiskSpace(uint64_t required) {
  uint64_t margin = 0;
  if (PreallocatedEnd >= required) {
    // A reservation reaching more than kReserveStep past the need is given back down to that
    // margin. A failed cut changes nothing, since enough is reserved either way.
    if (CheckedAdd(required, kReserveStep, margin) && PreallocatedEnd > margin &&
        volume_->SetSize(*Stream, margin)) {
      PreallocatedEnd = margin;
    }
    return kSpaceOk;
  }
  uint64_t wanted = 0;
  {
    const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
    // Rounds up to a multiple of kReserveStep, then lowers the result to the configured limit and
    // the volume's own, zero meaning no limit. A limit may cost the spare part but not the
    // required one, hence the test after each.
    if (!CheckedAdd(required, kReserveStep - 1, wanted)) return kSpaceFileLimit;
    wanted -= wanted % kReserveStep;
    if (MaxFileSize != 0) wanted = std::min(wanted, MaxFileSize);
    if (wanted < required) return kSpaceFileLimit;
    const uint64_t limit = volume_->FileSizeLimit(*Stream);
    if (limit != 0) wanted = std::min(wanted, limit);
    if (wanted < required) return kSpaceFileLimit;
  }
  const char* operation = "TZBKBackupWriter::CheckDiskSpace";
  try {
    while (wanted > required) {
      if (volume_->SetSize(*Stream, wanted)) {
        PreallocatedEnd = wanted;
        return kSpaceOk;
      }
      // When AskForDiskSpace returns true the step is zero, so the same size can be tried again;
      // otherwise the reservation gets smaller.
      const uint64_t step = AskForDiskSpace(wanted, required) ? 0 : kReserveShrinkStep;
      uint64_t free_bytes = 0;
      // Free space equal to the wanted size shrinks too, so a volume that
      // refuses its last bytes cannot hold the loop at one size.
      if (!volume_->FreeSpace(*Stream, free_bytes) || free_bytes >= wanted) {
        // Stopping at zero keeps the unsigned subtraction from wrapping to a huge size, which
        // would keep the loop running.
        wanted = wanted > step ? wanted - step : 0;
      } else {
        wanted = free_bytes;
      }
    }
    // With no spare part left to give up, the exact size is retried for as long as AskForDiskSpace
    // returns true.
    for (;;) {
      if (volume_->SetSize(*Stream, required)) {
        PreallocatedEnd = required;
        return kSpaceOk;
      }
      if (!AskForDiskSpace(required, required)) return kSpaceFull;
    }
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
  return kSpaceFull;
}

// Keeps a running debt in seconds: the time the bytes should have taken less the time they took.
// At a limit of 1000000 bytes per second, 500000 bytes in 0.2 seconds add 0.3, a sleep of 300 ms
// unless the cap is lower. The sleep is not subtracted here; it counts as elapsed time in the next
// call.
void TZBKBackupWriter::Throttle() {
  const int64_t now = Clock.Counter();
  const double written = double(Position - TimerStartPosition);
  const double elapsed = double(now - TimerStart) / 10000000.0;
  // The measurement restarts even when no limit is set, so a limit set later is not charged for
  // earlier writes.
  TimerStartPosition = Position;
  TimerStart = now;
  uint32_t sleep_ms = 0;
  {
    const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
    if (MaxBytesPerSecond == 0) return;
    ThrottleDebt += written / double(MaxBytesPerSecond) - elapsed;
    if (ThrottleDebt > 0.1) sleep_ms = uint32_t(std::min(ThrottleDebt * 1000.0, double(kThrottleMaxSleepMs)));
    // The floor bounds the credit gained in slow periods, which would otherwise allow a long burst
    // above the limit.
    if (ThrottleDebt < kThrottleMinDebt) ThrottleDebt = kThrottleMinDebt;
  }
  // Sleeps after LimitsLock is released, so progress and limits stay available meanwhile.
  if (sleep_ms > 0) volume_->Sleep(sleep_ms);
}
