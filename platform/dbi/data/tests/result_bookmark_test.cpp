// Bookmarks as callers hand them in, and their written form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/packet_reader.h"

namespace {

using Zantor::Sql::TSQLBookmarkEntry;

std::vector<uint8_t> BookmarkBytes(int32_t count, size_t size) {
  std::vector<uint8_t> bytes(size, 0x5A);
  if (size >= 4) std::memcpy(bytes.data(), &count, 4);
  return bytes;
}

TEST(ResultBookmark, ValidSizesAndCounts) {
  struct {
    int32_t count;
    size_t size;
    bool valid;
  } cases[] = {
      {1, 36, true},   {0, 24, true},  {16, 216, true}, {2, 36, false}, {0, 20, false},
      {17, 228, false}, {-1, 24, false}, {-1, 12, false}, {1, 37, false}, {0, 36, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " tables in " + std::to_string(c.size) + " bytes");
    const std::vector<uint8_t> bytes = BookmarkBytes(c.count, c.size);
    const TPlxBookmark given{static_cast<int32_t>(c.size), bytes.data()};
    try {
      const TSQLBookmark copy = TSQLBookmark::Validate(given);
      EXPECT_TRUE(c.valid);
      EXPECT_EQ(std::memcmp(&copy, bytes.data(), c.size), 0);
      // Past the given bytes: the empty bookmark's entries.
      if (c.count < 16) {
        // Read as a value (+) out of the packed record: a comparison takes its operands by reference.
        EXPECT_EQ(+copy.entries[15].record_id, -1);
      }
    } catch (const Zantor::ZantorException& e) {
      EXPECT_FALSE(c.valid);
      EXPECT_EQ(e.Message(), "Invalid bookmark.");
      EXPECT_EQ(e.ClassValue(), 1007);
      EXPECT_EQ(e.ErrorCode(), 11);
      EXPECT_EQ(e.ClassText(), "EDBI");
    }
  }
}

TEST(ResultBookmark, NoBookmarkGivesTheEmptyOne) {
  const std::vector<uint8_t> bytes = BookmarkBytes(1, 36);
  for (const TPlxBookmark& none :
       {TPlxBookmark{}, TPlxBookmark{0, bytes.data()}, TPlxBookmark{36, nullptr}, TPlxBookmark{-5, nullptr}}) {
    const TSQLBookmark empty = TSQLBookmark::Validate(none);
    EXPECT_EQ(empty.Size(), 24u);
    const auto* raw = reinterpret_cast<const uint8_t*>(&empty);
    const uint8_t header[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(raw, header, 24), 0);
    for (const TSQLBookmarkEntry& entry : empty.entries) {
      EXPECT_EQ(+entry.record_id, -1);
      EXPECT_EQ(+entry.table_index, 0);
    }
  }
  // A negative size with bytes is a bookmark, and a bad one.
  EXPECT_THROW(TSQLBookmark::Validate(TPlxBookmark{-5, bytes.data()}), Zantor::ZantorException);
}

TEST(ResultBookmark, SetTablesAndWrite) {
  TSQLBookmark bookmark = TSQLBookmark::Empty();
  bookmark.session_handle = 0x01020304;
  const TSQLBookmarkEntry tables[2] = {{0x1112131415161718, 7}, {-1, -2}};
  bookmark.SetTables(2, tables);
  const Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(64);
  buffer->AppendUInt8(0xEE);
  bookmark.Write(*buffer);
  const std::vector<uint8_t> expected = {
      0xEE, 2,    0,    0,    0,    4,    3,    2,    1,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 7,
      0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + buffer->DataSize()), expected);
  // Written and validated again, the same bytes.
  const TSQLBookmark again = TSQLBookmark::Validate(TPlxBookmark{48, buffer->Data() + 1});
  EXPECT_EQ(std::memcmp(&again, &bookmark, 48), 0);

  try {
    bookmark.SetTables(17, nullptr);
    ADD_FAILURE() << "17 tables set";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "Too many bookmark tables. Implementation limit exceeded.");
    EXPECT_EQ(e.ClassValue(), 0);
  }
  EXPECT_THROW(bookmark.SetTables(-1, nullptr), Zantor::ZantorException);
  EXPECT_EQ(bookmark.table_count, 2);
  bookmark.SetTables(0, nullptr);
  EXPECT_EQ(bookmark.Size(), 24u);
}

}  // namespace
