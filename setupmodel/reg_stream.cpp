/*
 * Moves bytes for the registry tree to and from a C file or a memory buffer, and raises
 * EQsmRegistry when a read comes up short or a file write fails. The file stream measures what is
 * left to read once, lowers that number with each read and drops it on a write. The memory stream
 * reads from one buffer and appends to another, so writing does not change what is left to read.
 */
#include "setupmodel/reg_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "setupmodel/set_format.h"

EQsmRegistry::EQsmRegistry(const char* message) : EException(message, 0, EXCEPTION_CATEGORY_REGISTRY) {}

TRegFileStream::TRegFileStream(FILE* file) : file_(file), owned_(false) {}

TRegFileStream::TRegFileStream(const char* file_name, Mode mode) : file_(nullptr), owned_(true) {
  if (mode == Mode::kRead) {
    file_ = std::fopen(file_name, "rb");
    return;
  }
  const int fd = ::open(file_name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  file_ = ::fdopen(fd, "w+b");
  // fdopen takes over the descriptor only when it succeeds.
  if (file_ == nullptr) ::close(fd);
}

TRegFileStream::~TRegFileStream() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

void TRegFileStream::Write(const void* data, size_t length) {
  if (length == 0) return;
  remaining_ = kNotAsked;
  if (file_ == nullptr || fwrite_unlocked(data, 1, length, file_) != length) throw EQsmRegistry(setfile::kErrorWrite);
}

void TRegFileStream::Read(void* data, size_t length) {
  if (length == 0) return;
  if (file_ == nullptr || fread_unlocked(data, 1, length, file_) != length) throw EQsmRegistry(setfile::kErrorRead);
  const auto read = static_cast<int64_t>(length);
  // Stops at 0 because negative numbers are marks: a file that grew after it was measured can
  // deliver more than was counted.
  if (remaining_ >= 0) remaining_ = remaining_ > read ? remaining_ - read : 0;
}

int64_t TRegFileStream::Remaining() const {
  if (file_ == nullptr) return 0;
  if (remaining_ != kNotAsked) return remaining_;
  // Set before the checks, so that a pipe is asked only once.
  remaining_ = -1;
  struct stat st;
  if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return remaining_;
  const long position = std::ftell(file_);
  if (position < 0) return remaining_;
  remaining_ = st.st_size > position ? st.st_size - position : 0;
  return remaining_;
}

void TRegFileStream::Flush() {
  if (file_ == nullptr || std::fflush(file_) != 0) throw EQsmRegistry(setfile::kErrorWrite);
}

void TRegMemoryStream::Write(const void* data, size_t length) {
  output_.append(static_cast<const char*>(data), length);
}

void TRegMemoryStream::Read(void* data, size_t length) {
  if (length == 0) return;
  if (length > input_.size() - position_) throw EQsmRegistry(setfile::kErrorRead);
  std::memcpy(data, input_.data() + position_, length);
  position_ += length;
}
