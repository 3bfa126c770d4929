#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/value_list.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/signing_keys.h"
#include "framework/comm/tests/crypt_support.h"
#include "framework/comm/thread.h"

namespace Zantor {
namespace {

using namespace crypt_test;

using Helper = ReferencePointer<CommunicationCryptHelper>;

Helper NewHelper() { return Helper(new CommunicationCryptHelper); }

Buffer::PtrType Copy(const Buffer& buffer) { return BufferOf(BytesOf(buffer)); }

// The algorithm field of a message.
Bytes AlgorithmOf(const Buffer& message) { return Bytes(message.Data(), message.Data() + 4); }

// A connection thread whose key exchange messages reach a responder helper
// at once; the responder's reply goes back to the initiator, and a refusal
// ends the "thread", as the real connection closes.
class LoopbackConnection : public Thread, public KeyExchangeSender {
 public:
  LoopbackConnection(CommunicationCryptHelper& initiator, CommunicationCryptHelper& responder)
      : Thread("loopback"), initiator_(initiator), responder_(responder) {}
  void ThreadMain() override {}

  void SendKeyExchangeMessage(const Buffer::PtrType& message) override {
    sent = Copy(*message);
    sent_flags = message->Communication().flags;
    Buffer::PtrType reply;
    if (!responder_.HandleKeyExchangePacket(reply, *Copy(*message), 0)) {
      end_.Set();
      return;
    }
    replied = Copy(*reply);
    Buffer::PtrType none;
    initiator_.HandleKeyExchangePacket(none, *Copy(*reply), 1);
  }
  compat::Event& ThreadEndEvent() override { return end_; }

  Buffer::PtrType sent;
  uint32_t sent_flags = 0;
  Buffer::PtrType replied;

 private:
  CommunicationCryptHelper& initiator_;
  CommunicationCryptHelper& responder_;
  compat::Event end_{compat::EventReset::kManual, false};
};

class CryptHelperTest : public ::testing::Test {
 protected:
  // Runs a whole exchange between a fresh initiator (set 1) and responder (set 0).
  bool Exchange(CryptAlgorithm algorithm) {
    connection_ = ReferencePointer<LoopbackConnection>(new LoopbackConnection(*initiator_, *responder_));
    return initiator_->StartKeyExchange(connection_.Get(), algorithm);
  }

  // A key exchange message signed with pair A (the initiator's pair) from the given texts.
  static Buffer::PtrType SignedMessage(int32_t algorithm, const std::string& key, const std::string& salt,
                                       bool with_salt = true) {
    Buffer::PtrType buffer = BufferOf(Le32(uint32_t(algorithm)));
    ValueList list("ExPara");
    list.Add("key", key);
    if (with_salt) list.Add("salt", salt);
    list.WriteToBuffer(*buffer);
    const Bytes blob = EcdsaBlob(kEcdsaPrivateP384Magic, ReadSigningPair(SigningPair::kA), 144);
    WinEcdsaKey signer;
    EXPECT_TRUE(signer.ImportBlob(blob.data(), blob.size()));
    signer.Hash().Open(WinHash::kSha384);
    const uint32_t end = buffer->DataSize();
    const uint32_t signature = buffer->Reserve(96);
    EXPECT_TRUE(signer.HashAndSign(buffer->Data(), end, buffer->Data() + signature));
    return buffer;
  }

  // A message as an initiator with the given algorithm makes it.
  static Buffer::PtrType InitiatorMessage(CryptAlgorithm algorithm) {
    Helper helper = NewHelper();
    helper->Initialize(algorithm, 1);
    Buffer::PtrType message;
    EXPECT_TRUE(helper->CreateKeyExchangeMessage(message));
    return message;
  }

  static bool Verifies(const Buffer& message, SigningPair pair) {
    const Bytes blob = EcdsaBlob(kEcdsaPublicP384Magic, ReadSigningPair(pair), 96);
    WinEcdsaKey verifier;
    EXPECT_TRUE(verifier.ImportBlob(blob.data(), blob.size()));
    verifier.Hash().Open(WinHash::kSha384);
    return message.DataSize() == 423 && verifier.Verify(message.Data() + 327, message.Data(), 327);
  }

