#pragma once

#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/packet_interfaces.h"

// The client end of a framework connection: a main connection to a server
// (its communication thread, its channel 0 and a ClientCommunication that
// answers what the server sends unasked) or a logical channel opened over one.
// Requests go through Connection(); creation reports failure through
// IsConnected, never by an exception.

namespace Zantor {

class TCPReceivedConnectionRequest;

namespace Client {

class ClientLogicalChannelException : public ZantorException {
 public:
  ClientLogicalChannelException()
      : ZantorException("Open new logical channel failed: main connection not established", 0, 0) {}
};

class ClientConnectionException : public ZantorException {
 public:
  explicit ClientConnectionException(const char* message) : ZantorException(message, 0, 0) {}
};

class ClientConnection : public ReferenceBaseClass<> {
 public:
  static constexpr int32_t kDefaultPort = 13003;
  static constexpr int32_t kMainConnection = -1;
  // How long a disconnect waits for what is queued to be written.
  static constexpr int kSendTimeoutMs = 5000;

  // Why a creation gave no connection.
  enum class Failure { kNone, kNotConnected, kKeyExchange };

  // "host" or "host:port" (default port 13003).
  static ReferencePointer<ClientConnection> ConnectToServer(const std::u16string& host, CryptAlgorithm algorithm);
  // Algorithm 0 runs the key exchange with 2, 1 runs none.
  static ReferencePointer<ClientConnection> ConnectToAddress(const IPAddress& address, CryptAlgorithm algorithm);
  // A connection a listener accepted; the peer runs the key exchange against
  // `cipher` (null: a new one). A null request gives null.
  static ReferencePointer<ClientConnection> CreateOnAcceptedConnection(
      TCPReceivedConnectionRequest* request, const ReferencePointer<CommunicationCryptHelper>& cipher);

  ~ClientConnection() override;

  // Opens a channel at the server for the handler. Raises
  // ClientLogicalChannelException when this connection or the new channel is
  // not connected; passes on the channel list's exceptions.
  ReferencePointer<ClientConnection> OpenLogicalChannel(uint8_t handler, const std::string& description,
                                                        ValueList& request, ValueList* answer = nullptr);
  // Closes this logical channel at both ends; false for a main connection or
  // when not connected. Afterwards the object holds neither thread nor connection.
  bool CloseLogicalChannel(ValueList& request, ValueList& answer);

  // Raise ClientConnectionException without a connection.
  compat::Event* NewBuffersReceivedEvent();
  compat::Event* ShouldTerminateEvent();

  bool IsConnected() const;
  // True once everything queued on the connection's thread (all its channels)
  // has been written to the socket; false without a thread or connection,
  // when the connection ends first or the time-out (compat::kInfinite: none) passes.
  bool WaitSent(int timeout_ms) const;
  // A logical channel is closed; a main connection first writes what its
  // channels queued (waiting up to `send_wait_ms`; what is left then is
  // counted in a warning of the debug output), then its thread is stopped
  // and awaited.
  void Disconnect(int send_wait_ms = kSendTimeoutMs);

  // Null when there is no connection.
  IPacketHandling* Connection() const { return connection_.Get(); }
  ReferencePointer<CommunicationThread> GetThread() const { return thread_; }
  int32_t HandlerNumber() const { return handler_; }
  Failure GetFailure() const { return failure_; }

 private:
  ClientConnection(const ReferencePointer<BufferPool>& pool, IPacketHandling* connection,
                   const ReferencePointer<CommunicationThread>& thread, int32_t handler);

  static ReferencePointer<IPacketSendOnly> CreateConnectedCommunication(const IPAddress& address,
                                                                        ReferencePointer<CommunicationThread>& thread,
                                                                        CryptAlgorithm algorithm, Failure& failure);
  static ReferencePointer<IPacketSendOnly> CreateAcceptedCommunication(
      TCPReceivedConnectionRequest& request, ReferencePointer<CommunicationThread>& thread,
      const ReferencePointer<CommunicationCryptHelper>& cipher);
  static ReferencePointer<ClientConnection> Wrap(const ReferencePointer<IPacketSendOnly>& connection,
                                                 const ReferencePointer<CommunicationThread>& thread);

  ReferencePointer<BufferPool> pool_;
  ReferencePointer<IPacketHandling> connection_;
  ReferencePointer<CommunicationThread> thread_;
  int32_t handler_;
  Failure failure_ = Failure::kNone;
};

}  // namespace Client
}  // namespace Zantor
