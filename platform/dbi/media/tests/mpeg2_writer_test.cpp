#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/media/forward_dct.h"
#include "platform/dbi/media/mpeg2_bit_stream.h"
#include "platform/dbi/media/mpeg2_tables.h"

namespace {

// A writer whose sink keeps every handed-over run.
class MemoryWriter : public CMpeg2BitStream {
 public:
  void Write(const void* data, size_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + length);
    runs.push_back(length);
  }
  void SetPosition(int64_t) override {}
  std::vector<uint8_t> out;
  std::vector<size_t> runs;
};

// The DCT of ISO/IEC 13818-2 Annex A in double precision.
void ReferenceDct(const int16_t* in, double* out) {
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += in[8 * y + x] * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
      const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
      const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
      out[8 * v + u] = cu * cv / 4 * sum;
    }
}

TEST(ForwardDctTest, WithinOneOfTheAnnexADctOnRandomBlocks) {
  // Separable reference for speed; the full double sum above checks it on the first blocks.
  double basis[8][8];
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x) basis[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2 * std::cos((2 * x + 1) * u * M_PI / 16);
  std::mt19937 random(161);
  std::uniform_int_distribution<int> sample(-128, 127);
  int worst = 0;
  for (int n = 0; n < 100000; ++n) {
    int16_t block[64];
    // Every third block is smooth, as pictures mostly are.
    const int base = sample(random);
    for (int i = 0; i < 64; ++i)
      block[i] = static_cast<int16_t>(n % 3 == 0 ? std::clamp(base + sample(random) / 16, -128, 127) : sample(random));
    double rows[8][8], expected[64];
    for (int y = 0; y < 8; ++y)
      for (int u = 0; u < 8; ++u) {
        double sum = 0;
        for (int x = 0; x < 8; ++x) sum += basis[u][x] * block[8 * y + x];
        rows[y][u] = sum;
      }
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        double sum = 0;
        for (int y = 0; y < 8; ++y) sum += basis[v][y] * rows[y][u];
        expected[8 * v + u] = sum;
      }
    if (n < 20) {
      double direct[64];
      ReferenceDct(block, direct);
      for (int i = 0; i < 64; ++i) ASSERT_NEAR(direct[i], expected[i], 1e-9);
    }
    ForwardDct(block);
    for (int i = 0; i < 64; ++i) {
      const int difference = std::abs(block[i] - static_cast<int>(std::lround(expected[i])));
      worst = std::max(worst, difference);
      ASSERT_LE(difference, 1) << "block " << n << " coefficient " << i;
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(ForwardDctTest, FlatBlockHasOnlyDc) {
  int16_t block[64];
  for (auto& value : block) value = 100;
  ForwardDct(block);
  EXPECT_EQ(block[0], 800);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST(BitStreamTest, BitsMostSignificantFirstAndStartCodesAligned) {
  MemoryWriter writer;
  writer.PutBits(0b101, 3);
  writer.PutStartCode(0xB3);
  writer.PutBits(0xABC, 12);
  writer.Align();
  writer.Flush();
  EXPECT_EQ(writer.out, (std::vector<uint8_t>{0xA0, 0x00, 0x00, 0x01, 0xB3, 0xAB, 0xC0}));
}

TEST(BitStreamTest, FullOutputBufferIsHandedOverAndCaptureCollectsBytes) {
  MemoryWriter writer;
  writer.StartCapture();
  for (size_t i = 0; i < CBitStream::kOutputBufferSize + 3; ++i) writer.PutBits(i & 0xFF, 8);
  writer.StopCapture();
  writer.PutBits(0x55, 8);
  EXPECT_EQ(writer.runs, std::vector<size_t>{CBitStream::kOutputBufferSize});
  writer.Flush();
  EXPECT_EQ(writer.runs.back(), 4u);
  ASSERT_EQ(writer.CaptureSize(), CBitStream::kOutputBufferSize + 3);
  EXPECT_EQ(std::memcmp(writer.CaptureData(), writer.out.data(), writer.CaptureSize()), 0);
}

TEST(BitStreamTest, HeldOutputGrowsInsteadOfBeingHandedOver) {
  MemoryWriter writer;
  writer.HoldOutput(true);
  for (size_t i = 0; i < CBitStream::kOutputBufferSize * 2 + 1; ++i) writer.PutBits(7, 8);
  EXPECT_TRUE(writer.runs.empty());
  writer.HoldOutput(false);
  writer.Flush();
  EXPECT_EQ(writer.runs, std::vector<size_t>{CBitStream::kOutputBufferSize * 2 + 1});
}

TEST(QuantiserTest, ScaleCodesFollowTheTableAndClamp) {
  const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}, {8, 8},  {9, 8},   {10, 9},   {26, 16},
                                       {27, 17}, {29, 17}, {30, 18}, {33, 18}, {54, 24}, {60, 24}, {61, 25},
                                       {100, 29}, {101, 30}, {108, 31}, {112, 31}, {200, 31}};
  for (const auto& [scale, code] : cases) EXPECT_EQ(CMpeg2BitStream::QuantiserScaleCode(scale), code) << scale;
}

TEST(QuantiserTest, DcRoundsHalfAwayAndAcFollowsTheFormula) {
  int16_t block[64] = {};
  block[0] = 12;   // (12 + 4) / 8 = 2
  block[1] = 100;  // W 16, q 4: ((3200 + 8) / 16 + 3) / 8 = 25
  block[8] = -100;
  block[63] = 30000;  // W 83, q 4: (11566 + 3) / 8 = 1446
  CMpeg2BitStream::QuantiseIntraBlock(block, 4);
  EXPECT_EQ(block[0], 2);
  EXPECT_EQ(block[1], 25);
  EXPECT_EQ(block[8], -25);
  EXPECT_EQ(block[63], 1446);
  const std::pair<int, int> dc[] = {{0, 0}, {3, 0}, {4, 1}, {-4, -1}, {-3, 0}, {-12, -2}, {1016, 127}, {-1024, -128}};
  for (const auto& [in, out] : dc) {
    int16_t one[64] = {static_cast<int16_t>(in)};
    CMpeg2BitStream::QuantiseIntraBlock(one, 1);
    EXPECT_EQ(one[0], out) << in;
  }
  int16_t big[64] = {};
  big[1] = 32000;  // W 16, q 1: 64000 / 2 limited to 2047
  CMpeg2BitStream::QuantiseIntraBlock(big, 1);
  EXPECT_EQ(big[1], 2047);
}

TEST(CoderTest, DcDifferenceTableCodesAndEscape) {
  MemoryWriter writer;
  int16_t block[64] = {};
  block[0] = 5;   // luminance: size 3 "101", then "101"
  block[1] = -1;  // run 0 level 1: "10", sign "1"
  block[2] = 41;  // zigzag position 5, run 3 at level 41: escape
  writer.CodeIntraBlock(block, 0);
  writer.Align();
  writer.Flush();
  // 101 101 10 1 000001 000011 000000101001 0110 -> padded
  const std::string bits = "101101" "101" "000001" "000011" "000000101001" "0110";
  std::vector<uint8_t> expected;
  for (size_t i = 0; i < bits.size(); i += 8) {
    std::string chunk = bits.substr(i, 8);
    chunk.resize(8, '0');
    expected.push_back(static_cast<uint8_t>(std::stoi(chunk, nullptr, 2)));
  }
  EXPECT_EQ(writer.out, expected);
}

TEST(CoderTest, OutOfRangeValuesRaiseTheirTexts) {
  MemoryWriter writer;
  int16_t block[64] = {};
  block[0] = 3000;
  try {
    writer.CodeIntraBlock(block, 1);
    FAIL();
  } catch (const Zantor::ZantorException& error) {
    EXPECT_STREQ(error.what(), "DC value out of range (3000)\n");
  }
  int16_t ac[64] = {};
  ac[8] = -2100;  // zigzag position 2, run 1
  try {
    writer.CodeIntraBlock(ac, 0);
    FAIL();
  } catch (const Zantor::ZantorException& error) {
    EXPECT_STREQ(error.what(), "AC value out of range (run=1, signed_level=-2100)\n");
  }
}

TEST(CoderTest, TableCodesAreTheStandardOnes) {
  using namespace plxdbi::mpeg2;
  EXPECT_EQ(kMacroblockAddressIncrement[9].bits, 0b00001011);
  EXPECT_EQ(kMacroblockAddressIncrement[9].length, 8);
  EXPECT_EQ(kMacroblockAddressIncrement[kMacroblockEscape].bits, 0b00000001000);
  EXPECT_EQ(kMacroblockAddressIncrement[kMacroblockEscape].length, 11);
  EXPECT_EQ(kDctEndOfBlock.bits, 0b0110);
  EXPECT_EQ(kDctEscape.length, 6);
  EXPECT_EQ(kDctCoefficients[1][18].length, 16);
  EXPECT_EQ(kDctCoefficients[1][19].length, 0);
  EXPECT_EQ(kDctCoefficients[31][1].length, 16);
  EXPECT_EQ(kDctDcSizeChrominance[11].bits, 0x3FF);
}

// Packed records: records, index of offsets, an unread word, the count.
std::vector<uint8_t> Packed(const std::vector<std::pair<uint16_t, std::string>>& records) {
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (const auto& [header, payload] : records) {
    offsets.push_back(static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> record(header, 0xEE);
    const uint32_t length = header + static_cast<uint32_t>(payload.size());
    record[10] = header & 0xFF;
    record[11] = header >> 8;
    for (int i = 0; i < 4; ++i) record[12 + i] = (length >> (8 * i)) & 0xFF;
    record.insert(record.end(), payload.begin(), payload.end());
    data.insert(data.end(), record.begin(), record.end());
  }
  auto put = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) data.push_back((value >> (8 * i)) & 0xFF);
  };
  for (const uint32_t offset : offsets) put(offset);
  put(0xDEADBEEF);
  put(static_cast<uint32_t>(offsets.size()));
  return data;
}

