// Stand-in of the media processor's authenticity check: it reads a file
// through the caller's callbacks from its start and recognises the
// containers of its own encoder (pmpv_format.h).
//   0  a complete container, text "format=pmpv;frames=<n>"
//   3  an unknown format, empty text
//   4  stopped by the Progress callback, empty text
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/dbi/media/media_processor_calls.h"
#include "pmpv_format.h"

#define PLXMEDIA_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kAuthentic = 0;
constexpr int32_t kBadArgument = 1;
constexpr int32_t kUnknownFormat = 3;
constexpr int32_t kStopped = 4;

struct Checker {
  TM4AStreamCallbacks callbacks;
  std::string text;
};

// The file through the callbacks from its start: Progress is asked before
// the first byte and after every further MiB; a false answer stops the check.
class Reader {
 public:
  static constexpr uint64_t kProgressStep = 1 << 20;

  explicit Reader(const TM4AStreamCallbacks& callbacks) : callbacks_(callbacks) {}
  // False when the file cannot be positioned at its start.
  bool Rewind() {
    callbacks_.Seek(callbacks_.Context, 0, 0);
    return callbacks_.Tell == nullptr || callbacks_.Tell(callbacks_.Context) == 0;
  }
  // Exactly `length` bytes, false at the end of the file or once stopped.
  bool ReadExactly(void* buffer, uint32_t length) {
    auto* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < length) {
      if (!GoOn()) return false;
      const uint32_t n = callbacks_.Read(callbacks_.Context, bytes + done, length - done);
      if (n == 0 || n > length - done) return false;
      done += n;
      read_ += n;
    }
    return true;
  }
  bool AtEnd() {
    char byte;
    return GoOn() && callbacks_.Read(callbacks_.Context, &byte, 1) == 0;
  }
  bool Stopped() const { return stopped_; }

 private:
  bool GoOn() {
    if (!stopped_ && read_ >= next_progress_) {
      next_progress_ = read_ + kProgressStep;
      stopped_ = callbacks_.Progress != nullptr && !callbacks_.Progress(callbacks_.Context);
    }
    return !stopped_;
  }

  const TM4AStreamCallbacks& callbacks_;
  uint64_t read_ = 0;
  uint64_t next_progress_ = 0;
  bool stopped_ = false;
};

template <class T>
T Field(const char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

int32_t CheckPmpv(Reader& reader, std::string& text) {
  using namespace plxmedia::pmpv;
  char header[kHeaderSize];
  if (!reader.ReadExactly(header, kHeaderSize) || std::memcmp(header, kHeaderTag, 4) != 0) return kUnknownFormat;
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
  Reader reader(callbacks);
  int32_t result = reader.Rewind() ? CheckPmpv(reader, text) : kUnknownFormat;
  if (reader.Stopped()) result = kStopped;
  if (result != kAuthentic) text.clear();
  return result;
}

}  // namespace

PLXMEDIA_API int32_t M4ACreate(void** checker, const TM4AStreamCallbacks* callbacks) {
  if (checker == nullptr) return kBadArgument;
  *checker = nullptr;
  if (callbacks == nullptr || callbacks->Size != sizeof(TM4AStreamCallbacks) || callbacks->Read == nullptr ||
      callbacks->Seek == nullptr)
    return kBadArgument;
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
