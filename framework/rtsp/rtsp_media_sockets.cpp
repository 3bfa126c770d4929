// The UDP sockets of a stream: opening with the multicast joins, the receive
// loop over them and the handlers of their datagrams.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "framework/base/registry.h"
#include "framework/base/text_convert.h"
#include "framework/comm/socket_utils.h"
#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

IPAddress AnyAddress(int32_t port) {
  const std::string text = "0.0.0.0:" + std::to_string(port);
  return IPAddress(std::u16string(text.begin(), text.end()));
}

void SetOption(const UDPSocketBase& socket, int level, int name, int value) {
  if (setsockopt(socket.Handle(), level, name, &value, sizeof value) != 0) ReportSetsockoptError();
}

in_addr Ipv4(const std::string& dotted) {
  in_addr address{};
  inet_pton(AF_INET, dotted.c_str(), &address);
  return address;
}

// A source-specific join when `source` is not empty, else an any-source one;
// a refusal goes to the debug output.
void Join(const UDPSocketBase& socket, const std::string& group, const std::string& source,
          const std::string& interface) {
  int result;
  if (!source.empty()) {
    ip_mreq_source request{};
    request.imr_multiaddr = Ipv4(group);
    request.imr_sourceaddr = Ipv4(source);
    request.imr_interface = Ipv4(interface);
    result = setsockopt(socket.Handle(), IPPROTO_IP, IP_ADD_SOURCE_MEMBERSHIP, &request, sizeof request);
  } else {
    ip_mreq request{};
    request.imr_multiaddr = Ipv4(group);
    request.imr_interface = Ipv4(interface);
    result = setsockopt(socket.Handle(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
  }
  if (result != 0) ReportSetsockoptError();
}

// The leading decimal number of the text, as a C conversion reads it (0 for none).
int32_t LeadingNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{INT32_MAX} + 1);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

bool IsRtspTransport(RtspTransport transport) {
  return transport != RtspTransport::ParametersMulticast && transport != RtspTransport::ParametersUnicast &&
         transport != RtspTransport::ParametersWithoutSockets;
}

}  // namespace

bool RtspClient::AudioInUse() const {
  return !settings.noAudio && audioAnnounced && media.audioRtpPort >= 1 && media.audioRtcpPort >= 1;
}

ReferencePointer<UDPSocketBase>& RtspClient::MediaSocket(size_t position) {
  switch (position) {
    case kWaitVideoRtp: return videoRtpSocket;
    case kWaitVideoRtcp: return videoRtcpSocket;
    case kWaitAudioRtp: return audioRtpSocket;
    default: return audioRtcpSocket;
  }
}

void RtspClient::RegisterMediaSocket(size_t position) {
  const ReferencePointer<UDPSocketBase> socket = MediaSocket(position);
  if (!socket || socket->Handle() < 0) return;
  waitIndexes[position] = static_cast<int32_t>(waitHandles.size());
  waitHandles.push_back(socket->ReceiveWaitable());
  socket->StartReceive();
}

std::vector<std::string> RtspClient::ChooseMulticastInterfaces(const std::vector<std::string>& local_addresses,
                                                                const std::string& choose_networkcard) {
  const int32_t card = choose_networkcard.empty() ? -1 : LeadingNumber(choose_networkcard);
  const bool by_address = IsDottedIPv4(choose_networkcard);
  std::vector<std::string> chosen;
  for (size_t i = 0; i < local_addresses.size(); ++i) {
    const std::string& address = local_addresses[i];
    if (address == kLoopback) continue;
    if (by_address ? address == choose_networkcard : card == -1 || static_cast<int64_t>(card) == int64_t(i)) {
      chosen.push_back(address);
    }
  }
  return chosen;
}

void RtspClient::JoinMulticastGroups(bool audio) {
  std::string choice;
  bool igmp_v3 = true;
  {
    const TWindowsRegistry reader(kLocalMachine, std::string_view(kMulticastKey), kKeyRead);
    if (reader.ReadString("", "ChooseNetworkcard", choice) == 0) choice.clear();
    const RegistryKey key(kMulticastKey);
    key.ReadBool("", "UseIGMPv3insteadOfIGMPv2", igmp_v3, true);
    TWindowsRegistry(kLocalMachine, std::string_view(kMulticastKey), kKeyWrite, true)
        .WriteString("", "ChooseNetworkcard", choice);
    key.WriteInteger("", "UseIGMPv3insteadOfIGMPv2", igmp_v3 ? 1 : 0);
  }

  LocalAddressList list;
  list.Refresh();
  std::vector<std::string> addresses;
  for (const EndpointText& entry : list.Entries()) addresses.emplace_back(entry.full.begin(), entry.full.end());

  // The source of a source-specific join is the camera; a host name stands for its address.
  std::string source;
  if (igmp_v3 && !hostText.empty()) {
    source = IsDottedIPv4(hostText) ? hostText : IPAddress(AnsiToWide(hostText + ":0")).IPv4Text();
  }
  for (const std::string& interface : ChooseMulticastInterfaces(addresses, choice)) {
    Join(*videoRtpSocket, media.videoAddress, source, interface);
    Join(*videoRtcpSocket, media.videoAddress, source, interface);
    if (audio) {
      Join(*audioRtpSocket, media.audioAddress, source, interface);
      Join(*audioRtcpSocket, media.audioAddress, source, interface);
    }
  }
}

