#include "framework/comm/crypt_helper.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/digests.h"
#include "framework/base/number_text.h"
#include "framework/base/value_list.h"
#include "framework/comm/signing_keys.h"
#include "framework/comm/thread.h"

namespace Zantor {

namespace {

constexpr int kKeyExchangeWaitMs = 10000;
constexpr uint32_t kPacketTypeChannelRequest = 7;

// Wipes a vector's bytes when it goes.
struct Wiped {
  std::vector<uint8_t> bytes;
  ~Wiped() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

std::string HexText(const uint8_t* bytes, size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) text += ByteToHex(bytes[i]);
  return text;
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Exactly 2 x count digits of either case.
bool DecodeHex(const std::string& text, size_t count, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() != 2 * count) return false;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      out.clear();
      return false;
    }
    out[i] = uint8_t(high << 4 | low);
  }
  return true;
}

uint32_t LoadLe32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Magic, key length 48, then the first `count` bytes of the pair (X, Y, d);
// only the header, which no key import takes, for a pair that is not whole.
std::vector<uint8_t> EcdsaBlob(uint32_t magic, const std::vector<uint8_t>& pair, size_t count) {
  const size_t taken = pair.size() == kSigningPairLength && count <= pair.size() ? count : 0;
  std::vector<uint8_t> blob(8 + taken);
  for (int i = 0; i < 4; ++i) blob[i] = uint8_t(magic >> (8 * i));
  blob[4] = uint8_t(kP384Length);
  if (taken > 0) std::memcpy(blob.data() + 8, pair.data(), taken);
  return blob;
}

// The transport acknowledgement, the one packet that peers send in the clear
// once the exchange is complete: a channel request whose payload is exactly
// the list "logicalChannelrequest" with the single entry "operation" = 3.
bool IsTransportAcknowledgement(Buffer& buffer) {
  if (uint32_t(buffer.Communication().packet_type) != kPacketTypeChannelRequest) return false;
  const uint32_t start = buffer.ReadOffset();
  bool ack = false;
  try {
    ValueList list;
    list.ReadFromBuffer(buffer);
    int32_t operation = 0;
    ack = buffer.Remaining() == 0 && list.Name() == "logicalChannelrequest" && list.Count() == 1 &&
          list.TryGetInt32("operation", operation) && operation == 3;
  } catch (const ZantorException&) {
  }
  buffer.SetReadOffset(start);
  return ack;
}

}  // namespace

const char16_t* CryptAlgorithmName(CryptAlgorithm algorithm) {
  switch (algorithm) {
    case kCryptDefault: return u"Default";
    case kCryptNone: return u"None";
    case kCryptAes256: return u"WinAES256";
    case kCryptSalsa20: return u"Salsa20/20";
    default: return u"Invalid";
  }
}

CommunicationCryptHelper::~CommunicationCryptHelper() {
  if (!salt_.empty()) OPENSSL_cleanse(salt_.data(), salt_.size());
}

void CommunicationCryptHelper::Initialize(CryptAlgorithm algorithm, int32_t key_set) {
  if (key_set != 0 && key_set != 1) throw EZantorCryptography(3, "Invalid AuthenticationKeySet!");
  ScopedLock lock(lock_);
  ResetLocked();
  auto key_exchange = std::make_unique<CKeyExchangeHelper>();
  algorithm_.store(algorithm, std::memory_order_release);

  // Set 0 signs with B and verifies with A, set 1 the reverse.
  const Wiped own{ReadSigningPair(key_set == 0 ? SigningPair::kB : SigningPair::kA)};
  const Wiped peer{ReadSigningPair(key_set == 0 ? SigningPair::kA : SigningPair::kB)};
  const Wiped private_blob{EcdsaBlob(kEcdsaPrivateP384Magic, own.bytes, 3 * kP384Length)};
  const std::vector<uint8_t> public_blob = EcdsaBlob(kEcdsaPublicP384Magic, peer.bytes, 2 * kP384Length);
  signer_ = std::make_unique<WinEcdsaKey>();
  signer_->ImportBlob(private_blob.bytes.data(), private_blob.bytes.size());
  verifier_ = std::make_unique<WinEcdsaKey>();
  verifier_->ImportBlob(public_blob.data(), public_blob.size());

  salt_.assign(kKeyExchangeSaltLength, 0);
  if (!WinRandom::Generate(salt_.data(), salt_.size())) {
    OutputDebugText("Unable to draw the salt for the ECDH-Key-Exchange.");
    ResetLocked();
    return;
  }
  key_exchange_ = std::move(key_exchange);
}

void CommunicationCryptHelper::Reset() {
  ScopedLock lock(lock_);
  ResetLocked();
}

