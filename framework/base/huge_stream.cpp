#include "framework/base/huge_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/privilege.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

// Whether grown files may skip zero-filling; decided once.
bool VolumePrivilegeHeld() {
  static const bool held = SetProcessPrivilege("SeManageVolumePrivilege", true);
  return held;
}

}  // namespace

// ---- THugeStream ----

void THugeStream::OnError(uint32_t /*error_code*/, const char* /*operation*/) {}

void THugeStream::RaiseError(uint32_t error_code, const char* operation) {
  last_error_ = static_cast<int32_t>(error_code);
  OnError(error_code, operation);
  ThrowSystemError(error_code, operation);
}

void THugeStream::ReadBuffer(void* buffer, uint32_t count) {
  if (count == 0) return;
  if (Read(buffer, count) != count) {
    errno = errno ? errno : EIO;
    ThrowLastSystemError("THugeStream::ReadBuffer");
  }
}

void THugeStream::WriteBuffer(const void* buffer, uint32_t count) {
  if (Write(buffer, count) != count) {
    errno = errno ? errno : ENOSPC;
    ThrowLastSystemError("THugeStream::WriteBuffer");
  }
}

bool THugeStream::TrySetFileSize(uint64_t size, bool /*set_valid_data*/) {
  const uint64_t position = Seek(0, kSeekCurrent);
  Seek(static_cast<int64_t>(size), kSeekBegin);
  const bool truncated = TryTruncate();
  if (position < size) Seek(static_cast<int64_t>(position), kSeekBegin);
  return truncated;
}

void THugeStream::SetFileSize(uint64_t size, bool set_valid_data) {
  if (!TrySetFileSize(size, set_valid_data)) ThrowLastSystemError("THugeStream::SetFileSize");
}

// ---- THugeHandleStream ----

THugeHandleStream::~THugeHandleStream() {
  CloseHandleAndFile();
}

int THugeHandleStream::CheckedHandle(const char* hook_name) {
  const int fd = Handle();
  if (fd < 0) OnError(compat::kErrorInvalidHandle, hook_name);
  return fd;
}

uint64_t THugeHandleStream::Size() {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Size");
  struct stat st{};
  if (fstat(fd, &st) != 0) RaiseError(compat::LastWinError(), "THugeHandleStream::Size");
  return static_cast<uint64_t>(st.st_size);
}

uint64_t THugeHandleStream::Seek(int64_t distance, int origin) {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Seek");
  const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : -1;
  if (whence < 0) RaiseError(compat::kErrorInvalidParameter, "THugeHandleStream::Seek");
  const off_t position = lseek(fd, static_cast<off_t>(distance), whence);
  if (position < 0) RaiseError(compat::LastWinError(), "THugeHandleStream::Seek");
  return static_cast<uint64_t>(position);
}

uint32_t THugeHandleStream::Read(void* buffer, uint32_t count) {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Read");
  auto* bytes = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseError(compat::LastWinError(), "THugeHandleStream::Read");
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t THugeHandleStream::Write(const void* buffer, uint32_t count) {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Write");
  const auto* bytes = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseError(compat::LastWinError(), "THugeHandleStream::Write");
    }
    done += static_cast<uint32_t>(n);
  }
  return done;
}

namespace {
// Cuts the file at the current position.
bool TruncateHere(int fd) {
  const off_t position = lseek(fd, 0, SEEK_CUR);
  return position >= 0 && ftruncate(fd, position) == 0;
}
}  // namespace

void THugeHandleStream::Truncate() {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Truncate");
  if (!TruncateHere(fd)) RaiseError(compat::LastWinError(), "THugeHandleStream::Truncate");
}

bool THugeHandleStream::TryTruncate() {
  return TruncateHere(CheckedHandle("Zantor::THugeHandleStream::TryTruncate"));
}

void THugeHandleStream::Flush() {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::FlushStream");
  if (fsync(fd) != 0 && errno != EINVAL) RaiseError(compat::LastWinError(), "THugeHandleStream::Flush");
}

bool THugeHandleStream::TrySetFileSize(uint64_t size, bool set_valid_data) {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::TrySetFileSize");
  if (fd < 0) {
    errno = EBADF;
    return false;
  }
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  if (static_cast<uint64_t>(position) < size) {
    lseek(fd, position, SEEK_SET);
  } else {
    lseek(fd, static_cast<off_t>(size), SEEK_SET);
  }
  if (set_valid_data && size > 0 && VolumePrivilegeHeld()) {
    // The space is reserved; the result does not matter (file systems without it grow sparse).
    posix_fallocate(fd, 0, static_cast<off_t>(size));
  }
  return true;
}

void THugeHandleStream::SetFileSize(uint64_t size, bool set_valid_data) {
  CheckedHandle("Zantor::THugeHandleStream::SetFileSize");
  if (!TrySetFileSize(size, set_valid_data)) RaiseError(compat::LastWinError(), "THugeHandleStream::SetFileSize");
}

void THugeHandleStream::CloseHandleAndFile() {
  const int old = ExchangeHandle(-1);
  if (old >= 0) close(old);
  if (delete_on_close_) {
    const std::u16string name = FileName();
    if (!name.empty()) unlink(WideToAnsi(name).c_str());
  }
}

void THugeHandleStream::Close() {
  CloseHandleAndFile();
}

// ---- THugeNamedStream ----

THugeNamedStream::~THugeNamedStream() {
  // Deleting needs the name, which only this class knows.
  CloseHandleAndFile();
  file_name_.clear();
}