TEST(PackedRecordsTest, PayloadsInIndexOrderInOnePieceWhateverTheCount) {
  MemoryWriter writer;
  std::vector<uint8_t> data = Packed({{24, "abc"}, {80, "defg"}, {24, ""}});
  // Swap the first two index entries: output follows the index.
  std::swap_ranges(data.end() - 20, data.end() - 16, data.end() - 16);
  TMpegFrameDesc frame;
  frame.kind = 4;
  frame.y = data.data();
  frame.dataLength = data.size();
  frame.pictureCount = 0;
  writer.WriteFrame(frame);
  EXPECT_EQ(std::string(writer.out.begin(), writer.out.end()), "defgabc");
  EXPECT_EQ(writer.runs.size(), 1u);
  writer.Finish();
  EXPECT_EQ(writer.out.size(), 7u);  // no end code after packed records
}

TEST(PackedRecordsTest, RecordsOutsideTheDataAreRefusedBeforeWriting) {
  const std::vector<uint8_t> good = Packed({{24, "abc"}, {24, "xyz"}});
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const size_t count_at = good.size() - 4;
  const size_t index_at = good.size() - 16;
  const Case cases[] = {
      {"count beyond the data", count_at, 100000},
      {"offset beyond the data", index_at + 4, 5000},
      {"header field cut off", index_at + 4, static_cast<uint32_t>(good.size() - 10)},
      {"record beyond the data", 27 + 12, 4000},
      {"header longer than the record", 10, 0xFFFF},
      {"record reaching into the index", 27 + 12, 24 + 3 + 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = good;
    if (c.at == 10) {
      data[10] = 0xFF;
      data[11] = 0x00;
    } else {
      for (int i = 0; i < 4; ++i) data[c.at + i] = (c.value >> (8 * i)) & 0xFF;
    }
    MemoryWriter writer;
    TMpegFrameDesc frame;
    frame.kind = 4;
    frame.y = data.data();
    frame.dataLength = data.size();
    try {
      writer.WriteFrame(frame);
      ADD_FAILURE() << c.name;
    } catch (const Zantor::ZantorException& error) {
      EXPECT_STREQ(error.what(), "CMpeg2BitStream::WriteFrame: invalid packed media records") << c.name;
    }
    EXPECT_TRUE(writer.out.empty()) << c.name;
  }
  for (const size_t length : {size_t{0}, size_t{7}}) {
    MemoryWriter writer;
    TMpegFrameDesc frame;
    frame.kind = 4;
    frame.y = good.data();
    frame.dataLength = length;
    writer.WriteFrame(frame);
    EXPECT_TRUE(writer.out.empty());
  }
}

TEST(WriterTest, PictureCountZeroWritesNothing) {
  std::vector<uint8_t> planes(704 * 576 * 3 / 2, 128);
  for (const int kind : {0, 2, 3}) {
    MemoryWriter writer;
    TMpegFrameDesc frame;
    frame.kind = kind;
    frame.y = planes.data();
    frame.cb = planes.data() + 704 * 576;
    frame.cr = frame.cb + 352 * 288;
    frame.dataLength = 100;
    frame.width = 704;
    frame.height = 576;
    frame.quantiserScale = 4;
    writer.WriteFrame(frame);
    EXPECT_TRUE(writer.out.empty()) << kind;
  }
}

TEST(WriterTest, StandInDctIsBoundThroughTheLibraryFolder) {
  {
    MemoryWriter writer;
    EXPECT_FALSE(writer.HasOutsideDct());
  }
  setenv("HALCYRA_LIB_DIR", PLXMEDIA_STANDIN_DIR, 1);
  {
    MemoryWriter writer;
    EXPECT_TRUE(writer.HasOutsideDct());
  }
  setenv("HALCYRA_LIB_DIR", "/nonexistent", 1);
  {
    MemoryWriter writer;
    EXPECT_FALSE(writer.HasOutsideDct());
  }
  unsetenv("HALCYRA_LIB_DIR");
}

}  // namespace
