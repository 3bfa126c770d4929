#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/variable_parts.h"

namespace {

struct Area {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kSlotDataSize);
  SlotVariableArea area;
  explicit Area(uint32_t record_size) : area(bytes.data(), record_size) {}
};

std::vector<uint8_t> Ids(std::initializer_list<uint64_t> ids) {
  std::vector<uint8_t> out;
  for (uint64_t id : ids) {
    for (int b = 0; b < 6; ++b) out.push_back(uint8_t(id >> (8 * b)));
  }
  return out;
}

TEST(SlotVariableArea, EqualListsShareOneCopy) {
  Area a(72);
  const std::vector<uint8_t> list = Ids({5, 6, 7});
  ASSERT_EQ(list.size(), 18u);
  const auto first = a.area.Append(list.data(), 18);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, kSlotDataSize - 18);
  EXPECT_EQ(a.area.Used(), 18u);
  EXPECT_EQ(std::memcmp(a.bytes.data() + *first, list.data(), 18), 0);
  const std::vector<uint8_t> again = list;
  EXPECT_EQ(a.area.Append(again.data(), 18), first);
  EXPECT_EQ(a.area.Used(), 18u);
}

TEST(SlotVariableArea, APartInsideAnEarlierOneTakesItsLowestOffset) {
  Area a(32);
  // A text whose tail holds a list twice; the list is then found at the first place.
  std::vector<uint8_t> tail = Ids({0x4142, 0x4142});
  std::vector<uint8_t> text = {'x', 0, 'y', 0};
  text.insert(text.end(), tail.begin(), tail.end());
  const auto text_at = a.area.Append(text.data(), uint32_t(text.size()));
  ASSERT_TRUE(text_at);
  const std::vector<uint8_t> list = Ids({0x4142});
  EXPECT_EQ(a.area.Append(list.data(), 6), *text_at + 4);
  EXPECT_EQ(a.area.Used(), text.size());
  // A part that is not there goes below the used area.
  const std::vector<uint8_t> other = Ids({9});
  EXPECT_EQ(a.area.Append(other.data(), 6), kSlotDataSize - text.size() - 6);
}

TEST(SlotVariableArea, APartThatWouldPassTheAreaIsRefused) {
  Area a(100);
  a.area.SetRecordCount(2000);  // 200000 bytes of records, the next one up to 200100
  std::vector<uint8_t> big(kSlotDataSize - 200100 - 10, 0x11);
  ASSERT_TRUE(a.area.Append(big.data(), uint32_t(big.size())));
  EXPECT_TRUE(a.area.Fits(10));
  EXPECT_FALSE(a.area.Fits(11));
  const std::vector<uint8_t> before = a.bytes;
  std::vector<uint8_t> part(11, 0x22);
  EXPECT_FALSE(a.area.Append(part.data(), 11));
  EXPECT_EQ(a.area.Used(), big.size());
  EXPECT_EQ(a.bytes, before);
  // Already present bytes need no room.
  EXPECT_TRUE(a.area.Append(big.data(), 11));
  part.resize(10);
  EXPECT_EQ(a.area.Append(part.data(), 10), kSlotDataSize - big.size() - 10);
  EXPECT_TRUE(a.area.Fits());  // exactly full with the next record
  EXPECT_FALSE(a.area.Fits(1));
}

TEST(SlotVariableArea, AnEmptyPartIsOffsetZero) {
  Area a(48);
  EXPECT_EQ(a.area.Append(nullptr, 0), 0u);
  EXPECT_EQ(a.area.Used(), 0u);
  a.area.SetRecordCount(kSlotDataSize / 48);
  EXPECT_EQ(a.area.Append("", 0), 0u);
}

}  // namespace
