#include "platform/dbi/listener/raw_listener.h"

using Zantor::ReferencePointer;
using Zantor::TCPReceivedConnectionRequest;

MrvRawListener::~MrvRawListener() { StopListen(); }

void MrvRawListener::OnAccept(ReferencePointer<TCPReceivedConnectionRequest> socket) {
  Hand(ReferencePointer<RawListenerLoggin>(new RawListenerLoggin(socket, Password(), nullptr, nullptr)));
}

void MrvRawListener::Hand(ReferencePointer<RawListenerLoggin> loggin) { Admit(loggin); }
