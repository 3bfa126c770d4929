#include "framework/comm/udp_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "compat/socket_errors.h"
#include "framework/base/debug_out.h"

namespace Zantor {

namespace {

constexpr const char* kSource = "UDPSocket";
constexpr int32_t kBindOperation = 4;
constexpr int32_t kWsaENotSock = 10038;
constexpr int32_t kWsaEMsgSize = 10040;
constexpr int32_t kWsaEOpNotSupp = 10045;

DebugOut Line() { return DebugOut(kSource, kDebugOutDebug, kOutputActive); }

}  // namespace

UDPSocketBase::UDPSocketBase() {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket_ < 0) Line() << "SocketError";
}

UDPSocketBase::~UDPSocketBase() {
  if (socket_ >= 0) ::close(socket_);
}

void UDPSocketBase::Bind(const IPAddress& address) {
  local_address_ = address;
  if (socket_ < 0) throw UDPException(kBindOperation, "Exception in UDPSocketBase::Bind", kWsaENotSock);
  if (::bind(socket_, address.Address(), static_cast<socklen_t>(address.AddressLength())) != 0) {
    throw UDPException(kBindOperation, "Exception in UDPSocketBase::Bind", compat::LastSocketError());
  }
}

void UDPSocketBase::SendTo(const IPAddress& address, const void* data, uint32_t length) {
  if (socket_ >= 0 && ::sendto(socket_, data, length, MSG_NOSIGNAL, address.Address(),
                               static_cast<socklen_t>(address.AddressLength())) >= 0) {
    return;
  }
  const int32_t error = socket_ < 0 ? kWsaENotSock : compat::LastSocketError();
  if (error == kWsaEMsgSize) {
    Line() << " Sendtot error WSAEMSGSIZE";
  } else if (error == kWsaEOpNotSupp) {
    Line() << " Sendtot error WSAEOPNOTSUPP";
  }
}

int32_t UDPSocketBase::StartReceive() {
  if (socket_ < 0) return kUdpSocketError;
  pollfd item{socket_, POLLIN, 0};
  return ::poll(&item, 1, 0) == 1 ? 0 : kUdpSocketError;
}

bool UDPSocketBase::GetReceived(Buffer& buffer, IPAddress& sender) {
  buffer.Clear();
  int32_t error = kWsaENotSock;
  if (socket_ >= 0) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    ssize_t received;
    do {
      // MSG_TRUNC gives the datagram's whole length, so a longer one is seen; a
      // readiness without a datagram (one dropped by the stack) must not block.
      received = ::recvfrom(socket_, receive_buffer_, sizeof receive_buffer_, MSG_TRUNC | MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&from), &from_length);
    } while (received < 0 && errno == EINTR);
    if (received >= 0 && static_cast<size_t>(received) <= sizeof receive_buffer_) {
      sender = IPAddress(reinterpret_cast<const sockaddr*>(&from), from_length);
      buffer.Append(receive_buffer_, static_cast<size_t>(received));
      return true;
    }
    error = received < 0 ? compat::LastSocketError() : kWsaEMsgSize;
  }
  Line() << "WSAGetOverlappedResult failed " << error;
  return false;
}

void ReportSetsockoptError() {
  const int32_t error = compat::LastSocketError();
  Line() << "Error setsockopt: " << error;
}

}  // namespace Zantor