void CommunicationCryptHelper::ResetLocked() {
  key_exchange_.reset();
  {
    ScopedLock out(out_lock_);
    ScopedLock in(in_lock_);
    aes_out_.reset();
    aes_in_.reset();
    salsa_out_.reset();
    salsa_in_.reset();
    completion_.Reset();
    ++generation_;
  }
  signer_.reset();
  verifier_.reset();
  if (!salt_.empty()) OPENSSL_cleanse(salt_.data(), salt_.size());
  salt_.clear();
  initiator_ = false;
}

bool CommunicationCryptHelper::Prepared() {
  ScopedLock lock(lock_);
  return key_exchange_ != nullptr;
}

bool CommunicationCryptHelper::CreateKeyExchangeMessage(Buffer::PtrType& out) {
  ScopedLock lock(lock_);
  if (!key_exchange_ || !signer_) return false;
  Wiped key;
  if (!key_exchange_->ExportPublicKey(key.bytes)) return false;
  signer_->Hash().Open(WinHash::kSha384);
  Buffer::PtrType message = KeyExchangeBuffer(*signer_, Algorithm(), uint32_t(key.bytes.size()), key.bytes.data(),
                                              uint32_t(salt_.size()), salt_.data());
  if (message->DataSize() == 0) return false;  // not signed: never sent
  message->Communication().flags |= BufferCommunication::kKeyExchange;
  out = message;
  return true;
}

Buffer::PtrType CommunicationCryptHelper::KeyExchangeBuffer(WinEcdsaKey& signer, CryptAlgorithm algorithm,
                                                            uint32_t key_length, const uint8_t* key,
                                                            uint32_t salt_size, const uint8_t* salt) {
  if (key_length != kP384PublicBlobLength || key == nullptr) ThrowInvalidParameter("keyLength", "KeyExchangeBuffer()");
  if (salt_size > kKeyExchangeSaltLength || (salt_size > 0 && salt == nullptr)) {
    ThrowInvalidParameter("saltSize", "KeyExchangeBuffer()");
  }
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(1024);
  buffer->AppendInt32(algorithm);
  ValueList list("ExPara");
  list.Add("key", HexText(key, key_length));
  list.Add("salt", HexText(salt, salt_size));
  list.WriteToBuffer(*buffer);
  const uint32_t signed_length = buffer->DataSize();
  const uint32_t signature = buffer->Reserve(kP384SignatureLength);
  if (!signer.HashAndSign(buffer->Data(), signed_length, buffer->Data() + signature)) {
    OutputDebugText("Unable to sign public key transport - message for ECDH-Key-Exchange. HashAndSign failed.");
    buffer->SetSize(0);
  }
  return buffer;
}

bool CommunicationCryptHelper::ParseKeyExchangeMessage(Buffer& buffer, CryptAlgorithm& algorithm,
                                                       std::vector<uint8_t>& key, std::vector<uint8_t>& salt) {
  ScopedLock lock(lock_);
  if (buffer.Remaining() == 0 || !verifier_) return false;
  algorithm = buffer.ReadRawInt32();
  ValueList list;
  list.ReadFromBuffer(buffer);
  const uint32_t signed_end = buffer.ReadOffset();
  buffer.CheckedPointer(signed_end);
  verifier_->Hash().Open(WinHash::kSha384);
  if (buffer.DataSize() - signed_end < kP384SignatureLength ||
      !verifier_->Verify(buffer.Data() + signed_end, buffer.Data(), signed_end)) {
    OutputDebugText("Verify signature of public key transport - message for ECDH-Key-Exchange failed. "
                    "Connection is closed.");
    return false;
  }
  return DecodeHex(list.Get("key").ConvertToString(), kP384PublicBlobLength, key) &&
         DecodeHex(list.Get("salt").ConvertToString(), kKeyExchangeSaltLength, salt);
}

bool CommunicationCryptHelper::ProcessKeyExchangeMessage(Buffer* buffer) {
  ScopedLock lock(lock_);
  if (buffer == nullptr || !key_exchange_) return false;
  if (completion_.IsSet()) return false;  // one exchange per connection
  CryptAlgorithm algorithm = kCryptNone;
  Wiped key;
  Wiped salt;
  if (!ParseKeyExchangeMessage(*buffer, algorithm, key.bytes, salt.bytes) || algorithm != Algorithm()) {
    ResetLocked();
    return false;
  }
  for (size_t i = 0; i < salt_.size(); ++i) salt_[i] ^= salt.bytes[i];
  return EstablishLocked(key.bytes);
}

