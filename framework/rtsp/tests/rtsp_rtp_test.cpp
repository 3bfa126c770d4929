#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

struct Frame {
  RtspStep step;
  int32_t timestamp;
  Bytes bytes;
};

class FeedClient : public RtspClient {
 public:
  using RtspClient::RtspClient;
  void OnStep(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) override {
    steps.push_back({step, timestamp, Bytes(buffer->Data(), buffer->Data() + buffer->DataSize())});
  }
  void OnFrameComplete(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) override {
    frames.push_back({step, timestamp, Bytes(buffer->Data(), buffer->Data() + buffer->DataSize())});
  }
  void Teardown() override { ++teardowns; }
  std::vector<Frame> steps;
  std::vector<Frame> frames;
  int teardowns = 0;
};

// One RTP packet as the test builds it.
struct Rtp {
  Rtp() = default;
  Rtp(uint8_t payload_type, uint16_t sequence_number, uint32_t time, bool with_marker, Bytes bytes,
      uint16_t extension_profile = 0, Bytes extension_data = {}, uint8_t csrcs = 0)
      : payloadType(payload_type),
        sequence(sequence_number),
        timestamp(time),
        marker(with_marker),
        payload(std::move(bytes)),
        profile(extension_profile),
        extension(std::move(extension_data)),
        csrcCount(csrcs) {}
  uint8_t payloadType = 96;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  bool marker = false;
  Bytes payload;
  // Profile and data of a header extension; none when empty.
  uint16_t profile = 0;
  Bytes extension;
  uint8_t csrcCount = 0;
};

Bytes Packet(const Rtp& rtp) {
  Bytes bytes{static_cast<uint8_t>(0x80 | (rtp.profile != 0 ? 0x10 : 0) | rtp.csrcCount),
              static_cast<uint8_t>((rtp.marker ? 0x80 : 0) | rtp.payloadType),
              static_cast<uint8_t>(rtp.sequence >> 8),
              static_cast<uint8_t>(rtp.sequence),
              static_cast<uint8_t>(rtp.timestamp >> 24),
              static_cast<uint8_t>(rtp.timestamp >> 16),
              static_cast<uint8_t>(rtp.timestamp >> 8),
              static_cast<uint8_t>(rtp.timestamp),
              1, 2, 3, 4};
  bytes.resize(bytes.size() + 4u * rtp.csrcCount, 0x55);
  if (rtp.profile != 0) {
    const size_t words = rtp.extension.size() / 4;
    bytes.insert(bytes.end(), {static_cast<uint8_t>(rtp.profile >> 8), static_cast<uint8_t>(rtp.profile),
                               static_cast<uint8_t>(words >> 8), static_cast<uint8_t>(words)});
    bytes.insert(bytes.end(), rtp.extension.begin(), rtp.extension.end());
  }
  bytes.insert(bytes.end(), rtp.payload.begin(), rtp.payload.end());
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kStart{0, 0, 1};
const Bytes kSps{0x67, 0x42, 0xC0, 0x1E, 0xDA};
// pic_parameter_set_id 0.
const Bytes kPps{0x68, 0xCE, 0x38, 0x80};
const Bytes kIdr{0x65, 0x88, 0x84, 0x00, 0x33};
const Bytes kSlice{0x41, 0x9A, 0x02, 0x04};

class RtspRtpTest : public ::testing::Test {
 protected:
  RtspRtpTest() : client_(new FeedClient("", [this] { return now_; })) {
    client_->media.videoPayloadType = 96;
    client_->media.videoClockRate = 90000;
    client_->media.videoCodec = "H264";
    client_->media.audioPayloadType = 0;
    client_->media.audioClockRate = 8000;
  }

  void OpenLog(bool details) {
    path_ = OpenCamLog(*client_, folder_.path(), details);
    ASSERT_FALSE(path_.empty());
  }

  std::vector<std::string> LogLines() { return RtspLogLinesAfterHead(path_); }

  size_t LinesContaining(const std::string& text) {
    const auto lines = LogLines();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != line.npos; }));
  }

  bool Feed(const Bytes& bytes) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    buffer->Append(bytes.data(), bytes.size());
    return client_->ProcessRtpPacket(*buffer, 0, 0);
  }
  bool Feed(const Rtp& rtp) { return Feed(Packet(rtp)); }

  // A P slice packet of payload type 96 with this sequence number.
  bool FeedSequence(uint16_t sequence, uint8_t payload_type = 96) {
    Rtp rtp;
    rtp.payloadType = payload_type;
    rtp.sequence = sequence;
    rtp.payload = kSlice;
    return Feed(rtp);
  }

  uint16_t LastSequence(uint32_t payload_type = 96) { return client_->lastSequenceByPayloadType.at(payload_type); }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir folder_;
  int64_t now_ = 0;
  ReferencePointer<FeedClient> client_;
  std::string path_;
};

