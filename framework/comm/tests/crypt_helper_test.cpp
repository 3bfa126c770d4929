#include <chrono>
#include <cstring>
#include <functional>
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

}  // namespace
}  // namespace Zantor
