#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/base/stream_ciphers.h"
#include "framework/comm/crypto_primitives.h"
#include "framework/comm/ecc_keys.h"

// A connection's encryption state: the signed ECDH key exchange and the
// cipher pair it establishes.
//
// Key exchange message (the payload of a one-way packet with the key
// exchange flag; integers little-endian), 423 bytes:
//   0    int32 algorithm
//   4    value list "ExPara" with two 8-bit texts: "key" = the sender's ECDH
//        public blob as 208 hexadecimal digits, "salt" = its 32-byte salt as
//        64 hexadecimal digits (upper case when written, any case when read)
//   327  ECDSA P-384 signature (r, s, big-endian) of the SHA-384 digest of
//        bytes 0 to 326
//
// After the exchange both ends hold salt = own XOR peer's, two keys (see
// CKeyExchangeHelper::DeriveKey, labels kLabelInitiatorToResponder and
// kLabelResponderToInitiator) and IV = SHA-512(salt, key 1, key 2)[0..15].
// Every packet of a direction then runs through that direction's cipher,
// whose chain goes on across packets. AES payloads are padded with zeros to
// whole blocks; the encryption byte is 0x80 plus the pad count.

namespace Zantor {

class Thread;

using CryptAlgorithm = int32_t;
inline constexpr CryptAlgorithm kCryptDefault = 0;
inline constexpr CryptAlgorithm kCryptNone = 1;
inline constexpr CryptAlgorithm kCryptAes256 = 2;
inline constexpr CryptAlgorithm kCryptSalsa20 = 3;

// "Default", "None", "WinAES256", "Salsa20/20"; "Invalid" for any other code.
const char16_t* CryptAlgorithmName(CryptAlgorithm algorithm);

inline constexpr std::u16string_view kLabelInitiatorToResponder = u"ZantorKeyInitToRsp";
inline constexpr std::u16string_view kLabelResponderToInitiator = u"ZantorKeyRspToInit";
inline constexpr uint32_t kKeyExchangeMessageLength = 423;
inline constexpr uint32_t kKeyExchangeSaltLength = 32;
inline constexpr int32_t kEncryptedBit = 0x80;

// What the initiator's exchange needs of its connection's communication thread.
class KeyExchangeSender {
 public:
  // Queues the message on channel 0 as a one-way packet (payload type -1).
  virtual void SendKeyExchangeMessage(const Buffer::PtrType& message) = 0;
  // Signalled once the thread has ended.
  virtual compat::Event& ThreadEndEvent() = 0;

 protected:
  ~KeyExchangeSender() = default;
};

class CommunicationCryptHelper : public ReferenceBaseClass<> {
 public:
  CommunicationCryptHelper() = default;
  ~CommunicationCryptHelper() override;

  int32_t Algorithm() const { return algorithm_.load(std::memory_order_acquire); }
  // Signalled exactly while a cipher pair is established.
  compat::Event& CompletionEvent() { return completion_; }
  bool IsEstablished() { return completion_.IsSet(); }
  // Plain packets dropped after the exchange.
  uint64_t DroppedPlainPackets() const { return dropped_plain_.load(std::memory_order_relaxed); }

  // A fresh exchange: ephemeral key pair, signing pair of the set (0: sign
  // with B, verify with A; 1: the reverse), salt. Another set raises
  // EZantorCryptography 3 "Invalid AuthenticationKeySet!" before anything
  // changes; a failing random generator leaves nothing prepared.
  void Initialize(CryptAlgorithm algorithm, int32_t key_set);
  // Ends any exchange; the algorithm stays.
  void Reset();

  // The signed message of the prepared exchange, marked as key exchange
  // buffer; false when none is prepared or it cannot be signed.
  bool CreateKeyExchangeMessage(Buffer::PtrType& out);
  // Raises the invalid-parameter exception for a key length other than 104
  // or a salt longer than 32; an empty buffer when signing fails.
  static Buffer::PtrType KeyExchangeBuffer(WinEcdsaKey& signer, CryptAlgorithm algorithm, uint32_t key_length,
                                           const uint8_t* key, uint32_t salt_size, const uint8_t* salt);
  // Reads and verifies a message at the read position. Underruns, another
  // value list or a missing entry raise.
  bool ParseKeyExchangeMessage(Buffer& buffer, CryptAlgorithm& algorithm, std::vector<uint8_t>& key,
                               std::vector<uint8_t>& salt);
  // The peer's half; true once the cipher pair is established. A message
  // after that is refused.
  bool ProcessKeyExchangeMessage(Buffer* buffer);
  // Every received key exchange packet. Unprepared: this end responds
  // (reply made before the message is processed); prepared: the reply to
  // this end's own message.
  bool HandleKeyExchangePacket(Buffer::PtrType& reply, Buffer& received, int32_t key_set);
  bool HandleKeyExchangePacket(Buffer::PtrType& reply, const Buffer::PtrType& received, int32_t key_set);
  // The initiator: set 1, algorithm 0 taken as 2. The thread must be a
  // KeyExchangeSender. Waits for the reply at most 10 s, or until the thread ends.
  bool StartKeyExchange(Thread* thread, CryptAlgorithm algorithm);
  // Waits at most 10 s for the completion event, or until `other` is
  // signalled first (null: no other).
  bool WaitForKeyExchange(compat::Event* other);
  // For tests and fuzz targets: the cipher pair an exchange would leave, from
  // the two directions' 32-byte keys and the IV, without an exchange; false
  // for an algorithm without a cipher or keys the cipher refuses.
  bool EstablishFromKeys(CryptAlgorithm algorithm, const uint8_t (&out_key)[32], const uint8_t (&in_key)[32],
                         const uint8_t (&iv)[16]);

