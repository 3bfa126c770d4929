#pragma once

#include <memory>

#include "framework/base/reference.h"

namespace Zantor {
class TCPAsyncSocket;
}  // namespace Zantor

// An accepted connection as a listener's work item holds it: counted, owning
// its stream object.
class TAcceptedConnection : public Zantor::ReferenceBaseClass<> {
 public:
  // Takes the connected socket over.
  explicit TAcceptedConnection(Zantor::TCPAsyncSocket* socket);
  ~TAcceptedConnection() override;

  Zantor::TCPAsyncSocket* GetHelperObject() const { return socket_.get(); }

 private:
  std::unique_ptr<Zantor::TCPAsyncSocket> socket_;
};

// Closes an accepted connection at the end of its service unless Keep is set.
struct ConnectionCloseGuard {
  explicit ConnectionCloseGuard(TAcceptedConnection* connection) : Connection(connection) {}
  ~ConnectionCloseGuard() { Release(); }
  ConnectionCloseGuard(const ConnectionCloseGuard&) = delete;
  ConnectionCloseGuard& operator=(const ConnectionCloseGuard&) = delete;

  // Unless Keep is set, the stream is shut down both ways and closed (a
  // waiting transfer wakes); then the reference goes.
  void Release();

  Zantor::ReferencePointer<TAcceptedConnection> Connection;
  bool Keep = false;
};
