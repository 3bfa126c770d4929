#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/base64.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/http/tests/canned_http_server.h"
#include "framework/http/tests/raw_tcp_peer.h"
#include "framework/rtsp/rtsp_http_get.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"

namespace Zantor {
namespace {

using testing::RawTcpPeer;
constexpr int kDeadlineMs = 20000;

Buffer::PtrType TextBuffer(const std::string& text) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(text.data(), text.size());
  return buffer;
}

std::string Text(const Buffer::PtrType& buffer) {
  return buffer ? std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize()) : "<null>";
}

// What an HTTP server's raw headers look like in an event: UTF-16 text.
std::string WideHeaders(const std::string& text) {
  const std::u16string wide = AnsiToWide(text);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
}

std::string Answer(int cseq, const std::string& headers = "", const std::string& body = "",
                   const std::string& status = "200 OK") {
  const std::string length = body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return "RTSP/1.0 " + status + "\r\nCSeq: " + std::to_string(cseq) + "\r\n" + headers + length + "\r\n" + body;
}

const std::string kOptions = "Public: OPTIONS, DESCRIBE, SETUP, PLAY, SET_PARAMETER, TEARDOWN\r\n";
const std::string kDescription =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "a=control:trackID=1\r\nm=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=2\r\n";
const std::string kSdp = "Content-Type: application/sdp\r\n";
const std::string kInterleaved = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 4711;timeout=60\r\n";

// The requests in the bodies of a connection's POST requests: each Base64
// piece is padded on its own, so every group of four is decoded by itself.
std::vector<std::string> PostedRequests(const std::string& received) {
  std::vector<std::string> requests;
  size_t head = received.find("\r\n\r\n");
  while (head != std::string::npos) {
    const size_t body = head + 4;
    const size_t next = received.find("POST ", body);
    const std::string encoded = received.substr(body, next == std::string::npos ? std::string::npos : next - body);
    std::string decoded;
    for (size_t at = 0; at + 4 <= encoded.size(); at += 4) {
      std::string group;
      Base64Decode(encoded.substr(at, 4), group);
      decoded += group;
    }
    for (size_t end; (end = decoded.find("\r\n\r\n")) != std::string::npos; decoded.erase(0, end + 4)) {
      requests.push_back(decoded.substr(0, end + 4));
    }
    head = next == std::string::npos ? std::string::npos : received.find("\r\n\r\n", next);
  }
  return requests;
}

// 36 lower-case hexadecimal digits and dashes, 8-4-4-4-12.
bool IsCookieForm(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Method(const std::string& request) {
  return request.substr(0, request.find(' '));
}

// Records what the tunnel reports, with the thread it came from.
class TunnelClient : public RtspClient {
 public:
  explicit TunnelClient(std::atomic<bool>* destroyed = nullptr) : destroyed_(destroyed) {}
  ~TunnelClient() override {
    if (destroyed_) destroyed_->store(true);
  }
  void OnStep(const Buffer::PtrType& buffer, RtspStep step, int32_t /*timestamp*/) override {
    const ReferencePointer<Thread> thread = Thread::GetCurrentThread();
    std::lock_guard<std::mutex> guard(lock);
    steps.push_back(step);
    data.push_back(Text(buffer));
    threads.push_back(thread ? thread->Name() : "-");
    changed.notify_all();
  }
  bool ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length) override {
    std::lock_guard<std::mutex> guard(lock);
    rtp.emplace_back(reinterpret_cast<const char*>(buffer.Data()) + offset, length);
    return true;
  }
  std::vector<RtspStep> Steps() {
    std::lock_guard<std::mutex> guard(lock);
    return steps;
  }
  // Waits until `count` steps came; false after the deadline.
  bool WaitSteps(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(kDeadlineMs), [&] { return steps.size() >= count; });
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<RtspStep> steps;
  std::vector<std::string> data;
  std::vector<std::string> threads;
  std::vector<std::string> rtp;

 private:
  std::atomic<bool>* destroyed_;
};

class RtspTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPasswordBlobDecoder([](const std::vector<uint8_t>& blob) { return std::string(blob.begin(), blob.end()); });
    EnableRtspLog(logs_.path(), true);
    client_->hostText = "127.0.0.1";
    client_->url = "http://127.0.0.1:" + std::to_string(peer_.Port()) + "/cam";
    client_->settings.transport = RtspTransport::HttpTunnel;
    client_->settings.noAudio = true;
    UsePlentyOfDiskSpace(client_->rtspLog);
    client_->OpenRtspLog(false);
    channel_ = new RtspClient::OverHTTPGET("overHTTPGet" + client_->url, client_.Get());
    channel_->host = "127.0.0.1";
    channel_->path = "/cam";
    channel_->port = static_cast<uint32_t>(peer_.Port());
    channel_->session_cookie = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  }
  void TearDown() override { SetPasswordBlobDecoder(nullptr); }

  // One event of the GET channel; data "" stands for none.
  void Event(int32_t event, const std::string& data = "") {
    channel_->OnGetChannelEvent(data.empty() ? Buffer::PtrType() : TextBuffer(data), event, stop_reading_);
  }
  void Chunk(const std::string& data) { Event(WinHttpStreamingClient::kEventData, data); }
  // The requests posted on POST connection `connection`, once there are `count` of them.
  std::vector<std::string> Posted(size_t count, size_t connection = 0, RawTcpPeer* peer = nullptr) {
    RawTcpPeer& on = peer ? *peer : peer_;
    on.WaitReceived(connection, [count](const std::string& bytes) { return PostedRequests(bytes).size() >= count; },
                    kDeadlineMs);
    return PostedRequests(on.Received(connection));
  }
  std::vector<std::string> PostedMethods(size_t count, size_t connection = 0, RawTcpPeer* peer = nullptr) {
    std::vector<std::string> methods;
    for (const std::string& request : Posted(count, connection, peer)) methods.push_back(Method(request));
    return methods;
  }
  std::vector<std::string> LogLines() {
    return RtspLogLinesAfterHead(RtspLogOfHost(logs_.path(), client_->hostText));
  }
  // The GET answered, OPTIONS through PLAY answered: the media phase.
  void RunToMediaFlow() {
    Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
    Chunk(Answer(1, kOptions));
    Chunk(Answer(2, kSdp, kDescription));
    Chunk(Answer(3, kInterleaved));
    Chunk(Answer(4, "Session: 4711\r\n"));
    ASSERT_EQ(channel_->tunnelStep, 10u);
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir logs_;
  RawTcpPeer peer_;
  ReferencePointer<TunnelClient> client_{new TunnelClient()};
  RtspClient::OverHTTPGET::PtrType channel_;
  std::atomic<bool> stop_reading_{false};
};

