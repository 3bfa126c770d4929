#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/base64.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/hevc_parameter_sets.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_test_buffers.h"
#include "framework/rtsp/tests/rtsp_test_client.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

std::string B64(const Bytes& bytes) {
  return Base64Encode(bytes.data(), bytes.size(), 0);
}

// Writes bits most significant first; Exp-Golomb codes as H.26x has them.
class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
  }
  void Flag(bool value) { Bits(value ? 1 : 0, 1); }
  void UE(uint32_t value) {
    const uint32_t coded = value + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    Bits(0, length);
    Bits(coded, length + 1);
  }
  // With the RBSP stop bit.
  Bytes Finish() {
    Flag(true);
    while (bits_.size() % 8 != 0) Flag(false);
    Bytes bytes;
    for (size_t i = 0; i < bits_.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = static_cast<uint8_t>(byte << 1 | (bits_[i + b] ? 1 : 0));
      bytes.push_back(byte);
    }
    return bytes;
  }

 private:
  std::vector<bool> bits_;
};

// An H.265 PPS (NAL type 34) with the given id and, when columns > 0, tiles.
Bytes HevcPps(uint32_t id, uint32_t columns, uint32_t rows) {
  BitWriter bits;
  bits.Bits(34 << 1, 8);
  bits.Bits(1, 8);
  bits.UE(id);
  bits.UE(0);          // sps id
  bits.Bits(0, 2);     // dependent slices, output flag
  bits.Bits(0, 3);     // extra slice header bits
  bits.Bits(0, 2);     // sign hiding, cabac init
  bits.UE(0);          // l0 refs
  bits.UE(0);          // l1 refs
  bits.UE(0);          // init_qp_minus26 (se 0)
  bits.Bits(0, 3);     // constrained intra, transform skip, cu qp delta
  bits.UE(0);          // cb offset
  bits.UE(0);          // cr offset
  bits.Bits(0, 4);     // chroma offsets, weighted pred, bipred, transquant bypass
  bits.Flag(columns > 0);
  bits.Flag(false);    // entropy coding sync
  if (columns > 0) {
    bits.UE(columns - 1);
    bits.UE(rows - 1);
    bits.Flag(true);   // uniform spacing
    bits.Flag(true);   // loop filter across tiles
  }
  bits.Bits(0, 4);     // across slices, deblocking control, scaling list, lists modification
  bits.UE(0);          // parallel merge level
  bits.Flag(false);    // slice header extension
  bits.Flag(false);    // pps extension
  return bits.Finish();
}

const Bytes kSdpSps = {0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x02, 0x80, 0xBF};
const Bytes kPps0 = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kPps1 = {0x68, 0x5C, 0x80};

std::string H264Description(const std::string& extra) {
  return "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-base: rtsp://127.0.0.1:8554/test/\r\n"
         "Content-Length: 300\r\n\r\n"
         "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Session\r\nt=0 0\r\na=tool:GStreamer\r\n"
         "m=video 0 RTP/AVP 96\r\nc=IN IP4 0.0.0.0\r\na=rtpmap:96 H264/90000\r\n"
         "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=" +
         B64(kSdpSps) + "," + B64(kPps1) + "," + B64(kPps0) + ";profile-level-id=42c01e\r\n" +
         "a=control:stream=0\r\n" + extra;
}

