/*
 * Feeds ready-made server answers and interleaved TCP data to the client and checks what it makes
 * of them. The Evaluate methods take the answer by reference, return the step that describes it,
 * and leave session, channels, addresses and timeouts in the client's fields; some of them also
 * replace or extend the answer. DemuxInterleavedFrames splits the receive buffer into RTP and RTCP
 * packets, hands them to the handlers that PacketRecordingClient overrides, and returns a receiver
 * report when one is due. No network connection is made.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_test_buffers.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

struct Handed {
  char kind;  // 'p' RTP, 'c' RTCP
  Bytes bytes;
};

// Records what the demultiplexer hands on; RTCP packets that begin with 0x80
// 0xC8 count as sender reports.
class PacketRecordingClient : public RtspClient {
 public:
  void OnStep(const Buffer::PtrType& /*buffer*/, RtspStep /*step*/, int32_t /*timestamp*/) override {}
  bool ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length) override {
    // The packet is copied because it is only a range inside the shared receive buffer, which the
    // client empties afterwards.
    handed.push_back({'p', Bytes(buffer.Data() + offset, buffer.Data() + offset + length)});
    return rtpResult;
  }
  bool ProcessRtcpPacket(Buffer& buffer, uint32_t offset, uint32_t length) override {
    handed.push_back({'c', Bytes(buffer.Data() + offset, buffer.Data() + offset + length)});
    // The length is checked first so that a short packet is not read past its end. A true result
    // is what makes the client ask for a receiver report.
    return length >= 2 && buffer.Data()[offset] == 0x80 && buffer.Data()[offset + 1] == 0xC8;
  }
  Buffer::PtrType BuildReceiverReport() override {
    Buffer::PtrType report = BufferPool::Instance()->Allocate(0);
    ++reports;
    // The last byte is a running number, so a test can tell which of several reports was sent. The
    // type 0xC9 marks an RTCP receiver report.
    const uint8_t bytes[] = {0x80, 0xC9, 0x00, 0x01, 0x07, 0x5B, 0xCD, static_cast<uint8_t>(reports)};
    report->Append(bytes, sizeof bytes);
    return report;
  }

  std::vector<Handed> handed;
  bool rtpResult = true;
  int reports = 0;
};

