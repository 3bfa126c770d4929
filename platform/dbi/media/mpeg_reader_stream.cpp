#include "platform/dbi/media/mpeg_reader_stream.h"

#include <algorithm>
#include <cstring>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/media/file_sharing.h"
#include "platform/dbi/media/media_processor_binding.h"

namespace {

constexpr int32_t kExtendedCheckMode = 1;

// One checker of the media processor, destroyed with the scope.
class Checker {
 public:
  Checker(const MediaProcessorCalls& calls, const TM4AStreamCallbacks& callbacks) : calls_(calls) {
    calls_.M4ACreate(&checker_, &callbacks);
  }
  ~Checker() { calls_.M4ADestroy(checker_); }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  void* Get() const { return checker_; }

 private:
  const MediaProcessorCalls& calls_;
  void* checker_ = nullptr;
};

}  // namespace

CMpegReaderStream::CMpegReaderStream(const std::u16string& file_name) : buffer_(new uint8_t[kBufferSize]) {
  CheckedOpen(file_name, Zantor::kGenericRead, Zantor::kFileShareRead | Zantor::kFileShareDelete,
              Zantor::kOpenExisting, Zantor::kFileAttributeNormal);
  HoldFileOrRefuse(*this, false);
}

CMpegReaderStream::CMpegReaderStream(int descriptor) : buffer_(new uint8_t[kBufferSize]) {
  ExchangeHandle(descriptor);
}

void CMpegReaderStream::StartCheck(TMpegReaderProgressCallback progress, void* progress_user) {
  DropCallbackError();
  progress_callback_ = progress;
  progress_user_ = progress_user;
  file_size_ = Size();
  fill_ = 0;
  read_offset_ = 0;
  position_ = SeekTo(0);
}

TM4AStreamCallbacks CMpegReaderStream::Callbacks(uint32_t user_value) {
  TM4AStreamCallbacks callbacks{};
  callbacks.Size = sizeof callbacks;
  callbacks.UserValue = user_value;
  callbacks.Progress = &ProgressCallback;
  callbacks.Read = &ReadCallback;
  callbacks.Seek = &SeekCallback;
  callbacks.Tell = &TellCallback;
  callbacks.Context = this;
  return callbacks;
}

int32_t CMpegReaderStream::GetSequenceInformation(const std::function<void(std::string_view)>& deliver) {
  const MediaProcessorCalls& calls = MediaProcessor();
  StartCheck(nullptr, nullptr);
  const TM4AStreamCallbacks callbacks = Callbacks(0);
  int32_t result = 0;
  {
    const Checker checker(calls, callbacks);
    int32_t length = 0;
    const char* text = nullptr;
    result = calls.M4AAuthenticateEx(checker.Get(), kExtendedCheckMode, &length, &text);
    // The text belongs to the checker.
    if (!CallbackFailed()) {
      const bool described = result == 0 && text != nullptr && length > 0;
      deliver(described ? std::string_view(text, static_cast<size_t>(length)) : std::string_view());
    }
  }
  RaiseCallbackError();
  return result;
}

int32_t CMpegReaderStream::GetSequenceInformationW(const std::function<void(std::u16string_view)>& deliver) {
  return GetSequenceInformation([&](std::string_view text) { deliver(Zantor::Utf8ToWide(text)); });
}

int32_t CMpegReaderStream::AuthenticateSequence(uint32_t options, TMpegReaderProgressCallback progress,
                                                void* progress_user) {
  const MediaProcessorCalls& calls = MediaProcessor();
  StartCheck(progress, progress_user);
  const TM4AStreamCallbacks callbacks = Callbacks(options);
  int32_t result = 0;
  {
    const Checker checker(calls, callbacks);
    result = calls.M4AAuthenticate(checker.Get());
  }
  progress_callback_ = nullptr;
  progress_user_ = nullptr;
  RaiseCallbackError();
  return result;
}

uint32_t CMpegReaderStream::BufferedRead(void* buffer, uint32_t length) {
  if (buffer == nullptr && length > 0) Zantor::ThrowInvalidParameter("Buffer", "CMpegReaderStream::BufferedRead");
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t delivered = 0;
  while (delivered < length) {
    if (read_offset_ >= fill_) {
      const uint32_t count = Read(buffer_.get(), kBufferSize);
      position_ += count;
      fill_ = count;
      read_offset_ = 0;
      if (count == 0) break;
    }
    const uint32_t chunk = std::min(length - delivered, fill_ - read_offset_);
    std::memcpy(out + delivered, buffer_.get() + read_offset_, chunk);
    read_offset_ += chunk;
    delivered += chunk;
  }
  return delivered;
}

uint64_t CMpegReaderStream::BufferedTell() const {
  return read_offset_ < fill_ ? position_ - (fill_ - read_offset_) : position_;
}

void CMpegReaderStream::BufferedSeek(uint64_t target) {
  if (target <= position_ && position_ - target <= fill_) {
    read_offset_ = fill_ - static_cast<uint32_t>(position_ - target);
    return;
  }
  fill_ = 0;
  read_offset_ = 0;
  position_ = SeekTo(target);
}

bool CMpegReaderStream::AskProgress() {
  if (progress_callback_ == nullptr) return true;
  return progress_callback_(progress_user_, static_cast<int64_t>(BufferedTell()), static_cast<int64_t>(file_size_));
}

bool CMpegReaderStream::ProgressCallback(void* context) {
  return GuardCallback<CMpegReaderStream, bool>(context, false,
                                                [](CMpegReaderStream& stream) { return stream.AskProgress(); });
}

uint32_t CMpegReaderStream::ReadCallback(void* context, void* buffer, uint32_t length) {
  return GuardCallback<CMpegReaderStream, uint32_t>(
      context, 0, [&](CMpegReaderStream& stream) { return stream.BufferedRead(buffer, length); });
}

void CMpegReaderStream::SeekCallback(void* context, uint32_t position_low, uint32_t position_high) {
  GuardCallback<CMpegReaderStream, bool>(context, false, [&](CMpegReaderStream& stream) {
    stream.BufferedSeek(uint64_t{position_high} << 32 | position_low);
    return true;
  });
}

int64_t CMpegReaderStream::TellCallback(void* context) {
  return GuardCallback<CMpegReaderStream, int64_t>(
      context, -1, [](CMpegReaderStream& stream) { return static_cast<int64_t>(stream.BufferedTell()); });
}
