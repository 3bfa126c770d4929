/*
 * Checks RtspClient's static payload helpers and the JPEG constant tables: quantizer scaling, the
 * AAC rate index, the PPS id and the bytes of a rebuilt JPEG header. The plain tests compare
 * results with values written out here and share Tables() and Header(), which wrap raw output
 * pointers in byte vectors. The peer tests take their reference from ffmpeg: the suite setup
 * encodes one picture and SplitJpeg() cuts it up. One of them compares its Huffman tables with the
 * constants, the other puts its scan behind a header from Header() and hands the result to ffprobe
 * and ffmpeg.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/rtsp/jpeg_tables.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

// Tables K.1 and K.2 of ITU-T T.81 in row order, and the zigzag sequence of the row-order positions.
constexpr uint8_t kLumaRows[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaRows[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Entry i is the row-order position of the i-th value in zigzag order. kZigzag[2] is 8, so the
// third luminance value is kLumaRows[8], which is 12; kZigzag[3] is 16 and gives 14.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// One call fills 128 bytes: 64 luminance values, then 64 chrominance values, both in zigzag order.
Bytes Tables(int32_t q) {
  Bytes out(128);
  RtspClient::MakeJpegQuantTables(out.data(), q);
  return out;
}

TEST(RtspPayloadTest, BaseQuantTablesAreTheStandardOnesInZigzagOrder) {
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(kJpegLumaQuantizer[i], kLumaRows[kZigzag[i]]) << i;
    EXPECT_EQ(kJpegChromaQuantizer[i], kChromaRows[kZigzag[i]]) << i;
  }
}

TEST(RtspPayloadTest, QuantTablesScaleWithQ) {
  // Q 50 is the neutral point: the scale is 100 percent, so the base tables come back unchanged.
  const Bytes base = Tables(50);
  EXPECT_EQ(Bytes(base.begin(), base.begin() + 64), Bytes(kJpegLumaQuantizer.begin(), kJpegLumaQuantizer.end()));
  EXPECT_EQ(Bytes(base.begin() + 64, base.end()), Bytes(kJpegChromaQuantizer.begin(), kJpegChromaQuantizer.end()));
  EXPECT_EQ(Bytes(base.begin(), base.begin() + 4), (Bytes{16, 11, 12, 14}));
  EXPECT_EQ(Bytes(base.begin() + 64, base.begin() + 68), (Bytes{17, 18, 18, 24}));

  const Bytes q75 = Tables(75);
  // From 50 up the scale is 200 - 2 * q, here 50 percent, and halves round up: 11 gives 5.5 and
  // becomes 6, while 12 gives exactly 6.
  EXPECT_EQ(Bytes(q75.begin(), q75.begin() + 4), (Bytes{8, 6, 6, 7}));
  EXPECT_EQ(Bytes(q75.begin() + 64, q75.begin() + 68), (Bytes{9, 9, 9, 12}));
  // Below 50 the scale is 5000 / q: Q 10 gives 500, so 16 becomes 80 and 99 becomes 255 at most.
  const Bytes q10 = Tables(10);
  EXPECT_EQ(q10[0], 80);
  EXPECT_EQ(q10[127], 255);

  // At Q 1 the scale is 5000 percent, so even the smallest base value, 10, would become 500 and is
  // cut to 255. Zero and negative values of Q behave like 1.
  EXPECT_EQ(Tables(1), Bytes(128, 255));
  EXPECT_EQ(Tables(0), Bytes(128, 255));
  EXPECT_EQ(Tables(-5), Bytes(128, 255));
  const Bytes q99 = Tables(99);
  // At a scale of 2 percent the base value 16 would round to 0, but the result is held at 1 or
  // more; 99 gives 1.98 and becomes 2.
  for (const uint8_t value : q99) EXPECT_TRUE(value == 1 || value == 2) << int(value);
  // Values of Q above 99 are held at 99.
  EXPECT_EQ(Tables(100), q99);
  EXPECT_EQ(Tables(120), q99);
}

TEST(RtspPayloadTest, AacSamplingFrequencyIndex) {
  // The last three rates have no entry of their own and fall back to index 3, the one of 48000.
  const std::pair<uint32_t, int32_t> cases[] = {
      {96000, 0}, {88200, 1}, {64000, 2}, {48000, 3}, {44100, 4}, {32000, 5}, {24000, 6}, {22050, 7},
      {16000, 8}, {12000, 9}, {11025, 10}, {8000, 11}, {50000, 3}, {0, 3},    {7350, 3},
  };
  for (const auto& [rate, index] : cases) EXPECT_EQ(RtspClient::AacSamplingFrequencyIndex(rate), index) << rate;
}

TEST(RtspPayloadTest, H264PpsId) {
  // The id is the first Exp-Golomb number after the unit's header byte: n zero bits, a one, then n
  // more bits, worth 2^n - 1 plus the value of those bits. For 00101 that is 3 + 1 = 4. The result
  // is -1 when the low five bits of the header byte are not 8, or when no one bit follows.
  struct Case {
    Bytes unit;
    int32_t id;
  };
  const Case cases[] = {
      {{0x68, 0x80}, 0},                    // 1
      {{0x68, 0x40}, 1},                    // 010
      {{0x68, 0x60}, 2},                    // 011
      {{0x68, 0x20}, 3},                    // 00100
      {{0x68, 0x27, 0xFF}, 3},              // 00100, then bits that are not part of the value
      {{0x68, 0x28}, 4},                    // 00101
      {{0x68, 0x01, 0xFE}, 254},            // 0000000 1 1111111
      {{0x28, 0x80}, 0},                    // other reference bits, type 8
      {{0x67, 0x42, 0x00, 0x1F}, -1},       // SPS
      {{0x65, 0x88}, -1},                   // slice
      {{0x68}, -1},                         // no payload: no one bit
      {{}, -1},
      {{0x68, 0x00, 0x00, 0x00, 0x00, 0xFF}, -1},  // 32 zero bits: no id that fits
      {{0x68, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 0x7FFFFFFF},  // 31 zeros, a one, 31 zero bits
      {{0x68, 0x00, 0x01, 0xFF}, 0xFF7F},   // 15 zeros, a one, 11111111 and zeros past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.unit));
    EXPECT_EQ(RtspClient::H264PpsId(c.unit.data(), c.unit.size()), c.id);
  }
}

Bytes Header(bool type_420, uint16_t width, uint16_t height, const Bytes& tables, uint16_t restart,
             const Bytes& extra = {}) {
  const uint32_t size = RtspClient::JpegHeaderSize(uint32_t(tables.size()), restart, uint32_t(extra.size()));
  // Sixteen spare bytes of a known pattern follow the computed size, so a short overrun lands
  // inside the vector and shows up in the comparison below.
  Bytes out(size + 16, 0xEE);
  const uint32_t written = RtspClient::BuildJpegHeader(out.data(), type_420, width, height, tables.data(),
                                                       uint32_t(tables.size()), restart, extra.data(),
                                                       uint32_t(extra.size()));
  // A caller allocates by JpegHeaderSize(), so it must agree with what BuildJpegHeader() writes.
  // These checks are EXPECT because a failing ASSERT returns no value, which a function returning
  // Bytes cannot do.
  EXPECT_EQ(written, size);
  EXPECT_EQ(Bytes(out.begin() + size, out.end()), Bytes(16, 0xEE));  // nothing past the header
  out.resize(size);
  return out;
}

Bytes HuffmanSegment(uint8_t id, const std::array<uint8_t, 16>& counts, const uint8_t* symbols, size_t n) {
  // The length counts its own two bytes, the id byte, the sixteen counts and the n symbols: 12
  // symbols give 31, 162 give 181. The high length byte is fixed at 0, so n must not exceed 236.
  Bytes segment{0xFF, 0xC4, 0, static_cast<uint8_t>(3 + 16 + n), id};
  segment.insert(segment.end(), counts.begin(), counts.end());
  segment.insert(segment.end(), symbols, symbols + n);
  return segment;
}

TEST(RtspPayloadTest, JpegHeaderBytes) {
  Bytes tables(128);
  for (size_t i = 0; i < tables.size(); ++i) tables[i] = uint8_t(i + 1);
  const Bytes header = Header(true, 640, 480, tables, 16);
  // 20 bytes of start marker and application segment, 6 for the restart interval, 2 * 69 for the
  // quantizer tables, 19 for the frame header, 432 for the Huffman segments and 14 for the scan
  // header.
  ASSERT_EQ(header.size(), 629u);
  Bytes expected{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
                 0x00, 0x01, 0x00, 0x00,
                 0xFF, 0xDD, 0x00, 0x04, 0x00, 0x10,
                 0xFF, 0xDB, 0x00, 0x43, 0x00};
  expected.insert(expected.end(), tables.begin(), tables.begin() + 64);
  expected.insert(expected.end(), {0xFF, 0xDB, 0x00, 0x43, 0x01});
  expected.insert(expected.end(), tables.begin() + 64, tables.end());
  // The frame header has the height before the width: 0x01E0 is 480, 0x0280 is 640. The sampling
  // byte 0x22 stands for 4:2:0, and both chrominance components refer to quantizer table 1.
  expected.insert(expected.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22, 0x00,
                                   0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
  // The upper half of the id byte is the class, 0 for DC and 1 for AC; the lower half is the table
  // number, 0 for luminance and 1 for chrominance.
  for (const Bytes& segment :
       {HuffmanSegment(0x00, kJpegLumaDcCounts, kJpegLumaDcSymbols.data(), 12),
        HuffmanSegment(0x10, kJpegLumaAcCounts, kJpegLumaAcSymbols.data(), 162),
        HuffmanSegment(0x01, kJpegChromaDcCounts, kJpegChromaDcSymbols.data(), 12),
        HuffmanSegment(0x11, kJpegChromaAcCounts, kJpegChromaAcSymbols.data(), 162)}) {
    expected.insert(expected.end(), segment.begin(), segment.end());
  }
  expected.insert(expected.end(), {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
  EXPECT_EQ(header, expected);
  // Huffman segment lengths 31 and 181.
  EXPECT_EQ(expected[31 + 64 + 5 + 64 + 19 + 3], 31);

  // One table, no restart interval: both chrominance components use table 0, 4:2:2 sampling.
  const Bytes one(tables.begin(), tables.begin() + 64);
  // The four bytes of the two sizes all differ, so swapped fields or swapped bytes would change
  // the result.
  const Bytes small = Header(false, 0x1234, 0x0567, one, 0);
  // 629 less the 6 bytes of the restart segment and the 69 of the second quantizer table.
  ASSERT_EQ(small.size(), 554u);
  EXPECT_EQ(Bytes(small.begin() + 20, small.begin() + 25), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x00}));
  EXPECT_EQ(Bytes(small.begin() + 89, small.begin() + 108),
            (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x05, 0x67, 0x12, 0x34, 0x03, 0x01, 0x21, 0x00, 0x02, 0x11, 0x00,
                   0x03, 0x11, 0x00}));
  // The Huffman segments start at 20 + 69 + 19 = 108 here and at 26 + 138 + 19 = 183 in the first
  // header. From there on the bytes depend on neither size, sampling nor table count.
  EXPECT_EQ(Bytes(small.begin() + 108, small.end()), Bytes(expected.begin() + 183, expected.end()));

  // Extra bytes go unchanged right after the application segment.
  const Bytes with_extra = Header(true, 640, 480, one, 0, {0xFF, 0xFE, 0x00, 0x03, 'x'});
  ASSERT_EQ(with_extra.size(), 559u);
  EXPECT_EQ(Bytes(with_extra.begin() + 20, with_extra.begin() + 30),
            (Bytes{0xFF, 0xFE, 0x00, 0x03, 'x', 0xFF, 0xDB, 0x00, 0x43, 0x00}));
  EXPECT_EQ(Header(true, 640, 480, Tables(50), 0).size(), 623u);
}

// Runs a shell command; its output (stderr included) and exit status.
std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  // pclose waits for the shell and returns its wait status, not the plain exit code; 0 means a
  // normal exit with code 0.
  status = pclose(pipe);
  return output;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A baseline JPEG cut into its marker segments; `scan` is everything after the scan header.
struct JpegParts {
  std::vector<Bytes> huffmanSegments;
  Bytes scan;
};

// Returns false when a segment runs past the end of the file or no scan header is found; parts may
// then be partly filled.
bool SplitJpeg(const Bytes& file, JpegParts& parts) {
  // The start marker has two bytes and no length field, so the walk begins behind it.
  size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const uint8_t marker = file[at + 1];
    const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
    if (at + 2 + length > file.size()) return false;
    // The length field counts itself but not the marker. The payload therefore runs from at + 4 to
    // at + 2 + length.
    if (marker == 0xC4) parts.huffmanSegments.emplace_back(file.begin() + at + 4, file.begin() + at + 2 + length);
    if (marker == 0xDA) {
      // The rest of the file includes the end-of-image marker, so a rebuilt picture needs nothing
      // appended after the scan.
      parts.scan.assign(file.begin() + at + 2 + length, file.end());
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// One JPEG of the encoder for the whole suite.
class RtspJpegPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new compat::testing::TempDir();
    parts_ = new JpegParts();
    int status = 0;
    // The default Huffman option keeps the encoder on the standard tables; tables optimised for
    // the picture could not be compared with the constants.
    output_ = new std::string(RunCommand(
        "ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=1 -frames:v 1 -pix_fmt yuvj420p -huffman default "
        "-y '" + *folder_ / "camera.jpg" + "'",
        status));
    made_ = status == 0 && SplitJpeg(ReadFile(*folder_ / "camera.jpg"), *parts_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete parts_;
    delete output_;
  }
  // A fatal failure here keeps the test body from running, so the bodies can rely on a filled
  // parts_.
  void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg (Debian package ffmpeg) made no JPEG: " << *output_; }

  static inline compat::testing::TempDir* folder_ = nullptr;
  static inline JpegParts* parts_ = nullptr;
  static inline std::string* output_ = nullptr;
  static inline bool made_ = false;
};

TEST_F(RtspJpegPeerTest, HuffmanTablesEqualThoseOfTheEncoder) {
  // The tables inside the encoder's segments, by class and id.
  std::map<uint8_t, Bytes> found;
  for (const Bytes& segment : parts_->huffmanSegments) {
    size_t at = 0;
    // One segment may hold several tables back to back. Each is an id byte, 16 counts and as many
    // symbols as the counts add up to.
    while (at + 17 <= segment.size()) {
      size_t symbols = 0;
      for (size_t i = 1; i <= 16; ++i) symbols += segment[at + i];
      ASSERT_LE(at + 17 + symbols, segment.size());
      found[segment[at]] = Bytes(segment.begin() + at + 1, segment.begin() + at + 17 + symbols);
      at += 17 + symbols;
    }
  }
  const auto table = [](const std::array<uint8_t, 16>& counts, const uint8_t* symbols, size_t n) {
    Bytes bytes(counts.begin(), counts.end());
    bytes.insert(bytes.end(), symbols, symbols + n);
    return bytes;
  };
  // The count is checked first, because the lookups below would quietly add an empty entry for a
  // missing table.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0x00], table(kJpegLumaDcCounts, kJpegLumaDcSymbols.data(), kJpegLumaDcSymbols.size()));
  EXPECT_EQ(found[0x10], table(kJpegLumaAcCounts, kJpegLumaAcSymbols.data(), kJpegLumaAcSymbols.size()));
  EXPECT_EQ(found[0x01], table(kJpegChromaDcCounts, kJpegChromaDcSymbols.data(), kJpegChromaDcSymbols.size()));
  EXPECT_EQ(found[0x11], table(kJpegChromaAcCounts, kJpegChromaAcSymbols.data(), kJpegChromaAcSymbols.size()));
}

TEST_F(RtspJpegPeerTest, RebuiltHeaderDecodes) {
  for (const bool type_420 : {true, false}) {
    SCOPED_TRACE(type_420);
    // The scan was quantized with the encoder's own tables, so Tables(50) may shift the picture's
    // levels. Decoding without errors depends on the Huffman tables and the sampling, not on these
    // values.
    Bytes picture = Header(type_420, 640, 480, Tables(50), 0);
    ASSERT_EQ(picture.size(), 623u);
    picture.insert(picture.end(), parts_->scan.begin(), parts_->scan.end());
    const std::string path = *folder_ / "rebuilt.jpg";
    WriteFile(path, picture);
    int status = 0;
    const std::string probe = RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height,pix_fmt -of default=nw=1 '" + path + "'",
        status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("width=640\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=480\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find(type_420 ? "pix_fmt=yuvj420p\n" : "pix_fmt=yuvj422p\n"), std::string::npos) << probe;
    // The scan holds its blocks in 4:2:0 order, so a full decode makes sense only under the
    // matching header. The 4:2:2 round checks just the fields that the probe reports.
    if (type_420) {
      const std::string decode = RunCommand("ffmpeg -v error -i '" + path + "' -f null -", status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(decode, "");
    }
  }
}

}  // namespace
}  // namespace Zantor
