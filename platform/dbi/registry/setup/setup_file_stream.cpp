// Writing and reading setup files.
#include "platform/dbi/registry/setup/setup_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compat/win_error.h"
#include "framework/base/crc32.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/registry_error.h"

namespace {

constexpr const char* kTextOpen = "THugeFileStream::CheckedOpen: file create/open error!";
constexpr const char* kTextWrite = "THugeStream::WriteBuffer";
// ERROR_FILE_TOO_LARGE: the header counts the data in 32 bits.
constexpr uint32_t kErrorFileTooLarge = 223;

constexpr const char* kTextHeaderCrc =
    "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC";
constexpr const char* kTextEndOfFile = "CSetupFileInStream: End of file during read operation.";
constexpr const char* kTextDataCrc = "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC.";
constexpr const char* kTextDataSize = "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt DataSize.";

// All bytes at the file's position, or "THugeStream::WriteBuffer" with the
// system's error (ERROR_HANDLE_DISK_FULL for a write that takes nothing).
void WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Zantor::ThrowSystemError(n < 0 ? compat::WinErrorFromErrno(errno) : 39, kTextWrite);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

uint32_t SetupFileCrc(const void* data, size_t size, uint32_t crc) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size, 0x40000000));
    crc = Zantor::Crc32Update(bytes, chunk, crc, Zantor::kCrc32Table.data());
    bytes += chunk;
    size -= chunk;
  }
  return crc;
}

CSetupFileOutStream::CSetupFileOutStream(const std::string& path, int32_t content_tag) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Zantor::ThrowSystemError(compat::WinErrorFromErrno(errno), kTextOpen);
  file_ = new Zantor::THugeHandleStream(fd);
  // A file that existed keeps its mode on truncation; narrow it as well.
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0) (void)fchmod(fd, 0600);
  std::memcpy(header_.magic, "PLXR", 4);
  header_.version = 1;
  header_.content_tag = content_tag;
  header_.header_size = kSetupFileHeaderSize;
  WriteAll(fd, reinterpret_cast<const uint8_t*>(&header_), sizeof header_);
  buffer_.resize(kSetupFileBufferSize);
}

CSetupFileOutStream::~CSetupFileOutStream() {
  // Not completed here: only a save that reached Close gets the final header.
  if (file_) file_->Close();
}

void CSetupFileOutStream::Write(const void* data, uint32_t length) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (length > 0) {
    if (fill_ == kSetupFileBufferSize) FlushBuffer();
    const uint32_t chunk = std::min(length, kSetupFileBufferSize - fill_);
    std::memcpy(buffer_.data() + fill_, in, chunk);
    fill_ += chunk;
    in += chunk;
    length -= chunk;
  }
}

void CSetupFileOutStream::FlushBuffer() {
  if (fill_ == 0) return;
  if (!file_) Zantor::ThrowSystemError(6 /* ERROR_INVALID_HANDLE */, kTextWrite);
  if (fill_ > UINT32_MAX - written_) Zantor::ThrowSystemError(kErrorFileTooLarge, kTextWrite);
  crc_ = SetupFileCrc(buffer_.data(), fill_, crc_);
  WriteAll(file_->Handle(), buffer_.data(), fill_);
  written_ += fill_;
  fill_ = 0;
}

void CSetupFileOutStream::Close() {
  if (!file_) return;
  FlushBuffer();
  file_->SeekTo(0);
  header_.data_size = written_;
  header_.data_crc = crc_;
  header_.header_crc = SetupFileCrc(&header_, offsetof(TSetupFileHeader, header_crc));
  WriteAll(file_->Handle(), reinterpret_cast<const uint8_t*>(&header_), sizeof header_);
  file_->Close();
  file_.Release();
}

CSetupFileInStream::CSetupFileInStream(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Zantor::ThrowSystemError(compat::WinErrorFromErrno(errno), kTextOpen);
  file_ = new Zantor::THugeHandleStream(fd);
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kSetupFileHeaderSize) {
    file_data_size_ = static_cast<uint64_t>(st.st_size) - kSetupFileHeaderSize;
  }
  file_->ReadBuffer(&header_, sizeof header_);
  if (SetupFileCrc(&header_, offsetof(TSetupFileHeader, header_crc)) != header_.header_crc) {
    throw Zantor::EMrvRegistry(kTextHeaderCrc, kSetupStreamHeaderCrc);
  }
  buffer_.resize(kSetupFileBufferSize);
}

CSetupFileInStream::~CSetupFileInStream() {
  Close();
}

void CSetupFileInStream::Close() {
  if (file_) file_->Close();
  file_.Release();
}

int32_t CSetupFileInStream::Magic() const {
  int32_t magic = 0;
  std::memcpy(&magic, header_.magic, sizeof magic);
  return magic;
}

void CSetupFileInStream::Read(void* data, int32_t length) {
  if (length < 0) RaiseEndOfData();
  auto* out = static_cast<uint8_t*>(data);
  uint32_t wanted = static_cast<uint32_t>(length);
  while (wanted > 0) {
    if (read_position_ >= fill_) {
      const uint32_t n = file_ ? file_->Read(buffer_.data(), kSetupFileBufferSize) : 0;
      if (n == 0) RaiseEndOfData();
      fill_ = n;
      read_position_ = 0;
      buffered_total_ += n;
    }
    const uint32_t chunk = std::min(wanted, fill_ - read_position_);
    const uint8_t* from = buffer_.data() + read_position_;
    std::memcpy(out, from, chunk);
    crc_ = SetupFileCrc(from, chunk, crc_);
    read_position_ += chunk;
    delivered_ += chunk;
    out += chunk;
    wanted -= chunk;
  }
}

uint64_t CSetupFileInStream::Remaining() const {
  const uint64_t counted = header_.data_size > delivered_ ? header_.data_size - delivered_ : 0;
  // The buffer may hold bytes the file has since lost; what it holds counts.
  const uint64_t on_disk = std::max<uint64_t>(file_data_size_, buffered_total_);
  const uint64_t held = on_disk > delivered_ ? on_disk - delivered_ : 0;
  return std::min(counted, held);
}

void CSetupFileInStream::RaiseEndOfData() const {
  throw Zantor::EMrvRegistry(kTextEndOfFile, kSetupStreamEndOfFile);
}

void CSetupFileInStream::CloseStream() {
  if (crc_ != header_.data_crc) throw Zantor::EMrvRegistry(kTextDataCrc, kSetupStreamDataCrc);
  if (delivered_ != header_.data_size) throw Zantor::EMrvRegistry(kTextDataSize, kSetupStreamEndOfFile);
}