  // Sends the payload from one end to the other; the received bytes.
  static Bytes Transfer(CommunicationCryptHelper& from, CommunicationCryptHelper& to, const Bytes& payload,
                        Bytes* wire = nullptr, int32_t* encryption = nullptr) {
    Buffer::PtrType buffer = BufferOf(payload);
    EXPECT_TRUE(from.EncryptPacket(*buffer));
    if (wire != nullptr) *wire = BytesOf(*buffer);
    if (encryption != nullptr) *encryption = buffer->Communication().encryption;
    Buffer::PtrType received = Copy(*buffer);
    received->Communication().encryption = buffer->Communication().encryption;
    EXPECT_TRUE(to.DecryptPacket(*received));
    return BytesOf(*received);
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", temp_.path()};
  Helper initiator_ = NewHelper();
  Helper responder_ = NewHelper();
  ReferencePointer<LoopbackConnection> connection_;
};

TEST_F(CryptHelperTest, MessageLayout) {
  Buffer::PtrType message = InitiatorMessage(kCryptSalsa20);
  const Bytes bytes = BytesOf(*message);
  ASSERT_EQ(bytes.size(), 423u);
  EXPECT_NE(message->Communication().flags & BufferCommunication::kKeyExchange, 0u);
  EXPECT_EQ(message->Communication().encryption, 0);
  const auto at = [&](size_t offset, size_t count) { return Bytes(bytes.begin() + long(offset),
                                                                   bytes.begin() + long(offset + count)); };
  const auto text = [](const char* value, size_t count) { return Bytes(value, value + count); };
  const struct {
    size_t offset;
    Bytes expected;
  } fields[] = {
      {0, Le32(3)},     {4, text("VLIS", 4)},     {8, {11}},         {9, Le32(7)},
      {13, text("ExPara", 7)}, {20, Le32(2)},      {24, {11}},        {25, Le32(4)},
      {29, text("key", 4)},    {33, {11}},         {34, Le32(209)},   {246, {0}},
      {247, {11}},      {248, Le32(5)},           {252, text("salt", 5)}, {257, {11}},
      {258, Le32(65)},  {326, {0}},
  };
  for (const auto& field : fields) EXPECT_EQ(at(field.offset, field.expected.size()), field.expected) << field.offset;
  const std::string key(bytes.begin() + 38, bytes.begin() + 246);
  const std::string salt(bytes.begin() + 262, bytes.begin() + 326);
  for (const std::string& hex : {key, salt}) {
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
  EXPECT_EQ(key.substr(0, 16), "45434B3330000000");  // ECDH P-384 public blob, key length 48
  EXPECT_TRUE(Verifies(*message, SigningPair::kA));
  EXPECT_FALSE(Verifies(*message, SigningPair::kB));
}

TEST_F(CryptHelperTest, ExchangeAndChainedPacketsPerAlgorithm) {
  const struct {
    CryptAlgorithm asked;
    bool established;
    CryptAlgorithm used;
  } cases[] = {
      {kCryptDefault, true, kCryptAes256},
      {kCryptNone, false, kCryptNone},
      {kCryptAes256, true, kCryptAes256},
      {kCryptSalsa20, true, kCryptSalsa20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    initiator_ = NewHelper();
    responder_ = NewHelper();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(c.asked), c.established);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // a refusal ends the wait
    EXPECT_EQ(initiator_->IsEstablished(), c.established);
    EXPECT_EQ(responder_->IsEstablished(), c.established);
    EXPECT_EQ(responder_->Algorithm(), c.used);
    ASSERT_TRUE(connection_->sent);
    EXPECT_EQ(AlgorithmOf(*connection_->sent), Le32(uint32_t(c.used)));
    EXPECT_NE(connection_->sent_flags & BufferCommunication::kKeyExchange, 0u);
    if (!c.established) {
      EXPECT_FALSE(connection_->replied);
      Buffer::PtrType plain = BufferOf({1, 2, 3});
      EXPECT_FALSE(initiator_->EncryptPacket(*plain));
      continue;
    }
    ASSERT_TRUE(connection_->replied);
    EXPECT_TRUE(Verifies(*connection_->replied, SigningPair::kB));  // the responder signs with pair B

    // Both directions, two equal payloads each: the chain goes on, the bytes come back.
    const Bytes payload(33, 0x5A);
    for (int round = 0; round < 2; ++round) {
      Bytes first_wire, second_wire;
      int32_t encryption = 0;
      EXPECT_EQ(Transfer(*initiator_, *responder_, payload, &first_wire, &encryption), payload);
      EXPECT_EQ(encryption, c.used == kCryptAes256 ? 0x8F : 0x80);
      EXPECT_EQ(first_wire.size(), c.used == kCryptAes256 ? 48u : 33u);
      EXPECT_EQ(Transfer(*initiator_, *responder_, payload, &second_wire), payload);
      EXPECT_NE(first_wire, second_wire);
      EXPECT_EQ(Transfer(*responder_, *initiator_, payload), payload);
    }
    const Bytes whole(32, 7);
    int32_t encryption = 0;
    Bytes wire;
    EXPECT_EQ(Transfer(*responder_, *initiator_, whole, &wire, &encryption), whole);
    EXPECT_EQ(encryption, 0x80);
    EXPECT_EQ(wire.size(), 32u);
    EXPECT_EQ(Transfer(*initiator_, *responder_, Bytes()), Bytes());
  }
}

// Two ends made from mirrored keys talk as after an exchange, in both
// directions and chained from packet to packet; an algorithm without a cipher
// leaves the helper unestablished.
TEST_F(CryptHelperTest, PairsFromKeysTalkAsAfterAnExchange) {
  const uint8_t a[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  const uint8_t b[32] = {9};
  const uint8_t iv[16] = {7, 6, 5};
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    ASSERT_TRUE(initiator_->EstablishFromKeys(algorithm, a, b, iv));
    ASSERT_TRUE(responder_->EstablishFromKeys(algorithm, b, a, iv));
    EXPECT_TRUE(initiator_->IsEstablished());
    EXPECT_EQ(initiator_->Algorithm(), algorithm);
    Bytes first(100), second(33);
    for (size_t i = 0; i < first.size(); ++i) first[i] = uint8_t(i * 37 + 11);
    for (size_t i = 0; i < second.size(); ++i) second[i] = uint8_t(i * 91 + 3);
    Bytes wire;
    EXPECT_EQ(Transfer(*initiator_, *responder_, first, &wire), first);
    EXPECT_NE(Bytes(wire.begin(), wire.begin() + 33), Bytes(first.begin(), first.begin() + 33));
    EXPECT_EQ(Transfer(*initiator_, *responder_, second), second);
    EXPECT_EQ(Transfer(*responder_, *initiator_, first), first);
  }
  EXPECT_FALSE(initiator_->EstablishFromKeys(kCryptNone, a, b, iv));
  EXPECT_FALSE(initiator_->IsEstablished());
}

TEST_F(CryptHelperTest, ResponderRefusesBadMessages) {
  const Buffer::PtrType good = InitiatorMessage(kCryptAes256);
  const Bytes bytes = BytesOf(*good);
  const std::string key(bytes.begin() + 38, bytes.begin() + 246);
  const std::string salt(bytes.begin() + 262, bytes.begin() + 326);
  const auto changed = [&](size_t offset) {
    Bytes copy = bytes;
    copy[offset] ^= 0x01;
    return BufferOf(copy);
  };
  Helper same_set = NewHelper();
  same_set->Initialize(kCryptAes256, 0);
  Buffer::PtrType signed_by_b;
  ASSERT_TRUE(same_set->CreateKeyExchangeMessage(signed_by_b));
  std::string bad_digit = salt;
  bad_digit[10] = 'G';

  const struct {
    const char* name;
    Buffer::PtrType message;
  } cases[] = {
      {"algorithm byte", changed(0)},
      {"list name", changed(15)},
      {"key text", changed(100)},
      {"salt text", changed(300)},
      {"signature", changed(400)},
      {"algorithm 5 signed", SignedMessage(5, key, salt)},
      {"algorithm 1 signed", SignedMessage(1, key, salt)},
      {"key of 207 digits", SignedMessage(2, key.substr(1), salt)},
      {"salt digit G", SignedMessage(2, key, bad_digit)},
      {"signed by pair B", signed_by_b},
      {"signature cut", BufferOf(Bytes(bytes.begin(), bytes.end() - 1))},
  };
  for (const auto& c : cases) {
    Helper responder = NewHelper();
    Buffer::PtrType reply;
    EXPECT_FALSE(responder->HandleKeyExchangePacket(reply, *c.message, 0)) << c.name;
    EXPECT_FALSE(reply) << c.name;
    EXPECT_FALSE(responder->IsEstablished()) << c.name;
  }
  // Lower-case digits are accepted.
  std::string lower = key;
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  Buffer::PtrType reply;
  EXPECT_TRUE(NewHelper()->HandleKeyExchangePacket(reply, *SignedMessage(3, lower, salt), 0));
  ASSERT_TRUE(reply);
  EXPECT_EQ(AlgorithmOf(*reply), Le32(3));

  // Unreadable messages raise to the caller.
  Buffer::PtrType no_salt = SignedMessage(2, key, salt, false);
  Bytes wrong_magic = bytes;
  wrong_magic[4] = 'X';
  const struct {
    const char* name;
    Buffer::PtrType message;
  } raising[] = {
      {"three bytes", BufferOf({2, 0, 0})},
      {"no salt entry", no_salt},
      {"wrong list magic", BufferOf(wrong_magic)},
  };
  for (const auto& c : raising) {
    Buffer::PtrType out;
    EXPECT_ANY_THROW(NewHelper()->HandleKeyExchangePacket(out, *c.message, 0)) << c.name;
  }
  Buffer::PtrType empty_reply;
  EXPECT_FALSE(NewHelper()->ProcessKeyExchangeMessage(good.Get())) << "nothing prepared";
  EXPECT_FALSE(NewHelper()->HandleKeyExchangePacket(empty_reply, *BufferOf({}), 0)) << "empty message";
}

TEST_F(CryptHelperTest, AfterTheExchange) {
  ASSERT_TRUE(Exchange(kCryptAes256));
  // A second key exchange message is refused.
  Buffer::PtrType reply;
  EXPECT_FALSE(responder_->HandleKeyExchangePacket(reply, *InitiatorMessage(kCryptAes256), 0));
  EXPECT_FALSE(reply);
  EXPECT_FALSE(responder_->HandleKeyExchangePacket(reply, *Copy(*connection_->sent), 0));

  // Plain packets: dropped and counted, except key exchange buffers and the acknowledgement.
  Buffer::PtrType plain = BufferOf({1, 2, 3});
  EXPECT_FALSE(responder_->DecryptPacket(*plain));
  EXPECT_EQ(responder_->DroppedPlainPackets(), 1u);
  const auto request = [](int32_t packet_type, const char* name, const Variant& operation, bool extra) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(64);
    ValueList list(name);
    list.Add("operation", operation);
    if (extra) list.Add("receiver", int32_t(12));
    list.WriteToBuffer(*buffer);
    buffer->Communication().packet_type = packet_type;
    return buffer;
  };
  const struct {
    const char* name;
    Buffer::PtrType buffer;
    bool passes;
  } plain_cases[] = {
      {"acknowledgement, int32", request(7, "logicalChannelrequest", Variant(int32_t(3)), false), true},
      {"acknowledgement, uint32", request(7, "logicalChannelrequest", Variant(uint32_t(3)), false), true},
      {"channel open", request(7, "logicalChannelrequest", Variant(int32_t(1)), true), false},
      {"acknowledgement with more", request(7, "logicalChannelrequest", Variant(int32_t(3)), true), false},
      {"acknowledgement as one-way", request(0, "logicalChannelrequest", Variant(int32_t(3)), false), false},
      {"another list", request(7, "request", Variant(int32_t(3)), false), false},
      {"not a list", [] {
         Buffer::PtrType buffer = BufferOf({7, 7});
         buffer->Communication().packet_type = 7;
         return buffer;
       }(), false},
  };
  uint64_t dropped = responder_->DroppedPlainPackets();
  for (const auto& c : plain_cases) {
    EXPECT_EQ(responder_->DecryptPacket(*c.buffer), c.passes) << c.name;
    if (!c.passes) ++dropped;
    EXPECT_EQ(responder_->DroppedPlainPackets(), dropped) << c.name;
    EXPECT_EQ(c.buffer->ReadOffset(), 0u) << c.name;
  }
  Buffer::PtrType exchange = BufferOf({2, 0, 0, 0});
  exchange->Communication().flags = BufferCommunication::kKeyExchange;
  EXPECT_TRUE(responder_->DecryptPacket(*exchange));

  // Encrypted payloads that cannot be decrypted.
  const struct {
    uint32_t length;
    int32_t encryption;
  } undecryptable[] = {{17, 0x80}, {31, 0x8F}, {0, 0x81}};  // not whole blocks; pad beyond the payload
  for (const auto& c : undecryptable) {
    Buffer::PtrType buffer = BufferOf(Bytes(c.length, 9));
    buffer->Communication().encryption = c.encryption;
    EXPECT_FALSE(responder_->DecryptPacket(*buffer)) << c.length;
  }

  // An invalid key set changes nothing.
  for (int32_t set : {-1, 2}) {
    try {
      responder_->Initialize(kCryptAes256, set);
      FAIL() << "no exception";
    } catch (const EZantorCryptography& e) {
      EXPECT_EQ(e.Message(), "Invalid AuthenticationKeySet!");
      EXPECT_EQ(e.ErrorCode(), 3);
      EXPECT_EQ(e.ClassValue(), 8);
    }
  }
  EXPECT_TRUE(responder_->IsEstablished());
  EXPECT_EQ(Transfer(*initiator_, *responder_, {4, 5, 6}), (Bytes{4, 5, 6}));
}

TEST_F(CryptHelperTest, BeforeTheExchange) {
  Buffer::PtrType plain = BufferOf({1, 2, 3});
  EXPECT_FALSE(initiator_->EncryptPacket(*plain));
  EXPECT_TRUE(initiator_->DecryptPacket(*plain));
  EXPECT_EQ(BytesOf(*plain), (Bytes{1, 2, 3}));
  plain->Communication().encryption = 0x80;
  EXPECT_FALSE(initiator_->DecryptPacket(*plain));
  Buffer::PtrType none;
  EXPECT_FALSE(NewHelper()->CreateKeyExchangeMessage(none));

  // Only a key exchange sender can start an exchange.
  class PlainThread : public Thread {
   public:
    PlainThread() : Thread("plain") {}
    void ThreadMain() override {}
  };
  ReferencePointer<PlainThread> thread(new PlainThread);
  EXPECT_FALSE(initiator_->StartKeyExchange(thread.Get(), kCryptAes256));
  EXPECT_FALSE(initiator_->StartKeyExchange(nullptr, kCryptAes256));
}

TEST_F(CryptHelperTest, SigningPairsFromTheRegistry) {
  const Buffer::PtrType default_signed = InitiatorMessage(kCryptAes256);
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kSigningKeyPath, &key),
            compat::RegistryStatus::kOk);
  const Bytes pair = FromHex(std::string(kPeerXY) + kPeerD);
  ASSERT_EQ(key.WriteBinary("SigningKeyPairA", std::string(pair.begin(), pair.end())), compat::RegistryStatus::kOk);
  EXPECT_EQ(ReadSigningPair(SigningPair::kA), pair);

