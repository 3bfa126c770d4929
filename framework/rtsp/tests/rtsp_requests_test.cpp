/*
 * Checks the text of the requests that the RTSP client builds and the state it takes from an
 * authentication answer, with no server involved. The fixture gives each test a new client with a
 * fixed url; a test sets its fields, or feeds an answer through Challenge(), and compares the
 * string that a Build function returns. These calls change the client: CSeq goes up with each
 * request, and a UDP SETUP binds sockets and stores their ports, so the order within a test
 * matters. The derived log fixture also compares the lines written to a log file.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/http_support.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"
#include "framework/rtsp/tests/rtsp_test_client.h"

namespace Zantor {
namespace {

// The stored password blob is the clear text here.
std::string PlainDecoder(const std::vector<uint8_t>& blob) {
  return std::string(blob.begin(), blob.end());
}

constexpr const char* kUrl = "rtsp://127.0.0.1:8554/test";
constexpr const char* kUa = "User-Agent: Quandrel GmbH RTP/RTSP\r\n";

class RtspRequestTest : public ::testing::Test {
 protected:
  RtspRequestTest() {
    // The decoder is set through a free function and not on the client, so the destructor has to
    // clear it again or it would stay in place for later tests.
    SetPasswordBlobDecoder(PlainDecoder);
    client_->url = kUrl;
  }
  ~RtspRequestTest() override { SetPasswordBlobDecoder(nullptr); }

  // Stores the bytes of the text as the blob, which PlainDecoder turns back into the same text.
  void SetPassword(const std::string& text) { client_->password.assign(text.begin(), text.end()); }

  // Hands the raw answer text to the parser, which updates the realm, the nonce and the Basic
  // credentials that later requests use.
  void Challenge(const std::string& answer) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    buffer->Append(answer.data(), answer.size());
    client_->ParseAuthenticateChallenge(*buffer);
  }

  // The order of these three members matters. The variable needs the folder's path, and the client
  // is created after the variable is set and destroyed before it is restored.
  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  ReferencePointer<QuietClient> client_{new QuietClient()};
};

TEST_F(RtspRequestTest, RequestsByteForByte) {
  client_->contentBase = "rtsp://127.0.0.1:8554/test/";
  client_->videoControl = "stream=0";
  client_->audioControl = "stream=1";
  // A content base is already set, yet OPTIONS and DESCRIBE go to the plain url. SETUP, PLAY,
  // keep-alive and TEARDOWN below go by the base.
  EXPECT_EQ(client_->BuildOptionsRequest(), std::string("OPTIONS ") + kUrl + " RTSP/1.0\r\nCSeq: 1\r\n" + kUa + "\r\n");
  EXPECT_EQ(client_->BuildDescribeRequest(), std::string("DESCRIBE ") + kUrl + " RTSP/1.0\r\nCSeq: 2\r\n" + kUa +
                                                 "Accept: application/sdp\r\n\r\n");
  // sessionId is still empty at this point, so the request ends after the Transport line.
  EXPECT_EQ(client_->BuildVideoSetupRequest(),
            "SETUP rtsp://127.0.0.1:8554/test/stream=0 RTSP/1.0\r\nCSeq: 3\r\nUser-Agent: Quandrel GmbH RTP/RTSP\r\n"
            "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
  client_->sessionId = "12345678";
  // Seven values other than -1, so the check after the audio SETUP can tell that each entry was
  // reset.
  client_->waitIndexes = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(client_->BuildAudioSetupRequest(),
            std::string("SETUP rtsp://127.0.0.1:8554/test/stream=1 RTSP/1.0\r\nCSeq: 4\r\n") + kUa +
                "Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\nSession: 12345678\r\n\r\n");
  EXPECT_EQ(client_->waitIndexes, (std::array<int32_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(client_->BuildPlayRequest(), std::string("PLAY rtsp://127.0.0.1:8554/test/ RTSP/1.0\r\nCSeq: 5\r\n") +
                                             kUa + "Session: 12345678\r\nRange: npt=0.000-\r\n\r\n");
  client_->getParameterAnnounced = true;
  // The keep-alive request has Session before User-Agent, whereas PLAY and TEARDOWN have it after.
  EXPECT_EQ(client_->BuildKeepAliveRequest(),
            std::string("GET_PARAMETER rtsp://127.0.0.1:8554/test/ RTSP/1.0\r\nCSeq: 6\r\nSession: 12345678\r\n") +
                kUa + "\r\n");
  EXPECT_EQ(
      client_->BuildTeardownRequest(),
      std::string("TEARDOWN rtsp://127.0.0.1:8554/test/ RTSP/1.0\r\nCSeq: 7\r\n") + kUa + "Session: 12345678\r\n\r\n");
  client_->contentBase.clear();
  // A search with rfind limited to position 0 is a test for the beginning of the string. Without a
  // content base the request falls back to the url.
  EXPECT_EQ(client_->BuildTeardownRequest().rfind(std::string("TEARDOWN ") + kUrl + " RTSP/1.0\r\nCSeq: 8\r\n", 0), 0u);
}

TEST_F(RtspRequestTest, ControlUrls) {
  const struct {
    const char* base;
    const char* control;
    const char* target;
  } cases[] = {
      {"rtsp://h/test/", "stream=0", "rtsp://h/test/stream=0"},
      {"rtsp://h/test/", "/stream=0", "rtsp://h/test//stream=0"},
      {"rtsp://h/test", "stream=0", "rtsp://h/test/stream=0"},
      {"rtsp://h/test", "/stream=0", "rtsp://h/test/stream=0"},
      {"rtsp://h/test/", "RTSP://other/track1", "RTSP://other/track1"},
      {"rtsp://h/test/", "Https://other/track1", "Https://other/track1"},
      {"rtsp://h/test/", "", kUrl},
      {"", "track1", "rtsp://127.0.0.1:8554/test/track1"},
      // "*", a session's aggregate control, is the base itself
      {"rtsp://h/test/", "*", "rtsp://h/test/"},
      {"", "*", kUrl},
  };
  for (const auto& c : cases) {
    client_->contentBase = c.base;
    client_->videoControl = c.control;
    const std::string request = client_->BuildVideoSetupRequest();
    // "SETUP " has six characters, so the search from 6 finds the space behind the target, and the
    // comparison covers method and target together.
    EXPECT_EQ(request.substr(0, request.find(' ', 6)), std::string("SETUP ") + c.target) << c.base << " " << c.control;
  }
}

TEST_F(RtspRequestTest, MulticastTransports) {
  client_->settings.transport = RtspTransport::Multicast;
  client_->sessionId = "s";
  const auto transport = [](const std::string& request) {
    const size_t at = request.find("Transport: ");
    return request.substr(at, request.find("\r\n", at) - at);
  };
  EXPECT_EQ(transport(client_->BuildVideoSetupRequest()), "Transport: RTP/AVP/UDP;multicast");
  // The blank line follows directly although sessionId is set: the video SETUP puts no Session
  // line there, unlike the audio SETUP.
  EXPECT_NE(client_->BuildVideoSetupRequest().find("Transport: RTP/AVP/UDP;multicast\r\n\r\n"), std::string::npos);
  client_->media.videoSdpPort = 6000;
  client_->media.audioSdpPort = 6002;
  // The port from the SDP is the RTP port, and the pair is completed with the next number for
  // RTCP.
  EXPECT_EQ(transport(client_->BuildVideoSetupRequest()), "Transport: RTP/AVP/UDP;multicast;client_port=6000-6001");
  EXPECT_EQ(transport(client_->BuildAudioSetupRequest()), "Transport: RTP/AVP/UDP;multicast;client_port=6002-6003");
  client_->settings.autoPorts = false;
  client_->settings.videoMulticastAddress = "239.0.0.5";
  client_->settings.videoClientPort = 5000;
  client_->settings.audioClientPort = 5002;
  // With autoPorts off and an address set, the address and port of the settings replace those of
  // the SDP.
  EXPECT_EQ(transport(client_->BuildVideoSetupRequest()),
            "Transport: RTP/AVP/UDP;multicast;destination=239.0.0.5;client_port=5000-5001");
  // audioUsesVideoAddress still has its default here: audio takes over the video address but keeps
  // its own port, 5002.
  EXPECT_EQ(transport(client_->BuildAudioSetupRequest()),
            "Transport: RTP/AVP/UDP;multicast;destination=239.0.0.5;client_port=5002-5003");
  client_->settings.audioUsesVideoAddress = false;
  // Without an address of its own, audio goes back to the SDP port 6002. The configured 5002 takes
  // effect only together with a destination.
  EXPECT_EQ(transport(client_->BuildAudioSetupRequest()), "Transport: RTP/AVP/UDP;multicast;client_port=6002-6003");
  client_->settings.audioMulticastAddress = "239.0.0.6";
  EXPECT_EQ(transport(client_->BuildAudioSetupRequest()),
            "Transport: RTP/AVP/UDP;multicast;destination=239.0.0.6;client_port=5002-5003");
  // A destination without a host part is the server's choice.
  client_->settings.videoMulticastAddress = "user@:5000";
  // The configured port goes along with the unusable address: the pair is 6000-6001 from the SDP,
  // not 5000-5001.
  EXPECT_EQ(transport(client_->BuildVideoSetupRequest()), "Transport: RTP/AVP/UDP;multicast;client_port=6000-6001");
}

TEST_F(RtspRequestTest, RangeValues) {
  EXPECT_EQ(client_->BuildRangeValue(), "npt=0.000-");
  // Times count steps of 100 ns since 1601 in UTC, so the last seven digits are the part of a
  // second: 0060000 steps are 6 ms, written as .006. With no end set, the range stays open after
  // the dash.
  client_->settings.replayStart = 133486382450060000ull;  // 2024-01-02 03:04:05.006 UTC
  EXPECT_EQ(client_->BuildRangeValue(), "clock=20240102T030405.006Z-");
  client_->settings.replayEnd = 133486383000000000ull;  // 03:05:00.000
  EXPECT_EQ(client_->BuildRangeValue(), "clock=20240102T030405.006Z-20240102T030500.000Z");
  // Only a value of 0 means "none", whatever its halves hold.
  client_->settings.replayStart = 0x100000000ull * 30000000;
  EXPECT_NE(client_->BuildRangeValue().find("clock="), std::string::npos);
  client_->settings.replayStart = 133486382450060000ull;
  client_->settings.rangeOverride = "npt=10-";
  // The override replaces the clock range that replayStart and replayEnd would give.
  EXPECT_NE(client_->BuildPlayRequest().find("\r\nRange: npt=10-\r\n"), std::string::npos);
}

TEST_F(RtspRequestTest, KeepAliveMethods) {
  // When exactly one method is announced it is used whatever the preference says; when both or
  // neither are, preferSetParameter decides.
  const struct {
    bool get;
    bool set;
    bool prefer_set;
    const char* method;
  } cases[] = {
      {true, false, true, "GET_PARAMETER"},   {false, true, false, "SET_PARAMETER"},
      {true, true, true, "SET_PARAMETER"},    {true, true, false, "GET_PARAMETER"},
      {false, false, true, "SET_PARAMETER"},  {false, false, false, "GET_PARAMETER"},
  };
  for (const auto& c : cases) {
    client_->getParameterAnnounced = c.get;
    client_->setParameterAnnounced = c.set;
    client_->settings.preferSetParameter = c.prefer_set;
    const std::string request = client_->BuildKeepAliveRequest();
    EXPECT_EQ(request.substr(0, request.find(' ')), c.method);
    // The chosen method is also kept in the client, not just written into the request.
    EXPECT_EQ(client_->keepAliveMethod, c.method);
  }
}

TEST_F(RtspRequestTest, DigestAndBasicAuthorization) {
  client_->userName = "admin";
  SetPassword("secret");
  Challenge("RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"abc123\"\r\n\r\n");
  EXPECT_EQ(client_->digestRealm, "cam");
  EXPECT_EQ(client_->nonce, "abc123");
  const std::string line =
      "Authorization: Digest username=\"admin\", realm=\"cam\", nonce=\"abc123\", uri=\"rtsp://127.0.0.1:8554/test\", "
      "response=\"371542bd55e158cdf425e338c71ff6db\"\r\n";
  // The Authorization line comes between CSeq and User-Agent.
  EXPECT_EQ(client_->BuildDescribeRequest(), std::string("DESCRIBE ") + kUrl + " RTSP/1.0\r\nCSeq: 1\r\n" + line + kUa +
                                                 "Accept: application/sdp\r\n\r\n");
  // The URI stays the url also for a control URL.
  client_->contentBase = "rtsp://127.0.0.1:8554/test/";
  client_->videoControl = "stream=0";
  // The method is part of the hash, so SETUP has another response than DESCRIBE although the uri,
  // realm and nonce are the same.
  EXPECT_NE(client_->BuildVideoSetupRequest().find(
                "uri=\"rtsp://127.0.0.1:8554/test\", response=\"67ce7a03e2103b138f14ec6794f84854\"\r\n"),
            std::string::npos);

  client_->userName = "a";
  SetPassword("");
  Challenge("RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n");
  // A new challenge replaces the old state: the Digest realm is gone, so the next request uses
  // Basic.
  EXPECT_EQ(client_->digestRealm, "");
  // User name and password are joined by a colon before the Base64 step. With an empty password
  // this is "a:", which encodes to YTo=.
  EXPECT_EQ(client_->basicCredentials, "YTo=");
  // CSeq is 3 because a DESCRIBE and a SETUP were built before; parsing a challenge does not
  // count.
  EXPECT_NE(client_->BuildOptionsRequest().find("CSeq: 3\r\nAuthorization: Basic YTo=\r\n" + std::string(kUa)),
            std::string::npos);

  Challenge("RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
            "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n1\"\r\n\r\n");
  // Digest is preferred although Basic is listed first, and the repeated requests show that the
  // choice does not change from one to the next.
  for (int i = 0; i < 3; ++i) {
    const std::string request = client_->BuildPlayRequest();
    EXPECT_NE(request.find("Authorization: Digest username=\"a\", realm=\"cam\", nonce=\"n1\""), std::string::npos);
    EXPECT_EQ(request.find("Authorization: Basic"), std::string::npos);
  }
  // An answer without a challenge empties everything.
  Challenge("RTSP/1.0 401 Unauthorized\r\n\r\n");
  EXPECT_EQ(client_->BuildOptionsRequest().find("Authorization"), std::string::npos);
  EXPECT_EQ(client_->basicCredentials, "");
}

TEST_F(RtspRequestTest, ChallengeValuesEndAtQuoteLineEndOrData) {
  Challenge("WWW-Authenticate: Digest realm=\"cam\r\nInjected: 1\", nonce=\"abc");
  // The realm has no closing quote on its line and ends at the line break, so the text behind it
  // cannot become a header line of a request. The nonce ends where the data ends.
  EXPECT_EQ(client_->digestRealm, "cam");
  EXPECT_EQ(client_->nonce, "abc");
  EXPECT_EQ(client_->BuildOptionsRequest().find("Injected"), std::string::npos);
  // Exact, case-sensitive searches.
  Challenge("www-authenticate: Digest realm=\"cam\", nonce=\"x\"\r\n");
  EXPECT_EQ(client_->digestRealm, "");
  // The nonce is found even behind a header name in lower case, the realm is not, so the two
  // searches do not depend on the same text.
  EXPECT_EQ(client_->nonce, "x");
}

TEST_F(RtspRequestTest, DigestHelpers) {
  // This is the well-known MD5 value of empty input.
  EXPECT_EQ(RtspClient::Md5Hex("", 0), "d41d8cd98f00b204e9800998ecf8427e");
  // The same inputs as the DESCRIBE request in DigestAndBasicAuthorization, so both must give the
  // same response.
  EXPECT_EQ(RtspClient::ComputeDigestResponse("admin", "cam", "secret", "abc123", "DESCRIBE", kUrl),
            "371542bd55e158cdf425e338c71ff6db");
}

TEST(RtspUrlTest, SchemesAndHosts) {
  // The results are 0 for rtsp, 1 for http, 2 for https and 3 for no known scheme; letter case
  // does not matter, but both slashes are needed.
  EXPECT_EQ(RtspClient::UrlScheme("RTSP://h"), 0);
  EXPECT_EQ(RtspClient::UrlScheme("http://h"), 1);
  EXPECT_EQ(RtspClient::UrlScheme("HTTPS://h"), 2);
  EXPECT_EQ(RtspClient::UrlScheme("rtsp:/h"), 3);
  EXPECT_EQ(RtspClient::UrlHost("239.1.1.1"), "239.1.1.1");
  // User information up to the @ is dropped, and the host ends at the colon or slash. In the next
  // case the @ comes after the slash and belongs to the path.
  EXPECT_EQ(RtspClient::UrlHost("u:p@cam:554/x"), "cam");
  EXPECT_EQ(RtspClient::UrlHost("cam/a@b"), "cam");
  // A host may have at most 99 characters; a longer one gives an empty result instead of a
  // shortened one.
  EXPECT_EQ(RtspClient::UrlHost(std::string(99, 'h')), std::string(99, 'h'));
  EXPECT_EQ(RtspClient::UrlHost(std::string(100, 'h')), "");
}

// The local port of a socket bound here, for checks against the client's read-back.
int32_t PortOf(const ReferencePointer<UDPSocketBase>& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // The failure value is -2 so that it cannot equal the -1 that the client stores for a port it
  // could not bind.
  if (!socket || getsockname(socket->Handle(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -2;
  return ntohs(address.sin_port);
}

TEST_F(RtspRequestTest, AutomaticUdpPairIsAdjacentAndAnnounced) {
  client_->settings.transport = RtspTransport::UdpUnicast;
  // Building the request is what binds the two sockets, so the ports and the sockets can be
  // inspected only after this call.
  const std::string request = client_->BuildVideoSetupRequest();
  const int32_t rtp = client_->media.videoRtpPort;
  ASSERT_GT(rtp, 0);
  EXPECT_EQ(client_->media.videoRtcpPort, rtp + 1);
  EXPECT_EQ(PortOf(client_->videoRtpSocket), rtp);
  EXPECT_EQ(PortOf(client_->videoRtcpSocket), rtp + 1);
  EXPECT_NE(request.find(std::string(kUa) + "Transport: RTP/AVP/UDP;unicast;client_port=" + std::to_string(rtp) +
                         "-" + std::to_string(rtp + 1) + "\r\n\r\n"),
            std::string::npos)
      << request;
  client_->sessionId = "s";
  // Audio gets a pair of its own, and its Session line follows the Transport line.
  const std::string audio = client_->BuildAudioSetupRequest();
  const int32_t audio_rtp = client_->media.audioRtpPort;
  EXPECT_EQ(client_->media.audioRtcpPort, audio_rtp + 1);
  EXPECT_NE(audio.find("client_port=" + std::to_string(audio_rtp) + "-" + std::to_string(audio_rtp + 1) +
                       "\r\nSession: s\r\n\r\n"),
            std::string::npos)
      << audio;
}

TEST_F(RtspRequestTest, ConfiguredPortsAreReadBackAfterAFailedBind) {
  // Find a free pair, then hold its RTCP port with another socket.
  ReferencePointer<UDPSocketBase> probe(new UDPSocketBase);
  // Port 0 lets the system choose a free port, which PortOf() then reads back.
  probe->Bind(IPAddress(u"0.0.0.0:0"));
  const int32_t port = PortOf(probe);
  // Releasing the probe frees its port for the client's RTP socket.
  probe = nullptr;
  const int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port + 1));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  client_->settings.transport = RtspTransport::UdpUnicast;
  client_->settings.autoPorts = false;
  client_->settings.videoClientPort = port;
  const std::string request = client_->BuildVideoSetupRequest();
  // The holder has to stay open until the request is built, since that is when the client tries to
  // bind the RTCP port.
  close(holder);
  EXPECT_EQ(client_->media.videoRtpPort, port);
  // The port is read back from the socket, so the failed bind shows as -1 and not as the
  // configured number plus one.
  EXPECT_EQ(client_->media.videoRtcpPort, -1);
  EXPECT_NE(request.find("client_port=" + std::to_string(port) + "--1\r\n"), std::string::npos) << request;
}

class RtspPlayLogTest : public RtspRequestTest {
 protected:
  // The base fixture is complete before this body runs, so the registry variable is already set
  // when the key is created. The log values must be written before OpenRtspLog() is called.
  RtspPlayLogTest() {
    compat::RegistryKey debug;
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, RtspClient::kLogKey, &debug);
    debug.WriteDword("Log.EnableLog", 1);
    debug.WriteString("Log.PathToLog", folder_.path());
    client_->hostText = "cam";
    UsePlentyOfDiskSpace(client_->rtspLog);
    client_->OpenRtspLog(false);
    path_ = client_->rtspLog.FileName();
  }

  // The log's lines after the three first ones, without their date texts.
  std::vector<std::string> LogLines() {
    // The log is closed before the file is read, so a test calls this after its last request.
    client_->rtspLog.Close();
    return RtspLogLinesAfterHead(path_);
  }

  compat::testing::TempDir folder_;
  std::string path_;
};

TEST_F(RtspPlayLogTest, ReplayHeadersAndTheirLogLines) {
  client_->settings.onvifReplay = true;
  client_->settings.rateControlNo = true;
  client_->sessionId = "s";
  const std::string play = client_->BuildPlayRequest();
  // Require and Range follow the Session line in this order, and Rate-Control comes last.
  EXPECT_NE(play.find("Session: s\r\nRequire: onvif-replay\r\nRange: npt=0.000-\r\nRate-Control: no\r\n\r\n"),
            std::string::npos)
      << play;
  client_->settings.rateControlNo = false;
  EXPECT_EQ(client_->BuildPlayRequest().find("Rate-Control"), std::string::npos);
  client_->blockSize = 1400;
  const std::string setup = client_->BuildVideoSetupRequest();
  EXPECT_NE(setup.find("interleaved=0-1\r\nBlocksize: 1400\r\nRequire: onvif-replay\r\n\r\n"), std::string::npos)
      << setup;
  client_->settings.transport = RtspTransport::Multicast;
  // The block size is still 1400, but a multicast SETUP leaves the header out and, as the list
  // below shows, logs nothing about it.
  EXPECT_EQ(client_->BuildVideoSetupRequest().find("Blocksize"), std::string::npos);
  // Each PLAY logs three lines, the second one noting that Rate-Control was left out. The SETUP
  // requests add just the Blocksize line; their Require header is not logged.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Use: Require: onvif-replay at PLAY Command.",
                            "Use: Range: npt=0.000- at PLAY Command.",
                            "Use: Rate-Control: no at PLAY Command.",
                            "Use: Require: onvif-replay at PLAY Command.",
                            "Use: Range: npt=0.000- at PLAY Command.",
                            "Use: NO Rate-Control: no at PLAY Command.",
                            "Blocksize send in SETUP with: Blocksize: 1400",
                        }));
}

}  // namespace
}  // namespace Zantor
