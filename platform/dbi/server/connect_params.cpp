#include "platform/dbi/server/connect_params.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr size_t kPageSize = 4096;

// Copies memory of the calling process; false where it cannot be read.
bool ReadOwnMemory(void* out, const void* source, size_t count) {
  iovec local{out, count};
  iovec remote{const_cast<void*>(source), count};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(count);
}

// A NUL-terminated byte text of at most `limit` bytes, looked for page by
// page; none when it is longer or its memory cannot be read.
WipedBytes TerminatedText(const void* source, size_t limit) {
  uint8_t page[kPageSize];
  const WipeOnExit wipe(page, sizeof page);
  const auto start = reinterpret_cast<uintptr_t>(source);
  size_t length = 0;
  for (;;) {
    const uintptr_t address = start + length;
    const size_t chunk = kPageSize - address % kPageSize;
    if (!ReadOwnMemory(page, reinterpret_cast<const void*>(address), chunk)) return {};
    const auto* end = static_cast<const uint8_t*>(std::memchr(page, 0, chunk));
    length += end != nullptr ? size_t(end - page) : chunk;
    if (length > limit) return {};
    if (end != nullptr) return WipedBytes(source, length);
  }
}

}  // namespace

std::u16string TextOrEmpty(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

WipedBytes EntropyBytes(const void* key, uint32_t length) {
  if (key == nullptr) return {};
  if (length == 0) return TerminatedText(key, kEntropyTextLimit);
  return WipedBytes(key, length);
}

WipedBytes EncodedPasswordBytes(const char* text) {
  return text == nullptr ? WipedBytes() : WipedBytes(text, std::strlen(text));
}

WipedBytes EncodedPasswordBytes(const char* text, size_t limit) {
  if (text == nullptr) return {};
  const size_t length = strnlen(text, limit + 1);
  return length > limit ? WipedBytes() : WipedBytes(text, length);
}
