#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"
#include "framework/rtsp/tests/rtsp_udp_peer.h"
#include "framework/rtsp/tests/rtsp_test_buffers.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

// A sender report (7 words after the header) and an SDES chunk.
const Bytes kSenderReport = {0x80, 0xC8, 0x00, 0x06, 1, 2, 3, 4, 0xE0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kSdes = {0x81, 0xCA, 0x00, 0x02, 1, 2, 3, 4, 1, 1, 'x', 0};
const Bytes kBye = {0x81, 0xCB, 0x00, 0x01, 1, 2, 3, 4};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Records the RTP datagrams handed on and the steps reported.
class SocketClient : public RtspClient {
 public:
  void OnStep(const Buffer::PtrType& /*buffer*/, RtspStep step, int32_t /*timestamp*/) override {
    steps.push_back(step);
  }
  bool ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length) override {
    const uint32_t size = length == 0 ? buffer.DataSize() - offset : length;
    rtp.emplace_back(buffer.Data() + offset, buffer.Data() + offset + size);
    return true;
  }
  std::vector<RtspStep> steps;
  std::vector<Bytes> rtp;
};

class RtspMediaSocketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, RtspClient::kMulticastKey, &multicast_);
    // By address, and the loopback address is never joined: no join leaves the machine.
    multicast_.WriteString("ChooseNetworkcard", "127.0.0.1");
    log_ = OpenCamLog(*client_, logs_.path(), true);
    client_->hostText.clear();
  }
  // Sockets on a free port pair for video (and audio), registered.
  void OpenPorts(bool audio = false) {
    const int video = UdpPeer::FreePortPair();
    client_->media.videoRtpPort = video;
    client_->media.videoRtcpPort = video + 1;
    if (audio) {
      const int second = UdpPeer::FreePortPair();
      client_->settings.noAudio = false;
      client_->audioAnnounced = true;
      client_->media.audioRtpPort = second;
      client_->media.audioRtcpPort = second + 1;
    }
    client_->OpenMediaSockets();
  }
  std::vector<std::string> LogLines() { return RtspLogLinesAfterHead(log_); }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir logs_;
  compat::RegistryKey multicast_;
  ReferencePointer<SocketClient> client_{new SocketClient()};
  std::string log_;
};

TEST(RtspMulticastCards, ChoiceByPositionOrAddress) {
  const std::vector<std::string> list = {"127.0.0.1", "10.0.0.5", "192.168.7.2", "10.1.1.1"};
  struct Case {
    const char* choice;
    std::vector<std::string> chosen;
  } cases[] = {
      {"", {"10.0.0.5", "192.168.7.2", "10.1.1.1"}},
      // The loopback entry counts in the numbering but is never chosen.
      {"1", {"10.0.0.5"}},
      {"2", {"192.168.7.2"}},
      {"0", {}},
      {"9", {}},
      {"-1", {"10.0.0.5", "192.168.7.2", "10.1.1.1"}},
      {"2nd card", {"192.168.7.2"}},
      {"eth0", {}},
      {"192.168.7.2", {"192.168.7.2"}},
      {"127.0.0.1", {}},
      {"10.9.9.9", {}},
      // Not a dotted address: its leading number is a position.
      {"3.1", {"10.1.1.1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtspClient::ChooseMulticastInterfaces(list, c.choice), c.chosen) << c.choice;
  }
}

TEST_F(RtspMediaSocketsTest, OpenedSocketsAreConfiguredBoundAndRegistered) {
  multicast_.DeleteValue("ChooseNetworkcard");
  client_->media.videoAddress = "";  // no group: every join is refused before it leaves the machine
  client_->socketReceiveBufferSize = 300000;
  client_->multicastTtl = 3;
  OpenPorts(true);
  ASSERT_EQ(client_->waitHandles.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(client_->waitIndexes.begin(), client_->waitIndexes.end()),
            (std::vector<int32_t>{0, 1, 2, 3, -1, -1, -1}));
  const int ports[] = {client_->media.videoRtpPort, client_->media.videoRtcpPort, client_->media.audioRtpPort,
                       client_->media.audioRtcpPort};
  const ReferencePointer<UDPSocketBase> sockets[] = {client_->videoRtpSocket, client_->videoRtcpSocket,
                                                     client_->audioRtpSocket, client_->audioRtcpSocket};
  for (size_t i = 0; i < 4; ++i) {
    const int handle = sockets[i]->Handle();
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohs(bound.sin_port), ports[i]);
    EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY));
    int value = 0;
    length = sizeof value;
    getsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &value, &length);
    EXPECT_EQ(value, 1);
    getsockopt(handle, IPPROTO_IP, IP_MULTICAST_TTL, &value, &length);
    EXPECT_EQ(value, 3);
    getsockopt(handle, SOL_SOCKET, SO_RCVBUF, &value, &length);
    EXPECT_GE(value, 300000);  // the system doubles what it is given
  }
  // Both multicast values are written back, with their defaults.
  std::string choice = "unset";
  uint32_t igmp_v3 = 0;
  EXPECT_EQ(multicast_.ReadString("ChooseNetworkcard", &choice), compat::RegistryStatus::kOk);
  EXPECT_EQ(choice, "");
  EXPECT_EQ(multicast_.ReadDword("UseIGMPv3insteadOfIGMPv2", &igmp_v3), compat::RegistryStatus::kOk);
  EXPECT_EQ(igmp_v3, 1u);

  // Without both video ports nothing is opened or registered.
  client_->media.videoRtcpPort = 0;
  EXPECT_TRUE(client_->OpenMediaSockets().empty());
  EXPECT_EQ(client_->waitIndexes[0], -1);
}

