#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_file.h"
#include "platform/dbi/backup/encrypter.h"

// The I/O side of the backup writer: positioned reads and writes in the two
// write modes, file and rate limits, the progress block and the callbacks.

// The progress block handed to callers after every sample (56 bytes).
struct __attribute__((packed)) TBackupProgress {
  uint32_t Size = 56;
  uint8_t MediaClass = 0;
  uint8_t MediaSubClass = 0;
  uint8_t DifferentialType = 0;
  uint8_t MediaFlags = 0;
  uint64_t Position = 0;
  uint64_t SamplesWritten = 0;
  int64_t SampleID = 0;
  int64_t ChannelID = 0;
  int64_t TimeStamp = 0;
  uint64_t Time = 0;
};
static_assert(sizeof(TBackupProgress) == 56);
static_assert(offsetof(TBackupProgress, MediaClass) == 4 && offsetof(TBackupProgress, MediaFlags) == 7 &&
              offsetof(TBackupProgress, Position) == 8 && offsetof(TBackupProgress, SamplesWritten) == 16 &&
              offsetof(TBackupProgress, SampleID) == 24 && offsetof(TBackupProgress, ChannelID) == 32 &&
              offsetof(TBackupProgress, TimeStamp) == 40 && offsetof(TBackupProgress, Time) == 48);

// Passed to the cluster callback after each cluster (40 bytes).
struct __attribute__((packed)) TClusterProgress {
  uint32_t Size = 40;
  uint32_t Zero = 0;
  uint64_t Position = 0;
  uint64_t SamplesWritten = 0;
  int64_t SampleID = 0;
  uint64_t Time = 0;
};
static_assert(sizeof(TClusterProgress) == 40);
static_assert(offsetof(TClusterProgress, Position) == 8 && offsetof(TClusterProgress, SamplesWritten) == 16 &&
              offsetof(TClusterProgress, SampleID) == 24 && offsetof(TClusterProgress, Time) == 32);

// Passed to the disk-space callback (24 bytes).
struct __attribute__((packed)) TDiskSpaceRequest {
  uint32_t Size = 24;
  uint32_t Zero = 0;
  uint64_t Wanted = 0;
  uint64_t Required = 0;
};
static_assert(sizeof(TDiskSpaceRequest) == 24);
static_assert(offsetof(TDiskSpaceRequest, Wanted) == 8 && offsetof(TDiskSpaceRequest, Required) == 16);

using TBackupSampleCallback = bool (*)(void* user_data, uint32_t zero, const TBackupProgress* progress);
using TBackupClusterCallback = bool (*)(void* user_data, const TClusterProgress* record);
using TBackupDiskSpaceCallback = bool (*)(void* user_data, const TDiskSpaceRequest* request);

template <class F>
struct TBackupCallback {
  F Function = nullptr;
  void* UserData = nullptr;
};

// Where the writer takes the time, the counter and new GUIDs from; tests put
// fixed sources in place to write identical files.
struct TBackupWriterClock {
  std::function<uint64_t()> FileTimeNow;        // UTC FILETIME
  std::function<int64_t()> Counter;             // 100-ns units
  std::function<void(uint8_t guid[16])> NewGuid;
  static TBackupWriterClock System();
};

inline constexpr uint64_t kMinMaxFileSize = 30000000;
inline constexpr uint64_t kMinMaxBytesPerSecond = 100000;

class TZBKBackupWriter : public virtual Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass> {
 public:
  TZBKBackupWriter();
  ~TZBKBackupWriter() override;

  // ---- I/O ----
  bool OverlappedMode() const { return Stream && Stream->Overlapped; }
  // Position = position, the stream seeked there.
  void SetPosition(uint64_t position);
  // Overlapped mode: a positioned transfer through the record (the caller
  // waits on it before reusing the buffer); synchronous: seek and transfer.
  // Position stays.
  void ReadAt(Zantor::TOverlappedStruct& io, uint64_t position, void* buffer, uint32_t length);
  void WriteAt(Zantor::TOverlappedStruct& io, uint64_t position, const void* buffer, uint32_t length);
  // Writes at Position and advances it.
  void Append(Zantor::TOverlappedStruct& io, const void* buffer, uint32_t length);
  void StartTimer();
  void SetFileLimits(uint64_t max_file_size, uint64_t max_bytes_per_second);

  // ---- Callbacks ----
  // Sample callback with the progress block (under the limits lock); absent
  // or throwing: true.
  bool CallSampleCallback();
  // Cluster callback with the cluster progress record; a false answer sets AbortRequested.
  void ReportClusterProgress();
  // Disk-space callback; absent or throwing: false.
  bool AskForDiskSpace(uint64_t wanted, uint64_t required);
  TClusterProgress ClusterProgressRecord() const;

  Zantor::ReferencePointer<TDBIBackupFile> Stream;
  Zantor::ReferencePointer<TDBIEncrypter> Encrypter;
  Zantor::TOverlappedStruct HeaderIo;
  bool SeekPending = true;
  uint32_t WriteBufferSize = 0x200000;
  uint64_t Position = 0;
  uint64_t PreallocatedEnd = 0;
  uint64_t MaxFileSize = 0;
  uint64_t MaxBytesPerSecond = 0;
  uint64_t TimerStartPosition = 0;
  int64_t TimerStart = 0;
  double ThrottleDebt = 0.0;
  TBackupCallback<TBackupSampleCallback> SampleCallback;
  TBackupCallback<TBackupClusterCallback> ClusterCallback;
  TBackupCallback<TBackupDiskSpaceCallback> DiskSpaceCallback;
  TBackupProgress Progress;
  std::atomic<int32_t> AbortRequested{0};
  std::recursive_mutex LimitsLock;
  TBackupWriterClock Clock;
};