  // Told each part of a payload that is encrypted in parts.
  class PartSink {
   public:
    // The payload's bytes [0, end) are encrypted; false: no more parts, the
    // rest is encrypted at once and the sink is not called again.
    virtual bool PartEncrypted(uint32_t end) = 0;

   protected:
    ~PartSink() = default;
  };

  // Encrypts the payload in place and sets the encryption byte; false while
  // no cipher pair is established.
  bool EncryptPacket(Buffer& buffer) { return EncryptPacket(buffer, 0, nullptr); }
  // The same `part` bytes at a time (AES: rounded down to whole blocks), the
  // sink told after each; the pad and the encryption byte are set before the
  // first part. The bytes are those of one pass: the chain or key stream runs
  // on from part to part. A cipher failure after a part went to the sink
  // raises, as half a packet cannot be taken back.
  bool EncryptPacket(Buffer& buffer, uint32_t part, PartSink* sink);

  // A received payload decrypted in parts as its bytes arrive.
  struct IncomingPacket {
    bool active = false;  // Begin accepted the packet
    bool failed = false;
    int32_t encryption = 0;
    uint32_t length = 0;
    uint32_t done = 0;  // bytes decrypted
    uint64_t generation = 0;
  };
  // True when the header's encryption byte and length let the payload be
  // decrypted (a pair established; AES: whole blocks, a pad within the
  // length). Plain packets and refused ones go to DecryptPacket.
  bool BeginPacketDecryption(IncomingPacket& packet, int32_t encryption, uint32_t length);
  // Decrypts the arrived bytes up to `arrived` (AES: whole blocks) in place.
  void DecryptArrived(IncomingPacket& packet, uint8_t* data, uint32_t arrived);
  // Decrypts the rest and drops the pad; false when the packet cannot be
  // decrypted (a failure, or the pair changed since Begin).
  bool FinishPacketDecryption(IncomingPacket& packet, Buffer& buffer);

  // An encrypted payload is decrypted in place. A plain one passes before
  // the exchange; after it, only key exchange buffers and the transport
  // acknowledgement pass, anything else is counted and refused.
  bool DecryptPacket(Buffer& buffer);

 private:
  void ResetLocked();
  bool Prepared();
  bool EstablishLocked(std::vector<uint8_t>& peer_key);
  // The ciphers from the keys; with the cipher locks held.
  bool InstallCiphersLocked(CryptAlgorithm algorithm, const uint8_t* out_key, const uint8_t* in_key,
                            const uint8_t (&iv)[16]);

  // The exchange's state; each direction's cipher has its own lock, taken
  // after lock_ where both are held, so a send and a receive do not wait for
  // each other.
  CriticalSection lock_{1000};
  CriticalSection out_lock_{1000};
  CriticalSection in_lock_{1000};
  // Changes with each established or reset pair (under both cipher locks).
  uint64_t generation_ = 0;
  std::unique_ptr<CKeyExchangeHelper> key_exchange_;
  std::unique_ptr<WinAesCipher> aes_out_;
  std::unique_ptr<WinAesCipher> aes_in_;
  std::unique_ptr<Salsa20> salsa_out_;
  std::unique_ptr<Salsa20> salsa_in_;
  std::unique_ptr<WinEcdsaKey> verifier_;
  std::unique_ptr<WinEcdsaKey> signer_;
  std::atomic<int32_t> algorithm_{kCryptNone};
  compat::Event completion_{compat::EventReset::kManual, false};
  std::vector<uint8_t> salt_;
  bool initiator_ = false;
  std::atomic<uint64_t> dropped_plain_{0};
};

}  // namespace Zantor
