#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/text_convert.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"

namespace Zantor {
namespace {

// Records the steps from the client's thread; `enough` is set at the
// `wanted`-th report of step 3.
class ThreadClient : public RtspClient {
 public:
  void OnStep(const Buffer::PtrType& /*buffer*/, RtspStep step, int32_t /*timestamp*/) override {
    std::lock_guard<std::mutex> guard(lock);
    steps.push_back(step);
    if (step == RtspStep::ConnectionIssue && ++issues == wanted) enough.Set();
  }
  std::vector<RtspStep> Steps() {
    std::lock_guard<std::mutex> guard(lock);
    return steps;
  }
  std::mutex lock;
  std::vector<RtspStep> steps;
  int issues = 0;
  int wanted = 3;
  compat::Event enough{compat::EventReset::kManual};
};

// A port on 127.0.0.1 where nothing listens.
int RefusingPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

class RtspStreamThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRtspLog(logs_.path(), false);
    UsePlentyOfDiskSpace(client_->rtspLog);
    client_->hostText = "127.0.0.1";
  }
  // The lines of the client's log after its head; the thread opens the log anew, named after hostText.
  std::vector<std::string> LogLines() {
    return RtspLogLinesAfterHead(RtspLogOfHost(logs_.path(), client_->hostText));
  }
  // Runs the thread until the client reported step 3 `count` times, then stops it.
  void RunUntilIssues(int count) {
    client_->wanted = count;
    ASSERT_TRUE(client_->Start());
    ASSERT_TRUE(client_->enough.Wait(20000));
    ASSERT_TRUE(client_->WaitFor(20000));
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir logs_;
  ReferencePointer<ThreadClient> client_{new ThreadClient()};
};

TEST_F(RtspStreamThreadTest, NextAttemptByHowTheSessionEnded) {
  client_->OpenRtspLog(false);
  const std::string long_line = "Reconnect within 30000ms.";
  const std::string quick_line = "Reconnect within 500ms.";
  struct Case {
    bool stop;
    bool direct;
    RtspStep lastStep;
    int32_t errors;
    int32_t delay;
    bool reported;
    std::string line;
  } cases[] = {
      {true, true, RtspStep::ConnectionIssue, 0, -1, false, "ThreadshouldStop.Signaled"},
      {false, true, RtspStep::ConnectionIssue, 5, -1, false, "ReconnectDirectly is Set"},
      {false, false, RtspStep::Unkown, 0, 30000, true, long_line},
      {false, false, RtspStep::ConnectionIssue, 0, 30000, true, long_line},
      {false, false, RtspStep::Unauthorized, 0, 30000, false, ""},
      {false, false, RtspStep::MediaNotSupported, 7, 30000, false, ""},
      {false, false, RtspStep::DescribeError, 2, 500, false, quick_line},
      {false, false, RtspStep::DescribeError, 3, 30000, true, long_line},
      {false, false, RtspStep::TeardownSend, 0, 500, false, quick_line},
      {false, false, RtspStep::PictureH264P, 4, 30000, true, long_line},
  };
  for (const Case& c : cases) {
    client_->steps.clear();
    const size_t lines_before = LogLines().size();
    client_->lastStep = c.lastStep;
    client_->reconnectDirectly = c.direct;
    if (c.stop) client_->Stop();
    EXPECT_EQ(client_->NextAttemptDelay(c.errors), c.delay) << int(c.lastStep) << " " << c.errors;
    EXPECT_EQ(client_->steps, c.reported ? std::vector<RtspStep>{RtspStep::ConnectionIssue} : std::vector<RtspStep>{})
        << int(c.lastStep);
    const std::vector<std::string> lines = LogLines();
    std::vector<std::string> added(lines.begin() + lines_before, lines.end());
    if (c.reported) added.erase(added.begin());  // the step's own line
    EXPECT_EQ(added, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
        << int(c.lastStep);
    client_->StopEvent().Reset();
  }
}

TEST_F(RtspStreamThreadTest, RefusedConnectionsAreRetriedAfterTheDelay) {
  const std::string endpoint = "127.0.0.1:" + std::to_string(RefusingPort());
  client_->hostAddress = IPAddress(AnsiToWide(endpoint));
  client_->reconnectDelayMs = 20;
  RunUntilIssues(4);
  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> attempt = {"Connection issue. Reconnection will be tried.",
                                            "No communication possible at all!",
                                            "Connection issue. Reconnection will be tried.",
                                            "Reconnect within 20ms.", "Communication stopped"};
  ASSERT_GE(lines.size(), attempt.size() * 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), attempt);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 10), attempt);
  EXPECT_EQ(lines.back(), "Stream request ended.");
  EXPECT_EQ(client_->lostPacketsTotal, 0);
}