TEST_F(RtspRtpTest, WrapFrom65535IsAPlainSuccessor) {
  for (const bool with_address : {false, true}) {
    SCOPED_TRACE(with_address);
    client_->lastSequenceByPayloadType.clear();
    client_->media.videoAddress = with_address ? "239.1.2.3" : "";
    client_->media.videoRtpPort = 5000;
    client_->lostPacketsTotal = 0;
    OpenLog(true);
    const size_t before = LinesContaining("Last Sequencenumber (65535) reached: ");
    FeedSequence(65535);
    FeedSequence(0);
    EXPECT_EQ(LastSequence(), 0);
    EXPECT_EQ(client_->lostPacketsTotal, 0);
    EXPECT_EQ(LinesContaining("got missing sequencenumber"), 0u);
    EXPECT_EQ(LinesContaining("Last Sequencenumber (65535) reached: cam\\239.1.2.3:5000 Payload: 96") - before,
              with_address ? 1u : 0u);
  }
}

TEST_F(RtspRtpTest, RepeatedPacketIsDroppedAndLoggedPerInterval) {
  const std::string line =
      "Following packet was out of range or was seen twice. This packet will be skiped: 10, (FirstSkipStep), IP: cam "
      "Payload: 96";
  for (const int32_t interval : {500, 0}) {
    SCOPED_TRACE(interval);
    OpenLog(false);
    const size_t before = LinesContaining(line);
    client_->logIntervalDoublePacket = interval;
    client_->lastSequenceByPayloadType.clear();
    FeedSequence(10);
    now_ += 501 * 10000;
    FeedSequence(10);
    FeedSequence(10);
    FeedSequence(10);
    EXPECT_EQ(LinesContaining(line) - before, interval == 0 ? 3u : 1u);
    EXPECT_EQ(LastSequence(), 10);
  }
  // A late packet from before the wrap.
  client_->lastSequenceByPayloadType.clear();
  client_->logIntervalDoublePacket = 0;
  FeedSequence(5);
  FeedSequence(65530);
  EXPECT_EQ(LastSequence(), 5);
  EXPECT_EQ(LinesContaining("skiped: 65530, (SecondSkipStep), IP: cam Payload: 96"), 1u);
}

TEST_F(RtspRtpTest, SequenceDifferencesDecideLossAndDisconnect) {
  struct Case {
    uint16_t last;
    uint16_t sequence;
    bool accepted;
    bool streaming;
    int32_t lost;
  };
  const Case cases[] = {
      {200, 201, true, true, 0},       {200, 100, true, true, -101},     {200, 99, true, false, -102},
      {200, 300, true, true, 99},      {200, 301, true, false, 100},     {65500, 100, true, false, -65401},
      {200, 199, false, true, 0},      {200, 101, false, true, 0},       {10, 65500, false, true, 0},
  };
  client_->disconnectAtBigSequenceDifference = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + "-" + std::to_string(c.sequence));
    client_->lastSequenceByPayloadType = {{96, c.last}};
    client_->streaming = true;
    client_->reconnectDirectly = false;
    client_->lostPacketsTotal = 7;
    EXPECT_EQ(FeedSequence(c.sequence), c.streaming);
    EXPECT_EQ(LastSequence(), c.accepted ? c.sequence : c.last);
    EXPECT_EQ(client_->lostPacketsTotal, 7 + c.lost);
    EXPECT_EQ(client_->reconnectDirectly, !c.streaming);
  }
  // Without the setting no loss gives the stream up.
  client_->disconnectAtBigSequenceDifference = false;
  client_->lastSequenceByPayloadType = {{96, 200}};
  client_->streaming = true;
  EXPECT_TRUE(FeedSequence(5000));
}

TEST_F(RtspRtpTest, GapIsLoggedWithFrameKindAndMarksTheFrame) {
  OpenLog(false);
  client_->logIntervalSequenceError = 0;
  client_->media.videoAddress = "10.0.0.5";
  client_->media.videoRtpPort = 6000;
  client_->frameStep = RtspStep::PictureH264P;
  client_->lastSequenceByPayloadType = {{96, 10}};
  Rtp rtp;
  rtp.sequence = 13;
  rtp.timestamp = 9000;
  rtp.payload = kSlice;
  Feed(rtp);
  EXPECT_TRUE(client_->frameDamaged);
  EXPECT_EQ(LinesContaining("cam\\10.0.0.5:6000 got missing sequencenumber: 10-13, Payload: 96, P-Frame, "
                            "Timestamp: 100, LostPackets/Total: 2/2"),
            1u);
}