bool CommunicationCryptHelper::EstablishLocked(std::vector<uint8_t>& peer_key) {
  const CryptAlgorithm algorithm = Algorithm();
  const char16_t* name = CryptAlgorithmName(algorithm);
  Wiped to_responder;
  Wiped to_initiator;
  if (!key_exchange_->DeriveKey(peer_key, to_responder.bytes, kLabelInitiatorToResponder, name) ||
      !key_exchange_->DeriveKey(peer_key, to_initiator.bytes, kLabelResponderToInitiator, name) ||
      to_responder.bytes.size() != 32 || to_initiator.bytes.size() != 32) {
    return false;
  }
  OPENSSL_cleanse(peer_key.data(), peer_key.size());

  uint8_t digest[64];
  Sha512State state;
  Sha512Update(state, salt_.data(), salt_.size());
  Sha512Update(state, to_responder.bytes.data(), 32);
  Sha512Update(state, to_initiator.bytes.data(), 32);
  Sha512Final(state, digest);
  uint8_t iv[WinAesCipher::kBlockLength];
  std::memcpy(iv, digest, sizeof iv);
  OPENSSL_cleanse(digest, sizeof digest);

  const std::vector<uint8_t>& out_key = initiator_ ? to_responder.bytes : to_initiator.bytes;
  const std::vector<uint8_t>& in_key = initiator_ ? to_initiator.bytes : to_responder.bytes;
  ScopedLock out(out_lock_);
  ScopedLock in(in_lock_);
  const bool installed = InstallCiphersLocked(algorithm, out_key.data(), in_key.data(), iv);
  OPENSSL_cleanse(iv, sizeof iv);
  return installed;
}

bool CommunicationCryptHelper::InstallCiphersLocked(CryptAlgorithm algorithm, const uint8_t* out_key,
                                                    const uint8_t* in_key, const uint8_t (&iv)[16]) {
  if (algorithm == kCryptAes256) {
    aes_out_ = std::make_unique<WinAesCipher>(out_key, 32, iv);
    aes_in_ = std::make_unique<WinAesCipher>(in_key, 32, iv);
  } else if (algorithm == kCryptSalsa20) {
    salsa_out_ = std::make_unique<Salsa20>(out_key, 32, LoadLe32(iv), LoadLe32(iv + 4));
    salsa_in_ = std::make_unique<Salsa20>(in_key, 32, LoadLe32(iv), LoadLe32(iv + 4));
  }
  if (!aes_out_ && !salsa_out_) return false;
  ++generation_;
  completion_.Set();
  return true;
}

bool CommunicationCryptHelper::EstablishFromKeys(CryptAlgorithm algorithm, const uint8_t (&out_key)[32],
                                                 const uint8_t (&in_key)[32], const uint8_t (&iv)[16]) {
  ScopedLock lock(lock_);
  ResetLocked();
  algorithm_.store(algorithm, std::memory_order_release);
  ScopedLock out(out_lock_);
  ScopedLock in(in_lock_);
  try {
    return InstallCiphersLocked(algorithm, out_key, in_key, iv);
  } catch (const ZantorException&) {
    return false;
  }
}

bool CommunicationCryptHelper::HandleKeyExchangePacket(Buffer::PtrType& reply, Buffer& received, int32_t key_set) {
  if (!Prepared()) {
    // This end responds: it takes the initiator's algorithm when it is one with a cipher.
    CryptAlgorithm algorithm = kCryptNone;
    if (received.Remaining() >= 4) {
      const int32_t asked = int32_t(LoadLe32(received.Data() + received.ReadOffset()));
      if (asked == kCryptAes256 || asked == kCryptSalsa20) algorithm = asked;
    }
    Initialize(algorithm, key_set);
    if (!CreateKeyExchangeMessage(reply)) return false;
  }
  if (ProcessKeyExchangeMessage(&received)) return true;
  reply = Buffer::PtrType();
  return false;
}

bool CommunicationCryptHelper::HandleKeyExchangePacket(Buffer::PtrType& reply, const Buffer::PtrType& received,
                                                       int32_t key_set) {
  return received && HandleKeyExchangePacket(reply, *received, key_set);
}

bool CommunicationCryptHelper::StartKeyExchange(Thread* thread, CryptAlgorithm algorithm) {
  auto* sender = dynamic_cast<KeyExchangeSender*>(thread);
  if (sender == nullptr) return false;
  Initialize(algorithm == kCryptDefault ? kCryptAes256 : algorithm, 1);
  {
    ScopedLock lock(lock_);
    initiator_ = true;
  }
  Buffer::PtrType message;
  if (!CreateKeyExchangeMessage(message)) {
    Reset();
    return false;
  }
  sender->SendKeyExchangeMessage(message);
  if (!WaitForKeyExchange(&sender->ThreadEndEvent())) {
    Reset();
    return false;
  }
  return true;
}