  // Both ends read the new pair A: exchanges work, the old signature no longer verifies.
  EXPECT_TRUE(Exchange(kCryptSalsa20));
  Buffer::PtrType reply;
  EXPECT_FALSE(NewHelper()->HandleKeyExchangePacket(reply, *Copy(*default_signed), 0));

  // A malformed pair makes the exchange fail instead of falling back.
  ASSERT_EQ(key.WriteBinary("SigningKeyPairA", std::string(pair.begin(), pair.end() - 1)),
            compat::RegistryStatus::kOk);
  EXPECT_TRUE(ReadSigningPair(SigningPair::kA).empty());
  Helper helper = NewHelper();
  helper->Initialize(kCryptAes256, 1);
  Buffer::PtrType message;
  EXPECT_FALSE(helper->CreateKeyExchangeMessage(message));
  EXPECT_FALSE(message);
}

Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

// Keeps the ciphertext each part hands over; stops the parts after `stop_after`.
struct RecordingSink : CommunicationCryptHelper::PartSink {
  explicit RecordingSink(Buffer& packet, size_t stop = SIZE_MAX) : buffer(packet), stop_after(stop) {}
  bool PartEncrypted(uint32_t end) override {
    const uint32_t from = ends.empty() ? 0 : ends.back();
    ends.push_back(end);
    handed.insert(handed.end(), buffer.Data() + from, buffer.Data() + end);
    return ends.size() < stop_after;
  }
  Buffer& buffer;
  size_t stop_after;
  std::vector<uint32_t> ends;
  Bytes handed;  // the parts' bytes as they were handed over
};

// A payload encrypted in parts is the one-pass ciphertext: the other end's
// one-pass decryption gives the plain bytes back (it does so for no other
// bytes), the bytes a part handed over do not change afterwards, and the
// chain or key stream runs on as after one pass.
TEST_F(CryptHelperTest, EncryptionInPartsGivesTheBytesOfOnePass) {
  std::mt19937 random(164);
  const uint32_t sizes[] = {1, 15, 16, 17, 4095, 16384, 16385, 65536, 65537, 100003};
  const uint32_t parts[] = {1, 16, 17, 1000, 4096, 16384, 65536, 200000};
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    initiator_ = NewHelper();
    responder_ = NewHelper();
    ASSERT_TRUE(Exchange(algorithm));
    const uint32_t block = algorithm == kCryptAes256 ? 16 : 1;
    for (uint32_t size : sizes) {
      for (uint32_t part : parts) {
        for (size_t stop : {SIZE_MAX, size_t{1}, size_t{2}}) {
          SCOPED_TRACE(testing::Message() << size << " in parts of " << part << ", stop " << stop);
          const Bytes plain = RandomBytes(random, size);
          Buffer::PtrType packet = BufferOf(plain);
          RecordingSink sink(*packet, stop);
          ASSERT_TRUE(initiator_->EncryptPacket(*packet, part, &sink));
          const uint32_t total = (size + block - 1) / block * block;
          ASSERT_EQ(packet->DataSize(), total);
          EXPECT_EQ(packet->Communication().encryption, kEncryptedBit | int32_t(total - size));
          // Parts of whole blocks, each handed over once, until the sink stops them.
          const uint32_t step = part / block * block == 0 ? total : part / block * block;
          std::vector<uint32_t> ends;
          for (uint32_t end = std::min(step, total); ends.size() < stop; end = std::min(end + step, total)) {
            ends.push_back(end);
            if (end == total) break;
          }
          EXPECT_EQ(sink.ends, ends);
          const Bytes wire = BytesOf(*packet);
          ASSERT_LE(sink.handed.size(), wire.size());
          EXPECT_TRUE(std::equal(sink.handed.begin(), sink.handed.end(), wire.begin()));
          Buffer::PtrType received = BufferOf(wire);
          received->Communication().encryption = packet->Communication().encryption;
          ASSERT_TRUE(responder_->DecryptPacket(*received));
          ASSERT_EQ(BytesOf(*received), plain);
        }
      }
      const Bytes next(33, uint8_t(size));
      ASSERT_EQ(Transfer(*initiator_, *responder_, next), next);
    }
    // Without a pair nothing changes and no part is handed over.
    Helper none = NewHelper();
    Buffer::PtrType plain = BufferOf(Bytes(40000, 1));
    RecordingSink sink(*plain);
    EXPECT_FALSE(none->EncryptPacket(*plain, 16384, &sink));
    EXPECT_TRUE(sink.ends.empty());
    EXPECT_EQ(BytesOf(*plain), Bytes(40000, 1));
  }
}

