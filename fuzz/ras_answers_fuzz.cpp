// The dial-up link's readers of what the remote-access library hands back:
// the library of this target (librasapi32.so beside it, loaded by the link as
// the real one) asks FuzzRasAnswer for each call's result, reported size and
// record bytes. The link takes a caller's dial-parameter record, reads the
// entry properties, the PPP IP projection and the connection status, and
// builds the texts of the errors met (with the library's error texts).
//
// Input: a 16-bit record size s and s - 4 bytes of the dial-parameter record
// (its size word is s), then per call a 32-bit result, a flag byte (odd: a
// 32-bit reported size follows) and the record's bytes, as many as the caller
// says the record holds. When the input ends every call succeeds and records
// stay as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "fuzz/ras_answers.h"
#include "platform/dbi/server/ras.h"

namespace {

class Stream {
 public:
  void Reset(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
  }
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  uint32_t Word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{Byte()} << (8 * i);
    return value;
  }
  // Up to count bytes into out; the rest of out is left as it is.
  void Fill(void* out, size_t count) {
    const size_t n = count < size_ ? count : size_;
    std::memcpy(out, data_, n);
    data_ += n;
    size_ -= n;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

Stream g_stream;

}  // namespace

extern "C" uint32_t FuzzRasAnswer(RasCall, void* record, uint32_t capacity, uint32_t* size) {
  const uint32_t result = g_stream.Word();
  if ((g_stream.Byte() & 1) != 0) {
    const uint32_t reported = g_stream.Word();
    if (size != nullptr) *size = reported;
  }
  if (record != nullptr) g_stream.Fill(record, capacity);
  return result;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library beside the target, not one offered to the tests.
  unsetenv("HALCYRA_LIB_DIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_stream.Reset(data, size);
  const uint32_t record_size = g_stream.Byte() | uint32_t{g_stream.Byte()} << 8;
  // Exactly as long as its size word says, so the sanitizer sees every read past it.
  std::vector<uint8_t> record(record_size < 4 ? 4 : record_size);
  std::memcpy(record.data(), &record_size, 4);
  if (record.size() > 4) g_stream.Fill(record.data() + 4, record.size() - 4);

  Zantor::RasConnection link;
  link.SetHangUpWait(1);
  try {
    link.SetDialParams(record.data(), nullptr);
  } catch (const Zantor::ZantorException&) {
  }
  try {
    link.ReadEntryProperties();
  } catch (const Zantor::ZantorException&) {
  }
  std::u16string local, server;
  try {
    link.GetPppIpProjection(reinterpret_cast<RasConnectionHandle>(uintptr_t{1}), local, server);
  } catch (const Zantor::ZantorException&) {
  }
  if (local.size() > 16 || server.size() > 16) abort();
  link.IsConnected();
  return 0;
}
