#include "platform/dbi/listener/server_listener.h"

using Zantor::ReferencePointer;
using Zantor::TCPReceivedConnectionRequest;

MrvServerListener::MrvServerListener(DBIHandleList& servers, DBIHandleList& setups,
                                     TServerNotificationCallback callback, uintptr_t user)
    : MrvBaseListener(callback, user), servers_(servers), setups_(setups) {}

MrvServerListener::~MrvServerListener() { StopListen(); }

void MrvServerListener::OnAccept(ReferencePointer<TCPReceivedConnectionRequest> socket) {
  Zantor::ScopedLock guard(control_lock_);
  ReferencePointer<ServerNotificationLoggin> loggin(
      new ServerNotificationLoggin(socket, Password(), &servers_, &setups_, callback_, user_));
  Admit(loggin);
}
