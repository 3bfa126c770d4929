#include "actiongate/server/command_handler.h"

namespace Zantor::Server {

ServerConnectionInfo::ServerConnectionInfo(const IPAddress& peer, const ReferencePointer<ConnectionState>& state)
    : peer_(peer), state_(state) {}

std::u16string ServerConnectionInfo::PeerAddressText() {
  ScopedLock lock(lock_);
  return peer_.GetText();
}

}  // namespace Zantor::Server