TEST(RtspTunnelUrl, SplitUrlTakesThePathAfterTheAuthority) {
  const std::string long_host(100, 'h');
  const struct {
    std::string url;
    RtspTransport transport;
    uint32_t port_before;
    bool parsed;
    std::string host;
    uint32_t port;
    int32_t scheme;
    std::string path;
  } cases[] = {
      {"http://abc/x/y/z", RtspTransport::HttpTunnel, 0, true, "abc", 80, 1, "/x/y/z"},
      {"http://cam/live/ch1", RtspTransport::HttpTunnel, 0, true, "cam", 80, 1, "/live/ch1"},
      {"http://c:81/live", RtspTransport::HttpTunnel, 0, true, "c", 81, 1, "/live"},
      {"http://u:p@c/live", RtspTransport::HttpTunnel, 0, true, "c", 80, 1, "/live"},
      {"http://cam", RtspTransport::HttpTunnel, 0, true, "cam", 80, 1, ""},
      {"http://a-camera-with-a-long-name.example/x", RtspTransport::HttpTunnel, 0, true,
       "a-camera-with-a-long-name.example", 80, 1, "/x"},
      {"https://u:p@host:8443/a", RtspTransport::HttpsTunnel, 0, true, "host", 8443, 2, "/a"},
      {"http://camera:0/x", RtspTransport::HttpTunnel, 554, false, "camera", 554, 1, "/x"},
      {"http://camera:70000/x", RtspTransport::HttpTunnel, 554, false, "camera", 554, 1, "/x"},
      {"http://camera:port/x", RtspTransport::HttpTunnel, 554, false, "camera", 554, 1, "/x"},
      {"https://camera/stream", RtspTransport::HttpsTunnel, 0, true, "camera", 443, 2, "/stream"},
      {"http://camera/stream", RtspTransport::HttpTunnel, 0, true, "camera", 80, 1, "/stream"},
      {"http://camera/stream", RtspTransport::HttpTunnel, 8000, true, "camera", 8000, 1, "/stream"},
      {"HTTPS://camera:444/stream", RtspTransport::HttpsTunnel, 0, true, "camera", 444, 2, "/stream"},
      {"rtsp://camera:8554/live", RtspTransport::HttpTunnel, 0, true, "camera", 8554, 0, "/live"},
      {"http://" + long_host + "/x", RtspTransport::HttpTunnel, 7, false, "", 7, 1, "/x"},
      {"ftp://camera/stream", RtspTransport::HttpTunnel, 0, false, "kept", 0, 3, "/stream"},
  };
  for (const auto& c : cases) {
    std::string host = "kept";
    uint32_t port = c.port_before;
    int32_t scheme = -1;
    std::string path = "kept";
    EXPECT_TRUE(RtspClient::SplitUrl(c.url, host, port, scheme, c.transport, path)) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(scheme, c.scheme) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
    uint32_t parse_port = c.port_before;
    EXPECT_EQ(RtspClient::ParseUrl(c.url, host, parse_port, scheme, c.transport), c.parsed) << c.url;
  }
  EXPECT_EQ(RtspClient::UrlHostOf("u@239.1.1.1:5000"), "239.1.1.1");
  EXPECT_EQ(RtspClient::TunnelContentType(), "application/x-rtsp-tunnelled");
}

// RTSP servers refuse another scheme in a request line, so a tunnel's
// requests name the source with "rtsp://" (and the digest's uri with them).
TEST(RtspTunnelUrl, TunnelRequestsNameTheSourceWithRtsp) {
  const struct {
    std::string url;
    RtspTransport transport;
    std::string line;
  } cases[] = {
      {"http://cam:8554/test", RtspTransport::HttpTunnel, "OPTIONS rtsp://cam:8554/test RTSP/1.0\r\n"},
      {"HTTPS://cam/test", RtspTransport::HttpsTunnel, "OPTIONS rtsp://cam/test RTSP/1.0\r\n"},
      {"rtsp://cam/test", RtspTransport::HttpTunnel, "OPTIONS rtsp://cam/test RTSP/1.0\r\n"},
      {"http://cam/test", RtspTransport::TcpInterleaved, "OPTIONS http://cam/test RTSP/1.0\r\n"},
  };
  for (const auto& c : cases) {
    ReferencePointer<TunnelClient> client(new TunnelClient());
    client->url = c.url;
    client->settings.transport = c.transport;
    EXPECT_EQ(client->BuildOptionsRequest().rfind(c.line, 0), 0u) << c.url;
    client->digestRealm = "realm";
    EXPECT_NE(client->BuildPlayRequest().find(std::string("uri=\"") + c.line.substr(8, c.line.find(' ', 8) - 8)),
              std::string::npos)
        << c.url;
  }
}

TEST_F(RtspTunnelTest, TakeAnswerCutsOneWholeAnswerFromTheFront) {
  const std::string plain = Answer(1);
  const std::string with_body = Answer(2, "", "hello");
  const struct {
    std::string stream;
    std::vector<std::string> answers;
    std::string left;
  } cases[] = {
      {plain, {plain}, ""},
      {with_body + plain, {with_body, plain}, ""},
      // The length of a later answer is not this header's.
      {plain + with_body, {plain, with_body}, ""},
      {with_body.substr(0, with_body.size() - 1), {}, with_body.substr(0, with_body.size() - 1)},
      {"RTSP/1.0 200 OK\r\nContent-Length: many\r\n\r\nrest", {"RTSP/1.0 200 OK\r\nContent-Length: many\r\n\r\n"},
       "rest"},
      {"RTSP/1.0 200 OK\r\nCSeq: 1\r\n", {}, "RTSP/1.0 200 OK\r\nCSeq: 1\r\n"},
  };
  for (const auto& c : cases) {
    channel_->getStream = TextBuffer(c.stream);
    std::vector<std::string> answers;
    while (Buffer::PtrType answer = channel_->TakeAnswer()) answers.push_back(Text(answer));
    EXPECT_EQ(answers, c.answers) << c.stream;
    EXPECT_EQ(Text(channel_->getStream), c.left) << c.stream;
  }
  channel_->getStream.Release();
  EXPECT_EQ(channel_->TakeAnswer(), nullptr);
}

