#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/comm/thread.h"

// The server side: a listener on a set of ports (all local IPv4 addresses)
// that blocks until a connection can be accepted or a stop is asked, and the
// raw listener that runs one in a thread of its own.

namespace Zantor {

class TCPAsyncSocket;

class TCPReceivedConnectionRequest : public ReferenceBaseClass<> {
 public:
  // An empty request (nothing accepted).
  TCPReceivedConnectionRequest() = default;
  TCPReceivedConnectionRequest(int socket, int32_t port, const sockaddr* peer, socklen_t length);
  ~TCPReceivedConnectionRequest() override;

  int Socket() const { return socket_; }
  int32_t Status() const { return status_; }
  int32_t Port() const { return port_; }
  const IPAddress& PeerAddress() const { return peer_; }
  // Hands the accepted socket over (the request keeps none afterwards).
  int TakeSocket();
  // The request's socket object, made on first use (connected).
  TCPAsyncSocket* GetSocket();
  // The socket object leaves the request (the caller owns it).
  TCPAsyncSocket* TakeSocketObject();

 private:
  int socket_ = -1;
  int32_t status_ = -1;
  int32_t port_ = -1;
  IPAddress peer_;
  TCPAsyncSocket* object_ = nullptr;
};

class TCPListenSocketRefcounted : public ReferenceBaseClass<> {
 public:
  explicit TCPListenSocketRefcounted(int32_t port);
  ~TCPListenSocketRefcounted() override;

  bool Listen();
  ReferencePointer<TCPReceivedConnectionRequest> Accept();
  int Handle() const { return socket_; }
  int32_t Port() const { return port_; }
  bool Listening() const { return listening_; }

 private:
  bool Bind();

  int socket_ = -1;
  int32_t port_;
  bool bound_ = false;
  bool listening_ = false;
};

struct TCPListenerResult {
  static constexpr int32_t kConnection = 0;
  static constexpr int32_t kStop = 1;
  static constexpr int32_t kTimeout = 2;

  ReferencePointer<TCPReceivedConnectionRequest> request;
  int32_t kind = kStop;
  int32_t port = -1;
};

class TCPListener {
 public:
  class TCPListenerAbandonedException : public ZantorException {
   public:
    TCPListenerAbandonedException() : ZantorException(std::string(), 0, 0) {}
  };

  TCPListener();
  ~TCPListener();
  TCPListener(const TCPListener&) = delete;
  TCPListener& operator=(const TCPListener&) = delete;

  // Port 0 asks for a free port, bound at once.
  void AddPort(int32_t port);
  const std::set<int32_t>& Ports() const { return ports_; }
  // Kind 0 with a request, 1 stop, 2 time-out (compat::kInfinite: no time-out).
  TCPListenerResult WaitForConnection(int timeout_ms = compat::kInfinite);
  void Stop();

 private:
  bool Rebuild();

  std::set<int32_t> ports_;
  std::vector<ReferencePointer<TCPListenSocketRefcounted>> sockets_;
  compat::Event stop_event_{compat::EventReset::kAuto};
  bool up_to_date_ = false;
};

class RawTCPListenThread;

using RawTCPListenerCallback = void (*)(void* context, ReferencePointer<TCPReceivedConnectionRequest> request,
                                        int32_t port);

class RawTCPListener : public ReferenceBaseClass<> {
 public:
  RawTCPListener(int32_t port, void* context, RawTCPListenerCallback callback);
  ~RawTCPListener() override;

 private:
  ReferencePointer<RawTCPListenThread> thread_;
  int32_t port_;
  void* context_;
  RawTCPListenerCallback callback_;
};

class RawTCPListenThread : public Thread {
 public:
  RawTCPListenThread(int32_t port, void* context, RawTCPListenerCallback callback);
  void ThreadMain() override;
  void OnControlEvent(int32_t code) override;

 private:
  TCPListener listener_;
  void* context_;
  RawTCPListenerCallback callback_;
  int32_t port_;
};

}  // namespace Zantor
