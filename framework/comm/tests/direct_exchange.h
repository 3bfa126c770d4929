#pragma once

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/thread.h"

// A key exchange without a connection, for the tests, benchmarks and fuzz
// targets that need an established cipher pair.

namespace Zantor::crypt_test {

// Hands an initiator's key exchange message straight to a responder (set 0)
// and its reply back (set 1).
class DirectExchange : public Thread, public KeyExchangeSender {
 public:
  DirectExchange(CommunicationCryptHelper& initiator, CommunicationCryptHelper& responder)
      : Thread("exchange"), initiator_(initiator), responder_(responder) {}
  void ThreadMain() override {}
  void SendKeyExchangeMessage(const Buffer::PtrType& message) override {
    Buffer::PtrType reply;
    Buffer::PtrType none;
    if (responder_.HandleKeyExchangePacket(reply, message, 0)) initiator_.HandleKeyExchangePacket(none, reply, 1);
  }
  compat::Event& ThreadEndEvent() override { return end_; }

 private:
  CommunicationCryptHelper& initiator_;
  CommunicationCryptHelper& responder_;
  compat::Event end_{compat::EventReset::kManual, false};
};

// Establishes a cipher pair between the two.
inline bool EstablishPair(CommunicationCryptHelper& initiator, CommunicationCryptHelper& responder,
                          CryptAlgorithm algorithm) {
  ReferencePointer<DirectExchange> exchange(new DirectExchange(initiator, responder));
  return initiator.StartKeyExchange(exchange.Get(), algorithm);
}

}  // namespace Zantor::crypt_test
