#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"
#include "framework/rtsp/tests/rtsp_test_buffers.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kShortSenderReport = {0x80, 0xC8, 0x00, 0x01, 1, 2, 3, 4};

Bytes Frame(uint8_t channel, const Bytes& payload) {
  Bytes frame = {'$', channel, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A test clock in 100-ns ticks.
struct TestClock {
  int64_t now = 1000000000;
};

class StreamClient : public RtspClient {
 public:
  explicit StreamClient(std::shared_ptr<TestClock> clock)
      : RtspClient("", [clock] { return clock->now; }), clock_(std::move(clock)) {}
  void OnStep(const Buffer::PtrType& /*buffer*/, RtspStep step, int32_t /*timestamp*/) override {
    steps.push_back(step);
  }
  bool ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length) override {
    rtp.emplace_back(buffer.Data() + offset, buffer.Data() + offset + length);
    return true;
  }
  std::vector<RtspStep> steps;
  std::vector<Bytes> rtp;

 protected:
  // The thread only needs to have run once for the picture time-out.
  void Execute() override {}

 private:
  std::shared_ptr<TestClock> clock_;
};

// The client's RTSP connection to a peer socket of the test.
class RtspTcpStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string endpoint = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    client_->rtspConnector = std::make_unique<TCPConnector>();
    ASSERT_TRUE(client_->rtspConnector->ConnectTo(IPAddress(AnsiToWide(endpoint)), nullptr));
    peer_ = accept(listener_, nullptr, nullptr);
    ASSERT_GE(peer_, 0);
    client_->rtspConnection = client_->rtspConnector->Socket();
    client_->rtspConnection->SelectEvents(1 | 4);
    client_->tcpReceiveBuffer = BufferPool::Instance()->Allocate(0);
    client_->streaming = true;
    log_ = OpenCamLog(*client_, logs_.path(), true);
  }
  void TearDown() override {
    if (peer_ >= 0) close(peer_);
    close(listener_);
  }
  void PeerSends(const Bytes& bytes) {
    ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void PeerCloses() {
    close(peer_);
    peer_ = -1;
  }
  // What the client sent so far (it sends before its calls return).
  std::string PeerReceived() {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = recv(peer_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) text.append(chunk, n);
    return text;
  }
  std::vector<std::string> LogLines() { return RtspLogLinesAfterHead(log_); }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir logs_;
  std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
  ReferencePointer<StreamClient> client_{new StreamClient(clock_)};
  int listener_ = -1;
  int peer_ = -1;
  std::string log_;
};

TEST_F(RtspTcpStreamTest, FramesAreHandedOnUntilThePeerCloses) {
  const Bytes rtp = {0x80, 0x60, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0x65};
  PeerSends(Text("RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n") + Frame(0, rtp) + Frame(1, kShortSenderReport) + Frame(0, rtp));
  PeerCloses();
  EXPECT_TRUE(client_->ReceiveTCPStream() & 4);
  EXPECT_FALSE(client_->streaming);
  EXPECT_EQ(client_->rtp, (std::vector<Bytes>{rtp, rtp}));
  EXPECT_EQ(client_->tcpReceiveBuffer->DataSize(), 0u);
  EXPECT_TRUE(client_->steps.empty());
}

TEST_F(RtspTcpStreamTest, ReceiverReportGoesBackOnTheReportsChannel) {
  const std::string report =
      std::string("$\x03\x00\x08", 4) + std::string(kReceiverReport.begin(), kReceiverReport.end());
  for (const bool send_rtcp : {true, false}) {
    client_->settings.sendRtcp = send_rtcp;
    client_->streaming = true;
    client_->receiveTimeoutMs = 50;
    PeerSends(Frame(3, kShortSenderReport));
    // The frame waits already; the silence after it ends the loop.
    EXPECT_EQ(client_->ReceiveTCPStream(), 0);
    const std::string sent = PeerReceived();
    EXPECT_EQ(sent.rfind(report, 0) == 0, send_rtcp) << sent;
    EXPECT_EQ(sent.find("TEARDOWN "), send_rtcp ? report.size() : 0u) << sent;
  }
}

