// Stand-in of the media processor's authenticity check: it reads a file
// through the caller's callbacks from its start and recognises the
// containers of its own encoder (pmpv_format.h) and the signed H.264/HEVC
// export stream (signed_stream_check.h).
//   0  a complete container, text "format=pmpv;frames=<n>"; a signed stream
//      whose chain and signatures hold
//   1, 2  a signed stream with a broken chain, a missing or invalid signature
//   3  an unknown format, empty text
//   4  stopped by the Progress callback, empty text
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "check_reader.h"
#include "control_file.h"
#include "platform/dbi/media/media_processor_calls.h"
#include "pmpv_format.h"
#include "signed_stream_check.h"

#define PLXMEDIA_API extern "C" __attribute__((visibility("default")))

namespace {

using plxmedia::CheckReader;

constexpr int32_t kAuthentic = 0;
constexpr int32_t kBadArgument = 1;
constexpr int32_t kUnknownFormat = 3;
constexpr int32_t kStopped = 4;
constexpr uint32_t kFormatTagLength = 4;

struct Checker {
  TM4AStreamCallbacks callbacks;
  std::string text;
};

template <class T>
T Field(const char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// The container after its tag.
int32_t CheckPmpv(CheckReader& reader, std::string& text) {
  using namespace plxmedia::pmpv;
  char header[kHeaderSize - kFormatTagLength];
  if (!reader.ReadExactly(header, sizeof header)) return kUnknownFormat;
  uint32_t frames = 0;
  for (;;) {
    char tag[4];
    if (!reader.ReadExactly(tag, 4)) return kUnknownFormat;
    if (std::memcmp(tag, kFrameTag, 4) == 0) {
      char rest[kFrameSize - 4];
      if (!reader.ReadExactly(rest, sizeof rest)) return kUnknownFormat;
      ++frames;
      continue;
    }
    char count[kEndSize - 4];
    if (std::memcmp(tag, kEndTag, 4) != 0 || !reader.ReadExactly(count, sizeof count)) return kUnknownFormat;
    if (Field<uint32_t>(count, 0) != frames || !reader.AtEnd()) return kUnknownFormat;
    text = "format=pmpv;frames=" + std::to_string(frames);
    return kAuthentic;
  }
}

// The result and, for a recognised file, its description.
int32_t Check(const TM4AStreamCallbacks& callbacks, std::string& text) {
  text.clear();
  CheckReader reader(callbacks);
  uint8_t tag[kFormatTagLength];
  int32_t result = kUnknownFormat;
  if (reader.Rewind() && reader.ReadExactly(tag, sizeof tag)) {
    result = std::memcmp(tag, plxmedia::pmpv::kHeaderTag, sizeof tag) == 0
                 ? CheckPmpv(reader, text)
                 : plxmedia::CheckSignedStream(reader, tag, sizeof tag, text);
  }
  if (reader.Stopped()) result = kStopped;
  if (result == kUnknownFormat || result == kStopped) text.clear();
  return result;
}

}  // namespace

PLXMEDIA_API int32_t M4ACreate(void** checker, const TM4AStreamCallbacks* callbacks) {
  if (checker == nullptr) return kBadArgument;
  *checker = nullptr;
  if (callbacks == nullptr || callbacks->Size != sizeof(TM4AStreamCallbacks) || callbacks->Read == nullptr ||
      callbacks->Seek == nullptr)
    return kBadArgument;
  plxmedia::AppendControlLine("checker " + std::to_string(callbacks->UserValue));
  *checker = new Checker{*callbacks, {}};
  return kAuthentic;
}

PLXMEDIA_API int32_t M4AAuthenticate(void* checker) {
  if (checker == nullptr) return kBadArgument;
  std::string text;
  return Check(static_cast<Checker*>(checker)->callbacks, text);
}

PLXMEDIA_API int32_t M4AAuthenticateEx(void* checker, int32_t /*mode*/, int32_t* textLength, const char** text) {
  if (checker == nullptr) return kBadArgument;
  auto& self = *static_cast<Checker*>(checker);
  const int32_t result = Check(self.callbacks, self.text);
  if (textLength != nullptr) *textLength = static_cast<int32_t>(self.text.size());
  if (text != nullptr) *text = self.text.c_str();
  return result;
}

PLXMEDIA_API int32_t M4ADestroy(void* checker) {
  delete static_cast<Checker*>(checker);
  return kAuthentic;
}

static_assert(std::is_same_v<decltype(&M4ACreate), M4ACreateCall>);
static_assert(std::is_same_v<decltype(&M4AAuthenticate), M4AAuthenticateCall>);
static_assert(std::is_same_v<decltype(&M4AAuthenticateEx), M4AAuthenticateExCall>);
static_assert(std::is_same_v<decltype(&M4ADestroy), M4ADestroyCall>);