TEST_F(RtspRtpTest, FirstPacketOfEachTypeAndDataStreamsAreNotTested) {
  client_->disconnectAtBigSequenceDifference = true;
  FeedSequence(100, 96);
  FeedSequence(40000, 0);
  FeedSequence(7, 97);
  EXPECT_EQ(client_->lostPacketsTotal, 0);
  EXPECT_EQ(LastSequence(0), 40000);
  EXPECT_EQ(LastSequence(97), 7);
  client_->dataLine = " 0 RTP/AVP 107";
  EXPECT_TRUE(FeedSequence(100, 96));
  EXPECT_TRUE(FeedSequence(30000, 96));
  EXPECT_EQ(LastSequence(), 30000);
  EXPECT_EQ(client_->lostPacketsTotal, 0);
}

TEST_F(RtspRtpTest, StreamParametersTakeThePayloadTypeOfTheFirstPacket) {
  client_->media = RtspClient::MediaDescription();
  client_->media.audioPayloadType = 8;
  client_->settings.transport = RtspTransport::ParametersUnicast;
  Rtp rtp;
  rtp.payloadType = 97;
  rtp.payload = kSps;
  Feed(rtp);
  EXPECT_EQ(client_->media.videoPayloadType, 97u);
  EXPECT_EQ(client_->media.videoClockRate, 90000u);
  EXPECT_EQ(client_->media.videoCodec, "H264");
  EXPECT_EQ(client_->media.sps, kSps);
  rtp.payloadType = 0;
  rtp.sequence = 1;
  rtp.payload = {1, 2};
  Feed(rtp);
  EXPECT_EQ(client_->media.audioPayloadType, 0u);
  EXPECT_EQ(client_->frames.back().step, RtspStep::AudioUlaw);
}

TEST_F(RtspRtpTest, OnvifReplayExtensionGivesThePosition) {
  struct Case {
    uint32_t seconds;
    uint32_t fraction;
    uint64_t position;
  };
  const Case cases[] = {{2208988800u, 0, 116444736000000000ull},
                        {1, 0, 137304520970000000ull},
                        {2208988800u, 0x80000000u, 116444736005000000ull}};
  for (const Case& c : cases) {
    Rtp rtp;
    rtp.sequence = static_cast<uint16_t>(client_->lastSequenceByPayloadType.size());
    rtp.payloadType = 50;
    rtp.profile = 0xABAC;
    rtp.extension = {static_cast<uint8_t>(c.seconds >> 24), static_cast<uint8_t>(c.seconds >> 16),
                     static_cast<uint8_t>(c.seconds >> 8),  static_cast<uint8_t>(c.seconds),
                     static_cast<uint8_t>(c.fraction >> 24), static_cast<uint8_t>(c.fraction >> 16),
                     static_cast<uint8_t>(c.fraction >> 8), static_cast<uint8_t>(c.fraction),
                     0x80, 0x01, 0, 0};
    client_->lastSequenceByPayloadType.clear();
    Feed(rtp);
    EXPECT_EQ(client_->replayPosition, c.position);
  }
}

TEST_F(RtspRtpTest, OversizedHeaderFieldsDropThePacketAndTheStreamGoesOn) {
  OpenLog(false);
  now_ = 600 * 10000;
  Bytes padded = Packet({96, 1, 0, true, kSlice});
  padded.resize(40, 0);
  padded[0] |= 0x20;
  padded.back() = 200;
  Bytes csrc = Packet({96, 1, 0, true, {}, 0, {}, 15});
  csrc.resize(40);
  Bytes extension = Packet({96, 1, 0, true, kSlice, 0x1234, Bytes(8, 0)});
  extension[15] = 50;
  const Bytes cut_extension(extension.begin(), extension.begin() + 14);
  const Bytes cases[] = {padded, csrc, extension, cut_extension, Bytes(11, 0x80)};
  for (const Bytes& packet : cases) EXPECT_TRUE(Feed(packet));
  EXPECT_EQ(client_->malformedPacketsTotal, 5);
  EXPECT_EQ(client_->lastSequenceByPayloadType.count(96), 0u);
  EXPECT_EQ(LinesContaining("RTP packet dropped"), 1u);
  // A version other than 2 is dropped without effect.
  Bytes version1 = Packet({0, 1, 0, false, {1, 2}});
  version1[0] = 0x40;
  Feed(version1);
  EXPECT_TRUE(client_->frames.empty());
  EXPECT_EQ(client_->malformedPacketsTotal, 5);

  Feed(Rtp{96, 1, 900, true, kSps});
  Feed(Rtp{96, 2, 900, true, kPps});
  Feed(Rtp{96, 3, 900, true, kIdr});
  ASSERT_EQ(client_->frames.size(), 1u);
}