// A payload decrypted as its bytes arrive, at any points: only arrived bytes
// are touched (the rest of the buffer holds no ciphertext yet), and the
// result is that of one pass, with the chain running on after it.
TEST_F(CryptHelperTest, DecryptionAsBytesArriveGivesThePlainBytes) {
  std::mt19937 random(1164);
  const uint32_t sizes[] = {0, 1, 16, 17, 4096, 65536, 65537, 100003};
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    initiator_ = NewHelper();
    responder_ = NewHelper();
    ASSERT_TRUE(Exchange(algorithm));
    for (uint32_t size : sizes) {
      for (uint32_t chunk : {1u, 7u, 1000u, 4099u, 16384u, 200000u}) {
        SCOPED_TRACE(testing::Message() << size << " arriving in chunks up to " << chunk);
        const Bytes plain = RandomBytes(random, size);
        Buffer::PtrType sent = BufferOf(plain);
        ASSERT_TRUE(initiator_->EncryptPacket(*sent));
        const Bytes wire = BytesOf(*sent);
        const int32_t encryption = sent->Communication().encryption;
        CommunicationCryptHelper::IncomingPacket incoming;
        ASSERT_TRUE(responder_->BeginPacketDecryption(incoming, encryption, uint32_t(wire.size())));
        Buffer::PtrType received = BufferOf(Bytes(wire.size(), 0));
        received->Communication().encryption = encryption;
        for (size_t at = 0; at < wire.size();) {
          const size_t n = std::min<size_t>(wire.size() - at, 1 + random() % chunk);
          std::copy(wire.begin() + long(at), wire.begin() + long(at + n), received->Data() + at);
          at += n;
          responder_->DecryptArrived(incoming, received->Data(), uint32_t(at));
        }
        ASSERT_TRUE(responder_->FinishPacketDecryption(incoming, *received));
        ASSERT_EQ(BytesOf(*received), plain);
      }
    }
    const Bytes next(33, 9);
    EXPECT_EQ(Transfer(*initiator_, *responder_, next), next);
  }
}