bool CommunicationCryptHelper::WaitForKeyExchange(compat::Event* other) {
  if (other == nullptr) return completion_.Wait(kKeyExchangeWaitMs);
  return compat::WaitAny({completion_, *other}, kKeyExchangeWaitMs) == 0;
}

bool CommunicationCryptHelper::EncryptPacket(Buffer& buffer, uint32_t part, PartSink* sink) {
  ScopedLock lock(out_lock_);
  if (!completion_.IsSet() || (!aes_out_ && !salsa_out_)) return false;
  const uint32_t length = buffer.DataSize();
  uint32_t total = length;
  if (aes_out_) {
    const uint32_t pad = (WinAesCipher::kBlockLength - length % WinAesCipher::kBlockLength) %
                         WinAesCipher::kBlockLength;
    if (pad > 0) std::memset(buffer.Data() + buffer.Reserve(pad), 0, pad);
    total += pad;
    buffer.Communication().encryption = kEncryptedBit | int32_t(pad);
    part -= part % WinAesCipher::kBlockLength;
  } else {
    buffer.Communication().encryption = kEncryptedBit;
  }
  if (sink == nullptr || part == 0) part = total;
  uint8_t* data = buffer.Data();
  uint32_t done = 0;
  bool parts = sink != nullptr;
  do {
    const uint32_t n = parts ? std::min(part, total - done) : total - done;
    try {
      if (aes_out_) {
        aes_out_->Encrypt(data + done, n, data + done);
      } else if (n > 0) {
        salsa_out_->DeEncrypt(data + done, data + done, n);
      }
    } catch (const EZantorCryptography&) {
      if (done > 0) throw;
      return false;
    }
    done += n;
    if (parts) parts = sink->PartEncrypted(done);
  } while (done < total);
  return true;
}

bool CommunicationCryptHelper::BeginPacketDecryption(IncomingPacket& packet, int32_t encryption, uint32_t length) {
  packet = IncomingPacket();
  if ((encryption & kEncryptedBit) == 0) return false;
  ScopedLock lock(in_lock_);
  if (!completion_.IsSet()) return false;
  if (aes_in_) {
    const uint32_t pad = uint32_t(encryption & 0x0F);
    if (length % WinAesCipher::kBlockLength != 0 || pad > length) return false;
  } else if (!salsa_in_) {
    return false;
  }
  packet.active = true;
  packet.encryption = encryption;
  packet.length = length;
  packet.generation = generation_;
  return true;
}

void CommunicationCryptHelper::DecryptArrived(IncomingPacket& packet, uint8_t* data, uint32_t arrived) {
  ScopedLock lock(in_lock_);
  if (!packet.active || packet.failed) return;
  if (packet.generation != generation_) {
    packet.failed = true;
    return;
  }
  uint32_t end = std::min(arrived, packet.length);
  if (aes_in_) end -= end % WinAesCipher::kBlockLength;
  if (end <= packet.done) return;
  try {
    if (aes_in_) {
      aes_in_->Decrypt(data + packet.done, end - packet.done, data + packet.done);
    } else {
      salsa_in_->DeEncrypt(data + packet.done, data + packet.done, end - packet.done);
    }
    packet.done = end;
  } catch (const ZantorException&) {
    packet.failed = true;
  }
}

bool CommunicationCryptHelper::FinishPacketDecryption(IncomingPacket& packet, Buffer& buffer) {
  if (buffer.DataSize() != packet.length) return false;
  DecryptArrived(packet, buffer.Data(), packet.length);
  ScopedLock lock(in_lock_);
  if (!packet.active || packet.failed || packet.done != packet.length || packet.generation != generation_) {
    return false;
  }
  packet.active = false;
  if (aes_in_) {
    const uint32_t pad = uint32_t(packet.encryption & 0x0F);
    if (pad > 0) buffer.SetWriteOffset(packet.length - pad);
    buffer.SetReadOffset(0);
  }
  return true;
}

bool CommunicationCryptHelper::DecryptPacket(Buffer& buffer) {
  const int32_t encryption = buffer.Communication().encryption;
  if ((encryption & kEncryptedBit) == 0) {
    if (!completion_.IsSet() || (buffer.Communication().flags & BufferCommunication::kKeyExchange) != 0 ||
        IsTransportAcknowledgement(buffer)) {
      return true;
    }
    dropped_plain_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  IncomingPacket packet;
  return BeginPacketDecryption(packet, encryption, buffer.DataSize()) && FinishPacketDecryption(packet, buffer);
}

}  // namespace Zantor