TEST_F(RtspRtpTest, UnsupportedVideoCodecEndsTheStream) {
  client_->media.videoCodec = "MP4V-ES";
  EXPECT_FALSE(FeedSequence(1));
  EXPECT_EQ(client_->teardowns, 1);
  client_->streaming = true;
  client_->settings.firstMediaLine = "m=application";
  EXPECT_TRUE(FeedSequence(2));
  EXPECT_EQ(client_->frameStep, RtspStep::StepFirstTypToStream);
}


// The position of `needle` in `bytes`; -1 when missing.
int64_t Find(const Bytes& bytes, const Bytes& needle) {
  const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  return at == bytes.end() ? -1 : at - bytes.begin();
}

TEST_F(RtspRtpTest, AudioStepsAndTimestampsByCodec) {
  struct Case {
    uint8_t payloadType;
    const char* codec;
    uint32_t clock;
    bool lsbFirst;
    RtspStep step;
    int32_t timestamp;
  };
  const Case cases[] = {
      {0, "PCMU", 8000, false, RtspStep::AudioUlaw, 100},
      {8, "PCMA", 8000, false, RtspStep::AudioAlaw, 100},
      {97, "PCMU", 8000, false, RtspStep::StepSecondTypToStream, 100},
      {97, "PCMU", 16000, false, RtspStep::AudioUlaw16kHz, 50},
      {97, "PCMA", 16000, false, RtspStep::AudioAlaw16kHz, 50},
      {97, "G726-24", 8000, false, RtspStep::AudioG726_24_msb, 100},
      {97, "G726-40", 8000, true, RtspStep::AudioG726_40_lsb, 100},
      {97, "G726-16", 0, true, RtspStep::AudioG726_16_lsb, 100},
      {97, "speex", 500, false, RtspStep::StepSecondTypToStream, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    client_->media.audioPayloadType = c.payloadType;
    client_->media.audioCodec = c.codec;
    client_->media.audioClockRate = c.clock;
    client_->settings.g726LsbFirst = c.lsbFirst;
    client_->frames.clear();
    client_->lastSequenceByPayloadType.clear();
    Feed(Rtp{c.payloadType, 1, 800, false, {1, 2, 3}});
    ASSERT_EQ(client_->frames.size(), 1u);
    EXPECT_EQ(client_->frames[0].step, c.step);
    EXPECT_EQ(client_->frames[0].timestamp, c.timestamp);
    EXPECT_EQ(client_->frames[0].bytes, (Bytes{1, 2, 3}));
    ASSERT_FALSE(client_->steps.empty());
    EXPECT_EQ(client_->steps.back().step, c.step);
  }
}

TEST_F(RtspRtpTest, L16SamplesArriveInHostOrder) {
  client_->media.audioPayloadType = 97;
  client_->media.audioCodec = "L16";
  client_->media.audioClockRate = 16000;
  Feed(Rtp{97, 1, 1600, false, {0x01, 0x02, 0xA0, 0xB0, 0x7F}});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::AudioPCMRaw16kHz16Bit);
  const uint16_t samples[] = {0x0102, 0xA0B0};
  const auto* host = reinterpret_cast<const uint8_t*>(samples);
  EXPECT_EQ(client_->frames[0].bytes, Bytes(host, host + sizeof samples));
}

TEST_F(RtspRtpTest, AacUnitsGetAnAdtsHeader) {
  client_->media.audioPayloadType = 97;
  client_->media.audioCodec = "MPEG4-GENERIC";
  client_->media.audioClockRate = 48000;
  const Bytes unit(100, 0x21);
  // 16 bits of AU headers: size 100 << 3, index 0.
  Feed(Rtp{97, 1, 4800, false, Concat({{0x00, 0x10, 0x03, 0x20}, unit})});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::AudioAac48kHz);
  EXPECT_EQ(client_->frames[0].timestamp, 100);
  EXPECT_EQ(client_->frames[0].bytes, Concat({{0xFF, 0xF1, 0x4C, 0x40, 0x0D, 0x7F, 0xFC}, unit}));

  client_->media.audioClockRate = 44100;
  const Bytes adts{0xFF, 0xF1, 0x50, 0x40, 0x01, 0x7F, 0xFC, 0x42};
  Feed(Rtp{97, 2, 4410, false, Concat({{0x00, 0x10, 0x00, 0x40}, adts})});
  ASSERT_EQ(client_->frames.size(), 2u);
  EXPECT_EQ(client_->frames[1].step, RtspStep::AudioAac44kHz);
  EXPECT_EQ(client_->frames[1].timestamp, 4410 / 44);
  EXPECT_EQ(client_->frames[1].bytes, adts);

  // AU headers reaching past the packet give nothing.
  Feed(Rtp{97, 3, 4410, false, {0x00, 0x80, 0x00}});
  EXPECT_EQ(client_->frames.size(), 2u);
}