TEST_F(RtspTunnelTest, RefusedGetRequestsReportTheirStepOnce) {
  const std::string not_found = "Camera does not support RTSP over HTTP(S).";
  const struct {
    int32_t event;
    RtspStep step;
    std::string data;
    std::string line;
  } cases[] = {
      {WinHttpStreamingClient::kEventNotFound, RtspStep::MediaNotSupported, not_found,
       "ConnectionIssue at RTSP/HTTP. GET-Channel was rejected with 404."},
      {WinHttpStreamingClient::kEventUnauthorized, RtspStep::Unauthorized, "",
       "ConnectionIssue at RTSP/HTTP. GET-Channel could not been authorized via HTTP."},
      {WinHttpStreamingClient::kEventFailed, RtspStep::ConnectionIssue, "",
       "ConnectionIssue at RTSP/HTTP. GET-Channel could not be established"},
  };
  for (const auto& c : cases) {
    client_->steps.clear();
    client_->data.clear();
    stop_reading_ = false;
    const size_t lines_before = LogLines().size();
    Event(c.event, c.event == WinHttpStreamingClient::kEventFailed ? "" : WideHeaders("HTTP/1.0 404 x\r\n\r\n"));
    EXPECT_EQ(client_->steps, std::vector<RtspStep>{c.step});
    EXPECT_EQ(client_->data, std::vector<std::string>{c.data});
    EXPECT_EQ(channel_->tunnelStep, static_cast<uint32_t>(c.step));
    EXPECT_TRUE(stop_reading_);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin() + lines_before, lines.end(), c.line), 1) << c.line;
  }
  EXPECT_EQ(not_found.size(), 42u);
}

TEST_F(RtspTunnelTest, FailedGetDuringAStopIsNoConnectionIssue) {
  for (const bool owner_stops : {false, true}) {
    client_->steps.clear();
    channel_->stopping = !owner_stops;
    if (owner_stops) client_->Stop();
    stop_reading_ = false;
    Event(WinHttpStreamingClient::kEventFailed);
    EXPECT_EQ(client_->steps, std::vector<RtspStep>{});
    EXPECT_TRUE(stop_reading_);
  }
}

TEST_F(RtspTunnelTest, TheGetAnswerOpensThePostChannelWithTheFirstRequest) {
  for (const bool skip_options : {false, true}) {
    RawTcpPeer peer;
    channel_->port = static_cast<uint32_t>(peer.Port());
    client_->settings.skipOptions = skip_options;
    client_->tcpReceiveBuffer = TextBuffer("old");
    Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
    EXPECT_EQ(channel_->tunnelStep, skip_options ? 4u : 2u);
    EXPECT_FALSE(client_->tcpReceiveBuffer);
    ASSERT_TRUE(peer.WaitReceived(0, [](const std::string& b) { return PostedRequests(b).size() == 1; }, kDeadlineMs));
    const std::string received = peer.Received(0);
    EXPECT_EQ(received.rfind("POST /cam HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_NE(received.find("x-sessioncookie: 0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\r\n"), std::string::npos);
    EXPECT_NE(received.find("Content-Type: application/x-rtsp-tunnelled\r\n"), std::string::npos);
    EXPECT_NE(received.find("Content-Length: 32767\r\n"), std::string::npos);
    EXPECT_EQ(Method(PostedRequests(received).at(0)), skip_options ? "DESCRIBE" : "OPTIONS");
    EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{});
  }
}

TEST_F(RtspTunnelTest, AnswersDriveTheRequestsUpToTheMediaPhase) {
  RunToMediaFlow();
  EXPECT_EQ(PostedMethods(4), (std::vector<std::string>{"OPTIONS", "DESCRIBE", "SETUP", "PLAY"}));
  EXPECT_EQ(client_->Steps(), (std::vector<RtspStep>{RtspStep::OptionsOK, RtspStep::DescribeOK,
                                                      RtspStep::IsUnicastStream, RtspStep::SetupOK, RtspStep::PlayOK}));
  EXPECT_TRUE(channel_->reachedMediaFlow);
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "A RTSP/HTTP Tunneled UnicastStream will be received"), lines.end());
  // The media phase hands the interleaved frames on, however they were cut.
  const std::string rtp = "\x80\x60\x00\x01" + std::string(12, 'p');
  const std::string frame = std::string("$\x00\x00", 3) + static_cast<char>(rtp.size()) + rtp;
  Chunk(frame + frame.substr(0, 5));
  Chunk(frame.substr(5));
  EXPECT_EQ(client_->rtp, (std::vector<std::string>{rtp, rtp}));
  EXPECT_EQ(channel_->getStream->DataSize(), 0u);
  // Bytes without any frame do not pile up.
  Chunk(std::string(RtspClient::kMaxInterleavedBacklog + 10, 'x'));
  EXPECT_EQ(client_->tcpReceiveBuffer->DataSize(), 0u);
  EXPECT_EQ(client_->droppedInterleavedBytes, RtspClient::kMaxInterleavedBacklog + 10);
}