TEST_F(RtspMediaSocketsTest, AudioOnlyWithItsPortsAndWithoutNoAudio) {
  struct Case {
    bool noAudio;
    bool announced;
    int32_t rtcpPort;
    size_t handles;
  } cases[] = {{false, true, 1, 4}, {true, true, 1, 2}, {false, false, 1, 2}, {false, true, 0, 2}};
  for (const Case& c : cases) {
    OpenPorts(true);
    client_->settings.noAudio = c.noAudio;
    client_->audioAnnounced = c.announced;
    if (c.rtcpPort == 0) client_->media.audioRtcpPort = 0;
    EXPECT_EQ(client_->OpenMediaSockets().size(), c.handles) << c.noAudio << c.announced << c.rtcpPort;
  }
}

TEST_F(RtspMediaSocketsTest, DatagramsAreFilteredByADottedHostText) {
  struct Case {
    const char* hostText;
    bool fromFirst;
    bool fromSecond;
  } cases[] = {
      {"", true, true},
      {"127.0.0.1", true, false},
      {"127.0.0.2", false, true},
      // A host name: any sender.
      {"camera.example", true, true},
  };
  for (const Case& c : cases) {
    OpenPorts();
    client_->rtp.clear();
    client_->hostText = c.hostText;
    UdpPeer first("127.0.0.1");
    UdpPeer second("127.0.0.2");
    first.SendTo(client_->media.videoRtpPort, {0x80, 1});
    second.SendTo(client_->media.videoRtpPort, {0x80, 2});
    client_->OnVideoRtpSocket();
    client_->OnVideoRtpSocket();
    std::vector<Bytes> expected;
    if (c.fromFirst) expected.push_back({0x80, 1});
    if (c.fromSecond) expected.push_back({0x80, 2});
    EXPECT_EQ(client_->rtp, expected) << c.hostText;
    EXPECT_EQ(WideToAnsi(client_->udpSenderAddress.GetText()), "127.0.0.2:" + std::to_string(second.Port()));
  }
}

TEST_F(RtspMediaSocketsTest, SenderReportsAreAnsweredFromTheRtcpSocketToTheSender) {
  OpenPorts(true);
  UdpPeer sender;
  struct Case {
    const char* name;
    Bytes datagram;
    bool sendRtcp;
    bool answered;
  } cases[] = {
      {"SR and SDES", Join({kSenderReport, kSdes}), true, true},
      {"SDES alone", kSdes, true, false},
      {"no version 2", Join({{0x40}, kSenderReport}), true, false},
      {"SR without sending", kSenderReport, false, false},
  };
  for (const bool audio : {false, true}) {
    for (const Case& c : cases) {
      client_->settings.sendRtcp = c.sendRtcp;
      const int port = audio ? client_->media.audioRtcpPort : client_->media.videoRtcpPort;
      sender.SendTo(port, c.datagram);
      audio ? client_->OnAudioRtcpSocket() : client_->OnVideoRtcpSocket();
      int from = 0;
      EXPECT_EQ(sender.Received(&from), c.answered ? kReceiverReport : Bytes()) << c.name << audio;
      if (c.answered) {
        EXPECT_EQ(from, port) << c.name;
      }
      EXPECT_EQ(sender.Received(), Bytes()) << c.name;
    }
  }
  EXPECT_TRUE(client_->rtp.empty());
}

TEST_F(RtspMediaSocketsTest, AHandlerWithoutItsSocketDoesNothing) {
  client_->OnAudioRtpSocket();
  client_->OnVideoRtcpSocket();
  EXPECT_TRUE(client_->rtp.empty());
  EXPECT_TRUE(client_->steps.empty());
}