TEST_F(RtspTcpStreamTest, StopAndSilenceTearDown) {
  struct Case {
    bool stop;
    int32_t state;
    const char* line;
    RtspStep lastStep;
  } cases[] = {{true, 8, "ReceiveTCPStream: Server stopped stream", RtspStep::TeardownSend},
               {false, 0, "ReceiveTCPStream: Timeout", RtspStep::ConnectionIssue}};
  for (const Case& c : cases) {
    client_->streaming = true;
    client_->receiveTimeoutMs = 30;
    client_->StopEvent().Reset();
    if (c.stop) client_->Stop();
    EXPECT_EQ(client_->ReceiveTCPStream(), c.state) << c.line;
    EXPECT_EQ(client_->lastStep, c.lastStep) << c.line;
    EXPECT_EQ(PeerReceived().rfind("TEARDOWN ", 0), 0u) << c.line;
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"TEARDOWN was send.", c.line}));
  }
}

TEST_F(RtspTcpStreamTest, BacklogWithoutFramesIsCutToTheFrameItWaitsFor) {
  const uint32_t limit = RtspClient::kMaxInterleavedBacklog;
  const Bytes garbage(limit + 10, 'x');
  // An incomplete frame whose payload holds a "$" of its own.
  const Bytes partial = {'$', 0, 0, 8, 0x80, '$', '$', 1};
  const Bytes rest = {2, 3, 4, 5};
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes left;
  } cases[] = {
      {"garbage and a partial frame", garbage + partial, partial},
      {"garbage only", garbage, {}},
      {"at the limit", Bytes(limit, 'x'), Bytes(limit, 'x')},
  };
  uint64_t dropped = 0;
  for (const Case& c : cases) {
    client_->tcpReceiveBuffer->Clear();
    client_->tcpReceiveBuffer->Append(c.bytes.data(), c.bytes.size());
    client_->LimitInterleavedBacklog();
    const Buffer& left = *client_->tcpReceiveBuffer;
    EXPECT_EQ(Bytes(left.Data(), left.Data() + left.DataSize()), c.left) << c.name;
    dropped += c.bytes.size() - c.left.size();
    EXPECT_EQ(client_->droppedInterleavedBytes, dropped) << c.name;
  }
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Bytes without interleaved frame dropped: 1048586. Dropped/Total: 1048586",
                            "Bytes without interleaved frame dropped: 1048586. Dropped/Total: 2097172"}));

  // Over the connection: the bytes go while the frame is incomplete, and the
  // frame is handed on whole once its rest arrives.
  client_->tcpReceiveBuffer->Clear();
  client_->receiveTimeoutMs = 1500;
  std::thread sender([&] { PeerSends(garbage + partial); });
  EXPECT_EQ(client_->ReceiveTCPStream(), 0);
  sender.join();
  EXPECT_GT(client_->droppedInterleavedBytes, dropped + limit);
  const Buffer& kept = *client_->tcpReceiveBuffer;
  ASSERT_GE(kept.DataSize(), partial.size());
  EXPECT_EQ(Bytes(kept.Data() + kept.DataSize() - partial.size(), kept.Data() + kept.DataSize()), partial);
  PeerSends(rest);
  shutdown(peer_, SHUT_WR);
  client_->streaming = true;
  EXPECT_TRUE(client_->ReceiveTCPStream() & 4);
  EXPECT_EQ(client_->rtp, (std::vector<Bytes>{Bytes{0x80, '$', '$', 1, 2, 3, 4, 5}}));
}

