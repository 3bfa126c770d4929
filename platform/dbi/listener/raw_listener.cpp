#include "platform/dbi/listener/raw_listener.h"

using Zantor::ReferencePointer;
using Zantor::TCPReceivedConnectionRequest;

MrvRawListener::~MrvRawListener() { StopListen(); }

void MrvRawListener::OnAccept(ReferencePointer<TCPReceivedConnectionRequest> socket) {
  ReferencePointer<RawListenerLoggin> loggin(new RawListenerLoggin(socket, Password(), nullptr, nullptr));
  loggin->Queue();
}