class RtspJpegTest : public RtspRtpTest {
 protected:
  RtspJpegTest() { client_->media.videoPayloadType = 26; }

  // Main JPEG header and scan bytes.
  static Bytes Jpeg(uint32_t fragment_offset, uint8_t type, uint8_t q, uint8_t width, uint8_t height,
                    const Bytes& rest) {
    return Concat({{0, static_cast<uint8_t>(fragment_offset >> 16), static_cast<uint8_t>(fragment_offset >> 8),
                    static_cast<uint8_t>(fragment_offset), type, q, width, height},
                   rest});
  }
};

TEST_F(RtspJpegTest, HeaderIsRebuiltWithTheSize) {
  struct Case {
    uint8_t width;
    uint8_t height;
    uint32_t sdpWidth;
    uint32_t sdpHeight;
    Bytes sof;
  };
  const Case cases[] = {
      {80, 60, 0, 0, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}},
      {0, 0, 0, 0, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x08, 0x00, 0x08, 0x00}},
      {0, 60, 352, 0, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x01, 0x60}},
  };
  const Bytes scan{0x12, 0x34, 0x56};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.width));
    client_->frames.clear();
    client_->jpegWidth = c.sdpWidth;
    client_->jpegHeight = c.sdpHeight;
    client_->lastSequenceByPayloadType.clear();
    Feed(Rtp{26, 1, 9000, true, Jpeg(0, 1, 50, c.width, c.height, scan)});
    ASSERT_EQ(client_->frames.size(), 1u);
    const Bytes& frame = client_->frames[0].bytes;
    EXPECT_EQ(client_->frames[0].step, RtspStep::PictureJpeg);
    EXPECT_EQ(client_->frames[0].timestamp, 100);
    ASSERT_EQ(frame.size(), 623u + scan.size());
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 2), (Bytes{0xFF, 0xD8}));
    EXPECT_GT(Find(frame, c.sof), 0);
    EXPECT_EQ(Bytes(frame.end() - 3, frame.end()), scan);
  }
}

TEST_F(RtspJpegTest, InBandTablesAndRestartHeader) {
  Bytes tables(128);
  for (size_t i = 0; i < tables.size(); ++i) tables[i] = static_cast<uint8_t>(i + 1);
  const Bytes scan{0xAA, 0xBB};
  // Type 65: restart header, interval 0x0010.
  Feed(Rtp{26, 1, 0, true,
           Jpeg(0, 65, 255, 40, 30, Concat({{0x00, 0x10, 0xFF, 0xFF}, {0, 0, 0, 128}, tables, scan}))});
  ASSERT_EQ(client_->frames.size(), 1u);
  const Bytes& frame = client_->frames[0].bytes;
  EXPECT_EQ(frame.size(), 495u + 128 + 6 + scan.size());
  EXPECT_GT(Find(frame, Concat({{0xFF, 0xDB, 0x00, 0x43, 0x00}, Bytes(tables.begin(), tables.begin() + 64)})), 0);
  EXPECT_GT(Find(frame, Concat({{0x00, 0x43, 0x01}, Bytes(tables.begin() + 64, tables.end())})), 0);
  EXPECT_GT(Find(frame, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x10}), 0);
  EXPECT_EQ(Bytes(frame.end() - 2, frame.end()), scan);
  // Tables longer than the packet: nothing is written.
  client_->frames.clear();
  Feed(Rtp{26, 2, 0, true, Jpeg(0, 1, 255, 40, 30, Concat({{0, 0, 0x02, 0x00}, tables}))});
  EXPECT_TRUE(client_->frames.empty());
}

