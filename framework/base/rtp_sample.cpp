#include "framework/base/rtp_sample.h"

#include <cstring>

#include "framework/base/date_time.h"
#include "framework/base/text_format.h"

namespace {

constexpr uint32_t kJpegSubHeaderSize = 40;
constexpr uint32_t kAudioSubHeaderSize = 32;
constexpr uint32_t kVideoSubHeaderSize = 56;
constexpr uint32_t kAudioHeaderSize = kMediaSampleHeaderSize + kAudioSubHeaderSize;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint8_t AudioBitsPerSample(uint32_t media_type) {
  if (media_type == 17 || media_type == 18) return 8;
  return uint8_t(2 + (media_type - 26) % 4);
}

// Reads the JPEG markers up to SOF0, each read bounded by the payload.
class JpegReader {
 public:
  JpegReader(const uint8_t* payload, uint32_t size) : at_(payload), left_(size) {}

  bool Has(uint32_t count) const { return left_ >= count; }
  uint8_t Byte() {
    --left_;
    return *at_++;
  }
  uint16_t Word() {
    const uint16_t value = uint16_t(at_[0] << 8 | at_[1]);
    at_ += 2;
    left_ -= 2;
    return value;
  }
  void Skip(uint32_t count) {
    at_ += count;
    left_ -= count;
  }
  uint32_t Left() const { return left_; }

 private:
  const uint8_t* at_;
  uint32_t left_;
};

void Check(uint32_t found, uint32_t expected) {
  if (found != expected) {
    throw Plx::JpegParseException(Zantor::Text::Format("Check marker failed: {0} should be {1}", found, expected));
  }
}

bool ParseJpegMarkers(JpegReader& jpeg, uint8_t* sub_header) {
  for (;;) {
    if (!jpeg.Has(2)) return false;
    Check(jpeg.Byte(), 0xFF);
    const uint8_t marker = jpeg.Byte();
    if (marker == 0xC0) break;  // SOF0
    if (marker == 0xD8) continue;
    if (marker == 0xD9) return false;
    if (!jpeg.Has(2)) return false;
    const uint16_t length = jpeg.Word();
    // The length counts its own two bytes, already consumed.
    if (length < 2 || uint32_t(length - 2) > jpeg.Left()) {
      throw Plx::JpegParseException(Zantor::Text::Format("Size in APP segment invalid: {0} maximum remaining {1}",
                                                         length, jpeg.Left() + 2));
    }
    jpeg.Skip(length - 2u);
  }
  if (!jpeg.Has(2 + 1 + 4 + 1)) return false;
  jpeg.Skip(2);
  Check(jpeg.Byte(), 8);
  Put16(sub_header + 18, jpeg.Word());  // height
  Put16(sub_header + 16, jpeg.Word());  // width
  const uint8_t components = jpeg.Byte();
  if (components == 1) {
    sub_header[34] = 0;
    return true;
  }
  Check(components, 3);
  if (!jpeg.Has(2)) return false;
  jpeg.Skip(1);
  switch (jpeg.Byte()) {
    case 0x21: sub_header[34] = 1; return true;
    case 0x22: sub_header[34] = 2; return true;
    default: return false;
  }
}

}  // namespace

uint32_t SampleSubHeaderSize(uint32_t media_type) {
  if (media_type == 13 || media_type == 14) return kVideoSubHeaderSize;
  if (media_type == 15) return kJpegSubHeaderSize;
  if (IsAudioSample(media_type) || media_type == 37 || media_type == 38) return kAudioSubHeaderSize;
  return 0;
}

uint32_t AudioSampleCount(uint32_t media_type, uint32_t sample_size) {
  if (!IsAudioSample(media_type) || sample_size < kAudioHeaderSize) return 0;
  const uint32_t channels = 1;
  const uint32_t payload = sample_size - kAudioHeaderSize;
  if (media_type == 17 || media_type == 18) return payload / channels;
  return uint32_t(double(payload) / (AudioBitsPerSample(media_type) * 0.125 * channels));
}

bool ParseJpegHeader(const uint8_t* payload, uint32_t size, uint8_t* sample_header, uint8_t* jpeg_sub_header) {
  std::memset(sample_header, 0, kMediaSampleHeaderSize);
  std::memset(jpeg_sub_header, 0, kJpegSubHeaderSize);
  Put32(jpeg_sub_header + 12, 0xFFFFFFFF);
  Put32(sample_header + 12, size + kMediaSampleHeaderSize + kJpegSubHeaderSize);
  PutSampleArrivalTime(sample_header);
  JpegReader jpeg(payload, size);
  try {
    if (!ParseJpegMarkers(jpeg, jpeg_sub_header)) return false;
  } catch (const Plx::JpegParseException&) {
    return false;
  }
  jpeg_sub_header[32] = 4;
  jpeg_sub_header[35] = 0x20;
  jpeg_sub_header[36] = 0xFF;
  jpeg_sub_header[37] = 0xFF;
  sample_header[8] = 0;  // picture
  sample_header[9] = 6;  // JPEG
  Put16(sample_header + 10, kMediaSampleHeaderSize + kJpegSubHeaderSize);
  return true;
}

void PutSampleArrivalTime(uint8_t* sample_header) {
  Zantor::TZantorDateTime now;
  now.SetNow();
  Put64(sample_header + 16, now.UTCMilliseconds() | uint64_t(uint16_t(now.Bias())) << 48);
}

bool IsAudioSample(uint32_t media_type) {
  return media_type == 17 || media_type == 18 || (media_type >= 26 && media_type <= 33);
}

void FillAudioSampleHeaders(uint8_t* header, uint32_t media_type, uint32_t sample_size, uint32_t stream_value) {
  uint8_t* sub_header = header + kMediaSampleHeaderSize;
  std::memset(header, 0, kAudioHeaderSize);
  const uint8_t bits = AudioBitsPerSample(media_type);
  Put64(sub_header, stream_value);
  Put32(sub_header + 8, media_type >= 30 && media_type <= 33 ? 12 : 4);
  sub_header[16] = 1;
  sub_header[17] = bits;
  Put16(sub_header + 18, bits == 8 ? 1 : bits);
  Put32(sub_header + 20, 8000);
  Put32(sub_header + 24, AudioSampleCount(media_type, sample_size));
  Put32(header + 12, sample_size);
  PutSampleArrivalTime(header);
  Put16(header + 10, kAudioHeaderSize);
  header[8] = 1;
  header[9] = media_type == 17 ? 1 : media_type == 18 ? 2 : 4;
}
