#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/h26x_bit_reader.h"
#include "framework/base/rtp_sample.h"
#include "framework/rtsp/rtp_multicast_client.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(H26xBitReader, StartCodeEmulationPreventionAndCodes) {
  // Start code, then 0x00 0x00 0x03 0x01: the 0x03 is dropped.
  const Bytes with_start = {0, 0, 0, 1, 0x67, 0x00, 0x00, 0x03, 0x01, 0xFF};
  H26x::BitReader bits;
  bits.Start(with_start.data(), with_start.size());
  EXPECT_EQ(bits.BitsLeft(), 6 * 8);
  EXPECT_EQ(bits.ReadBits(8), 0x67u);
  EXPECT_EQ(bits.ReadBits(24), 0x000001u);
  EXPECT_EQ(bits.ReadBits(8), 0xFFu);
  EXPECT_EQ(bits.BitsLeft(), 0);
  EXPECT_FALSE(bits.PastEnd());
  EXPECT_EQ(bits.ReadBits(32), 0u);  // past the end: zero bits
  EXPECT_FALSE(bits.Failed());
  EXPECT_TRUE(bits.PastEnd());

  // ue(v) 0..4 and se(v) of the same codes: 1 010 011 00100 00101
  const Bytes codes = {0b10100110, 0b01000010, 0b10000000};
  bits.Start(codes.data(), codes.size());
  for (uint32_t expected : {0u, 1u, 2u, 3u, 4u}) EXPECT_EQ(bits.ReadUE(), expected);
  bits.Start(codes.data(), codes.size());
  for (int32_t expected : {0, 1, -1, 2, -2}) EXPECT_EQ(bits.ReadSE(), expected);

  // 31 leading zeros make the largest code; 32 fail. A first byte 0x80: no start code.
  const Bytes largest = {0x80, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE};
  bits.Start(largest.data(), largest.size());
  bits.ReadBits(8);
  EXPECT_EQ(bits.ReadUE(), 0xFFFFFFFEu);
  EXPECT_FALSE(bits.Failed());
  const Bytes too_long = {0x80, 0x00, 0x00, 0x00, 0x00, 0x80};
  bits.Start(too_long.data(), too_long.size());
  bits.ReadBits(8);
  EXPECT_EQ(bits.ReadUE(), 0u);
  EXPECT_TRUE(bits.Failed());
}

// Bytes placed at the end of a readable page followed by an inaccessible one.
class GuardedBytes {
 public:
  explicit GuardedBytes(const Bytes& bytes) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    memory_ = static_cast<uint8_t*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(memory_ + page_, page_, PROT_NONE);
    data_ = memory_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(memory_, 2 * page_); }
  const uint8_t* data() const { return data_; }

 private:
  size_t page_ = 0;
  uint8_t* memory_ = nullptr;
  uint8_t* data_ = nullptr;
};

uint16_t Word(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

TEST(JpegHeader, PicturesAndCutsReadOnlyTheirBytes) {
  const Bytes sof = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x21, 0x00};
  struct Case {
    Bytes payload;
    bool result;
    uint16_t width;
    uint8_t layout;
  } cases[] = {
      {sof, true, 640, 1},
      {{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x20, 0x01}, true, 32, 0},
      {{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 0x01, 0x22}, true, 32, 2},
      {{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 0x01, 0x11}, false, 32, 0},
      {{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x02, 0x01, 0x21}, false, 32, 0},  // two components
      {{0xFF, 0xC0, 0x00, 0x11, 0x0C, 0x00, 0x10, 0x00, 0x20, 0x01}, false, 0, 0},  // precision 12
      {{0xFF, 0xD9, 0xFF, 0xC0}, false, 0, 0},
      {{0xFE, 0xD8}, false, 0, 0},
      {{0xFF, 0xE0, 0x00, 0x10, 0x00}, false, 0, 0},  // segment longer than the payload
      {{0xFF, 0xE0, 0x00, 0x01}, false, 0, 0},        // length below its own two bytes
      {{0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x40, 0x01}, true, 64, 0},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.payload.size(); ++cut) {
      const Bytes part(c.payload.begin(), c.payload.begin() + cut);
      const GuardedBytes guarded(part);
      uint8_t header[24];
      uint8_t sub[40];
      const bool result = ParseJpegHeader(guarded.data(), uint32_t(cut), header, sub);
      EXPECT_EQ(Word(header + 12), cut + 64);
      if (cut < c.payload.size()) continue;
      EXPECT_EQ(result, c.result) << testing::PrintToString(c.payload);
      EXPECT_EQ(Word(sub + 16), c.width);
      EXPECT_EQ(sub[34], c.layout);
      EXPECT_EQ(sub[12], 0xFF);
      EXPECT_EQ(header[9], c.result ? 6 : 0);
      EXPECT_EQ(Word(header + 10), c.result ? 64 : 0);
      EXPECT_EQ(sub[35], c.result ? 0x20 : 0);
    }
  }
}