class RtspSdpTest : public ::testing::Test {
 protected:
  RtspStep Parse(const std::string& text) {
    answer_ = BufferOf(text);
    return client_->ParseSdp(answer_);
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  ReferencePointer<QuietClient> client_{new QuietClient()};
  Buffer::PtrType answer_;
};

TEST_F(RtspSdpTest, H264DescriptionFillsTheMediaAndWritesTheParameterSetsInIdOrder) {
  client_->settings.noAudio = false;
  ASSERT_EQ(Parse(H264Description("m=audio 0 RTP/AVP 0\r\na=control:stream=1\r\na=rtpmap:0 PCMU/8000/1\r\n"
                                  "m=data 0 RTP/AVP 107\r\n")),
            RtspStep::DescribeOK);
  const auto& media = client_->media;
  EXPECT_EQ(client_->contentBase, "rtsp://127.0.0.1:8554/test/");
  EXPECT_EQ(media.videoSdpPort, 0);
  EXPECT_EQ(media.videoPayloadType, 96u);
  EXPECT_EQ(media.videoCodec, "H264");
  EXPECT_EQ(media.videoClockRate, 90000u);
  EXPECT_EQ(client_->videoControl, "stream=0");
  EXPECT_EQ(media.sps, kSdpSps);
  ASSERT_EQ(media.ppsById.size(), 2u);
  EXPECT_EQ(media.ppsById.at(0), kPps0);
  EXPECT_EQ(media.ppsById.at(1), kPps1);
  EXPECT_TRUE(client_->audioAnnounced);
  EXPECT_EQ(client_->audioControl, "stream=1");
  EXPECT_EQ(media.audioPayloadType, 0u);
  EXPECT_EQ(media.audioCodec, "PCMU");
  EXPECT_EQ(media.audioClockRate, 8000u);
  EXPECT_EQ(client_->dataLine, " 0 RTP/AVP 107");

  client_->frameStep = RtspStep::PictureH264I;
  client_->StartNalUnit();
  EXPECT_TRUE(client_->frameStart);
  Bytes expected = {0, 0, 1};
  expected.insert(expected.end(), kSdpSps.begin(), kSdpSps.end());
  expected.insert(expected.end(), {0, 0, 1});
  expected.insert(expected.end(), kPps0.begin(), kPps0.end());
  expected.insert(expected.end(), {0, 0, 1});
  expected.insert(expected.end(), kPps1.begin(), kPps1.end());
  expected.insert(expected.end(), {0, 0, 1});
  const Buffer::PtrType& frame = client_->videoFrame;
  EXPECT_EQ(Bytes(frame->Data(), frame->Data() + frame->DataSize()), expected);
  // Later units of the same picture get the start code alone.
  client_->StartNalUnit();
  expected.insert(expected.end(), {0, 0, 1});
  EXPECT_EQ(Bytes(frame->Data(), frame->Data() + frame->DataSize()), expected);
}

TEST_F(RtspSdpTest, WithoutParameterSetsNoFrameStartButTheStartCodes) {
  client_->frameStep = RtspStep::PictureH264I;
  client_->frameStart = false;
  client_->StartNalUnit();
  EXPECT_FALSE(client_->frameStart);
  const Buffer::PtrType& frame = client_->videoFrame;
  EXPECT_EQ(Bytes(frame->Data(), frame->Data() + frame->DataSize()), (Bytes{0, 0, 1, 0, 0, 1}));
}

TEST_F(RtspSdpTest, UnsupportedEncodingIsRefusedWithTheTextForTheUser) {
  const std::string text = H264Description("");
  std::string mp4v = text;
  mp4v.replace(mp4v.find("H264/90000"), 10, "MP4V-ES/90000");
  ASSERT_EQ(Parse(mp4v), RtspStep::MediaNotSupported);
  const std::string refusal = TextOf(answer_);
  EXPECT_EQ(refusal.size(), 223u);
  EXPECT_EQ(refusal,
            "Unsupported video format.\n\rPlease change settings within camera to H.264 or MJPEG.\n\r\n\r\n\r"
            "Dieses Videoformat wird nicht unterst\xFCtzt.\n\r"
            "Bitte \xE4ndern Sie die Einstellung der Kamera in H.264 oder MJPEG.\n\r\n\rVideoFormat: MP4V-ES 96");
  EXPECT_GE(answer_->Capacity(), 0x10000u);
}

TEST_F(RtspSdpTest, PayloadType32OnlyFromThePlatformStreamer) {
  const std::string body = "Content-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 32\r\na=control:trackID=1\r\n";
  EXPECT_EQ(Parse(body), RtspStep::MediaNotSupported);
  EXPECT_EQ(TextOf(answer_).substr(TextOf(answer_).rfind("VideoFormat: ")), "VideoFormat:  32");
  EXPECT_EQ(Parse("a=tool:Quandrel GmbH RTSP-Streamer\r\n" + body), RtspStep::DescribeOK);
  EXPECT_EQ(Parse("a=tool:Quandrel GmbH RTSP-Streamer 2\r\n" + body), RtspStep::MediaNotSupported);
}

TEST_F(RtspSdpTest, DescriptionErrors) {
  EXPECT_EQ(Parse("RTSP/1.0 200 OK\r\n\r\nm=video 0 RTP/AVP 96\r\n"), RtspStep::DescribeError);
  EXPECT_EQ(Parse("Content-Type: application/sdp\r\n\r\nm=audio 0 RTP/AVP 0\r\n"), RtspStep::DescribeError);
  EXPECT_EQ(Parse("Content-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 \r\n"),
            RtspStep::DescribeError);
  // An encoding name of 63 bytes is read; one of 64 makes the line unreadable.
  const std::string head = "Content-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 ";
  EXPECT_EQ(Parse(head + std::string(63, 'x') + "/90000\r\n"), RtspStep::MediaNotSupported);
  EXPECT_EQ(Parse(head + std::string(64, 'x') + "/90000\r\n"), RtspStep::DescribeError);
  EXPECT_EQ(Parse(head + std::string(5000, 'x') + "\r\n"), RtspStep::DescribeError);
}

TEST_F(RtspSdpTest, JpegSizeHostMarkersAndTheNameOnlyRtpmap) {
  const std::string head = "Content-Base: rtsp://cam/\r\nContent-Type: application/sdp\r\n\r\n";
  ASSERT_EQ(Parse(head + "m=video 0 RTP/AVP 26\r\na=framesize:26 640-480\r\n"), RtspStep::DescribeOK);
  EXPECT_EQ(client_->jpegWidth, 640u);
  EXPECT_EQ(client_->jpegHeight, 480u);
  EXPECT_EQ(client_->media.videoClockRate, 90000u);
  EXPECT_EQ(client_->contentBase, "rtsp://cam/");
  ASSERT_EQ(Parse(head + "m=video 0 RTP/AVP 26\r\na=x-dimensions:352,288\r\n"), RtspStep::DescribeOK);
  EXPECT_EQ(client_->jpegWidth, 352u);
  EXPECT_EQ(client_->jpegHeight, 288u);

  client_->hostText.clear();
  ASSERT_EQ(Parse(head + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 h264\r\n<QR-RTSP-Info>IpOnlyStart=10.1.2.3"
                         "<QR-RTSP-Info>IpOnlyEnd"),
            RtspStep::DescribeOK);
  EXPECT_EQ(client_->media.videoCodec, "h264");
  EXPECT_EQ(client_->media.videoClockRate, 0u);
  EXPECT_EQ(client_->hostText, "10.1.2.3");
  client_->hostText = "cam";
  ASSERT_EQ(Parse(head + "m=video 0 RTP/AVP 26\r\n<QR-RTSP-Info>IpOnlyStart=10.1.2.3"), RtspStep::DescribeOK);
  EXPECT_EQ(client_->hostText, "cam");
}

TEST_F(RtspSdpTest, AudioFormsAndTheNoAudioSwitch) {
  const std::string head = "Content-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 26\r\n";
  client_->settings.noAudio = false;
  struct Case {
    std::string lines;
    RtspStep step;
    std::string codec;
    uint32_t rate;
    bool announced;
  };
  const Case cases[] = {
      {"m=audio 5004 RTP/AVP 97\r\na=rtpmap:97 MPEG4-GENERIC/16000/1\r\na=control:a\r\n", RtspStep::DescribeOK,
       "MPEG4-GENERIC", 16000, true},
      {"m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n", RtspStep::DescribeOK, "PCMA", 8000, false},
      {"m=audio 0 RTP/AVP 98\r\na=control:a\r\na=rtpmap:98 G726-32\r\n", RtspStep::DescribeOK, "G726-32", 0, true},
      {"m=audio 0 RTP/AVP 98\r\na=rtpmap:98  \r\n", RtspStep::DescribeError, "", 0, false},
  };
  for (const Case& c : cases) {
    client_->media.audioCodec.clear();
    client_->media.audioClockRate = 0;
    EXPECT_EQ(Parse(head + c.lines), c.step) << c.lines;
    EXPECT_EQ(client_->media.audioCodec, c.codec) << c.lines;
    EXPECT_EQ(client_->media.audioClockRate, c.rate) << c.lines;
    if (c.step == RtspStep::DescribeOK) {
      EXPECT_EQ(client_->audioAnnounced, c.announced) << c.lines;
    }
  }
  EXPECT_EQ(client_->media.audioSdpPort, 0);
  client_->settings.noAudio = true;
  client_->audioAnnounced = true;
  ASSERT_EQ(Parse(head), RtspStep::DescribeOK);
  EXPECT_TRUE(client_->audioAnnounced);
}

// An rtpmap line belongs to its payload type only when the number ends with
// the space: "a=rtpmap:9" must not find the line of 96. Each medium reads
// the lines of its own section.
TEST_F(RtspSdpTest, EachMediumTakesTheRtpmapOfItsOwnPayloadType) {
  const std::string head = "Content-Type: application/sdp\r\n\r\nv=0\r\ns=Camera\r\n";
  const std::string video = "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:video\r\n";
  client_->settings.noAudio = false;
  struct Case {
    std::string sections;
    std::string audio_codec;
    uint32_t audio_rate;
  };
  const Case cases[] = {
      // G.722 by its static type, without an rtpmap, before the video section
      {"m=audio 0 RTP/AVP 9\r\na=control:audio\r\n" + video, "", 0},
      {"m=audio 0 RTP/AVP 9\r\na=rtpmap:9 G722/8000/1\r\na=control:audio\r\n" + video, "G722", 8000},
      {video + "m=audio 0 RTP/AVP 9\r\na=rtpmap:9 G722/8000/1\r\na=control:audio\r\n", "G722", 8000},
      // the audio section's own type 96 is not the video's
      {"m=audio 0 RTP/AVP 96\r\na=rtpmap:96 MPEG4-GENERIC/16000/1\r\na=control:audio\r\n" + video,
       "MPEG4-GENERIC", 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections);
    ASSERT_EQ(Parse(head + c.sections), RtspStep::DescribeOK);
    EXPECT_EQ(client_->media.videoPayloadType, 96u);
    EXPECT_EQ(client_->media.videoCodec, "H264");
    EXPECT_EQ(client_->media.videoClockRate, 90000u);
    EXPECT_EQ(client_->videoControl, "video");
    EXPECT_EQ(client_->media.audioPayloadType, c.audio_rate == 16000 ? 96u : 9u);
    EXPECT_EQ(client_->media.audioCodec, c.audio_codec);
    EXPECT_EQ(client_->media.audioClockRate, c.audio_rate);
    EXPECT_EQ(client_->audioControl, "audio");
  }
  // A video type 9x is not found by a line of another 9x either.
  ASSERT_EQ(Parse(head + "m=video 0 RTP/AVP 97\r\na=rtpmap:970 H264/90000\r\na=rtpmap:97 H265/90000\r\n"),
            RtspStep::DescribeOK);
  EXPECT_EQ(client_->media.videoCodec, "H265");
}

TEST_F(RtspSdpTest, ControlLinesComeFromTheMediumsOwnSection) {
  const std::string head = "Content-Base: rtsp://cam/live/\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n";
  const std::string video = "m=video 0 RTP/AVP 26\r\n";
  client_->settings.noAudio = false;
  struct Case {
    std::string description;
    std::string video_control;
    bool audio_announced;
    std::string audio_control;
  };
  const Case cases[] = {
      // no control line in the video section: the session's, not the audio section's
      {"a=control:*\r\n" + video + "m=audio 0 RTP/AVP 0\r\na=control:trackID=2\r\n", "*", true, "trackID=2"},
      {video + "m=audio 0 RTP/AVP 0\r\na=control:trackID=2\r\n", "", true, "trackID=2"},
      {"a=control:rtsp://cam/all\r\n" + video + "a=control:trackID=1\r\n", "trackID=1", false, ""},
      // an audio section without one is not set up with the next section's
      {video + "a=control:trackID=1\r\nm=audio 0 RTP/AVP 0\r\nm=data 0 RTP/AVP 107\r\na=control:trackID=3\r\n",
       "trackID=1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    client_->audioControl.clear();
    ASSERT_EQ(Parse(head + c.description), RtspStep::DescribeOK);
    EXPECT_EQ(client_->videoControl, c.video_control);
    EXPECT_EQ(client_->audioAnnounced, c.audio_announced);
    EXPECT_EQ(client_->audioControl, c.audio_control);
  }
}

TEST_F(RtspSdpTest, HevcParameterSetsAndTiles) {
  const Bytes vps = {0x40, 0x01, 0x0C, 0x01};
  const Bytes sps = {0x42, 0x01, 0x01, 0x01};
  const Bytes pps = HevcPps(0, 2, 3);
  H26x::hevc_picture_parameter_set parsed;
  ASSERT_TRUE(parsed.Read(pps.data(), pps.size()));
  ASSERT_EQ(parsed.num_tile_columns_minus1, 1u);
  ASSERT_EQ(parsed.num_tile_rows_minus1, 2u);
  const std::string head = "Content-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 98\r\na=rtpmap:98 H265/90000\r\n";
  ASSERT_EQ(Parse(head + "a=fmtp:98 profile-id=1;sprop-sps=" + B64(sps) + "; sprop-pps=" + B64(pps) +
                  ";;sprop_vps=" + B64(vps) + ";sprop-depack-buf-nalus=2\r\n"),
            RtspStep::DescribeOK);
  EXPECT_EQ(client_->media.tileCount, 6);
  EXPECT_EQ(client_->media.vps, vps);
  EXPECT_EQ(client_->media.sps, sps);
  ASSERT_EQ(client_->media.ppsById.size(), 1u);
  EXPECT_EQ(client_->media.ppsById.at(0), pps);
  EXPECT_TRUE(client_->media.hasDonFields);

  client_->frameStep = RtspStep::PictureH265I;
  client_->StartNalUnit();
  Bytes expected = {0, 0, 1};
  for (const Bytes* unit : {&vps, &sps, &pps}) {
    expected.insert(expected.end(), unit->begin(), unit->end());
    expected.insert(expected.end(), {0, 0, 1});
  }
  const Buffer::PtrType& frame = client_->videoFrame;
  EXPECT_EQ(Bytes(frame->Data(), frame->Data() + frame->DataSize()), expected);

  // A PPS without tiles gives 1, one that cannot be read too and is not kept.
  ASSERT_EQ(Parse(head + "a=fmtp:98 sprop-pps=" + B64(HevcPps(3, 0, 0)) + "\r\n"), RtspStep::DescribeOK);
  EXPECT_EQ(client_->media.tileCount, 1);
  EXPECT_EQ(client_->media.ppsById.count(3), 1u);
  ASSERT_EQ(Parse(head + "a=fmtp:98 sprop-pps=" + B64(HevcPps(0, 2, 3)) + "\r\n"), RtspStep::DescribeOK);
  ASSERT_EQ(client_->media.tileCount, 6);
  ASSERT_EQ(Parse(head + "a=fmtp:98 sprop-pps=QAE=\r\n"), RtspStep::DescribeOK);
  EXPECT_EQ(client_->media.tileCount, 1);
  EXPECT_TRUE(client_->media.ppsById.empty());
}

TEST(RtspLineValueTest, FindLineValueAndFindKeyValue) {
  struct Case {
    std::string text;
    std::string key;
    int32_t start;
    int32_t result;
    std::string value;
  };
  const Case cases[] = {
      {"a=control:x\r\nb", "a=control:", 0, 10, "x"},
      {"a=control:xy\r\n", "a=control:", 0, 10, "xy"},
      {"a=control:\r\n", "a=control:", 0, 10, "\r"},  // one character: the CR stays
      {"a=control:\n", "a=control:", 0, 0, ""},
      {"a=control:", "a=control:", 0, 0, ""},
      {"a=control:ab\r", "a=control:", 0, 10, "ab"},  // last line without a line feed
      {"m=video 0\na=control:v\nm=audio 0\na=control:a\n", "a=control:", 22, 42, "a"},
      {"nothing", "a=control:", 0, -1, ""},
      {"a=control:x", "a=control:", 20, -1, ""},
  };
  for (const Case& c : cases) {
    std::string value = "old";
    EXPECT_EQ(RtspClient::FindLineValue(*BufferOf(c.text), c.key, c.start, value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  std::string value;
  EXPECT_EQ(RtspClient::FindKeyValue(" sprop-sps=QUJD", "sprop-sps=", value), 1);
  EXPECT_EQ(value, "QUJD");
  EXPECT_EQ(RtspClient::FindKeyValue("x", "sprop-sps=", value), -1);
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace Zantor
