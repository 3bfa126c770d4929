// A received RTSP answer searched for header values: the first input byte
// picks the key and terminator, the second the start offset, the rest is the
// answer. A value found must be the bytes of the answer right after the key,
// ending before the terminator or at the end of the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/rtsp/header_value.h"

namespace {

struct Search {
  const char* key;
  const char* terminator;
};

constexpr Search kSearches[] = {
    {"Session: ", "\r\n"}, {"Session: ", ";"},      {"timeout=", "\r\n"},      {"CSeq: ", "\r\n"},
    {"Content-Base: ", "\r\n"}, {"Content-Length: ", "\r\n"}, {"nonce=\"", "\""}, {"interleaved=", "-"},
    {"\r\n", "\r\n"},          {"RTSP/1.0 ", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Search& search = kSearches[data[0] % (sizeof kSearches / sizeof kSearches[0])];
  const int32_t start = static_cast<int8_t>(data[1]);
  Zantor::Buffer::PtrType answer = Zantor::BufferPool::Instance()->Allocate(0);
  answer->Append(data + 2, size - 2);
  std::string value = "stale";
  const int32_t offset = Zantor::FindHeaderValue(answer.Get(), search.key, search.terminator, value, start);
  if (offset == 0) {
    if (!value.empty()) abort();
    return 0;
  }
  const size_t key_size = std::strlen(search.key);
  const char* text = reinterpret_cast<const char*>(answer->Data());
  if (offset < start || static_cast<size_t>(offset) < key_size) abort();
  if (static_cast<size_t>(offset) + value.size() > answer->DataSize()) abort();
  if (std::memcmp(text + offset - key_size, search.key, key_size) != 0) abort();
  if (value != std::string(text + offset, value.size())) abort();
  if (value.find(search.terminator) != std::string::npos && *search.terminator != '\0') abort();
  return 0;
}