// Headers that one pass refuses are refused before any byte is decrypted,
// and the chain stays where it was; a plain packet is left to the one-pass
// checks; a pair reset meanwhile refuses the packet at its end.
TEST_F(CryptHelperTest, PacketsThatCannotBeDecryptedAsTheyArriveAreRefusedFirst) {
  ASSERT_TRUE(Exchange(kCryptAes256));
  const struct {
    uint32_t length;
    int32_t encryption;
  } refused[] = {{17, 0x80}, {40001, 0x80}, {0, 0x81}, {0, 0x8F}, {14, 0x8F}, {16, 0x00}, {65536, 0x0F}};
  for (const auto& c : refused) {
    CommunicationCryptHelper::IncomingPacket incoming;
    EXPECT_FALSE(responder_->BeginPacketDecryption(incoming, c.encryption, c.length)) << c.length;
    EXPECT_FALSE(incoming.active);
  }
  const Bytes payload(40000, 3);
  EXPECT_EQ(Transfer(*initiator_, *responder_, payload), payload);

  Buffer::PtrType sent = BufferOf(payload);
  ASSERT_TRUE(initiator_->EncryptPacket(*sent));
  CommunicationCryptHelper::IncomingPacket incoming;
  ASSERT_TRUE(responder_->BeginPacketDecryption(incoming, sent->Communication().encryption, sent->DataSize()));
  responder_->DecryptArrived(incoming, sent->Data(), 20000);
  responder_->Reset();
  EXPECT_FALSE(responder_->FinishPacketDecryption(incoming, *sent));

  // Before any exchange nothing is decrypted as it arrives.
  Helper none = NewHelper();
  EXPECT_FALSE(none->BeginPacketDecryption(incoming, 0x80, 32));
}

}  // namespace
}  // namespace Zantor
