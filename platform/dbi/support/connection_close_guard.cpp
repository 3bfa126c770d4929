#include "platform/dbi/support/connection_close_guard.h"

#include "framework/comm/tcp_socket.h"

TAcceptedConnection::TAcceptedConnection(Zantor::TCPAsyncSocket* socket) : socket_(socket) {
  if (socket_) socket_->SetConnected();
}

TAcceptedConnection::~TAcceptedConnection() = default;

void ConnectionCloseGuard::Release() {
  if (!Connection) return;
  if (!Keep) {
    if (Zantor::TCPAsyncSocket* stream = Connection->GetHelperObject()) stream->Close();
  }
  Connection.Release();
}
