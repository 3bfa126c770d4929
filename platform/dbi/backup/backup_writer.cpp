#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "framework/base/text_convert.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/writer_io.h"

namespace {

// a + b, or false when it passes 64 bits.
bool CheckedAdd(uint64_t a, uint64_t b, uint64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }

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
  if (size > uint64_t(INT64_MAX)) return false;
  if (size > current) {
    if (fallocate(fd, 0, off_t(current), off_t(size - current)) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  }
  return ftruncate(fd, off_t(size)) == 0;
}

bool TBackupSystemVolume::FreeSpace(TDBIBackupFile& file, uint64_t& bytes) {
  struct statvfs info {};
  if (statvfs(FolderOf(file.FileName()).c_str(), &info) != 0) return false;
  bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
  return true;
}

void TBackupSystemVolume::Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int TZBKBackupWriter::CheckDiskSpace(uint64_t required) {
  uint64_t margin = 0;
  if (PreallocatedEnd >= required) {
    if (CheckedAdd(required, kReserveStep, margin) && PreallocatedEnd > margin &&
        volume_->SetSize(*Stream, margin)) {
      PreallocatedEnd = margin;
    }
    return kSpaceOk;
  }
  uint64_t wanted = 0;
  {
    const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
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
      const uint64_t step = AskForDiskSpace(wanted, required) ? 0 : kReserveShrinkStep;
      uint64_t free_bytes = 0;
      // Free space equal to the wanted size shrinks too, so a volume that
      // refuses its last bytes cannot hold the loop at one size.
      if (!volume_->FreeSpace(*Stream, free_bytes) || free_bytes >= wanted) {
        wanted = wanted > step ? wanted - step : 0;
      } else {
        wanted = free_bytes;
      }
    }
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

void TZBKBackupWriter::Throttle() {
  const int64_t now = Clock.Counter();
  const double written = double(Position - TimerStartPosition);
  const double elapsed = double(now - TimerStart) / 10000000.0;
  TimerStartPosition = Position;
  TimerStart = now;
  uint32_t sleep_ms = 0;
  {
    const std::lock_guard<std::recursive_mutex> hold(LimitsLock);
    if (MaxBytesPerSecond == 0) return;
    ThrottleDebt += written / double(MaxBytesPerSecond) - elapsed;
    if (ThrottleDebt > 0.1) sleep_ms = uint32_t(std::min(ThrottleDebt * 1000.0, double(kThrottleMaxSleepMs)));
    if (ThrottleDebt < kThrottleMinDebt) ThrottleDebt = kThrottleMinDebt;
  }
  if (sleep_ms > 0) volume_->Sleep(sleep_ms);
}
