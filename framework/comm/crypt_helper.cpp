#include "framework/comm/crypt_helper.h"

namespace Zantor {

bool CommunicationCryptHelper::EncryptPacket(Buffer&) {
  ScopedLock lock(lock_);
  return false;  // no cipher can be established yet
}

bool CommunicationCryptHelper::DecryptPacket(Buffer& buffer) {
  if ((buffer.Communication().encryption & 0x80) == 0) return true;
  ScopedLock lock(lock_);
  return false;
}

bool CommunicationCryptHelper::HandleKeyExchangePacket(Buffer::PtrType&, const Buffer::PtrType&, int32_t) {
  return false;  // no exchange can be made yet
}

}  // namespace Zantor
