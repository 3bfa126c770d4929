#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "framework/base/blowfish.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "platform/dbi/listener/calling_message.h"
#include "platform/dbi/listener/communication_loggin.h"
#include "platform/dbi/listener/raw_listener.h"

namespace {

using Zantor::Buffer;

void Text8(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(11);
  const uint32_t count = uint32_t(text.size() + 1);
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void Wide(std::vector<uint8_t>& out, const std::vector<uint8_t>& units) {
  out.push_back(12);
  const uint32_t count = uint32_t(units.size() + 2);
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
  out.insert(out.end(), units.begin(), units.end());
  out.push_back(0);
  out.push_back(0);
}

void U32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 4);
}

// <Cam id="4">x</Cam> in the binary form.
std::vector<uint8_t> Tree() {
  std::vector<uint8_t> out;
  Text8(out, "Cam");
  Text8(out, "x");
  U32(out, 1);
  Text8(out, "id");
  Text8(out, "4");
  U32(out, 0);
  out.push_back(0);
  return out;
}

constexpr char kTreeText[] = "<Cam id=\"4\">x</Cam>";

// Each 8-byte block alone (a fresh chain per block is ECB).
std::vector<uint8_t> EncipherEcb(std::vector<uint8_t> plain) {
  uint8_t key[16];
  Zantor::Md5Digest(kTreeText, std::strlen(kTreeText), key);
  for (size_t i = 0; i < plain.size(); i += 8) Zantor::CBlowFish(key, sizeof key).EncryptRaw(plain.data() + i, 8);
  return plain;
}

Buffer::PtrType Message(const std::vector<uint8_t>& password_bytes) {
  std::vector<uint8_t> out;
  Wide(out, password_bytes);
  for (uint8_t i = 0; i < 16; ++i) out.push_back(uint8_t(0x40 + i));
  Wide(out, {'N', 0, '1', 0});
  U32(out, 77);
  const std::vector<uint8_t> tree = Tree();
  out.insert(out.end(), tree.begin(), tree.end());
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(out.size()));
  buffer->Append(out.data(), out.size());
  return buffer;
}

TEST(CallingMessage, FieldsInOrder) {
  const CallingServerMessage message = ReadCallingServerMessage(*Message({}));
  EXPECT_TRUE(message.password.empty());
  EXPECT_EQ(message.id[0], 0x40);
  EXPECT_EQ(message.id[15], 0x4F);
  EXPECT_EQ(message.server_name, u"N1");
  EXPECT_EQ(message.value, 77u);
  EXPECT_EQ(message.xml, kTreeText);
  EXPECT_TRUE(DecipherCallingPassword(message).empty());
}

TEST(CallingMessage, EveryCutRaises) {
  Buffer::PtrType whole = Message({});
  for (uint32_t size = 0; size < whole->DataSize(); ++size) {
    Buffer::PtrType cut = Zantor::BufferPool::Instance()->Allocate(size);
    cut->Append(whole->Data(), size);
    EXPECT_THROW(ReadCallingServerMessage(*cut), Zantor::ZantorException) << size;
  }
}

// "ab" (4 bytes) and a pad of n bytes whose last byte is n.
std::vector<uint8_t> Padded(uint8_t pad, size_t blocks = 1) {
  std::vector<uint8_t> plain = {'a', 0, 'b', 0};
  plain.resize(blocks * 8 - pad, 'z');
  plain.resize(blocks * 8, 0);
  plain.back() = pad;
  return plain;
}

TEST(CallingMessage, PaddingCounts) {
  struct Case {
    std::vector<uint8_t> plain;
    bool ok;
    size_t characters;
  };
  const Case cases[] = {
      {Padded(2), true, 3}, {Padded(4), true, 2}, {Padded(8, 2), true, 4}, {Padded(6, 2), true, 5},
      {Padded(1), false, 0}, {Padded(3), false, 0}, {Padded(10, 2), false, 0}, {Padded(0), false, 0},
  };
  for (const Case& c : cases) {
    const CallingServerMessage message = ReadCallingServerMessage(*Message(EncipherEcb(c.plain)));
    if (c.ok) {
      const std::u16string password = DecipherCallingPassword(message);
      EXPECT_EQ(password.size(), c.characters) << int(c.plain.back());
      EXPECT_EQ(password.substr(0, 2), u"ab");
    } else {
      EXPECT_THROW(DecipherCallingPassword(message), Zantor::EBlowFish) << int(c.plain.back());
    }
  }
  // Not whole blocks: 6 characters.
  const CallingServerMessage six = ReadCallingServerMessage(*Message(std::vector<uint8_t>(12, 0x11)));
  EXPECT_THROW(DecipherCallingPassword(six), Zantor::EBlowFish);
}

