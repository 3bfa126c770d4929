// The UDP socket pair (RTP and RTCP) that a unicast SETUP announces.
#include <netinet/in.h>
#include <sys/socket.h>

#include "framework/base/exception.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

IPAddress AnyAddress(int32_t port) {
  const std::string text = "0.0.0.0:" + std::to_string(port);
  return IPAddress(std::u16string(text.begin(), text.end()));
}

// The bound local port, or -1 (no socket, not bound, or the query failed).
int32_t BoundPort(const ReferencePointer<UDPSocketBase>& socket) {
  if (!socket || socket->Handle() < 0) return -1;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket->Handle(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  const int32_t port = ntohs(address.sin_port);
  return port == 0 ? -1 : port;
}

void SetReceiveBuffer(const UDPSocketBase& socket, int32_t size) {
  if (setsockopt(socket.Handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) ReportSetsockoptError();
}

}  // namespace

bool RtspClient::CreateUdpSocketPair(Medium medium, int32_t rtp_port, int32_t rtcp_port) {
  const bool video = medium == Medium::Video;
  ReferencePointer<UDPSocketBase>& rtp = video ? videoRtpSocket : audioRtpSocket;
  ReferencePointer<UDPSocketBase>& rtcp = video ? videoRtcpSocket : audioRtcpSocket;
  const bool automatic = rtp_port == 0 || rtcp_port == 0;
  if (automatic) rtp_port = rtcp_port = 0;
  rtp = nullptr;
  rtcp = nullptr;
  try {
    rtp = new UDPSocketBase;
    rtcp = new UDPSocketBase;
    SetReceiveBuffer(*rtp, socketReceiveBufferSize);
    SetReceiveBuffer(*rtcp, socketReceiveBufferSize);
    rtp->Bind(AnyAddress(rtp_port));
    // The system picks ports at random here: an automatic pair asks for the
    // port after the RTP port first, as a system that counts ports up gives it.
    const int32_t next = BoundPort(rtp) + 1;
    bool bound = false;
    if (automatic && next > 1 && next <= 65535) {
      try {
        rtcp->Bind(AnyAddress(next));
        bound = true;
      } catch (const ZantorException&) {
      }
    }
    if (!bound) rtcp->Bind(AnyAddress(rtcp_port));
  } catch (const ZantorException&) {
  }
  int32_t& rtp_out = video ? media.videoRtpPort : media.audioRtpPort;
  int32_t& rtcp_out = video ? media.videoRtcpPort : media.audioRtcpPort;
  rtp_out = BoundPort(rtp);
  rtcp_out = BoundPort(rtcp);
  return true;
}

}  // namespace Zantor