std::vector<compat::Waitable> RtspClient::OpenMediaSockets() {
  waitHandles.clear();
  waitIndexes.fill(-1);
  const bool audio = AudioInUse();
  videoRtpSocket = new UDPSocketBase;
  videoRtcpSocket = new UDPSocketBase;
  if (audio) {
    audioRtpSocket = new UDPSocketBase;
    audioRtcpSocket = new UDPSocketBase;
  }
  const size_t count = audio ? 4 : 2;
  const auto usable = [&](size_t position) { return MediaSocket(position)->Handle() >= 0; };
  bool ready = usable(kWaitVideoRtp) && usable(kWaitVideoRtcp) && media.videoRtpPort > 0 && media.videoRtcpPort > 0;
  if (audio) ready = ready && usable(kWaitAudioRtp) && usable(kWaitAudioRtcp);
  if (!ready) return waitHandles;

  const int32_t ports[] = {media.videoRtpPort, media.videoRtcpPort, media.audioRtpPort, media.audioRtcpPort};
  for (size_t position = 0; position < count; ++position) {
    if (!udpReceiveBuffers[position]) udpReceiveBuffers[position] = NewPooledBuffer(kUdpReceiveSize);
    udpReceiveBuffers[position]->Clear();
    const UDPSocketBase& socket = *MediaSocket(position);
    SetOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, multicastTtl);
    SetOption(socket, SOL_SOCKET, SO_RCVBUF, socketReceiveBufferSize);
    SetOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
  }
  for (size_t position = 0; position < count; ++position) {
    try {
      MediaSocket(position)->Bind(AnyAddress(ports[position]));
    } catch (const ZantorException& error) {
      // The socket stays unbound and receives nothing; the stream ends at its time-out.
      rtspLog.WriteLine(std::string(error.what()) + ", port " + std::to_string(ports[position]), false);
    }
  }
  JoinMulticastGroups(audio);
  for (size_t position = 0; position < count; ++position) RegisterMediaSocket(position);
  return waitHandles;
}

int32_t RtspClient::ReceiveUDPStream() {
  for (Buffer::PtrType& buffer : udpReceiveBuffers) {
    if (!buffer) buffer = NewPooledBuffer(kUdpReceiveSize);
  }
  if (IsRtspTransport(settings.transport) && rtspConnection != nullptr) {
    waitIndexes[kWaitRtspSocket] = static_cast<int32_t>(waitHandles.size());
    waitHandles.push_back(compat::Waitable::Fd(rtspConnection->Handle(), POLLIN | POLLRDHUP));
    waitIndexes[kWaitKeepAlive] = static_cast<int32_t>(waitHandles.size());
    waitHandles.push_back(keepAliveTimer.WaitItem());
  }
  waitIndexes[kWaitStop] = static_cast<int32_t>(waitHandles.size());
  waitHandles.push_back(StopEvent());
  if (streamType == 7 || settings.transport == RtspTransport::ParametersWithoutSockets) {
    receiveTimeoutMs = compat::kInfinite;
  }

  while (streaming) {
    const int index = compat::WaitAny(waitHandles, receiveTimeoutMs);
    if (index == compat::kWaitTimeout) {
      rtspLog.WriteLine("WaitIndex at ReceiveUDPStream() was INFINITE", false);
      Teardown();
      streaming = false;
      lastStep = RtspStep::ConnectionIssue;
      break;
    }
    if (index < 0) {
      // A descriptor of the list went bad: waiting again would return at once.
      rtspLog.WriteLine("Wait failed at ReceiveUDPStream()", false);
      streaming = false;
      break;
    }
    OnWaitIndexSignalled(index);
  }

  rtspLog.WriteLine("Exit ReceiveUDPStream()", false);
  waitHandles.clear();
  waitIndexes.fill(-1);
  videoRtpSocket = nullptr;
  videoRtcpSocket = nullptr;
  audioRtpSocket = nullptr;
  audioRtcpSocket = nullptr;
  if (rtspConnection != nullptr) {
    try {
      lastSocketState = EnumNetworkEvents(rtspConnection->Handle());
    } catch (const ZantorException&) {
    }
  }
  return lastSocketState;
}