TEST_F(RtspStreamThreadTest, TransportWithoutSessionReportsEachTick) {
  client_->settings.transport = static_cast<RtspTransport>(12);
  client_->reconnectDelayMs = 10;
  RunUntilIssues(3);
  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> tick = {"Connection issue. Reconnection will be tried.", "Reconnect within 10ms.",
                                         "Communication stopped"};
  ASSERT_GE(lines.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i], tick[i % 3]) << i;
  EXPECT_EQ(lines.back(), "Stream request ended.");
  for (const RtspStep step : client_->Steps()) EXPECT_EQ(step, RtspStep::ConnectionIssue);
}

TEST_F(RtspStreamThreadTest, HostNamesAreResolvedAgainAfterAConnectionIssue) {
  const int port = RefusingPort();
  const std::string stale = "127.0.0.2:" + std::to_string(port);
  struct Case {
    const char* hostText;
    std::string address;
  } cases[] = {
      {"localhost", "localhost:" + std::to_string(port)},
      {"127.0.0.1", stale},
      // Nothing to resolve: the owner's address stays.
      {"", stale},
  };
  for (const Case& c : cases) {
    ReferencePointer<ThreadClient> client(new ThreadClient());
    client->hostText = c.hostText;
    client->hostAddress = IPAddress(AnsiToWide(stale));
    client->reconnectDelayMs = 60000;
    client->wanted = 2;  // the connect failure and the report before the pause
    ASSERT_TRUE(client->Start());
    ASSERT_TRUE(client->enough.Wait(20000));
    ASSERT_TRUE(client->WaitFor(20000));
    EXPECT_EQ(WideToAnsi(client->hostAddress.GetText()), c.address) << c.hostText;
  }
}

TEST_F(RtspStreamThreadTest, StreamParametersTakeTheAnswersInsteadOfAnExchange) {
  client_->settings.noAudio = false;
  const std::string description =
      "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n"
      "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:v\r\n"
      "m=audio 0 RTP/AVP 0\r\na=control:a\r\n"
      "<QR-RTSP-Info>IpOnlyStart=10.1.2.3<QR-RTSP-Info>IpOnlyEnd";
  client_->SetStreamParameter("RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;destination=239.1.2.3;port=5002-5003\r\n"
                              "Session: 77\r\n\r\n",
                              "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;destination=239.1.2.4;port=5004-5005\r\n"
                              "Session: 77\r\n\r\n<QR-RTSP-Info>Audio-lsb=1",
                              description);
  EXPECT_EQ(client_->hostText, "10.1.2.3");
  EXPECT_EQ(client_->media.videoCodec, "H264");
  EXPECT_EQ(client_->media.videoAddress, "239.1.2.3");
  EXPECT_EQ(client_->media.videoRtpPort, 5002);
  EXPECT_EQ(client_->media.audioAddress, "239.1.2.4");
  EXPECT_EQ(client_->media.audioRtcpPort, 5005);
  EXPECT_EQ(client_->streamType, 5);
  EXPECT_TRUE(client_->audioAnnounced);
  EXPECT_TRUE(client_->settings.g726LsbFirst);
  EXPECT_EQ(LogLines().back(), "SetStreamParameter");

  // Without an audio answer there is no audio.
  client_->SetStreamParameter("RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=0-0\r\n\r\n", "",
                              description);
  EXPECT_TRUE(client_->settings.noAudio);
  EXPECT_FALSE(client_->audioAnnounced);
}

}  // namespace
}  // namespace Zantor