TEST_F(RtspMediaSocketsTest, StopFoundAfterAnotherEntryEndsTheLoopWithTheScanLine) {
  OpenPorts();
  UdpPeer sender;
  sender.SendTo(client_->media.videoRtpPort, {0x80, 9});
  client_->Stop();
  client_->streaming = true;
  client_->ReceiveUDPStream();
  EXPECT_EQ(client_->rtp, std::vector<Bytes>{Bytes({0x80, 9})});
  EXPECT_EQ(client_->steps, std::vector<RtspStep>{RtspStep::TeardownSend});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"MrvServer requested thread to stop!", "TEARDOWN was send.",
                                                  "Exit ReceiveUDPStream()"}));
  EXPECT_FALSE(client_->videoRtpSocket);
  EXPECT_FALSE(client_->videoRtcpSocket);
  EXPECT_TRUE(client_->waitHandles.empty());
}

TEST_F(RtspMediaSocketsTest, StopAloneIsHandledAsTheSignalledEntry) {
  OpenPorts();
  client_->Stop();
  client_->streaming = true;
  client_->ReceiveUDPStream();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"PlxServer requested thread to stop!", "TEARDOWN was send.",
                                                  "Exit ReceiveUDPStream()"}));
  EXPECT_FALSE(client_->streaming);
}

TEST_F(RtspMediaSocketsTest, SilenceEndsTheLoopAsAConnectionIssue) {
  OpenPorts();
  client_->receiveTimeoutMs = 30;
  client_->streaming = true;
  client_->ReceiveUDPStream();
  EXPECT_EQ(client_->lastStep, RtspStep::ConnectionIssue);
  EXPECT_EQ(client_->steps, std::vector<RtspStep>{RtspStep::TeardownSend});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"WaitIndex at ReceiveUDPStream() was INFINITE",
                                                  "TEARDOWN was send.", "Exit ReceiveUDPStream()"}));
}

TEST_F(RtspMediaSocketsTest, StreamsWithoutPictureTimeOutWaitWithoutEnd) {
  struct Case {
    int32_t streamType;
    RtspTransport transport;
    int32_t timeout;
  } cases[] = {{7, RtspTransport::Multicast, -1},
               {5, RtspTransport::ParametersWithoutSockets, -1},
               {5, RtspTransport::Multicast, 10000}};
  for (const Case& c : cases) {
    client_->receiveTimeoutMs = 10000;
    client_->streamType = c.streamType;
    client_->settings.transport = c.transport;
    client_->Stop();
    client_->streaming = true;
    client_->ReceiveUDPStream();
    EXPECT_EQ(client_->receiveTimeoutMs, c.timeout) << c.streamType;
  }
}

TEST_F(RtspMediaSocketsTest, RtcpCompoundWalk) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t offset;
    uint32_t length;
    bool senderReport;
  } cases[] = {
      {"SR", kSenderReport, 0, 0, true},
      {"SDES then SR", Join({kSdes, kSenderReport}), 0, 0, true},
      {"RR", kReceiverReport, 0, 0, false},
      {"bad first byte ends the walk", Join({{0xC0, 0xCA, 0, 0}, kSenderReport}), 0, 0, false},
      {"length word skips the SR", Join({{0x80, 0xCA, 0x00, 0x07}, kSenderReport}), 0, 0, false},
      {"SR inside the window", Join({{9, 9, 9}, kSenderReport, kSdes}), 3, 28, true},
      {"window ends before the SR", Join({kSdes, kSenderReport}), 0, 12, false},
      {"header cut off", {0x80, 0xC8, 0x00}, 0, 0, false},
      // Truncated after the header: the unused NTP fields are not read.
      {"short SR", {0x80, 0xC8, 0x00, 0x06}, 0, 0, true},
      {"offset at the end", kSenderReport, 28, 0, false},
  };
  for (const Case& c : cases) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    buffer->Append(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(client_->ProcessRtcpPacket(*buffer, c.offset, c.length), c.senderReport) << c.name;
  }
  EXPECT_TRUE(client_->steps.empty());
  EXPECT_TRUE(client_->streaming);
}

TEST_F(RtspMediaSocketsTest, ByeEndsTheStreamWithADirectReconnect) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  const Bytes compound = Join({kSenderReport, kBye});
  buffer->Append(compound.data(), compound.size());
  client_->streaming = true;
  EXPECT_TRUE(client_->ProcessRtcpPacket(*buffer, 0, 0));
  EXPECT_FALSE(client_->streaming);
  EXPECT_TRUE(client_->reconnectDirectly);
  EXPECT_EQ(client_->steps, std::vector<RtspStep>{RtspStep::TeardownSend});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"BYE command from camera was received!", "TEARDOWN was send."}));
}

TEST_F(RtspMediaSocketsTest, ReceiverReportBytes) {
  const Buffer::PtrType report = client_->BuildReceiverReport();
  EXPECT_EQ(Bytes(report->Data(), report->Data() + report->DataSize()), kReceiverReport);
  EXPECT_NE(client_->BuildReceiverReport().Get(), report.Get());
}

}  // namespace
}  // namespace Zantor
