#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "platform/dbi/support/callback_target.h"
#include "platform/dbi/support/server_notification_info.h"
#include "platform/dbi/support/text_support.h"
#include "platform/dbi/support/virtual_buffer.h"

namespace {

TEST(VirtualBuffer, WholeZeroedPages) {
  struct Case {
    uint32_t size;
    uint32_t capacity;
  };
  const Case cases[] = {{0, 0}, {1, 4096}, {4096, 4096}, {4097, 8192}};
  for (const Case& c : cases) {
    std::vector<uint8_t> contents(c.size + 17);
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = uint8_t(i * 7 + 1);
    // Aligned and unaligned sources take the two copies.
    for (const uint8_t* source : {contents.data(), contents.data() + 1}) {
      TVirtualBuffer buffer(c.size, source);
      EXPECT_EQ(buffer.size, c.size);
      EXPECT_EQ(buffer.capacity, c.capacity) << c.size;
      if (c.capacity == 0) {
        EXPECT_EQ(buffer.data, nullptr);
        continue;
      }
      ASSERT_NE(buffer.data, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 4096, 0u);
      EXPECT_EQ(std::memcmp(buffer.data, source, c.size), 0) << c.size;
      for (uint32_t i = c.size; i < c.capacity; ++i) ASSERT_EQ(buffer.data[i], 0) << c.size << " at " << i;
      buffer.Free();
      EXPECT_EQ(buffer.data, nullptr);
    }
  }
  TVirtualBuffer empty(4097, nullptr);
  for (uint32_t i = 0; i < empty.capacity; ++i) ASSERT_EQ(empty.data[i], 0);
  empty.Free();
}

TEST(VirtualBuffer, SizeWhoseCapacityWrapsRaises) {
  try {
    TVirtualBuffer buffer(4294963201u, nullptr);
    FAIL() << "no exception";
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 8);
    EXPECT_NE(std::string(e.what()).find("TVirtualBuffer::TVirtualBuffer"), std::string::npos) << e.what();
  }
}

struct Delivery {
  int calls = 0;
  std::vector<const void*> firsts;
  std::vector<int32_t> counts;
  std::u16string text;
};

void Collect(void* user, const void* first, int32_t count) {
  auto* delivery = static_cast<Delivery*>(user);
  ++delivery->calls;
  delivery->firsts.push_back(first);
  delivery->counts.push_back(count);
  delivery->text.assign(static_cast<const char16_t*>(first), size_t(count));
}

TEST(CallbackTarget, DeliversOnlyToACallbackWithAUserValue) {
  Delivery delivery;
  TCallbackTarget no_user{&Collect, nullptr};
  no_user.SendText(u"abc");
  no_user.SendData("abc", 3);
  TCallbackTarget no_callback{nullptr, &delivery};
  no_callback.SendText(u"abc");
  EXPECT_EQ(delivery.calls, 0);

  TCallbackTarget target{&Collect, &delivery};
  target.SendText(u"");
  ASSERT_EQ(delivery.calls, 1);
  EXPECT_EQ(delivery.counts[0], 0);

  target.SendText(u"a\u00e9\U0001F600");
  EXPECT_EQ(delivery.counts[1], 4);  // code units
  EXPECT_EQ(delivery.text, u"a\u00e9\U0001F600");

  const char bytes[] = "xyz";
  target.SendData(bytes, 2);
  EXPECT_EQ(delivery.firsts[2], bytes);
  EXPECT_EQ(delivery.counts[2], 2);
}

TEST(Utf8ToWideN, Lengths) {
  struct Case {
    const char* bytes;
    int32_t length;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ab\0cd", -1, u"ab"},
      {"ab\0cd", 0, u""},
      {"ab\0cd", 5, std::u16string(u"ab\0cd", 5)},
      {"ab\0cd", 1, u"a"},
      {nullptr, 3, u""},
      {"\0ab", 3, u""},
      {"\xc3\xa9t\xc3\xa9", -1, u"\u00e9t\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Zantor::Utf8ToWideN(c.bytes, c.length), c.wide) << c.length;
}

TEST(ServerNotificationInfo, InitialWords) {
  TServerNotificationInfo info;
  std::memset(&info, 0xAB, sizeof info);
  TServerNotificationInfo::Init(info);
  uint8_t expected[64] = {};
  expected[0] = 64;
  expected[4] = 10;
  const uint8_t max_int[] = {0xFF, 0xFF, 0xFF, 0x7F};
  std::memcpy(expected + 48, max_int, 4);
  EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);
}

}  // namespace
