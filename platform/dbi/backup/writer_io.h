#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_file.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/shrink.h"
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

// What the writer asks of the volume that holds its file: the reservation
// ahead of the write position, the cut at the end, the free space and the
// throttle's sleep. Tests put their own in place.
class TBackupVolume {
 public:
  virtual ~TBackupVolume() = default;
  // Sets the file's size: a larger size is reserved on the volume, a smaller
  // one cuts the file; false when the volume refuses.
  virtual bool SetSize(TDBIBackupFile& file, uint64_t size) = 0;
  // Free bytes available to the caller on the volume of the file's folder;
  // false when that cannot be asked.
  virtual bool FreeSpace(TDBIBackupFile& file, uint64_t& bytes) = 0;
  // The file system's largest file, 0: none.
  virtual uint64_t FileSizeLimit(TDBIBackupFile& file) { return file.SizeLimit; }
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// fallocate over the new range (ftruncate where the file system has no
// fallocate), ftruncate to shrink, statvfs of the folder, the clock's sleep.
class TBackupSystemVolume : public TBackupVolume {
 public:
  bool SetSize(TDBIBackupFile& file, uint64_t size) override;
  bool FreeSpace(TDBIBackupFile& file, uint64_t& bytes) override;
  void Sleep(uint32_t milliseconds) override;
};

// Disk-space answers.
inline constexpr int kSpaceOk = 0;
inline constexpr int kSpaceFileLimit = 3;
inline constexpr int kSpaceFull = 4;
inline constexpr uint64_t kReserveStep = 0x1000000;
inline constexpr uint64_t kReserveShrinkStep = 32768;
inline constexpr uint32_t kThrottleMaxSleepMs = 6000;
inline constexpr double kThrottleMinDebt = -20.0;

// The end the file needs for one more sample of `data_length` bytes:
// round_up(position + round_up(pending_units x 16, 4096) + data_length + 15,
// 4096) + 4096 + open_slots x 0x41000; false when a sum passes 64 bits.
bool SampleSpaceNeeded(uint64_t position, uint64_t pending_units, uint64_t data_length, uint64_t open_slots,
                       uint64_t& needed);

inline constexpr uint64_t kMinMaxFileSize = 30000000;
inline constexpr uint64_t kMinMaxBytesPerSecond = 100000;

class TInternalBackupStatus;
class TPlxDataSet;
class TDBIServerInterface;
struct TBackupPrivacyOptions;
namespace Zantor::Sql {
struct TPlxBookmark;
}

// Results of StoreSamplesDataSet.
inline constexpr int kStoreDone = 0;
inline constexpr int kStoreNoSession = 1;
inline constexpr int kStoreColumnMissing = 2;
inline constexpr int kStoreFileLimit = 3;
inline constexpr int kStoreDiskFull = 4;
inline constexpr int kStoreAborted = 5;
inline constexpr int kStoreSourceRefuses = 6;
// A channel with privacy masking settings whose masking cannot be decided
// (no setup says it), rather than written unmasked.
inline constexpr int kStorePrivacyUndecided = 7;

class TZBKBackupWriter : public virtual Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass> {
 public:
  TZBKBackupWriter();
  ~TZBKBackupWriter() override;

  // ---- Device and session ----
  // Closes what is open, writes the file header and the user block; 0.
  // Raises the system error 112 "TZBKBackupWriter::OpenDevice" when the
  // first reservation fails; on any failure the device is closed again.
  int OpenDevice(TDBIBackupFile* stream, uint64_t max_file_size, uint64_t max_bytes_per_second,
                 TDBIEncrypter* encrypter, uint32_t flags, uint32_t user_block_length, const void* user_block,
                 const uint8_t* identifier);
  // Finishes the session, cuts the file at Position and drops the stream.
  void CloseDevice();
  // A new session over the source in place of the old one; raises
  // "Internal error in InitializeSession: Required sql fields missing." and
  // keeps no session when a container cannot be initialised.
  void InitializeSession(TDBIServerInterface& source, const TBackupPrivacyOptions& options);
  void FinalizeSession();
  // Writes the samples of the data set after `resume` with what they depend
  // on; a result code (kStore...). `out_resume` (when given) ends as the
  // bookmark of the last sample written, or `resume`.
  int StoreSamplesDataSet(TPlxDataSet& data_set, const Zantor::Sql::TPlxBookmark& resume,
                          TBackupSampleCallback callback, void* user_data, std::vector<uint8_t>* out_resume);
  TBackupProgress GetLastProgressInfo();
  void Abort() { AbortRequested.exchange(1); }
  // The running session or null (for tests and the probe).
  TInternalBackupStatus* CurrentSession() const { return Session.load(); }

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

  // ---- Space and rate ----
  // Makes sure the file can grow to `required`: 0, 3 (file-size limit) or
  // 4 (no more space).
  int CheckDiskSpace(uint64_t required);
  // Sleeps as far as the writer is ahead of MaxBytesPerSecond.
  void Throttle();
  // The volume the writer reserves on (the system's unless replaced).
  TBackupVolume& Volume() { return *volume_; }
  void SetVolume(std::unique_ptr<TBackupVolume> volume) { volume_ = std::move(volume); }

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
  std::recursive_mutex SessionLock;
  TShrinkModeMap ShrinkModes;
  alignas(4096) TBackupFileHeader Header{};
  std::atomic<TInternalBackupStatus*> Session{nullptr};
  TBackupWriterClock Clock;

 private:
  // The session taken out and destroyed.
  void FinishSession();
  // OpenDevice's header and user block at the start of Stream.
  void WriteDeviceStart(uint32_t flags, uint32_t user_block_length, const void* user_block,
                        const uint8_t* identifier);
  int StoreSamples(TInternalBackupStatus& session, TPlxDataSet& data_set, const Zantor::Sql::TPlxBookmark& resume,
                   std::vector<uint8_t>* out_resume);

  std::unique_ptr<TBackupVolume> volume_;
};