TEST_F(RtspTunnelTest, TwoAnswersInOneChunkAreTakenOnePerEvent) {
  Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
  Chunk(Answer(1, kOptions) + Answer(2, kSdp, kDescription));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::OptionsOK});
  EXPECT_EQ(channel_->tunnelStep, 4u);
  // An event without data takes nothing.
  Event(WinHttpStreamingClient::kEventSent);
  EXPECT_EQ(channel_->tunnelStep, 4u);
  Chunk("\r\n");
  EXPECT_EQ(channel_->tunnelStep, 6u);
  EXPECT_EQ(PostedMethods(3), (std::vector<std::string>{"OPTIONS", "DESCRIBE", "SETUP"}));
}

TEST_F(RtspTunnelTest, AChallengeIsAnsweredOnceAndASecondRefusalEndsTheTunnel) {
  client_->userName = "user";
  client_->password = {'s', 'e', 'c', 'r', 'e', 't'};
  const std::string challenge = "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n";
  Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
  Chunk(Answer(1, challenge, "", "401 Unauthorized"));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{});
  EXPECT_EQ(channel_->tunnelStep, 49u);
  const std::vector<std::string> posted = Posted(2);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(Method(posted[1]), "OPTIONS");
  EXPECT_NE(posted[1].find("Authorization: Digest username=\"user\", realm=\"cam\""), std::string::npos) << posted[1];
  EXPECT_FALSE(stop_reading_);

  Chunk(Answer(2, challenge, "", "401 Unauthorized"));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::Unauthorized});
  EXPECT_EQ(client_->data.at(0).rfind("Authorization failed!", 0), 0u);
  EXPECT_EQ(channel_->tunnelStep, 20u);
  EXPECT_TRUE(stop_reading_);

  // A DESCRIBE challenge without a realm is refused at once.
  client_->steps.clear();
  client_->basicRealm.clear();
  client_->digestRealm.clear();
  channel_->tunnelStep = 4;
  Chunk(Answer(3, "WWW-Authenticate: Bearer\r\n", "", "401 Unauthorized"));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::Unauthorized});
}

TEST_F(RtspTunnelTest, ErrorAnswersOfOptionsAndAudioGoOnAsOverTcp) {
  client_->settings.noAudio = false;
  Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
  Chunk(Answer(1, "Public: OPTIONS\r\n"));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::OptionsError});
  EXPECT_EQ(channel_->tunnelStep, 4u);
  Chunk(Answer(2, kSdp, kDescription));
  Chunk(Answer(3, kInterleaved));
  EXPECT_EQ(channel_->tunnelStep, 8u);
  // An audio answer without a Transport value.
  Chunk(Answer(4, "Session: 4711\r\n"));
  EXPECT_EQ(channel_->tunnelStep, 22u);
  EXPECT_EQ(client_->data.back().substr(client_->data.back().size() - 25), "<QR-RTSP-Info>Audio-lsb=0");
  Chunk(Answer(5, "Session: 4711\r\n"));
  EXPECT_EQ(channel_->tunnelStep, 10u);
  EXPECT_EQ(client_->Steps(), (std::vector<RtspStep>{RtspStep::OptionsError, RtspStep::DescribeOK,
                                                      RtspStep::IsUnicastStream, RtspStep::SetupOK,
                                                      RtspStep::SetupAudioError, RtspStep::PlayOK}));
  EXPECT_EQ(PostedMethods(5), (std::vector<std::string>{"OPTIONS", "DESCRIBE", "SETUP", "SETUP", "PLAY"}));
}