TEST_F(RtspJpegTest, NewPictureDeliversTheOneLeftOver) {
  OpenLog(false);
  Feed(Rtp{26, 1, 9000, false, Jpeg(0, 1, 50, 80, 60, {1, 2})});
  Feed(Rtp{26, 2, 18000, false, Jpeg(0, 1, 50, 80, 60, {3, 4})});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].timestamp, 180);
  EXPECT_EQ(Bytes(client_->frames[0].bytes.end() - 2, client_->frames[0].bytes.end()), (Bytes{1, 2}));
  EXPECT_EQ(LinesContaining("DBG_ERROR: There are already information at Jpeg Picturebuf. Send old Picture with "
                            "Timestamp: 180"),
            1u);
  EXPECT_EQ(LinesContaining("DBG_ERROR: New picture with Timestamp: 200 will be received further."), 1u);
  Feed(Rtp{26, 3, 18000, true, Jpeg(2, 1, 50, 80, 60, {5, 6})});
  ASSERT_EQ(client_->frames.size(), 2u);
  EXPECT_EQ(client_->frames[1].bytes.size(), 623u + 4);
  EXPECT_EQ(Bytes(client_->frames[1].bytes.end() - 4, client_->frames[1].bytes.end()), (Bytes{3, 4, 5, 6}));
}

TEST_F(RtspRtpTest, MpegVideoPictureTypes) {
  client_->media.videoPayloadType = 32;
  Feed(Rtp{32, 1, 900, false, {0, 0, 0x21, 0, 9, 9}});
  EXPECT_EQ(client_->frameStep, RtspStep::PictureMpeg4cctvI);
  // I picture with a sequence header: what was gathered goes.
  Feed(Rtp{32, 2, 900, false, {0, 0, 0x21, 0, 7}});
  EXPECT_EQ(client_->videoFrame->DataSize(), 1u);
  EXPECT_TRUE(client_->frameStart);
  for (const uint8_t type : {2, 3}) {
    Feed(Rtp{32, static_cast<uint16_t>(2 + type), 900, true, {0, 0, type, 0, 5}});
    EXPECT_EQ(client_->frameStep, RtspStep::PictureMpeg4cctvB);
  }
  ASSERT_EQ(client_->frames.size(), 2u);
  EXPECT_EQ(client_->frames[0].bytes, (Bytes{7, 5, 0, 0, 1, 0xB7}));
}

TEST_F(RtspRtpTest, MetadataFramesStartOnEveryPacket) {
  client_->media.videoPayloadType = 107;
  client_->media.videoCodec = "vnd.onvif.metadata";
  client_->media.videoClockRate = 1000;
  Feed(Rtp{107, 1, 1234, true, {'<', 'x', '>'}});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::StepOnvifConformMetaData);
  EXPECT_EQ(client_->frames[0].timestamp, 1234);
  EXPECT_EQ(client_->frames[0].bytes, (Bytes{'<', 'x', '>'}));
}

TEST_F(RtspRtpTest, H264WaitsForAnIntraPictureWithParameterSets) {
  Feed(Rtp{96, 1, 900, true, kSlice});
  Feed(Rtp{96, 2, 1800, true, kSlice});
  EXPECT_TRUE(client_->frames.empty());
  // STAP-A: SPS, PPS, IDR.
  const Bytes stap = Concat({{0x18, 0, static_cast<uint8_t>(kSps.size())}, kSps,
                             {0, static_cast<uint8_t>(kPps.size())}, kPps,
                             {0, static_cast<uint8_t>(kIdr.size())}, kIdr});
  Feed(Rtp{96, 3, 2700, true, stap});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::PictureH264I);
  EXPECT_EQ(client_->frames[0].timestamp, 30);
  EXPECT_EQ(client_->frames[0].bytes, Concat({kStart, kSps, kStart, kPps, kStart, kIdr}));
  Feed(Rtp{96, 4, 3600, true, kSlice});
  ASSERT_EQ(client_->frames.size(), 2u);
  EXPECT_EQ(client_->frames[1].bytes, Concat({kStart, kSlice}));
  // A unit reaching past the aggregation ends it; the forbidden bit skips a packet.
  Feed(Rtp{96, 5, 4500, true, Concat({{0x18, 0, 4}, kSlice, {0, 9}, kSlice})});
  Feed(Rtp{96, 6, 5400, true, {0xC1, 0x9A}});
  ASSERT_EQ(client_->frames.size(), 3u);
  EXPECT_EQ(client_->frames[2].bytes, Concat({kStart, kSlice}));
}

