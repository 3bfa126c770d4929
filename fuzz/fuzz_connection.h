// A framework connection of the harnesses that drive a server's connection
// handling: the peer's bytes on a real TCP connection on 127.0.0.1, accepted
// and served by a communication thread with the handler until it ends.
#pragma once

#include <string>

#include "compat/wait.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tcp_listener.h"
#include "fuzz/fuzz_peer.h"

namespace fuzz_peer {

inline void ServeConnection(Listener& listener, Zantor::IPacketHandlerEntry* handler, const std::string& bytes,
                            const Zantor::ReferencePointer<Zantor::CommunicationCryptHelper>& cipher = nullptr) {
  int accepted = -1;
  sockaddr_in from{};
  const int peer = listener.Connect(&accepted, &from);
  Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request(new Zantor::TCPReceivedConnectionRequest(
      accepted, listener.Port(), reinterpret_cast<const sockaddr*>(&from), sizeof from));
  Zantor::ReferencePointer<Zantor::CommunicationThread> thread(
      new Zantor::CommunicationThread(*request, handler, cipher));
  thread->Start();
  Talk(peer, bytes);
  thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

}  // namespace fuzz_peer
