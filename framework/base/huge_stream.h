#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/reference.h"

// Streams over files larger than 4 GiB: 64-bit positions and sizes, errors as
// SystemException after the stream's OnError hook has seen them.

namespace Zantor {

inline constexpr int kSeekBegin = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

class THugeStream {
 public:
  THugeStream() = default;
  virtual ~THugeStream() = default;

  // Called before an error is raised, and when an operation starts on a closed stream.
  virtual void OnError(uint32_t error_code, const char* operation);
  virtual uint64_t Size() = 0;
  virtual uint64_t Seek(int64_t distance, int origin) = 0;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  // Cuts the file at the current position.
  virtual void Truncate() = 0;
  virtual bool TryTruncate() = 0;
  virtual void SetDeleteOnClose(bool /*flag*/) {}
  virtual void Flush() {}
  virtual void SetFileSize(uint64_t size, bool set_valid_data);
  // Keeps the position unless the file shrinks below it (then: the new end).
  virtual bool TrySetFileSize(uint64_t size, bool set_valid_data);
  virtual std::u16string FileName() const { return {}; }

  // Exactly `count` bytes or SystemException "THugeStream::ReadBuffer".
  void ReadBuffer(void* buffer, uint32_t count);
  void WriteBuffer(const void* buffer, uint32_t count);
  uint64_t SeekTo(uint64_t offset) { return Seek(static_cast<int64_t>(offset), kSeekBegin); }
  int32_t LastError() const { return last_error_; }

  // Stores the code, calls OnError, raises SystemException.
  [[noreturn]] void RaiseError(uint32_t error_code, const char* operation);

 private:
  int32_t last_error_ = 0;
};

// A stream over a file descriptor (-1 when closed), reference counted.
class THugeHandleStream : public THugeStream, public virtual ReferenceBaseClass<> {
 public:
  THugeHandleStream() = default;
  // Takes over the descriptor.
  explicit THugeHandleStream(int fd) : fd_(fd) {}
  ~THugeHandleStream() override;

  uint64_t Size() override;
  uint64_t Seek(int64_t distance, int origin) override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  void Truncate() override;
  bool TryTruncate() override;
  void SetDeleteOnClose(bool flag) override { delete_on_close_ = flag; }
  // fsync.
  void Flush() override;
  void SetFileSize(uint64_t size, bool set_valid_data) override;
  // Growing with `set_valid_data` also allocates the space (fallocate).
  bool TrySetFileSize(uint64_t size, bool set_valid_data) override;
  // Closes once, even when two threads close together; deletes a file marked so.
  virtual void Close();

  int Handle() const { return fd_.load(std::memory_order_acquire); }
  bool DeleteOnClose() const { return delete_on_close_; }

 protected:
  // Puts a new descriptor in place and returns the old one.
  int ExchangeHandle(int fd) { return fd_.exchange(fd, std::memory_order_acq_rel); }
  // The descriptor; a closed stream tells OnError first.
  int CheckedHandle(const char* hook_name);
  void CloseHandleAndFile();

 private:
  std::atomic<int> fd_{-1};
  bool delete_on_close_ = false;
};

// Windows open arguments.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;
inline constexpr uint32_t kFileShareDelete = 4;
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
inline constexpr uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kFileFlagWriteThrough = 0x80000000;
inline constexpr uint32_t kFileFlagOverlapped = 0x40000000;
inline constexpr uint32_t kFileFlagNoBuffering = 0x20000000;
inline constexpr uint32_t kFileFlagDeleteOnClose = 0x04000000;

// A handle stream over a named file.
class THugeNamedStream : public THugeHandleStream {
 public:
  THugeNamedStream() = default;
  ~THugeNamedStream() override;

  std::u16string FileName() const override { return file_name_; }
  void Close() override;
  // Closes (deleting a file marked so), takes the new name and opens it for
  // reading; 0 or the Windows error code.
  uint32_t Reopen(const std::u16string& file_name);

 protected:
  // Opens file_name_ with the Windows arguments (share modes are not enforced
  // here); 0 or the Windows error code.
  uint32_t OpenNamed(uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags, bool* existed);
  std::u16string file_name_;
};

class THugeFileStream : public THugeNamedStream {
 public:
  THugeFileStream() = default;
  // Opens or raises SystemException "THugeFileStream::CheckedOpen: file create/open error!".
  THugeFileStream(const std::u16string& file_name, uint32_t access, uint32_t share, uint32_t disposition,
                  uint32_t flags);

  void SetFileName(const std::u16string& file_name) { file_name_ = file_name; }
  // 0 or the Windows error code.
  uint32_t Open(uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags);
  void CheckedOpen(const std::u16string& file_name, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t flags);
  bool AlreadyExisted() const { return already_existed_; }
  virtual void OnOpened() {}

 private:
  bool already_existed_ = false;
};

// One transfer at a 64-bit offset of a handle stream. Transfers run as pread
// and pwrite and complete at once; a short one raises as a completed
// overlapped transfer with the wrong count does.
class TOverlappedStruct {
 public:
  // Waits for a bound transfer (none here), then binds the next.
  void Prepare(THugeHandleStream* stream, uint64_t offset, uint32_t count);
  bool ReadFile(THugeHandleStream* stream, uint64_t offset, void* buffer, uint32_t count, bool wait = true);
  bool WriteFile(THugeHandleStream* stream, uint64_t offset, const void* buffer, uint32_t count);
  // The bytes of the last transfer; without a bound transfer returns at once.
  uint32_t GetOverlappedResult();

 private:
  void Transfer(THugeHandleStream* stream, uint64_t offset, char* buffer, uint32_t count, bool write,
                const char* operation);
  void Complete(uint64_t transferred);
  void Unbind();

  ReferencePointer<THugeHandleStream> stream_;
  uint32_t count_ = 0;
  uint64_t offset_ = 0;
  uint32_t transferred_ = 0;
};

}  // namespace Zantor