TEST(RtpSample, AudioSampleCounts) {
  struct Case {
    uint32_t type;
    uint32_t size;
    uint32_t count;
  } cases[] = {{17, 1656, 1600}, {18, 56, 0}, {17, 40, 0}, {28, 856, 1600}, {26, 856, 3200},
               {27, 356, 800},   {29, 106, 80}, {33, 106, 80}, {16, 1656, 0}};
  for (const Case& c : cases) EXPECT_EQ(AudioSampleCount(c.type, c.size), c.count) << c.type << " " << c.size;
}

// A derived client with its own video parser and reception.
class VideoClient : public RTPMulticastClient {
 public:
  bool parsed = false;
  uint32_t payload_size = 0;
  int prepared = 0;
  compat::Event first;
  compat::Event second;

 protected:
  bool ParseVideoPicture(const uint8_t*, uint32_t size, uint32_t, uint8_t* header, uint8_t*) override {
    payload_size = size;
    header[10] = 80;
    return parsed;
  }
  std::vector<compat::Waitable> OpenMulticastReception(const std::string& a, const std::string&,
                                                       const std::string&) override {
    if (a == "one") return {first};
    return {first, second};
  }
  void PrepareDerivedSampleBuffer(Zantor::Buffer&, uint32_t) override { ++prepared; }
};

TEST(RtpSample, VideoPicturesAndReception) {
  Zantor::ReferencePointer<VideoClient> held(new VideoClient);
  VideoClient& client = *held;
  RTPReceptionParameters parameters;
  parameters.alternative_codec = true;
  parameters.texts[0] = "both";
  EXPECT_EQ(client.OpenReception(parameters).Count(), 2u);
  EXPECT_TRUE(client.AlternativeCodec());

  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  buffer->AppendUInt8(0xEE);  // bytes before the sample stay
  client.PrepareSampleBuffer(*buffer, 13);
  EXPECT_EQ(client.HeaderOffset(), 1);
  EXPECT_EQ(client.prepared, 1);
  const Bytes payload(100, 0x42);
  buffer->Append(payload.data(), payload.size());
  client.CompleteSample(*buffer, 13, 5);
  EXPECT_EQ(client.payload_size, 100u);
  EXPECT_EQ(buffer->Data()[0], 0xEE);
  EXPECT_EQ(buffer->Data()[1 + 9], 9);  // alternative codec
  EXPECT_EQ(buffer->Data()[1 + 4], 4);

  client.SetStrictParse(true);
  EXPECT_THROW(client.CompleteSample(*buffer, 13, 5), RTPMulticastClientParserError);
  client.parsed = true;
  EXPECT_NO_THROW(client.CompleteSample(*buffer, 13, 5));

  // Headers beyond the data: refused before anything is written.
  Zantor::Buffer::PtrType short_one = Zantor::BufferPool::Instance()->Allocate(0);
  client.PrepareSampleBuffer(*short_one, 15);
  short_one->SetSize(30);
  try {
    client.CompleteSample(*short_one, 15, 1);
    FAIL() << "no exception";
  } catch (const Zantor::BufferException& e) {
    EXPECT_STREQ(e.what(), "invalid pointer request");
  }
}

}  // namespace
