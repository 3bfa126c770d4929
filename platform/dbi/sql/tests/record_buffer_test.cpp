// Record buffers: presence, the stored forms, growth and the row limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/tests/sql_tables.h"

namespace Zantor::Sql {
namespace {

class RecordBufferTest : public ::testing::Test {
 protected:
  // A table of `count` STRING fields.
  CTableDef* StringTable(int count) {
    CTableDef* table = set_.RegisterTable(new TestTable("T" + std::to_string(set_.TableCount())));
    for (int i = 0; i < count; ++i) set_.RegisterField(new CStringFieldDef(table, "F" + std::to_string(i), 65000));
    return table;
  }

  CSQLTableSet set_;
};

TEST_F(RecordBufferTest, PresenceByOffsetAndCapacity) {
  CTableRecordBuffer buffer(StringTable(3));
  EXPECT_EQ(buffer.Capacity(), 8192u);
  EXPECT_EQ(buffer.Offsets(), std::vector<uint32_t>(3, 0xFFFFFFFF));
  ASSERT_TRUE(buffer.SetString(0, u"ab"));
  ASSERT_TRUE(buffer.SetString(1, u"c"));
  EXPECT_NE(buffer.FieldData(0), nullptr);
  EXPECT_EQ(buffer.FieldData(1), buffer.FieldData(0) + 8);  // count, two units, zero
  EXPECT_EQ(buffer.FieldData(2), nullptr);
  EXPECT_EQ(buffer.FieldData(3), nullptr);
  EXPECT_EQ(buffer.FieldData(-1), nullptr);
  EXPECT_FALSE(buffer.SetString(3, u"x"));

  buffer.Offsets()[1] = buffer.Capacity();      // inside the allocation's reach, past the capacity
  EXPECT_EQ(buffer.FieldData(1), nullptr);
  buffer.Offsets()[1] = buffer.Capacity() - 1;
  EXPECT_NE(buffer.FieldData(1), nullptr);
  buffer.Offsets()[1] = 0xFFFFFFFF;
  EXPECT_EQ(buffer.FieldData(1), nullptr);

  buffer.NewRow();
  EXPECT_EQ(buffer.FieldData(0), nullptr);
  EXPECT_EQ(buffer.Used(), 0u);
}

TEST_F(RecordBufferTest, TableWithoutFields) {
  CTableRecordBuffer buffer(StringTable(0));
  EXPECT_TRUE(buffer.Offsets().empty());
  EXPECT_EQ(buffer.FieldData(0), nullptr);
  EXPECT_FALSE(buffer.SetInt64(0, 1));
}

TEST_F(RecordBufferTest, StoredForms) {
  CTableRecordBuffer buffer(StringTable(12));
  ASSERT_TRUE(buffer.SetBool(0, true));
  ASSERT_TRUE(buffer.SetUInt8(1, 0xAB));
  ASSERT_TRUE(buffer.SetUInt16(2, 0xABCD));
  ASSERT_TRUE(buffer.SetUInt32(3, 0x89ABCDEF));
  ASSERT_TRUE(buffer.SetInt32(4, -2));
  ASSERT_TRUE(buffer.SetInt64(5, -3));
  ASSERT_TRUE(buffer.SetDouble(6, 1.5));
  ASSERT_TRUE(buffer.SetDateTime(7, 0x123456789ABCull, -60));
  ASSERT_TRUE(buffer.SetStringUtf8(8, "\xC3\xA4z"));
  const std::vector<int64_t> ids = {1, -1};
  ASSERT_TRUE(buffer.SetVector(9, ids));
  TCardBlobDesc blob;
  blob.address = 7;
  blob.size = 9;
  ASSERT_TRUE(buffer.SetBlob(10, blob));

  // Appended without alignment, in field order here.
  const std::vector<uint32_t> offsets = {0, 1, 2, 4, 8, 12, 20, 28, 36, 44, 64, 0xFFFFFFFF};
  EXPECT_EQ(buffer.Offsets(), offsets);
  EXPECT_EQ(buffer.Used(), 88u);
  EXPECT_EQ(Read<uint8_t>(buffer.FieldData(0)), 1);
  EXPECT_EQ(Read<uint8_t>(buffer.FieldData(1)), 0xAB);
  EXPECT_EQ(Read<uint16_t>(buffer.FieldData(2)), 0xABCD);
  EXPECT_EQ(Read<uint32_t>(buffer.FieldData(3)), 0x89ABCDEFu);
  EXPECT_EQ(Read<int32_t>(buffer.FieldData(4)), -2);
  EXPECT_EQ(Read<int64_t>(buffer.FieldData(5)), -3);
  EXPECT_EQ(Read<double>(buffer.FieldData(6)), 1.5);
  EXPECT_EQ(Read<uint64_t>(buffer.FieldData(7)), 0xFFC4123456789ABCull);
  const uint8_t* text = buffer.FieldData(8);
  EXPECT_EQ(Read<uint16_t>(text), 2);
  EXPECT_EQ(Read<char16_t>(text + 2), u'\u00E4');
  EXPECT_EQ(Read<char16_t>(text + 4), u'z');
  EXPECT_EQ(Read<uint16_t>(text + 6), 0);
  EXPECT_EQ(Read<uint32_t>(buffer.FieldData(9)), 2u);
  EXPECT_EQ(Read<int64_t>(buffer.FieldData(9) + 12), -1);
  EXPECT_EQ(Read<TCardBlobDesc>(buffer.FieldData(10)).size, 9u);
}

TEST_F(RecordBufferTest, LongStringsAndVectorsAreCut) {
  CTableRecordBuffer buffer(StringTable(2));
  std::u16string text(70000, u'a');
  text[65534] = u'b';
  text[65535] = u'c';
  ASSERT_TRUE(buffer.SetString(0, text));
  const uint8_t* stored = buffer.FieldData(0);
  EXPECT_EQ(Read<uint16_t>(stored), 65535);
  EXPECT_EQ(Read<char16_t>(stored + 2 + 2 * 65534), u'b');
  EXPECT_EQ(Read<uint16_t>(stored + 2 + 2 * 65535), 0);

  const std::vector<int64_t> ids(70000, 5);
  ASSERT_TRUE(buffer.SetVector(1, ids));
  EXPECT_EQ(Read<uint32_t>(buffer.FieldData(1)), 65535u);
  EXPECT_EQ(buffer.Used(), 2u + 2 * 65535 + 2 + 4 + 8 * 65535);
}

TEST_F(RecordBufferTest, GrowthToUsedPlusPayloadPlusReserve) {
  CTableRecordBuffer buffer(StringTable(3));
  ASSERT_TRUE(buffer.SetString(0, std::u16string(10000, u'x')));
  EXPECT_EQ(buffer.Capacity(), 22080u);
  EXPECT_EQ(buffer.Used(), 20004u);
  // 2076 bytes free: a payload of 2044 fits with 32 spare, one of 2046 does not.
  ASSERT_TRUE(buffer.SetString(1, std::u16string(1022, u'y')));
  EXPECT_EQ(buffer.Capacity(), 22080u);
  EXPECT_EQ(buffer.Used(), 22052u);
  ASSERT_TRUE(buffer.SetString(2, std::u16string(1, u'z')));
  EXPECT_EQ(buffer.Capacity(), 22052u + 2 + 32 + 2048);
  // The values written before the move are still found.
  EXPECT_EQ(Read<char16_t>(buffer.FieldData(0) + 2 + 2 * 9999), u'x');
  EXPECT_EQ(Read<char16_t>(buffer.FieldData(1) + 2), u'y');
  EXPECT_EQ(Read<char16_t>(buffer.FieldData(2) + 2), u'z');
}

TEST_F(RecordBufferTest, RowLimit) {
  CTableRecordBuffer buffer(StringTable(70));
  const std::u16string text(65535, u'q');
  int written = 0;
  while (buffer.SetString(written, text)) ++written;
  EXPECT_EQ(written, 63);  // 63 values of 131074 bytes stay within 8 MiB, 64 do not
  EXPECT_LE(buffer.Used(), 8388608u);
  EXPECT_EQ(buffer.FieldData(written), nullptr);
  EXPECT_TRUE(buffer.SetString(written, std::u16string(10, u'r')));  // what still fits is written
  for (int i = 0; i < written; ++i) {
    const uint8_t* stored = buffer.FieldData(i);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Read<uint16_t>(stored), 65535);
    EXPECT_EQ(Read<char16_t>(stored + 2 + 2 * 65534), u'q');
  }
}

// A row another buffer holds, read in place: the values are where the other
// buffer keeps them until the viewing buffer changes, which first copies them.
TEST_F(RecordBufferTest, AViewedRowIsReadInPlaceAndCopiedOnTheFirstChange) {
  CTableDef* table = StringTable(3);
  CTableRecordBuffer stored(table);
  ASSERT_TRUE(stored.SetString(0, u"ab"));
  ASSERT_TRUE(stored.SetString(2, u"cde"));
  CTableRecordBuffer view(table);
  ASSERT_TRUE(view.SetString(1, u"old"));
  view.ViewRow(stored.Offsets().data(), stored.Data(), stored.Used());
  EXPECT_TRUE(view.Viewing());
  EXPECT_EQ(view.FieldData(0), stored.FieldData(0));
  EXPECT_EQ(view.FieldData(1), nullptr);
  EXPECT_EQ(view.Used(), stored.Used());
  // Another buffer takes the viewed row as it stands.
  CTableRecordBuffer copy(table);
  copy.Assign(view);
  EXPECT_EQ(ReadText(copy.FieldData(2)), u"cde");
  // A change keeps the viewed values in the own area.
  ASSERT_TRUE(view.SetString(1, u"x"));
  EXPECT_FALSE(view.Viewing());
  EXPECT_NE(view.FieldData(0), stored.FieldData(0));
  ASSERT_TRUE(stored.SetString(1, u"later"));
  EXPECT_EQ(ReadText(view.FieldData(0)), u"ab");
  EXPECT_EQ(ReadText(view.FieldData(1)), u"x");
  EXPECT_EQ(ReadText(view.FieldData(2)), u"cde");
  // A new row forgets the view without copying.
  view.ViewRow(stored.Offsets().data(), stored.Data(), stored.Used());
  view.NewRow();
  EXPECT_FALSE(view.Viewing());
  for (int32_t field = 0; field < 3; ++field) EXPECT_EQ(view.FieldData(field), nullptr);
  EXPECT_EQ(view.Used(), 0u);
  // CopyRow takes the same row into the own area.
  ASSERT_TRUE(view.CopyRow(stored.Offsets().data(), stored.Data(), stored.Used()));
  EXPECT_FALSE(view.Viewing());
  EXPECT_EQ(ReadText(view.FieldData(1)), u"later");
}

TEST_F(RecordBufferTest, FieldsTheReaderDoesNotWantStayAbsent) {
  CTableRecordBuffer buffer(StringTable(4));
  const uint8_t wanted[4] = {0, 1, 0, 1};
  buffer.SetWantedFields(wanted);
  EXPECT_TRUE(buffer.SetInt64(0, 5));
  EXPECT_TRUE(buffer.SetString(1, u"kept"));
  EXPECT_TRUE(buffer.SetStringUtf8(2, "dropped"));
  EXPECT_TRUE(buffer.SetDateTime(3, 7, 0));
  EXPECT_FALSE(buffer.SetInt64(4, 1));  // outside the row, wanted or not
  EXPECT_EQ(buffer.FieldData(0), nullptr);
  EXPECT_EQ(ReadText(buffer.FieldData(1)), u"kept");
  EXPECT_EQ(buffer.FieldData(2), nullptr);
  EXPECT_EQ(Read<uint64_t>(buffer.FieldData(3)), 7u);
  EXPECT_EQ(buffer.Used(), 2u + 8 + 2 + 8);
  buffer.SetWantedFields(nullptr);
  EXPECT_TRUE(buffer.SetInt64(0, 5));
  EXPECT_EQ(Read<int64_t>(buffer.FieldData(0)), 5);
}

}  // namespace
}  // namespace Zantor::Sql