void RtspClient::HandleWaitEntry(int32_t index) {
  if (index < 0) return;
  for (size_t position = kWaitVideoRtp; position <= kWaitAudioRtcp; ++position) {
    if (waitIndexes[position] == index) {
      OnMediaSocket(position);
      return;
    }
  }
  if (waitIndexes[kWaitRtspSocket] == index) {
    DoRTSPSocketEvent();
  } else if (waitIndexes[kWaitKeepAlive] == index) {
    OnKeepAliveTimer();
  }
}

void RtspClient::OnWaitIndexSignalled(int32_t index) {
  HandleWaitEntry(index);
  if (index >= 0 && index == waitIndexes[kWaitStop]) {
    rtspLog.WriteLine("PlxServer requested thread to stop!", false);
    Teardown();
    streaming = false;
  }
  // Each entry found signalled is handled at once, so one busy socket does not
  // keep the others waiting. A handler may change the list: it is read anew.
  for (size_t i = 0; i < waitHandles.size(); ++i) {
    const auto entry = static_cast<int32_t>(i);
    if (entry == index) continue;
    const compat::Waitable item = waitHandles[i];
    if (compat::WaitAny({item}, 0) != 0) continue;
    if (entry == waitIndexes[kWaitStop]) {
      rtspLog.WriteLine("MrvServer requested thread to stop!", false);
      Teardown();
      streaming = false;
      break;
    }
    HandleWaitEntry(entry);
  }
}

bool RtspClient::SenderAccepted() const {
  if (hostText.empty() || !IsDottedIPv4(hostText)) return true;
  const std::u16string& sender = udpSenderAddress.GetText();
  const size_t colon = sender.rfind(u':');
  return WideToAnsi(sender.substr(0, colon == std::u16string::npos ? sender.size() : colon)) == hostText;
}

void RtspClient::OnMediaSocket(size_t position) {
  // A handler's report may replace the socket member; this datagram's socket stays.
  const ReferencePointer<UDPSocketBase> socket = MediaSocket(position);
  if (!socket) return;
  Buffer::PtrType& slot = udpReceiveBuffers[position];
  if (!slot) slot = NewPooledBuffer(kUdpReceiveSize);
  const Buffer::PtrType buffer = slot;
  if (socket->GetReceived(*buffer, udpSenderAddress) && SenderAccepted()) {
    if (position == kWaitVideoRtp || position == kWaitAudioRtp) {
      ProcessRtpPacket(*buffer, 0, 0);
    } else if (ProcessRtcpPacket(*buffer, 0, 0) && settings.sendRtcp) {
      const Buffer::PtrType report = BuildReceiverReport();
      if (report && report->DataSize() > 0) socket->SendTo(udpSenderAddress, report->Data(), report->DataSize());
    }
  }
  socket->StartReceive();
}

void RtspClient::OnVideoRtpSocket() {
  OnMediaSocket(kWaitVideoRtp);
}

void RtspClient::OnVideoRtcpSocket() {
  OnMediaSocket(kWaitVideoRtcp);
}

void RtspClient::OnAudioRtpSocket() {
  OnMediaSocket(kWaitAudioRtp);
}

void RtspClient::OnAudioRtcpSocket() {
  OnMediaSocket(kWaitAudioRtcp);
}

void RtspClient::DoRTSPSocketEvent() {
  if (rtspConnection == nullptr) {
    streaming = false;
    return;
  }
  try {
    lastSocketState = EnumNetworkEvents(rtspConnection->Handle());
    if (lastSocketState == 0) {
      rtspLog.WriteLine("Timeout at DoRTSPSocketEvent", false);
      Teardown();
      streaming = false;
    }
    // The readiness of the socket lasts while bytes wait: answers to the
    // keep-alives are read and dropped, else the wait would return at once.
    if (lastSocketState & 1) {
      uint8_t scratch[4096];
      for (int32_t pending = rtspConnection->BytesAvailable(); pending > 0;
           pending = rtspConnection->BytesAvailable()) {
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(pending), sizeof scratch);
        rtspConnection->Receive(scratch, count);
      }
    }
    if ((lastSocketState & 4) && rtspConnection->BytesAvailable() <= 0) streaming = false;
  } catch (const ZantorException&) {
    streaming = false;
  }
}

}  // namespace Zantor
