#include "platform/bridge/password_encoder.h"

#include <cstring>
#include <string>

#include "platform/bridge/bridge_errors.h"
#include "platform/bridge/platform_calls.h"

namespace Plx {

namespace {

constexpr int32_t kPortableEncoding = PLXDBI_ENCODE_PORTABLE;

struct Encoded {
  std::string text;
  bool failed = false;
};

void TakeEncoded(void* user, const char* text, int32_t length) {
  auto* encoded = static_cast<Encoded*>(user);
  try {
    encoded->text.assign(text != nullptr && length > 0 ? text : "", text != nullptr && length > 0 ? length : 0);
  } catch (...) {
    encoded->failed = true;
  }
}

}  // namespace

void EncodePassword(const PlatformCalls& calls, const char* plain, char* out, int32_t out_size) {
  if (plain == nullptr || out == nullptr || out_size <= 0) throw "EncodePass: no password or no password buffer";
  Encoded encoded;
  CheckPlatform(calls, calls.PlxDBI_EncodeStringA(&TakeEncoded, &encoded, plain, -1, nullptr, 0, kPortableEncoding));
  if (encoded.failed) throw "EncodePass: out of memory";
  if (encoded.text.size() >= static_cast<size_t>(out_size)) throw "EncodePass: password buffer to small";
  std::memcpy(out, encoded.text.data(), encoded.text.size());
  out[encoded.text.size()] = '\0';
}

}  // namespace Plx