TEST_F(RtspTcpStreamTest, KeepAliveTimerAndThePictureTimeOutItAllows) {
  struct Case {
    bool get;
    bool set;
    bool forced;
    int32_t interval;
    int32_t timeout;
    bool armed;
    int32_t timeoutAfter;
  } cases[] = {
      {true, false, false, 24000, 10000, true, 10000},
      {false, true, false, 9000, 10000, true, 6000},
      {false, false, true, 10000, 10000, true, 6666},
      {false, false, true, 4000, -1, true, -1},
      {false, false, false, 4000, 10000, false, 10000},
  };
  for (const Case& c : cases) {
    client_->getParameterAnnounced = c.get;
    client_->setParameterAnnounced = c.set;
    client_->settings.forcePreferedRTSPKeepAlive = c.forced;
    client_->keepAliveIntervalMs = c.interval;
    client_->receiveTimeoutMs = c.timeout;
    client_->sessionTimeout = 25;
    client_->StartKeepAliveTimer();
    EXPECT_EQ(client_->keepAliveTimer.Handle().armed(), c.armed) << c.interval;
    EXPECT_EQ(client_->receiveTimeoutMs, c.timeoutAfter) << c.interval;
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(lines.back(), "Timeout found at Setup: 25, RTSPKeepAliveInterval: " + std::to_string(c.interval) +
                                ", Used PictureTimeOut: " + std::to_string(c.timeoutAfter));
    const bool refused = lines.size() >= 2 && lines[lines.size() - 2] ==
                                                  "No GET or SET found. Due to ForcePreferedRTSPKeepAlive = false, "
                                                  "no RTSPKeepAlive will be send";
    EXPECT_EQ(refused, !c.armed) << c.interval;
  }
}

TEST_F(RtspTcpStreamTest, KeepAliveTickSendsAndEndsAStreamWithoutPictures) {
  ASSERT_TRUE(client_->Start());
  ASSERT_TRUE(client_->WaitFor(10000));
  struct Case {
    int64_t sinceMs;
    int32_t timeout;
    int32_t streamType;
    bool ends;
  } cases[] = {
      {2000, 2666, 3, false},
      {2667, 2666, 3, true},
      {60000, 2666, 7, false},
      {60000, -1, 3, false},
  };
  client_->keepAliveIntervalMs = 4000;
  client_->setParameterAnnounced = true;
  for (const Case& c : cases) {
    client_->streaming = true;
    client_->lastStep = RtspStep::PictureH264P;
    client_->receiveTimeoutMs = c.timeout;
    client_->streamType = c.streamType;
    client_->lastPictureTime = clock_->now - c.sinceMs * 10000;
    client_->OnKeepAliveTimer();
    const std::string sent = PeerReceived();
    EXPECT_EQ(sent.rfind("SET_PARAMETER ", 0), 0u) << sent;
    EXPECT_EQ(sent.find("TEARDOWN ") != std::string::npos, c.ends) << c.sinceMs;
    EXPECT_EQ(client_->streaming, !c.ends) << c.sinceMs;
    EXPECT_EQ(client_->lastStep, c.ends ? RtspStep::ConnectionIssue : RtspStep::PictureH264P) << c.sinceMs;
    const std::vector<std::string> lines = LogLines();
    const std::string closing =
        "Connection will be closed. No more pictures were received by client. Reconnect will be initiated.";
    const auto tick = std::find(lines.rbegin(), lines.rend(), "Send SET_PARAMETER. Next in 4000 milliseconds");
    ASSERT_NE(tick, lines.rend());
    EXPECT_EQ(tick != lines.rbegin() && *(tick - 1) == closing, c.ends) << c.sinceMs;
  }
}

TEST_F(RtspTcpStreamTest, MillisecondsSinceTheLastPictureAreRounded) {
  ReferencePointer<StreamClient> unstarted(new StreamClient(clock_));
  unstarted->lastPictureTime = clock_->now - 50000000;
  EXPECT_EQ(unstarted->MillisecondsSinceLastPicture(), 0);
  ASSERT_TRUE(client_->Start());
  ASSERT_TRUE(client_->WaitFor(10000));
  for (const auto& [ticks, ms] : std::vector<std::pair<int64_t, int32_t>>{{24999, 2}, {25000, 3}, {0, 0}}) {
    client_->lastPictureTime = clock_->now - ticks;
    EXPECT_EQ(client_->MillisecondsSinceLastPicture(), ms) << ticks;
  }
}

}  // namespace
}  // namespace Zantor