TEST_F(RtspTunnelTest, AGetBodyWithoutACompleteAnswerEndsAtItsLimit) {
  Event(WinHttpStreamingClient::kEventOk, WideHeaders("HTTP/1.0 200 OK\r\n\r\n"));
  const std::string part(RtspClient::OverHTTPGET::kMaxAnswerBacklog / 2, 'x');
  Chunk("RTSP/1.0 200 OK\r\nContent-Length: 9999999\r\n\r\n" + part);
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{});
  EXPECT_FALSE(stop_reading_);
  Chunk(part);
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::ConnectionIssue});
  EXPECT_EQ(channel_->tunnelStep, 3u);
  EXPECT_TRUE(stop_reading_);
  EXPECT_EQ(channel_->getStream->DataSize(), 0u);
}

TEST_F(RtspTunnelTest, AStopInTheMediaPhasePostsTeardownWithTheNextChunk) {
  RunToMediaFlow();
  client_->steps.clear();
  channel_->stopEvent.Set();
  Event(WinHttpStreamingClient::kEventSent);
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{});
  Chunk(std::string("\x24\x01\x00\x00", 4));
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::TeardownSend});
  EXPECT_TRUE(channel_->stopping);
  EXPECT_EQ(PostedMethods(5).at(4), "TEARDOWN");
  Chunk(std::string("\x24\x01\x00\x00", 4));
  Event(WinHttpStreamingClient::kEventFailed);
  EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::TeardownSend});
}

TEST_F(RtspTunnelTest, AKeepAliveOnAClosedPostChannel) {
  for (const bool restart : {true, false}) {
    RawTcpPeer peer;
    channel_->port = static_cast<uint32_t>(peer.Port());
    client_->settings.reconnectAtPostExhaustion = restart;
    RunToMediaFlow();
    ASSERT_TRUE(peer.WaitReceived(0, [](const std::string& b) { return PostedRequests(b).size() == 4; }, kDeadlineMs));
    peer.Close(0);
    client_->keepAliveIntervalMs = 20;
    client_->keepAliveTimer.InternalSetTimer(1, true);
    const size_t lines_before = LogLines().size();
    // The keep-alive goes with the first chunk after the timer fired.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    std::vector<std::string> lines;
    do {
      Chunk(std::string("\x24\x01\x00\x00", 4));
      lines = LogLines();
    } while (std::none_of(lines.begin() + lines_before, lines.end(),
                          [](const std::string& line) { return line.rfind("Send SET_PARAMETER", 0) == 0; }) &&
             std::chrono::steady_clock::now() < deadline);
    client_->keepAliveTimer.CancelTimer();
    const std::vector<std::string> added(lines.begin() + lines_before, lines.end());
    if (restart) {
      ASSERT_EQ(added.size(), 2u);
      EXPECT_EQ(added[0], "Restart POST-Channel.");
      EXPECT_EQ(added[1], "Send SET_PARAMETER. Next in 20 milliseconds");
      EXPECT_EQ(PostedMethods(1, 1, &peer), std::vector<std::string>{"SET_PARAMETER"});
    } else {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(added[0].rfind("Send SET_PARAMETER. Return: ", 0), 0u) << added[0];
      EXPECT_NE(added[0].find(". Next in 20 milliseconds"), std::string::npos);
      EXPECT_EQ(peer.Connections(), 1u);
    }
  }
}