TEST_F(RtspRtpTest, H264FragmentsAreJoined) {
  client_->media.sps = kSps;
  client_->media.ppsById[0] = kPps;
  // Fragment type 0 counts as IDR and keeps type 0 in the rebuilt header.
  Feed(Rtp{96, 1, 900, false, {0x7C, 0x80, 0xA1, 0xA2}});
  Feed(Rtp{96, 2, 900, false, {0x7C, 0x00, 0xA3}});
  Feed(Rtp{96, 3, 900, true, {0x7C, 0x40, 0xA4}});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::PictureH264I);
  EXPECT_EQ(client_->frames[0].bytes, Concat({kStart, kSps, kStart, kPps, kStart, {0x60, 0xA1, 0xA2, 0xA3, 0xA4}}));
  // SEI fragments go out whole; SPS fragments are not stored.
  Feed(Rtp{96, 4, 900, false, {0x7C, 0x86, 0x05}});
  ASSERT_FALSE(client_->steps.empty());
  EXPECT_EQ(client_->steps.back().step, RtspStep::SEIPacket);
  EXPECT_EQ(client_->steps.back().bytes, Concat({kStart, {0x7C, 0x86, 0x05}}));
  Feed(Rtp{96, 5, 900, false, {0x7C, 0x87, 0x01}});
  EXPECT_EQ(client_->media.sps, kSps);
  EXPECT_EQ(client_->frameStep, RtspStep::SPSPPS);
}

class RtspH265Test : public RtspRtpTest {
 protected:
  RtspH265Test() {
    client_->media.videoCodec = "H265";
    client_->media.vps = {0x40, 0x01, 0x0C};
    client_->media.sps = {0x42, 0x01, 0x01};
    client_->media.ppsById[0] = {0x44, 0x01, 0xC1};
  }
};

TEST_F(RtspH265Test, TiledPictureIsCompletedByItsLastSlice) {
  client_->media.tileCount = 4;
  for (uint16_t slice = 0; slice < 4; ++slice) {
    Feed(Rtp{96, slice, 9000, true, {0x26, 0x01, static_cast<uint8_t>(slice == 0 ? 0xAF : 0x2F), 0x11}});
  }
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::PictureH265I);
  const Bytes slices = Concat({{0x26, 0x01, 0xAF, 0x11}, kStart, {0x26, 0x01, 0x2F, 0x11}, kStart,
                               {0x26, 0x01, 0x2F, 0x11}, kStart, {0x26, 0x01, 0x2F, 0x11}});
  EXPECT_EQ(client_->frames[0].bytes, Concat({kStart, client_->media.vps, kStart, client_->media.sps, kStart,
                                              client_->media.ppsById[0], kStart, slices}));
  EXPECT_EQ(client_->media.pictureCounter, 0);
}

TEST_F(RtspH265Test, UnreadablePpsGivesOneTile) {
  client_->media.tileCount = 4;
  Feed(Rtp{96, 1, 0, false, {0x44, 0x01}});
  EXPECT_EQ(client_->media.tileCount, 1);
  EXPECT_EQ(client_->frameStep, RtspStep::SPSPPS);
}

// The random-access types 16 to 21 (BLA, IDR, CRA) start a picture with the
// parameter sets; every other slice type follows a start code. x265's open
// GOP sends its key pictures as CRA (21) and its non-reference B pictures as
// TRAIL_N (0), RASL_N (8) and the like.
TEST_F(RtspH265Test, EverySliceTypeWholeOrFragmentedIsAPicture) {
  OpenLog(false);
  const Bytes parameter_sets =
      Concat({kStart, client_->media.vps, kStart, client_->media.sps, kStart, client_->media.ppsById[0], kStart});
  // A first key picture starts the delivery.
  uint16_t sequence = 1;
  uint32_t time = 0;
  Feed(Rtp{96, sequence, time, true, {0x26, 0x01, 0x80, 0xA1}});
  ASSERT_EQ(client_->frames.size(), 1u);
  for (const bool fragmented : {false, true}) {
    for (uint8_t type = 0; type <= 31; ++type) {
      SCOPED_TRACE(std::to_string(type) + (fragmented ? " fragmented" : " whole"));
      client_->frames.clear();
      const uint8_t header = static_cast<uint8_t>(type << 1);
      time += 3600;
      if (fragmented) {
        Feed(Rtp{96, ++sequence, time, false, {0x62, 0x01, static_cast<uint8_t>(0x80 | type), 0x80, 0xB1}});
        Feed(Rtp{96, ++sequence, time, false, {0x62, 0x01, type, 0xB2}});
        Feed(Rtp{96, ++sequence, time, true, {0x62, 0x01, static_cast<uint8_t>(0x40 | type), 0xB3}});
      } else {
        Feed(Rtp{96, ++sequence, time, true, {header, 0x01, 0x80, 0xB1, 0xB2, 0xB3}});
      }
      const bool key = type >= 16 && type <= 21;
      const Bytes slice{header, 0x01, 0x80, 0xB1, 0xB2, 0xB3};
      ASSERT_EQ(client_->frames.size(), 1u);
      EXPECT_EQ(client_->frames[0].step, key ? RtspStep::PictureH265I : RtspStep::PictureH265P);
      EXPECT_EQ(client_->frames[0].bytes, Concat({key ? parameter_sets : kStart, slice}));
      EXPECT_FALSE(client_->frameDamaged);
    }
  }
  EXPECT_EQ(LinesContaining("Not implemented yet."), 0u);
  // The whole IDR_N_LP keeps its own line.
  EXPECT_EQ(LinesContaining("----> H265 nal_unit_type = 20 at: assume its the same as 19, so we push like 19"), 1u);
}

