#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtp_multicast_client.h"
#include "framework/rtsp/tests/rtsp_udp_peer.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

// Puts a marker of its own in front of every sample and describes every
// video picture as parsed.
class MarkingClient : public RTPMulticastClient {
 public:
  int prepared = 0;

 protected:
  void PrepareDerivedSampleBuffer(Buffer& buffer, uint32_t) override {
    ++prepared;
    buffer.Clear();
    buffer.Append("HEAD", 4);
  }
  bool ParseVideoPicture(const uint8_t*, uint32_t size, uint32_t stream_value, uint8_t* header,
                         uint8_t* sub_header) override {
    std::memcpy(header + 12, &size, 4);
    std::memcpy(sub_header, &stream_value, 4);
    return true;
  }
};

Bytes Rtp(uint8_t payload_type, uint16_t sequence, uint32_t timestamp, bool marker, const Bytes& payload) {
  Bytes bytes{0x80,
              uint8_t((marker ? 0x80 : 0) | payload_type),
              uint8_t(sequence >> 8),
              uint8_t(sequence),
              uint8_t(timestamp >> 24),
              uint8_t(timestamp >> 16),
              uint8_t(timestamp >> 8),
              uint8_t(timestamp),
              1,
              2,
              3,
              4};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

class RtpMulticastClientTest : public ::testing::Test {
 protected:
  RtpMulticastClientTest() : client_(new MarkingClient) {
    client_->media.videoPayloadType = 96;
    client_->media.videoClockRate = 90000;
    client_->media.videoCodec = "H264";
    client_->media.audioPayloadType = 0;
    client_->media.audioCodec = "PCMU";
    client_->media.audioClockRate = 8000;
    client_->media.sps = {0x67, 0x42, 0xC0, 0x1E, 0xDA};
    client_->media.ppsById[0] = {0x68, 0xCE, 0x38, 0x80};
  }
  void Feed(const Bytes& packet) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    buffer->Append(packet.data(), packet.size());
    client_->ProcessRtpPacket(*buffer, 0, 0);
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  ReferencePointer<MarkingClient> client_;
  uint16_t sequence_ = 1;
};

TEST_F(RtpMulticastClientTest, PicturesAndAudioBecomeSamplesBehindTheOwnersHeader) {
  EXPECT_EQ(client_->HeaderOffset(), -1);
  // An intra picture at 90 kHz time 9000 (100 ms).
  Feed(Rtp(96, sequence_++, 9000, true, {0x65, 0x88, 0x84, 0x00, 0x33}));
  RTPMulticastClient::Frame frame;
  ASSERT_TRUE(client_->TakePendingFrame(frame));
  RTPMulticastClient::Frame none;
  EXPECT_FALSE(client_->TakePendingFrame(none));
  EXPECT_EQ(client_->prepared, 1);
  EXPECT_EQ(frame.kind, 13);
  EXPECT_EQ(frame.headerOffset, 4);
  EXPECT_EQ(frame.subHeaderSize, 56u);
  const uint8_t* data = frame.buffer->Data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), "HEAD");
  const uint8_t* header = data + 4;
  EXPECT_EQ(header[4], 4);  // complete
  EXPECT_EQ(header[9], 8);  // codec without the CCTV flag
  uint32_t payload_size;
  std::memcpy(&payload_size, header + 12, 4);
  EXPECT_EQ(payload_size, frame.buffer->DataSize() - 4 - 80);
  uint32_t stream_value;
  std::memcpy(&stream_value, header + 24, 4);
  EXPECT_EQ(stream_value, 100u);
  // The parameter sets go first in an intra picture.
  EXPECT_EQ(Bytes(header + 80, header + 84), (Bytes{0, 0, 1, 0x67}));

  // Two frames complete before one is taken: the later one replaces the first.
  Feed(Rtp(96, sequence_++, 12600, true, {0x41, 0x9A, 0x02, 0x04}));
  Feed(Rtp(0, 1, 800, false, Bytes(160, 0xFF)));
  EXPECT_EQ(client_->ReplacedFrames(), 1u);
  ASSERT_TRUE(client_->TakePendingFrame(frame));
  EXPECT_EQ(frame.kind, 17);
  EXPECT_EQ(frame.subHeaderSize, 32u);
  EXPECT_EQ(frame.buffer->Data()[frame.headerOffset + 8], 1);  // audio
  EXPECT_EQ(frame.buffer->DataSize(), 4u + 56 + 160);
  EXPECT_FALSE(client_->TakePendingFrame(frame));
}

TEST_F(RtpMulticastClientTest, OnlyPicturesAndAudioWithASampleHeaderAreKept) {
  const struct {
    int32_t step;
    bool reserved;
    bool kept;
  } cases[] = {{13, true, true},  {14, true, true},  {15, true, true},  {16, false, false}, {17, true, true},
               {18, true, true},  {26, true, true},  {33, true, true},  {35, false, false}, {37, true, false},
               {51, false, false}, {52, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const int prepared = client_->prepared;
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    client_->OnFrameBegin(buffer, RtspStep(c.step));
    const uint32_t headers = buffer->DataSize();
    buffer->Append("payload", 7);
    client_->OnFrameComplete(buffer, RtspStep(c.step), 40);
    EXPECT_EQ(client_->prepared - prepared, c.reserved ? 1 : 0);
    EXPECT_EQ(client_->HeaderOffset(), c.reserved ? 4 : -1);
    EXPECT_EQ(headers, c.reserved ? 4 + kMediaSampleHeaderSize + SampleSubHeaderSize(uint32_t(c.step)) : 0u);
    RTPMulticastClient::Frame frame;
    EXPECT_EQ(client_->TakePendingFrame(frame), c.kept);
    if (c.kept) {
      EXPECT_EQ(frame.buffer, buffer);
      EXPECT_EQ(frame.kind, c.step);
    }
    // Nothing is written into a frame without a header of its own.
    if (!c.reserved) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->Data()), 7), "payload");
    }
  }
  EXPECT_EQ(client_->ReplacedFrames(), 0u);
}

TEST_F(RtpMulticastClientTest, TheReceptionOpensTheSocketsOfTheTexts) {
  const int video = UdpPeer::FreePortPair();
  const int audio = UdpPeer::FreePortPair();
  ASSERT_GT(video, 0);
  ASSERT_GT(audio, 0);
  const auto answer = [](int port) {
    return "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
           std::to_string(port + 1) + "\r\nSession: 1\r\n\r\n";
  };
  const std::string sdp =
      "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\nv=0\r\nm=video 0 RTP/AVP 96\r\n"
      "a=rtpmap:96 H264/90000\r\nm=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  RTPReceptionParameters parameters;
  parameters.alternative_codec = true;
  parameters.texts[0] = answer(video);
  parameters.texts[2] = sdp;
  EXPECT_EQ(client_->OpenReception(parameters).Count(), 2u);
  EXPECT_TRUE(client_->AlternativeCodec());
  // With an audio text the audio sockets are opened too.
  parameters.texts[1] = answer(audio);
  EXPECT_EQ(client_->OpenReception(parameters).Count(), 4u);
  EXPECT_EQ(client_->settings.transport, RtspTransport::ParametersMulticast);
  // Without usable ports there is nothing to wait on.
  parameters.texts[0].clear();
  parameters.texts[1].clear();
  EXPECT_EQ(client_->OpenReception(parameters).Count(), 0u);
}

}  // namespace
}  // namespace Zantor
