#include <cstring>

#include "framework/rtsp/jpeg_tables.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

const std::array<uint8_t, 64> kJpegLumaQuantizer = {
    16, 11,  12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16,  19,  24,  40,
    26, 24,  22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61,  60,  57,  51,
    56, 55,  64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80,  109, 81,  87,
    95, 98,  103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92,  101, 103, 99};

const std::array<uint8_t, 64> kJpegChromaQuantizer = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

const std::array<uint8_t, 16> kJpegLumaDcCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const std::array<uint8_t, 12> kJpegLumaDcSymbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const std::array<uint8_t, 16> kJpegLumaAcCounts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const std::array<uint8_t, 162> kJpegLumaAcSymbols = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

const std::array<uint8_t, 16> kJpegChromaDcCounts = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const std::array<uint8_t, 12> kJpegChromaDcSymbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const std::array<uint8_t, 16> kJpegChromaAcCounts = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const std::array<uint8_t, 162> kJpegChromaAcSymbols = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

namespace {

constexpr uint8_t kJfifHead[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                                   0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
constexpr uint8_t kStartOfScan[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                      0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
constexpr uint32_t kHuffmanSegmentsSize = 2 * (2 + 2 + 1 + 16 + 12) + 2 * (2 + 2 + 1 + 16 + 162);

class HeaderWriter {
 public:
  explicit HeaderWriter(uint8_t* out) : out_(out) {}
  void Byte(uint8_t value) { out_[size_++] = value; }
  void Word(uint16_t value) {
    Byte(static_cast<uint8_t>(value >> 8));
    Byte(static_cast<uint8_t>(value));
  }
  void Bytes(const uint8_t* bytes, uint32_t count) {
    if (count > 0) std::memcpy(out_ + size_, bytes, count);
    size_ += count;
  }
  void QuantTable(uint8_t id, const uint8_t* table, uint32_t length) {
    Word(0xFFDB);
    Byte(0);
    Byte(static_cast<uint8_t>(length + 3));
    Byte(id);
    Bytes(table, length);
  }
  template <size_t N>
  void HuffmanTable(uint8_t class_and_id, const std::array<uint8_t, 16>& counts, const std::array<uint8_t, N>& symbols) {
    Word(0xFFC4);
    Word(static_cast<uint16_t>(3 + counts.size() + N));
    Byte(class_and_id);
    Bytes(counts.data(), counts.size());
    Bytes(symbols.data(), N);
  }
  uint32_t Size() const { return size_; }

 private:
  uint8_t* out_;
  uint32_t size_ = 0;
};

}  // namespace

uint32_t RtspClient::JpegHeaderSize(uint32_t table_length, uint16_t restart_interval, uint32_t extra_length) {
  const uint32_t tables = table_length <= 64 ? 5 + table_length : 10 + table_length;
  return sizeof kJfifHead + extra_length + (restart_interval != 0 ? 6 : 0) + tables + 19 + kHuffmanSegmentsSize +
         sizeof kStartOfScan;
}

uint32_t RtspClient::BuildJpegHeader(uint8_t* out, bool type_420, uint16_t width, uint16_t height,
                                     const uint8_t* tables, uint32_t table_length, uint16_t restart_interval,
                                     const uint8_t* extra, uint32_t extra_length) {
  HeaderWriter writer(out);
  writer.Bytes(kJfifHead, sizeof kJfifHead);
  writer.Bytes(extra, extra_length);
  if (restart_interval != 0) {
    writer.Word(0xFFDD);
    writer.Word(4);
    writer.Word(restart_interval);
  }
  const bool two_tables = table_length > 64;
  if (two_tables) {
    const uint32_t half = table_length / 2;
    writer.QuantTable(0, tables, half);
    writer.QuantTable(1, tables + half, table_length - half);
  } else {
    writer.QuantTable(0, tables, table_length);
  }
  const uint8_t chroma_table = two_tables ? 1 : 0;
  const uint8_t frame[] = {0xFF, 0xC0, 0x00, 0x11, 0x08,
                           static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                           static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3,
                           1, static_cast<uint8_t>(type_420 ? 0x22 : 0x21), 0,
                           2, 0x11, chroma_table,
                           3, 0x11, chroma_table};
  writer.Bytes(frame, sizeof frame);
  writer.HuffmanTable(0x00, kJpegLumaDcCounts, kJpegLumaDcSymbols);
  writer.HuffmanTable(0x10, kJpegLumaAcCounts, kJpegLumaAcSymbols);
  writer.HuffmanTable(0x01, kJpegChromaDcCounts, kJpegChromaDcSymbols);
  writer.HuffmanTable(0x11, kJpegChromaAcCounts, kJpegChromaAcSymbols);
  writer.Bytes(kStartOfScan, sizeof kStartOfScan);
  return writer.Size();
}

void RtspClient::MakeJpegQuantTables(uint8_t* out, int32_t q) {
  const int32_t factor = q <= 0 ? 1 : (q >= 100 ? 99 : q);
  const int32_t scale = q >= 50 ? 200 - 2 * factor : 5000 / factor;
  for (size_t i = 0; i < 128; ++i) {
    const int32_t base = i < 64 ? kJpegLumaQuantizer[i] : kJpegChromaQuantizer[i - 64];
    int32_t value = (scale * base + 50) / 100;
    if (value < 1) value = 1;
    if (value > 255) value = 255;
    out[i] = static_cast<uint8_t>(value);
  }
}

int32_t RtspClient::AacSamplingFrequencyIndex(uint32_t rate) {
  switch (rate) {
    case 96000: return 0;
    case 88200: return 1;
    case 64000: return 2;
    case 44100: return 4;
    case 32000: return 5;
    case 24000: return 6;
    case 22050: return 7;
    case 16000: return 8;
    case 12000: return 9;
    case 11025: return 10;
    case 8000: return 11;
    default: return 3;
  }
}

int32_t RtspClient::H264PpsId(const uint8_t* unit, size_t length) {
  if (length == 0 || (unit[0] & 0x1F) != 8) return -1;
  uint64_t window = 0;
  for (size_t i = 1; i <= 8; ++i) window = window << 8 | (i < length ? unit[i] : 0);
  if ((window >> 32) == 0) return -1;
  const int leading_zeros = __builtin_clzll(window);
  const uint64_t suffix = leading_zeros == 0 ? 0 : (window << (leading_zeros + 1)) >> (64 - leading_zeros);
  return static_cast<int32_t>((uint64_t{1} << leading_zeros) - 1 + suffix);
}

}  // namespace Zantor