TEST_F(RtspH265Test, FragmentedSeiIsDeliveredWholeOnItsOwn) {
  client_->frames.clear();
  // A fragmented prefix SEI (39) before a fragmented CRA, in one access unit.
  Feed(Rtp{96, 1, 9000, false, {0x62, 0x01, 0xA7, 0x05, 0x10}});
  Feed(Rtp{96, 2, 9000, false, {0x62, 0x01, 0x27, 0x11}});
  Feed(Rtp{96, 3, 9000, false, {0x62, 0x01, 0x67, 0x12, 0x80}});
  ASSERT_EQ(client_->steps.size(), 1u);
  EXPECT_EQ(client_->steps[0].step, RtspStep::SEIPacket);
  EXPECT_EQ(client_->steps[0].timestamp, 100);
  EXPECT_EQ(client_->steps[0].bytes, Concat({kStart, {0x4E, 0x01, 0x05, 0x10, 0x11, 0x12, 0x80}}));
  EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
  Feed(Rtp{96, 4, 9000, false, {0x62, 0x01, 0x95, 0x80, 0xB1}});
  Feed(Rtp{96, 5, 9000, true, {0x62, 0x01, 0x55, 0xB2}});
  ASSERT_EQ(client_->frames.size(), 1u);
  EXPECT_EQ(client_->frames[0].step, RtspStep::PictureH265I);
  EXPECT_EQ(client_->frames[0].bytes, Concat({kStart, client_->media.vps, kStart, client_->media.sps, kStart,
                                              client_->media.ppsById[0], kStart, {0x2A, 0x01, 0x80, 0xB1, 0xB2}}));
  EXPECT_FALSE(client_->frameDamaged);

  // An SEI that lost a fragment is dropped; the next one arrives.
  Feed(Rtp{96, 6, 9900, false, {0x62, 0x01, 0xA7, 0x05, 0x20}});
  Feed(Rtp{96, 8, 9900, false, {0x62, 0x01, 0x67, 0x21}});
  Feed(Rtp{96, 9, 10800, false, {0x62, 0x01, 0xA7, 0x05, 0x30}});
  Feed(Rtp{96, 10, 10800, false, {0x62, 0x01, 0x67, 0x31}});
  ASSERT_EQ(client_->steps.size(), 3u);  // the CRA's step between
  EXPECT_EQ(client_->steps[2].bytes, Concat({kStart, {0x4E, 0x01, 0x05, 0x30, 0x31}}));
}

TEST_F(RtspH265Test, OtherFragmentTypesAndAggregationsAreLogged) {
  OpenLog(false);
  // A fragmented suffix SEI (40) in a picture under way: damaged, logged, still appended.
  client_->frameStep = RtspStep::PictureH265P;
  Feed(Rtp{96, 3, 1800, false, {0x62, 0x01, 0x80 | 40, 0x80, 0xC1}});
  EXPECT_TRUE(client_->frameDamaged);
  EXPECT_EQ(LinesContaining("----> H265 nal_unit_type = 40 at fCurPacketNALUnitType = 49. Not implemented yet."), 1u);
  EXPECT_EQ(Bytes(client_->videoFrame->Data(), client_->videoFrame->Data() + client_->videoFrame->DataSize()),
            (Bytes{40 << 1, 0x01, 0x80, 0xC1}));
  Feed(Rtp{96, 4, 1800, false, {0x60, 0x01}});
  EXPECT_EQ(LinesContaining("----> H265 fCurPacketNALUnitType = 48. Not implemented yet."), 1u);
  Feed(Rtp{96, 5, 1800, false, {0x46, 0x01, 0x50}});  // an access unit delimiter
  EXPECT_EQ(LinesContaining("----> H265 fCurPacketNALUnitType = 35. Not implemented yet."), 1u);
}

}  // namespace
}  // namespace Zantor
