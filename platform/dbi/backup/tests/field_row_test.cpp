// The row setters used by the conversions of stored records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/field_row.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::Sql::CTableRecordBuffer;

class RowSetters : public ::testing::Test {
 protected:
  Zantor::Sql::CTableDef* Table(const char* name) { return backup_.catalog.FindTable(name); }

  static uint32_t Count32(const CTableRecordBuffer& row, int32_t column) {
    uint32_t count;
    std::memcpy(&count, row.FieldData(column), 4);
    return count;
  }
  static uint16_t Count16(const CTableRecordBuffer& row, int32_t column) {
    uint16_t count;
    std::memcpy(&count, row.FieldData(column), 2);
    return count;
  }
  static int64_t Element(const CTableRecordBuffer& row, int32_t column, size_t index) {
    int64_t value;
    std::memcpy(&value, row.FieldData(column) + 4 + index * 8, 8);
    return value;
  }

  BackupCatalog backup_;
};

TEST_F(RowSetters, TextsAreCutAt65535Units) {
  CTableRecordBuffer row(Table("EventData"));
  const std::u16string text(70000, u'x');
  ASSERT_TRUE(BackupRow::SetText(row, 17, text.data(), text.size()));
  EXPECT_EQ(Count16(row, 17), 65535);
  uint16_t last;
  std::memcpy(&last, row.FieldData(17) + 2 + 65535 * 2, 2);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(row.Used(), 2u + 65535 * 2 + 2);

  const std::string bytes(70000, 'y');
  ASSERT_TRUE(BackupRow::SetUtf8Text(row, 18, bytes.data(), bytes.size()));
  EXPECT_EQ(Count16(row, 18), 65535);
}

TEST_F(RowSetters, Utf8TextsAreConvertedWithReplacementCharacters) {
  CTableRecordBuffer row(Table("VCAData"));
  const char bytes[] = "A\xC3\xA9\xFF" "B";
  ASSERT_TRUE(BackupRow::SetUtf8Text(row, 9, bytes, 5));
  ASSERT_EQ(Count16(row, 9), 4);
  char16_t units[4];
  std::memcpy(units, row.FieldData(9) + 2, 8);
  EXPECT_EQ(units[0], u'A');
  EXPECT_EQ(units[1], u'\u00E9');
  EXPECT_EQ(units[2], u'\uFFFD');
  EXPECT_EQ(units[3], u'B');
}

TEST_F(RowSetters, AColumnAtOrPastTheRowsColumnsIsRefused) {
  CTableRecordBuffer row(Table("EventTypes"));
  const int64_t values[1] = {1};
  const uint8_t id[6] = {1, 0, 0, 0, 0, 0};
  EXPECT_FALSE(BackupRow::SetText(row, 3, u"a", 1));
  EXPECT_FALSE(BackupRow::SetUtf8Text(row, 3, "a", 1));
  EXPECT_FALSE(BackupRow::SetVector(row, 3, values, 1));
  EXPECT_FALSE(BackupRow::SetVectorPlus(row, 3, values, 1, 2));
  EXPECT_FALSE(BackupRow::SetId48Vector(row, 3, id, 1));
  EXPECT_FALSE(BackupRow::SetId48VectorPlus(row, -1, id, 1, 2));
  EXPECT_EQ(row.Used(), 0u);
}

TEST_F(RowSetters, VectorsPlusTheirLastElement) {
  CTableRecordBuffer row(Table("Samples"));
  std::vector<int64_t> elements(65535);
  for (size_t i = 0; i < elements.size(); ++i) elements[i] = int64_t(i) + 1;
  ASSERT_TRUE(BackupRow::SetVectorPlus(row, 8, elements.data(), elements.size(), -7));
  EXPECT_EQ(Count32(row, 8), 65535u);
  EXPECT_EQ(Element(row, 8, 65533), 65534);
  EXPECT_EQ(Element(row, 8, 65534), -7);

  const std::vector<int64_t> more(70000, 3);
  ASSERT_TRUE(BackupRow::SetVector(row, 11, more.data(), more.size()));
  EXPECT_EQ(Count32(row, 11), 65535u);

  // 6-byte IDs widen without sign, the extra element last.
  const uint8_t ids[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
  ASSERT_TRUE(BackupRow::SetId48VectorPlus(row, 8, ids, 2, 17));
  ASSERT_EQ(Count32(row, 8), 3u);
  EXPECT_EQ(Element(row, 8, 0), 0xFFFFFFFFFFFFll);
  EXPECT_EQ(Element(row, 8, 1), 0x200000001ll);
  EXPECT_EQ(Element(row, 8, 2), 17);
  ASSERT_TRUE(BackupRow::SetId48Vector(row, 11, ids + 1, 0));
  EXPECT_EQ(Count32(row, 11), 0u);
}

TEST_F(RowSetters, TheRowStopsAt8MiBLeavingTheColumnNull) {
  CTableRecordBuffer row(Table("EventData"));
  std::vector<int64_t> elements(65535, 0x0102030405060708);
  int32_t column = 0;
  while (BackupRow::SetVector(row, column, elements.data(), elements.size())) ++column;
  ASSERT_EQ(column, 16);  // 16 x (4 + 65535 x 8) bytes fit in 8 MiB, a 17th does not
  EXPECT_EQ(row.FieldData(16), nullptr);
  EXPECT_LE(row.Used(), CTableRecordBuffer::kMaxRowSize);
  for (int32_t c = 0; c < 16; ++c) {
    EXPECT_EQ(Count32(row, c), 65535u);
    EXPECT_EQ(Element(row, c, 65534), 0x0102030405060708);
  }
  const std::u16string text(100, u'z');
  EXPECT_FALSE(BackupRow::SetText(row, 17, text.data(), text.size()));
  EXPECT_EQ(row.FieldData(17), nullptr);
  const uint8_t ids[60] = {1};
  EXPECT_FALSE(BackupRow::SetId48VectorPlus(row, 18, ids, 10, 2));  // 4 + 11 x 8 bytes
  EXPECT_EQ(row.FieldData(18), nullptr);
  // What still fits is stored.
  EXPECT_TRUE(BackupRow::SetId48VectorPlus(row, 19, ids, 1, 2));
  EXPECT_EQ(Element(row, 19, 1), 2);
}

}  // namespace
