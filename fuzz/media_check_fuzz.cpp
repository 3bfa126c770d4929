// Files read by the media processor stand-in's checker through the four
// callbacks: 0 for a whole container of its own (whose size its frame count
// gives) or a signed stream whose chain holds, 1 or 2 for a signed stream with
// a broken chain or no signature while a key is named (none is here), 3 for
// everything else; only a recognised file has a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checked_file.h"
#include "platform/dbi/media/media_processor_calls.h"

extern "C" int32_t M4ACreate(void** checker, const TM4AStreamCallbacks* callbacks);
extern "C" int32_t M4AAuthenticateEx(void* checker, int32_t mode, int32_t* textLength, const char** text);
extern "C" int32_t M4AAuthenticate(void* checker);
extern "C" int32_t M4ADestroy(void* checker);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int unkeyed = unsetenv("HALCYRA_PLXMEDIA_PUBKEY");  // no signature is asked for
  (void)unkeyed;
  CheckedFile file(data, size);
  const TM4AStreamCallbacks callbacks = file.Callbacks();
  void* checker = nullptr;
  if (M4ACreate(&checker, &callbacks) != 0) abort();
  int32_t length = -1;
  const char* text = nullptr;
  const int32_t result = M4AAuthenticateEx(checker, 1, &length, &text);
  if (text == nullptr || length < 0 || std::strlen(text) != static_cast<size_t>(length)) abort();
  const std::string pmpv = "format=pmpv;frames=";
  const std::string signed_h264 = "format=h264-signed;pictures=";
  const std::string signed_hevc = "format=hevc-signed;pictures=";
  const auto starts = [&](const std::string& prefix) { return std::strncmp(text, prefix.c_str(), prefix.size()) == 0; };
  if (result == 0 && starts(pmpv)) {
    const unsigned long frames = std::strtoul(text + pmpv.size(), nullptr, 10);
    if (size != 24 + 24 * frames + 8) abort();
  } else if (result == 0 || result == 1) {
    if (!starts(signed_h264) && !starts(signed_hevc)) abort();
  } else if (result != 3 || length != 0) {
    abort();
  }
  if (M4AAuthenticate(checker) != result) abort();
  M4ADestroy(checker);
  return 0;
}