// Builds the interleaved form of RTSP: a dollar sign, the channel, the payload length in two bytes
// with the high one first, then the payload. Seven bytes on channel 0 start with '$', 0, 0, 7. The
// length field holds at most 65535.
Bytes Frame(uint8_t channel, const Bytes& payload) {
  Bytes frame = {'$', channel, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// The literal is split because a hex escape swallows all hex digits that follow: without the
// breaks the b and the f after \xFC would become part of the number. The third place needs no
// break, since r is no hex digit.
const std::string kRefusal =
    "Authorization failed!\n\rCheck username and password for this IP-Camera.\n\r\n\r\n\r"
    "Der Zugriff wurde verweigert.\n\rBitte \xFC"
    "berpr\xFC"
    "fen Sie Benuztername und Passwort f\xFCr diese IP-Camera.";

class RtspExchangeTest : public ::testing::Test {
 protected:
  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  // Declared last, so that the temporary registry is in place when the client is constructed.
  ReferencePointer<PacketRecordingClient> client_{new PacketRecordingClient()};
};

TEST_F(RtspExchangeTest, OptionsAnswer) {
  Buffer::PtrType answer = BufferOf("RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: OPTIONS, DESCRIBE, GET_PARAMETER\r\n\r\n");
  EXPECT_EQ(client_->EvaluateOptionsAnswer(answer), RtspStep::OptionsOK);
  EXPECT_TRUE(client_->getParameterAnnounced);
  EXPECT_FALSE(client_->setParameterAnnounced);
  answer = BufferOf("RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: OPTIONS, SETUP, SET_PARAMETER\r\n\r\n");
  // This list lacks DESCRIBE and GET_PARAMETER and is refused, but the two flags are still taken
  // from it; the one set by the first answer is cleared again.
  EXPECT_EQ(client_->EvaluateOptionsAnswer(answer), RtspStep::OptionsError);
  EXPECT_FALSE(client_->getParameterAnnounced);
  EXPECT_TRUE(client_->setParameterAnnounced);
  // A missing answer and an empty one are both errors, not exceptions.
  Buffer::PtrType none;
  EXPECT_EQ(client_->EvaluateOptionsAnswer(none), RtspStep::OptionsError);
  answer = BufferOf("");
  EXPECT_EQ(client_->EvaluateOptionsAnswer(answer), RtspStep::OptionsError);
}

TEST_F(RtspExchangeTest, A401BecomesTheRefusalTextInEveryEvaluation) {
  using Evaluation = RtspStep (RtspClient::*)(Buffer::PtrType&);
  for (const Evaluation evaluate : {&RtspClient::EvaluateOptionsAnswer, &RtspClient::EvaluateDescribeAnswer,
                                    &RtspClient::EvaluateVideoSetupAnswer}) {
    // Neither the protocol name nor the reason phrase matters, only the status 401.
    for (const char* status : {"RTSP/1.0 401 Unauthorized\r\n\r\n", "RTSP/1.0 401 Nope\r\n\r\n",
                               "HTTP/1.1 401 Unauthorized\r\n\r\n"}) {
      Buffer::PtrType answer = BufferOf(status);
      const Buffer* before = answer.Get();
      EXPECT_EQ(((*client_).*evaluate)(answer), RtspStep::Unauthorized) << status;
      // The caller's reference is pointed to another buffer, which is why these methods take it by
      // reference.
      EXPECT_NE(answer.Get(), before);
      EXPECT_EQ(TextOf(answer), kRefusal);
      // The length is counted in bytes without a closing zero, and the umlauts are single bytes,
      // so a text in UTF-8 would be longer.
      EXPECT_EQ(answer->DataSize(), 174u);
    }
  }
}

TEST_F(RtspExchangeTest, DescribeStatusesAndTheHostMarker) {
  for (const char* status : {"RTSP/1.0 404 Not Found", "RTSP/1.0 461 Unsupported Transport",
                             "RTSP/1.0 500 Internal Server Error", "RTSP/1.0 503 Service Unavailable"}) {
    // The content type is that of a good answer, which shows that the status decides before it is
    // looked at.
    Buffer::PtrType answer = BufferOf(std::string(status) + "\r\nContent-Type: application/sdp\r\n\r\n");
    EXPECT_EQ(client_->EvaluateDescribeAnswer(answer), RtspStep::MediaNotSupported) << status;
  }
  client_->hostText = "10.0.0.7";
  const std::string text = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\nm=video 0 RTP/AVP 26\r\n";
  Buffer::PtrType answer = BufferOf(text);
  EXPECT_EQ(client_->EvaluateDescribeAnswer(answer), RtspStep::DescribeOK);
  // The host is appended behind the SDP text, so whoever receives this buffer can read it from
  // there.
  EXPECT_EQ(TextOf(answer), text + "<QR-RTSP-Info>IpOnlyStart=10.0.0.7<QR-RTSP-Info>IpOnlyEnd");
  answer = BufferOf("RTSP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(client_->EvaluateDescribeAnswer(answer), RtspStep::DescribeError);
  // An answer that is refused for its missing content is left without the marker.
  EXPECT_EQ(TextOf(answer), "RTSP/1.0 200 OK\r\n\r\n");
}

TEST_F(RtspExchangeTest, VideoSetupAnswers) {
  struct Case {
    std::string answer;
    RtspStep step;
    std::string session;
    int32_t timeout;
    int32_t interval;
    int32_t stream_type;
    int rtp_channel;
    int rtcp_channel;
  };
  // The interval is 400 ms per second of timeout: 30 gives 12000 and 7 gives 2800. Without a
  // usable timeout it is 24000. A number too large for 32 bits is held at 2147483647, and so is
  // the interval. Empty items between semicolons are skipped, and other items may stand between
  // session and timeout. An empty session id makes the answer an error, although its timeout is
  // still read.
  const Case cases[] = {
      {"RTSP/1.0 200 OK\r\nSession: ABCD;timeout=30\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n",
       RtspStep::SetupOK, "ABCD", 30, 12000, 3, 0, 1},
      {"RTSP/1.0 200 OK\r\nSession: ABCD\r\n\r\n", RtspStep::SetupOK, "ABCD", 0, 24000, 1, 0, 1},
      {"RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;;interleaved=4-5;;\r\nSession: 77;x;timeout=7\r\n\r\n",
       RtspStep::SetupOK, "77", 7, 2800, 3, 4, 5},
      {"RTSP/1.0 200 OK\r\nSession: S1;timeout=oops\r\nTransport: RTP/AVP;multicast\r\n\r\n", RtspStep::SetupOK, "S1",
       0, 24000, 5, 0, 1},
      {"RTSP/1.0 200 OK\r\nSession: S1;timeout=99999999999\r\n\r\n", RtspStep::SetupOK, "S1", 2147483647,
       2147483647, 1, 0, 1},
      {"RTSP/1.0 200 OK\r\nSession: ;timeout=60\r\n\r\n", RtspStep::SetupError, "", 60, 24000, 1, 0, 1},
      {"RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n\r\n", RtspStep::SetupError, "", 0, 24000, 3, 0,
       1},
      // Status texts come before the session.
      {"RTSP/1.0 461 Unsupported Transport\r\nSession: X\r\n\r\n", RtspStep::StepUnsuportedTransport, "", 0, 0, 0, 0,
       0},
      {"RTSP/1.0 404 Not Found\r\nSession: X\r\n\r\n", RtspStep::MediaNotSupported, "", 0, 0, 0, 0, 0},
      {"RTSP/1.0 503 Service Unavailable\r\nSession: X\r\n\r\n", RtspStep::MediaNotSupported, "", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The start values differ from the expected ones, so a field that was not written shows up, as
    // does one that should have stayed.
    client_->sessionId = "old";
    client_->keepAliveIntervalMs = 0;
    client_->streamType = 0;
    client_->videoRtpChannel = client_->videoRtcpChannel = 0;
    Buffer::PtrType answer = BufferOf(c.answer);
    EXPECT_EQ(client_->EvaluateVideoSetupAnswer(answer), c.step) << c.answer;
    // An interval of 0 in the table marks answers refused by their status; these must return
    // before the session is touched.
    if (c.interval == 0) {
      EXPECT_EQ(client_->sessionId, "old");
      continue;
    }
    EXPECT_EQ(client_->sessionId, c.session) << c.answer;
    EXPECT_EQ(client_->sessionTimeout, c.timeout) << c.answer;
    EXPECT_EQ(client_->keepAliveIntervalMs, c.interval) << c.answer;
    EXPECT_EQ(client_->streamType, c.stream_type) << c.answer;
    // Without an interleaved item the pair 0 and 1 is set, so channels of an earlier answer do not
    // remain.
    EXPECT_EQ(client_->videoRtpChannel, c.rtp_channel) << c.answer;
    EXPECT_EQ(client_->videoRtcpChannel, c.rtcp_channel) << c.answer;
  }
  // No answer: the session that is known decides.
  Buffer::PtrType none;
  client_->sessionId = "kept";
  // With a null answer nothing is parsed, so a session id from before is enough for success.
  EXPECT_EQ(client_->EvaluateVideoSetupAnswer(none), RtspStep::SetupOK);
  client_->sessionId.clear();
  EXPECT_EQ(client_->EvaluateVideoSetupAnswer(none), RtspStep::SetupError);
}

// Channels are one byte on the wire: numbers beyond 255 make the answer a bad one.
TEST_F(RtspExchangeTest, InterleavedChannelsBeyond255AreRefused) {
  // Both numbers of a pair are checked, so 255-256 fails on its second one. 4294967296 is 2 to the
  // power of 32 and would become 0 if it were cut to 32 bits before the check, which would let a
  // wrong channel pass.
  const struct {
    const char* channels;
    bool refused;
  } cases[] = {
      {"interleaved=999999-1000000", true}, {"interleaved=254-255", false}, {"interleaved=255-256", true},
      {"interleaved=4294967296-4294967297", true}, {"interleaved=-1-0", true}, {"interleaved=0-1", false},
  };
  for (const auto& c : cases) {
    const std::string transport = std::string("Transport: RTP/AVP/TCP;unicast;") + c.channels + "\r\n";
    client_->videoRtpChannel = client_->videoRtcpChannel = 0;
    client_->audioRtpChannel = 2;
    client_->audioRtcpChannel = 3;
    Buffer::PtrType video = BufferOf("RTSP/1.0 200 OK\r\nSession: V\r\n" + transport + "\r\n");
    EXPECT_EQ(client_->EvaluateVideoSetupAnswer(video), c.refused ? RtspStep::SetupError : RtspStep::SetupOK)
        << c.channels;
    // The audio answer carries no session, and its evaluation does not ask for one.
    Buffer::PtrType audio = BufferOf("RTSP/1.0 200 OK\r\n" + transport + "\r\n");
    EXPECT_EQ(client_->EvaluateAudioSetupAnswer(audio), c.refused ? RtspStep::SetupAudioError : RtspStep::SetupAudioOK)
        << c.channels;
    if (!c.refused) continue;
    // Nothing of a refused answer is taken as channels.
    EXPECT_EQ(client_->videoRtpChannel, 0) << c.channels;
    EXPECT_EQ(client_->videoRtcpChannel, 1) << c.channels;
    EXPECT_EQ(client_->audioRtpChannel, 2) << c.channels;
    EXPECT_EQ(client_->audioRtcpChannel, 3) << c.channels;
  }
}

TEST_F(RtspExchangeTest, MulticastTransportItems) {
  // The stream type depends on the configured transport as well as on the answer: this setting
  // gives 7 for a multicast answer.
  client_->settings.transport = RtspTransport::MulticastUntimed;
  Buffer::PtrType answer =
      BufferOf("RTSP/1.0 200 OK\r\nSession: M\r\nTransport: RTP/AVP;multicast;destination=239.1.2.3;port=5000-5001;"
               "ttl=7\r\n\r\n");
  EXPECT_EQ(client_->EvaluateVideoSetupAnswer(answer), RtspStep::SetupOK);
  EXPECT_EQ(client_->streamType, 7);
  EXPECT_EQ(client_->media.videoAddress, "239.1.2.3");
  EXPECT_EQ(client_->media.videoRtpPort, 5000);
  EXPECT_EQ(client_->media.videoRtcpPort, 5001);
  client_->settings.transport = RtspTransport::UdpUnicast;
  // This answer says neither unicast nor multicast, and with the UDP setting it becomes type 5.
  answer = BufferOf("RTSP/1.0 200 OK\r\nSession: M\r\nTransport: RTP/AVP;port=6000-6001\r\n\r\n");
  EXPECT_EQ(client_->EvaluateVideoSetupAnswer(answer), RtspStep::SetupOK);
  EXPECT_EQ(client_->streamType, 5);
}

TEST_F(RtspExchangeTest, AudioSetupAnswers) {
  client_->settings.noAudio = false;
  client_->audioAnnounced = true;
  Buffer::PtrType none;
  EXPECT_EQ(client_->EvaluateAudioSetupAnswer(none), RtspStep::SetupAudioError);
  // A missing audio answer switches audio off in the settings, so the stream can go on with video
  // alone.
  EXPECT_TRUE(client_->settings.noAudio);
  EXPECT_FALSE(client_->audioAnnounced);

  // The bit order is not part of the RTSP headers; it is read from an info marker behind them.
  Buffer::PtrType answer = BufferOf(
      "RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;interleaved=6-7;destination=239.0.0.9\r\n\r\n"
      "<QR-RTSP-Info>Audio-lsb=1");
  EXPECT_EQ(client_->EvaluateAudioSetupAnswer(answer), RtspStep::SetupAudioOK);
  // A good answer takes the earlier switch-off back.
  EXPECT_FALSE(client_->settings.noAudio);
  EXPECT_TRUE(client_->audioAnnounced);
  EXPECT_EQ(client_->audioRtpChannel, 6);
  EXPECT_EQ(client_->audioRtcpChannel, 7);
  EXPECT_EQ(client_->media.audioAddress, "239.0.0.9");
  EXPECT_TRUE(client_->settings.g726LsbFirst);
  // The same TCP transport in a video answer would give 3; the audio answer leaves the stream type
  // alone.
  EXPECT_EQ(client_->streamType, 1);

  // Status lines are not examined; without a Transport value the step is 23.
  answer = BufferOf("RTSP/1.0 404 Not Found\r\n\r\n<QR-RTSP-Info>Audio-lsb=0");
  EXPECT_EQ(client_->EvaluateAudioSetupAnswer(answer), RtspStep::SetupAudioError);
  // The marker is evaluated even though the step is an error, and the announcement stays, unlike
  // with a null answer.
  EXPECT_FALSE(client_->settings.g726LsbFirst);
  EXPECT_TRUE(client_->audioAnnounced);
}

TEST_F(RtspExchangeTest, InterleavedFramesAreHandedOnAndAnIncompleteOneStays) {
  const Bytes rtp1 = {0x80, 0x60, 0x00, 0x01, 1, 2, 3};
  const Bytes rtp2 = {0x80, 0x60, 0x00, 0x02, 4, 5};
  const Bytes half = Frame(0, {0x80, 0x60, 0x00, 0x03, 7, 8, 9, 10});
  Bytes stream = Frame(0, rtp1);
  stream.insert(stream.end(), {'x', 'y'});  // skipped between frames
  const Bytes second = Frame(2, rtp2);
  stream.insert(stream.end(), second.begin(), second.end());
  // Six bytes are the whole header and two of the eight payload bytes, so the length is known but
  // the frame is not complete.
  stream.insert(stream.end(), half.begin(), half.begin() + 6);
  client_->tcpReceiveBuffer = BufferPool::Instance()->Allocate(0);
  client_->tcpReceiveBuffer->Append(stream.data(), stream.size());
  Buffer::PtrType reply;
  // Without a report to send, the result is an empty buffer and not a null reference.
  EXPECT_EQ(client_->DemuxInterleavedFrames(reply)->DataSize(), 0u);
  ASSERT_EQ(client_->handed.size(), 2u);
  EXPECT_EQ(client_->handed[0].kind, 'p');
  EXPECT_EQ(client_->handed[0].bytes, rtp1);
  EXPECT_EQ(client_->handed[1].bytes, rtp2);
  // The unfinished frame is kept with its header at the front of the buffer, so that newly
  // received bytes can simply be appended.
  EXPECT_EQ(BytesOf(client_->tcpReceiveBuffer), Bytes(half.begin(), half.begin() + 6));

  // The rest arrives; a false result of the RTP handler ends the stream.
  client_->tcpReceiveBuffer->Append(half.data() + 6, half.size() - 6);
  client_->rtpResult = false;
  client_->DemuxInterleavedFrames(reply);
  ASSERT_EQ(client_->handed.size(), 3u);
  // The expected bytes start behind the four header bytes.
  EXPECT_EQ(client_->handed[2].bytes, Bytes(half.begin() + 4, half.end()));
  EXPECT_FALSE(client_->streaming);
  // The frame is consumed although its handler returned false.
  EXPECT_EQ(client_->tcpReceiveBuffer->DataSize(), 0u);
}

TEST_F(RtspExchangeTest, SenderReportsAreAnsweredWithTheLastReceiverReport) {
  const Bytes sender_report = {0x80, 0xC8, 0x00, 0x06, 1, 2, 3, 4};
  const Bytes other_rtcp = {0x81, 0xCA, 0x00, 0x01, 9, 9, 9, 9};
  Bytes stream = Frame(1, sender_report);
  const Bytes unknown = Frame(9, {1, 2, 3});
  stream.insert(stream.end(), unknown.begin(), unknown.end());
  const Bytes empty = Frame(0, {});
  stream.insert(stream.end(), empty.begin(), empty.end());
  client_->tcpReceiveBuffer = BufferPool::Instance()->Allocate(0);
  client_->tcpReceiveBuffer->Append(stream.data(), stream.size());
  Buffer::PtrType reply = BufferPool::Instance()->Allocate(0);
  // Old content in the reply buffer must be gone from the result, or it would be sent ahead of the
  // report.
  reply->Append("old", 3);
  // The report is framed for the channel the sender report came in on, with its length of 8 in
  // front.
  EXPECT_EQ(BytesOf(client_->DemuxInterleavedFrames(reply)),
            (Bytes{'$', 1, 0x00, 0x08, 0x80, 0xC9, 0x00, 0x01, 0x07, 0x5B, 0xCD, 1}));
  ASSERT_EQ(client_->handed.size(), 1u);  // channel 9 and the empty frame go nowhere
  EXPECT_EQ(client_->handed[0].kind, 'c');
  EXPECT_EQ(client_->tcpReceiveBuffer->DataSize(), 0u);

  // Two sender reports in one call: only the last reply; none without sendRtcp.
  stream = Frame(1, sender_report);
  const Bytes again = Frame(3, sender_report);
  stream.insert(stream.end(), again.begin(), again.end());
  // An RTCP packet that is no sender report follows last and must not remove the reply already
  // prepared.
  const Bytes plain = Frame(1, other_rtcp);
  stream.insert(stream.end(), plain.begin(), plain.end());
  client_->tcpReceiveBuffer->Append(stream.data(), stream.size());
  // Each sender report builds a report, numbers 2 and 3 here. The second replaces the first, and
  // the channel changes to 3 with it.
  EXPECT_EQ(BytesOf(client_->DemuxInterleavedFrames(reply)),
            (Bytes{'$', 3, 0x00, 0x08, 0x80, 0xC9, 0x00, 0x01, 0x07, 0x5B, 0xCD, 3}));
  client_->settings.sendRtcp = false;
  client_->tcpReceiveBuffer->Append(stream.data(), stream.size());
  EXPECT_EQ(client_->DemuxInterleavedFrames(reply)->DataSize(), 0u);
  // The count is still 3: with sendRtcp off no report is even built.
  EXPECT_EQ(client_->reports, 3);
}

TEST_F(RtspExchangeTest, SendRtspTextNeedsAConnectionAndAText) {
  EXPECT_FALSE(client_->SendRtspText("OPTIONS * RTSP/1.0\r\n\r\n"));
  TCPAsyncSocket socket;
  client_->rtspConnection = &socket;
  EXPECT_FALSE(client_->SendRtspText(""));
  EXPECT_FALSE(client_->SendRtspText("OPTIONS * RTSP/1.0\r\n\r\n"));  // not connected
  // The socket is local and ends before the client, which must not keep a pointer to it.
  client_->rtspConnection = nullptr;
}

}  // namespace
}  // namespace Zantor
