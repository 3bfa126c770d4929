#pragma once

#include <cstdint>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// A connection's encryption state. Until a key exchange is built the
// algorithm stays 1 ("None"): nothing is encrypted, and only payloads that
// arrive without the encryption bit pass the decryption.

namespace Zantor {

// The algorithm code "None".
inline constexpr int32_t kCryptNone = 1;

class CommunicationCryptHelper : public ReferenceBaseClass<> {
 public:
  CommunicationCryptHelper() = default;

  int32_t Algorithm() const { return algorithm_; }
  // Signalled exactly while a cipher pair is established.
  compat::Event& CompletionEvent() { return completion_; }

  // Encrypts in place and sets the encryption byte; false while no cipher is established.
  bool EncryptPacket(Buffer& buffer);
  // A payload without the encryption bit passes unchanged; an encrypted one
  // needs an established cipher (false otherwise).
  bool DecryptPacket(Buffer& buffer);
  // A received key exchange message (authentication key set 0 on the
  // accepting side); a reply to send may be left in `reply`. False refuses it.
  bool HandleKeyExchangePacket(Buffer::PtrType& reply, const Buffer::PtrType& received, int32_t key_set);

 private:
  CriticalSection lock_{1000};
  int32_t algorithm_ = kCryptNone;
  compat::Event completion_{compat::EventReset::kManual, false};
};

}  // namespace Zantor
