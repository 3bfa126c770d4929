#include "platform/dbi/backup/writer_io.h"

#include <cstring>
#include <ctime>

#include "framework/base/guid.h"
#include "framework/base/timer.h"

namespace {

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;

uint64_t SystemFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpochFileTime + uint64_t(now.tv_sec) * 10000000ULL + uint64_t(now.tv_nsec) / 100;
}

void SystemGuid(uint8_t guid[16]) {
  const Zantor::Guid fresh = Zantor::CreateNewGuid();
  std::memcpy(guid, &fresh, 16);
}

}  // namespace

TBackupWriterClock TBackupWriterClock::System() {
  return {SystemFileTime, [] { return Zantor::TZantorTimer::GetCurrentTimer(); }, SystemGuid};
}

TZBKBackupWriter::TZBKBackupWriter()
    : Clock(TBackupWriterClock::System()), volume_(std::make_unique<TBackupSystemVolume>()) {}

void TZBKBackupWriter::SetPosition(uint64_t position) {
  Position = position;
  Stream->SeekTo(position);
  SeekPending = false;
}

void TZBKBackupWriter::ReadAt(Zantor::TOverlappedStruct& io, uint64_t position, void* buffer, uint32_t length) {
  if (OverlappedMode()) {
    io.ReadFile(Stream.Get(), position, buffer, length, false);
    return;
  }
  SeekPending = true;
  Stream->SeekTo(position);
  Stream->ReadBuffer(buffer, length);
}

void TZBKBackupWriter::WriteAt(Zantor::TOverlappedStruct& io, uint64_t position, const void* buffer,
                               uint32_t length) {
  if (OverlappedMode()) {
    io.WriteFile(Stream.Get(), position, buffer, length);
    return;
  }
  SeekPending = true;
  Stream->SeekTo(position);
  Stream->WriteBuffer(buffer, length);
}

void TZBKBackupWriter::Append(Zantor::TOverlappedStruct& io, const void* buffer, uint32_t length) {
  if (OverlappedMode()) {
    io.WriteFile(Stream.Get(), Position, buffer, length);
  } else {
    if (SeekPending) {
      Stream->SeekTo(Position);
      SeekPending = false;
    }
    if (length > 0) Stream->WriteBuffer(buffer, length);
  }
  Position += length;
}

void TZBKBackupWriter::StartTimer() {
  TimerStartPosition = Position;
  ThrottleDebt = 0.0;
  TimerStart = Clock.Counter();
}

void TZBKBackupWriter::SetFileLimits(uint64_t max_file_size, uint64_t max_bytes_per_second) {
  const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
  MaxFileSize = max_file_size >= 1 && max_file_size < kMinMaxFileSize ? kMinMaxFileSize : max_file_size;
  MaxBytesPerSecond = max_bytes_per_second >= 1 && max_bytes_per_second < kMinMaxBytesPerSecond
                          ? kMinMaxBytesPerSecond
                          : max_bytes_per_second;
}

bool TZBKBackupWriter::CallSampleCallback() {
  const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
  if (SampleCallback.Function == nullptr) return true;
  try {
    return SampleCallback.Function(SampleCallback.UserData, 0, &Progress);
  } catch (...) {
    return true;
  }
}

TClusterProgress TZBKBackupWriter::ClusterProgressRecord() const {
  TClusterProgress record;
  record.Position = Position;
  record.SamplesWritten = Progress.SamplesWritten;
  record.SampleID = Progress.SampleID;
  record.Time = Progress.Time;
  return record;
}

void TZBKBackupWriter::ReportClusterProgress() {
  const TClusterProgress record = ClusterProgressRecord();
  bool go_on = true;
  if (ClusterCallback.Function != nullptr) {
    try {
      go_on = ClusterCallback.Function(ClusterCallback.UserData, &record);
    } catch (...) {
      go_on = true;
    }
  }
  if (!go_on) AbortRequested.exchange(1);
}

bool TZBKBackupWriter::AskForDiskSpace(uint64_t wanted, uint64_t required) {
  if (DiskSpaceCallback.Function == nullptr) return false;
  TDiskSpaceRequest request;
  request.Wanted = wanted;
  request.Required = required;
  try {
    return DiskSpaceCallback.Function(DiskSpaceCallback.UserData, &request);
  } catch (...) {
    return false;
  }
}