void THugeNamedStream::Close() {
  CloseHandleAndFile();
  file_name_.clear();
}

uint32_t THugeNamedStream::Reopen(const std::u16string& file_name) {
  Close();
  file_name_ = file_name;
  return OpenNamed(kGenericRead, kFileShareRead | kFileShareDelete, kOpenExisting, kFileAttributeNormal, nullptr);
}

uint32_t THugeNamedStream::OpenNamed(uint32_t access, uint32_t /*share*/, uint32_t disposition, uint32_t flags,
                                     bool* existed) {
  if (existed) *existed = false;
  int mode = O_CLOEXEC;
  const bool read = (access & kGenericRead) != 0;
  const bool write = (access & kGenericWrite) != 0;
  mode |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (flags & kFileFlagWriteThrough) mode |= O_DSYNC;
  const std::string path = WideToAnsi(file_name_);
  const mode_t permissions = (flags & kFileAttributeReadOnly) ? 0444 : 0666;
  int fd = -1;
  bool was_there = false;
  switch (disposition) {
    case kCreateNew:
      fd = open(path.c_str(), mode | O_CREAT | O_EXCL, permissions);
      break;
    case kCreateAlways:
    case kOpenAlways:
      fd = open(path.c_str(), mode | O_CREAT | O_EXCL, permissions);
      if (fd < 0 && errno == EEXIST) {
        was_there = true;
        fd = open(path.c_str(), mode | (disposition == kCreateAlways ? O_TRUNC : 0));
      }
      break;
    case kOpenExisting:
      fd = open(path.c_str(), mode);
      break;
    case kTruncateExisting:
      fd = write ? open(path.c_str(), mode | O_TRUNC) : -1;
      if (!write) errno = EINVAL;
      break;
    default:
      errno = EINVAL;
      break;
  }
  const uint32_t error = fd < 0 ? compat::LastWinError() : 0;
  if (fd >= 0) {
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      return compat::kErrorAccessDenied;
    }
  }
  const int old = ExchangeHandle(fd);
  if (old >= 0) close(old);
  if (existed) *existed = was_there;
  if (fd < 0) return error;
  if (flags & kFileFlagDeleteOnClose) SetDeleteOnClose(true);
  return 0;
}

// ---- THugeFileStream ----

THugeFileStream::THugeFileStream(const std::u16string& file_name, uint32_t access, uint32_t share,
                                 uint32_t disposition, uint32_t flags) {
  CheckedOpen(file_name, access, share, disposition, flags);
}

uint32_t THugeFileStream::Open(uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags) {
  const uint32_t error = OpenNamed(access, share, disposition, flags, &already_existed_);
  if (error == 0) OnOpened();
  return error;
}

void THugeFileStream::CheckedOpen(const std::u16string& file_name, uint32_t access, uint32_t share,
                                  uint32_t disposition, uint32_t flags) {
  Close();
  file_name_ = file_name;
  const uint32_t error = Open(access, share, disposition, flags);
  if (error != 0) ThrowSystemError(error, "THugeFileStream::CheckedOpen: file create/open error!");
}

// ---- TOverlappedStruct ----

void TOverlappedStruct::Prepare(THugeHandleStream* stream, uint64_t offset, uint32_t count) {
  GetOverlappedResult();
  stream_ = stream;
  count_ = count;
  offset_ = offset;
  transferred_ = 0;
}

void TOverlappedStruct::Unbind() {
  stream_.Release();
  count_ = 0;
  offset_ = 0;
}

void TOverlappedStruct::Complete(uint64_t transferred) {
  const uint32_t expected = count_;
  transferred_ = static_cast<uint32_t>(transferred);
  Unbind();
  if (transferred != expected) {
    char16_t text[128];
    char narrow[128];
    std::snprintf(narrow, sizeof narrow, "TOverlappedStruct::GetOverlappedResult(Transferred=%u,ToTransfer=%u)",
                  static_cast<unsigned>(transferred), expected);
    size_t i = 0;
    for (; narrow[i] != '\0'; ++i) text[i] = static_cast<char16_t>(narrow[i]);
    text[i] = u'\0';
    throw ZantorException(std::u16string(text), 0, 0);
  }
}

void TOverlappedStruct::Transfer(THugeHandleStream* stream, uint64_t offset, char* buffer, uint32_t count,
                                 bool write, const char* operation) {
  Prepare(stream, offset, count);
  uint64_t done = 0;
  while (done < count) {
    const off_t at = static_cast<off_t>(offset + done);
    const ssize_t n = write ? pwrite(stream->Handle(), buffer + done, count - done, at)
                            : pread(stream->Handle(), buffer + done, count - done, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      const uint32_t error = compat::LastWinError();
      ReferencePointer<THugeHandleStream> keep(stream);
      Unbind();
      keep->RaiseError(error, operation);
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  Complete(done);
}

bool TOverlappedStruct::ReadFile(THugeHandleStream* stream, uint64_t offset, void* buffer, uint32_t count,
                                 bool /*wait*/) {
  Transfer(stream, offset, static_cast<char*>(buffer), count, false, "TOverlappedStruct::ReadFile");
  return true;
}

bool TOverlappedStruct::WriteFile(THugeHandleStream* stream, uint64_t offset, const void* buffer, uint32_t count) {
  // pwrite only reads the buffer.
  Transfer(stream, offset, const_cast<char*>(static_cast<const char*>(buffer)), count, true,
           "TOverlappedStruct::WriteFile");
  return true;
}

uint32_t TOverlappedStruct::GetOverlappedResult() {
  return transferred_;
}

}  // namespace Zantor