TEST(ServerNotification, InitialRecord) {
  TServerNotification record;
  std::memset(&record, 0xEE, sizeof record);
  InitServerNotification(record);
  EXPECT_EQ(record.Size, 80u);
  EXPECT_EQ(record.Value, 10u);
  EXPECT_EQ(record.ServerName, nullptr);
  EXPECT_EQ(record.PeerHost, nullptr);
  EXPECT_EQ(record.Xml, nullptr);
  EXPECT_EQ(record.Server | record.ClientSetup | record.Reserved, 0u);
  EXPECT_EQ(record.State, 2147483647);
  for (uint8_t byte : record.Id) EXPECT_EQ(byte, 0);
  for (uint8_t byte : record.Reserved2) EXPECT_EQ(byte, 0);
}

TEST(ListenerPassword, NoneAndFailedDecodingsGiveEmpty) {
  EXPECT_TRUE(DecodeListenerPassword({"", {}}).empty());
  EXPECT_TRUE(DecodeListenerPassword({"Nzz", {}}).empty());
  EXPECT_TRUE(DecodeListenerPassword({"X0123", {1, 2, 3}}).empty());
}

TEST(Listener, StopWithoutListeningDoesNothing) {
  Zantor::ReferencePointer<MrvRawListener> listener(new MrvRawListener());
  EXPECT_FALSE(listener->Listening());
  listener->StopListen();
  listener->StartListen(0, nullptr, nullptr, 5);
  EXPECT_TRUE(listener->Listening());
  listener->StopListen();
  listener->StopListen();
  EXPECT_FALSE(listener->Listening());
}


bool ConnectAndClose(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

// The accept thread binds after StartListen returns: connects until one is taken.
bool ConnectWithin20Seconds(int port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ConnectAndClose(port)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Records the password each work item is handed, then queues it as usual.
class WatchedRawListener : public MrvRawListener {
 public:
  ~WatchedRawListener() override { StopListen(); }

  bool WaitHanded(ListenerPassword& password) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!handed_.wait_for(lock, std::chrono::seconds(20), [&] { return !passwords_.empty(); })) return false;
    password = passwords_.front();
    return true;
  }

 protected:
  void Hand(Zantor::ReferencePointer<RawListenerLoggin> loggin) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      passwords_.push_back(loggin->Password());
    }
    handed_.notify_all();
    MrvRawListener::Hand(loggin);
  }

 private:
  std::mutex mutex_;
  std::condition_variable handed_;
  std::vector<ListenerPassword> passwords_;
};

TEST(Listener, RawConnectionsAreHandedTheStoredTextAndBlock) {
  struct Case {
    const char* text;
    std::vector<uint8_t> block;
    std::string handed_text;
  };
  const Case cases[] = {
      {nullptr, {1, 2, 3}, ""},
      {"X0123", {}, "X0123"},
  };
  for (const Case& c : cases) {
    Zantor::ReferencePointer<WatchedRawListener> listener(new WatchedRawListener());
    const test_support::HeldPort hold;
    const int port = hold.Port();
    listener->StartListen(port, c.text, c.block.empty() ? nullptr : c.block.data(),
                          static_cast<uint32_t>(c.block.size()));
    ASSERT_TRUE(ConnectWithin20Seconds(port));
    ListenerPassword handed;
    ASSERT_TRUE(listener->WaitHanded(handed));
    EXPECT_EQ(handed.text, c.handed_text);
    EXPECT_EQ(handed.bytes, c.block);
    listener->StopListen();
    EXPECT_FALSE(ConnectAndClose(port));
  }
}

}  // namespace