// The whole session on the stream thread's side, with the GET and the POST
// over the network: 404 counts as a failed session; one that reached the
// media phase clears the count.
TEST_F(RtspTunnelTest, StreamOverHttpCountsFailedSessionsAndClearsTheCountAfterMedia) {
  {
    testing::CannedHttpServer refusing({{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}}});
    const std::string url = client_->url;
    client_->url = "http://user:secret@127.0.0.1:" + std::to_string(refusing.Port()) + "/cam";
    client_->hostAddress.Assign(AnsiToWide("127.0.0.1:" + std::to_string(refusing.Port())));
    int32_t errors = 1;
    client_->StreamOverHttp(errors);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(client_->Steps(), std::vector<RtspStep>{RtspStep::MediaNotSupported});
    // The thread's name keeps no password.
    EXPECT_EQ(client_->tunnelGetChannel->Name(),
              "overHTTPGethttp://***@127.0.0.1:" + std::to_string(refusing.Port()) + "/cam");
    client_->url = url;
  }
  client_->steps.clear();
  client_->threads.clear();
  client_->hostAddress.Assign(AnsiToWide("127.0.0.1:" + std::to_string(peer_.Port())));
  int32_t errors = 2;
  std::thread session([&] { client_->StreamOverHttp(errors); });
  ASSERT_TRUE(peer_.WaitReceived(0, [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; },
                                 kDeadlineMs));
  const std::string get = peer_.Received(0);
  peer_.Send(0, "HTTP/1.0 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\n\r\n");
  const std::string answers[] = {Answer(1, kOptions), Answer(2, kSdp, kDescription), Answer(3, kInterleaved),
                                 Answer(4, "Session: 4711\r\n")};
  for (size_t i = 0; i < std::size(answers); ++i) {
    Posted(i + 1, 1);
    peer_.Send(0, answers[i]);
  }
  EXPECT_TRUE(client_->WaitSteps(5));
  peer_.Close(0);
  session.join();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(get.rfind("GET /cam HTTP/1.1\r\n", 0), 0u) << get;
  EXPECT_NE(get.find("Accept: application/x-rtsp-tunnelled\r\n"), std::string::npos);
  const size_t cookie_at = get.find("x-sessioncookie: ") + 17;
  const std::string cookie = get.substr(cookie_at, get.find("\r\n", cookie_at) - cookie_at);
  EXPECT_TRUE(IsCookieForm(cookie)) << cookie;
  EXPECT_NE(peer_.Received(1).find("x-sessioncookie: " + cookie + "\r\n"), std::string::npos);
  EXPECT_EQ(client_->Steps(), (std::vector<RtspStep>{RtspStep::OptionsOK, RtspStep::DescribeOK,
                                                      RtspStep::IsUnicastStream, RtspStep::SetupOK, RtspStep::PlayOK,
                                                      RtspStep::ConnectionIssue}));
  const std::string channel_name = "overHTTPGet" + client_->url;
  EXPECT_EQ(client_->threads, std::vector<std::string>(6, channel_name));
  EXPECT_EQ(client_->tunnelGetChannel->Name(), channel_name);
}

// The GET channel holds its owner: the stream thread lets it go at its end.
TEST(RtspTunnelLifetime, ClientAndGetChannelGoWhenTheThreadEnded) {
  compat::testing::TempDir registry;
  compat::testing::ScopedEnv registry_env{"HALCYRA_REGISTRY", registry.path()};
  testing::CannedHttpServer refusing({{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}}});
  std::atomic<bool> destroyed{false};
  {
    ReferencePointer<TunnelClient> client(new TunnelClient(&destroyed));
    client->hostText = "127.0.0.1";
    client->url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/cam";
    client->hostAddress.Assign(AnsiToWide("127.0.0.1:" + std::to_string(refusing.Port())));
    client->settings.transport = RtspTransport::HttpTunnel;
    ASSERT_TRUE(client->Start());
    EXPECT_TRUE(client->WaitSteps(1));
    EXPECT_EQ(client->Steps(), std::vector<RtspStep>{RtspStep::MediaNotSupported});
    ASSERT_TRUE(client->WaitFor(kDeadlineMs));
  }
  EXPECT_TRUE(destroyed.load());
}

}  // namespace
}  // namespace Zantor
