// Match actions of the action library (the stand-in) to and from the bytes of
// a message buffer.
#include "dialogs/mirrane/match_action_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/mirrane/message_buffer.h"

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;

constexpr int32_t kAllTypes = 900;
constexpr int kAllTypesParameters = 15;
constexpr int kWideStringParameter = 4;
constexpr int kMediaChannelParameter = 8;

// An AllTypes template: the description "door", Int32 7, the media channel
// {77, 4, "Cam"}, the WideString when one is given, the rest open.
std::vector<uint8_t> AllTypesTemplate(const std::u16string* wide = nullptr) {
  CInternalDlgsMessageBuffer buffer;
  buffer.WriteInt32(2);
  buffer.WriteInt32(kAllTypes);
  buffer.WriteFlag(true);
  buffer.WriteWideString(u"door");
  for (int i = 0; i < kAllTypesParameters; ++i) {
    if (i == 0) {
      buffer.WriteFlag(true);
      buffer.WriteInt32(7);
    } else if (i == kMediaChannelParameter) {
      buffer.WriteFlag(true);
      buffer.WriteInt64(77);
      buffer.WriteInt32(4);
      buffer.WriteWideString(u"Cam");
    } else if (i == kWideStringParameter && wide != nullptr) {
      buffer.WriteFlag(true);
      buffer.WriteWideString(wide->c_str());
    } else {
      buffer.WriteFlag(false);
    }
  }
  return buffer.Bytes();
}

std::vector<int32_t> BinRooms() {
  int32_t rooms[16] = {};
  const int32_t n = MrvActTest_BinRooms(rooms, 16);
  return std::vector<int32_t>(rooms, rooms + n);
}

class MatchActionBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    open_ = MrvActTest_OpenHandles();
    MrvActTest_ClearBinRooms();
  }
  void TearDown() override { EXPECT_EQ(MrvActTest_OpenHandles(), open_) << "every handle is closed"; }

  // The template made from bytes, and its bytes stored again.
  std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& bytes, int32_t* count,
                                 std::vector<uint8_t> stored = {}) {
    MRVACTIONHANDLE match = MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_NE(match, nullptr);
    int32_t code = 0;
    EXPECT_TRUE(MrvMatchAct_GetActionCode(match, &code)) << "a match template";
    EXPECT_EQ(code, kAllTypes);
    *count = MrvPLC::StoreMatchActionToBytes(match, stored);
    MrvAct_CloseHandle(match);
    return stored;
  }

  int32_t open_ = 0;
};

TEST_F(MatchActionBytes, ATemplateFromBufferBytesStoresTheSameBytesInOneCall) {
  const std::vector<uint8_t> bytes = AllTypesTemplate();
  int32_t count = 0;
  std::vector<uint8_t> stored = RoundTrip(bytes, &count);
  ASSERT_EQ(count, static_cast<int32_t>(bytes.size()));
  EXPECT_GE(stored.size(), 240u);
  stored.resize(static_cast<size_t>(count));
  EXPECT_EQ(stored, bytes);
  EXPECT_EQ(BinRooms(), std::vector<int32_t>{240});
}

TEST_F(MatchActionBytes, ALongTemplateAsksTwiceAndGivesItsWholeForm) {
  const std::u16string wide(200, u'w');
  const std::vector<uint8_t> bytes = AllTypesTemplate(&wide);
  const auto size = static_cast<int32_t>(bytes.size());
  ASSERT_GT(size, 240);
  int32_t count = 0;
  std::vector<uint8_t> stored = RoundTrip(bytes, &count);
  EXPECT_EQ(count, size);
  EXPECT_EQ(stored, bytes);
  EXPECT_EQ(BinRooms(), (std::vector<int32_t>{240, size}));
}

TEST_F(MatchActionBytes, AnArrayLargeEnoughIsUsedAsItIs) {
  const std::u16string wide(200, u'w');
  const std::vector<uint8_t> bytes = AllTypesTemplate(&wide);
  int32_t count = 0;
  const std::vector<uint8_t> stored = RoundTrip(bytes, &count, std::vector<uint8_t>(1000, 0xEE));
  EXPECT_EQ(count, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(stored.size(), 1000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin()));
  EXPECT_EQ(BinRooms(), std::vector<int32_t>{1000});
}

TEST_F(MatchActionBytes, AClosedHandleGivesZeroAfterOneCall) {
  const std::vector<uint8_t> bytes = AllTypesTemplate();
  MRVACTIONHANDLE match = MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_NE(match, nullptr);
  MrvAct_CloseHandle(match);
  std::vector<uint8_t> stored;
  EXPECT_EQ(MrvPLC::StoreMatchActionToBytes(match, stored), 0);
  EXPECT_EQ(BinRooms(), std::vector<int32_t>{240});
}

TEST_F(MatchActionBytes, BytesThatHoldNoTemplateGiveNoHandle) {
  std::vector<uint8_t> bytes = AllTypesTemplate();
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),  // cut
      [&] {
        auto more = bytes;
        more.push_back(0);  // one byte too many
        return more;
      }(),
      [&] {
        auto version = bytes;
        version[0] = 1;
        return version;
      }(),
      [&] {
        auto code = bytes;
        code[4] = 0xFE;  // an action code the catalogue lacks
        code[5] = 0xFF;
        return code;
      }(),
  };
  for (const auto& data : bad) {
    EXPECT_EQ(MrvPLC::CreateMatchActionFromBytes(data.data(), static_cast<int32_t>(data.size())), nullptr);
  }
  EXPECT_EQ(MrvPLC::CreateMatchActionFromBytes(nullptr, 20), nullptr);
}

}  // namespace
