#pragma once

#include <cstdint>
#include <string>

#include "compat/wait.h"
#include "framework/base/buffer.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/comm/socket_utils.h"

// The framework's IPv4 datagram socket: a blocking send to an address, a bind,
// and one outstanding receive of at most 12000 bytes into the socket's own
// buffer. The owner waits on ReceiveWaitable() (the socket's readiness) and
// then fetches the datagram with GetReceived.

namespace Zantor {

inline constexpr uint32_t kUdpReceiveSize = 12000;
// The result of StartReceive while the receive waits for a datagram.
inline constexpr int32_t kUdpSocketError = -1;

// The failure of Bind (operation 4).
class UDPException : public SocketException {
 public:
  using SocketException::SocketException;
};

class UDPSocketBase : public ReferenceBaseClass<> {
 public:
  UDPSocketBase();
  ~UDPSocketBase() override;

  // Raises UDPException "Exception in UDPSocketBase::Bind".
  void Bind(const IPAddress& address);
  // Never raises; a failed send is lost (two errors are logged).
  void SendTo(const IPAddress& address, const void* data, uint32_t length);
  // 0 when a datagram waits already, else kUdpSocketError (the receive is pending).
  int32_t StartReceive();
  // The datagram of the outstanding receive, once ReceiveWaitable() was ready;
  // false with an empty buffer when there is none, when the receive failed or
  // when the datagram was longer than 12000 bytes.
  bool GetReceived(Buffer& buffer, IPAddress& sender);

  int Handle() const { return socket_; }
  compat::Waitable ReceiveWaitable() const { return compat::Waitable::Readable(socket_); }
  const IPAddress& LocalBoundAddress() const { return local_address_; }

 private:
  uint8_t receive_buffer_[kUdpReceiveSize];
  IPAddress local_address_;
  int socket_ = -1;
};

class UDPSocketPublic : public UDPSocketBase {};

// Writes "Error setsockopt: " and the last socket error; called right after a
// failed setsockopt on a datagram socket.
void ReportSetsockoptError();

}  // namespace Zantor
