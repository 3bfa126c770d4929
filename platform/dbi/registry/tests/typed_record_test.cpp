// Typed records through their field tables: defaults, exact node types, the
// stored form, marks, name conflicts and the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "platform/dbi/registry/setup/typed_record.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

struct TTestTask {
  int32_t audio;
  int32_t video;
  uint32_t flags;
};

struct TTestRecord {
  uint8_t level;
  uint8_t reserved;  // not stored
  int16_t speed;
  int32_t size;
  int64_t big;
  bool flag;
  int32_t wide_flag;
  float ratio;
  double scale;
  uint8_t bytes[4];
  TTestTask task;
  int64_t counter;
};

constexpr TPlxRecordField kTaskFields[] = {
    IntegerField("audio", ntInt32, PLX_RECORD_MEMBER(TTestTask, audio), -1, kFieldOmitDefault),
    IntegerField("video", ntInt32, PLX_RECORD_MEMBER(TTestTask, video), 170),
    IntegerField("flags", ntInt32, PLX_RECORD_MEMBER(TTestTask, flags), 0, kFieldOmitDefault),
};
constexpr TPlxRecordTable kTask = RecordTable(kTaskFields, sizeof(TTestTask));

constexpr TPlxRecordField kRecordFields[] = {
    IntegerField("level", ntInt8, PLX_RECORD_MEMBER(TTestRecord, level), 181),
    IntegerField("speed", ntInt16, PLX_RECORD_MEMBER(TTestRecord, speed), 70),
    IntegerField("size", ntInt32, PLX_RECORD_MEMBER(TTestRecord, size), 704),
    IntegerField("big", ntInt64, PLX_RECORD_MEMBER(TTestRecord, big), int64_t(1) << 40),
    IntegerField("flag", ntBool, PLX_RECORD_MEMBER(TTestRecord, flag), 1),
    IntegerField("wideFlag", ntBool, PLX_RECORD_MEMBER(TTestRecord, wide_flag), 0),
    RealField("ratio", ntFloat, PLX_RECORD_MEMBER(TTestRecord, ratio), 0.1),
    RealField("scale", ntDouble, PLX_RECORD_MEMBER(TTestRecord, scale), 2.25),
    BytesField("bytes", PLX_RECORD_MEMBER(TTestRecord, bytes)),
    NestedField("task", PLX_RECORD_MEMBER(TTestRecord, task), kTask),
    IntegerField("counter", ntGenerator, PLX_RECORD_MEMBER(TTestRecord, counter), 5),
};
constexpr TPlxRecordTable kRecord = RecordTable(kRecordFields, sizeof(TTestRecord));
static_assert(IsValidRecordTable(kRecord));

// Tables that the check refuses.
constexpr TPlxRecordField kNarrowMember[] = {IntegerField("size", ntInt32, PLX_RECORD_MEMBER(TTestRecord, speed), 0)};
constexpr TPlxRecordField kOutside[] = {IntegerField("size", ntInt32, sizeof(TTestRecord) - 2, 4, 0)};
constexpr TPlxRecordField kText[] = {IntegerField("text", ntString, PLX_RECORD_MEMBER(TTestRecord, size), 0)};
constexpr TPlxRecordField kNestedSize[] = {NestedField("task", PLX_RECORD_MEMBER(TTestRecord, big), kTask)};
constexpr TPlxRecordField kNoName[] = {IntegerField(nullptr, ntInt32, PLX_RECORD_MEMBER(TTestRecord, size), 0)};
static_assert(!IsValidRecordTable(RecordTable(kNarrowMember, sizeof(TTestRecord))));
static_assert(!IsValidRecordTable(RecordTable(kOutside, sizeof(TTestRecord))));
static_assert(!IsValidRecordTable(RecordTable(kText, sizeof(TTestRecord))));
static_assert(!IsValidRecordTable(RecordTable(kNestedSize, sizeof(TTestRecord))));
static_assert(!IsValidRecordTable(RecordTable(kNoName, sizeof(TTestRecord))));

TTestRecord FilledRecord(uint8_t byte) {
  TTestRecord record;
  std::memset(&record, byte, sizeof record);
  record.flag = true;
  return record;
}

TTestRecord Sample() {
  TTestRecord record = FilledRecord(0);
  record.level = 200;
  record.speed = -3;
  record.size = 0x12345678;
  record.big = -(int64_t(1) << 50);
  record.flag = false;
  record.wide_flag = 7;
  record.ratio = 1.5f;
  record.scale = -0.125;
  std::memcpy(record.bytes, "\x01\x02\x03\x04", 4);
  record.task = {-1, 42, 9};
  record.counter = 77;
  return record;
}

void ExpectDefaults(const TTestRecord& r) {
  EXPECT_EQ(r.level, 181);
  EXPECT_EQ(r.reserved, 0xAB);  // untouched
  EXPECT_EQ(r.speed, 70);
  EXPECT_EQ(r.size, 704);
  EXPECT_EQ(r.big, int64_t(1) << 40);
  EXPECT_TRUE(r.flag);
  EXPECT_EQ(r.wide_flag, 0);
  EXPECT_FLOAT_EQ(r.ratio, 0.1f);
  EXPECT_DOUBLE_EQ(r.scale, 2.25);
  EXPECT_EQ(std::memcmp(r.bytes, "\0\0\0\0", 4), 0);
  EXPECT_EQ(r.task.audio, -1);
  EXPECT_EQ(r.task.video, 170);
  EXPECT_EQ(r.task.flags, 0u);
  EXPECT_EQ(r.counter, 5);
}

class TypedRecordTest : public ::testing::Test {
 protected:
  TPlxRegistry tree;
  TPlxRegNode* owner = tree.GetNode("/Owner", true);
};

TEST_F(TypedRecordTest, MissingRecordNodeGivesAllDefaults) {
  TTestRecord record = FilledRecord(0xAB);
  TPlxRecordReader reader(owner);
  EXPECT_FALSE(reader.ReadRecord("Rec", kRecord, &record));
  ExpectDefaults(record);
  EXPECT_EQ(reader.Depth(), 0u);

  TTestRecord from_null = FilledRecord(0xAB);
  TPlxRecordReader nothing(nullptr);
  EXPECT_FALSE(nothing.ReadRecord("Rec", kRecord, &from_null));
  ExpectDefaults(from_null);
  // An empty record node: every field at its default too.
  owner->CreateSubNode("Rec")->CreateSubNode("task");
  TTestRecord empty = FilledRecord(0xAB);
  EXPECT_FALSE(reader.ReadRecord("Rec", kRecord, &empty));
  ExpectDefaults(empty);
}

TEST_F(TypedRecordTest, WrittenRecordHasTheStoredFormAndReadsBack) {
  const TTestRecord sample = Sample();
  TPlxRecordWriter writer(owner);
  writer.WriteRecord("Rec", kRecord, &sample);
  EXPECT_EQ(writer.Depth(), 0u);

  const TPlxRegNode* node = owner->FindSubNode("Rec");
  ASSERT_NE(node, nullptr);
  struct Stored {
    const char* name;
    TPlxRegNodeType type;
  };
  const Stored stored[] = {{"level", ntInt8},   {"speed", ntInt16}, {"size", ntInt32},    {"big", ntInt64},
                           {"flag", ntBool},    {"wideFlag", ntBool}, {"ratio", ntFloat}, {"scale", ntDouble},
                           {"bytes", ntBytes},  {"counter", ntGenerator}};
  EXPECT_EQ(node->ValueCount(), static_cast<int32_t>(std::size(stored)));
  for (const Stored& s : stored) {
    const TPlxRegBase* value = node->FindValue(s.name);
    ASSERT_NE(value, nullptr) << s.name;
    EXPECT_EQ(value->Type(), s.type) << s.name;
  }
  EXPECT_EQ(node->ReadInt8("level"), -56);
  EXPECT_TRUE(node->ReadBool("wideFlag"));
  // Fields holding their "not set" value are not stored.
  const TPlxRegNode* task = node->FindSubNode("task");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->FindValue("audio"), nullptr);
  EXPECT_EQ(task->ReadInt32("video"), 42);
  EXPECT_EQ(task->ReadInt32("flags"), 9);

  TTestRecord back = FilledRecord(0xAB);
  TPlxRecordReader reader(owner);
  EXPECT_TRUE(reader.ReadRecord("Rec", kRecord, &back));
  EXPECT_EQ(back.level, 200);
  EXPECT_EQ(back.reserved, 0xAB);
  EXPECT_EQ(back.speed, -3);
  EXPECT_EQ(back.size, 0x12345678);
  EXPECT_EQ(back.big, -(int64_t(1) << 50));
  EXPECT_FALSE(back.flag);
  EXPECT_EQ(back.wide_flag, 1);
  EXPECT_FLOAT_EQ(back.ratio, 1.5f);
  EXPECT_DOUBLE_EQ(back.scale, -0.125);
  EXPECT_EQ(std::memcmp(back.bytes, sample.bytes, 4), 0);
  EXPECT_EQ(back.task.audio, -1);
  EXPECT_EQ(back.task.video, 42);
  EXPECT_EQ(back.task.flags, 9u);
  EXPECT_EQ(back.counter, 77);
}

TEST_F(TypedRecordTest, FieldsTakeOnlyTheirExactType) {
  const TTestRecord sample = Sample();
  TPlxRecordWriter(owner).WriteRecord("Rec", kRecord, &sample);
  TPlxRegNode* node = owner->FindSubNode("Rec");
  node->WriteInt16("size", 5);       // a wider read would take it; the field does not
  node->WriteInt8("flag", 0);
  node->WriteDouble("ratio", 3.0);
  node->WriteInt64("counter", 8);
  node->WriteBytes("bytes", "\x09\x08", 2);
  node->FindSubNode("task")->WriteInt64("video", 1);

  TTestRecord back = FilledRecord(0xAB);
  TPlxRecordReader reader(owner);
  EXPECT_FALSE(reader.ReadRecord("Rec", kRecord, &back));
  EXPECT_EQ(back.size, 704);
  EXPECT_TRUE(back.flag);
  EXPECT_FLOAT_EQ(back.ratio, 0.1f);
  EXPECT_EQ(back.counter, 5);
  EXPECT_EQ(back.task.video, 170);
  EXPECT_EQ(std::memcmp(back.bytes, "\x09\x08\0\0", 4), 0);
  // The rest read as stored.
  EXPECT_EQ(back.level, 200);
  EXPECT_EQ(back.speed, -3);
  EXPECT_DOUBLE_EQ(back.scale, -0.125);

  // More bytes than the field holds: the first ones, and not complete.
  node->WriteBytes("bytes", "\x01\x02\x03\x04\x05", 5);
  TTestRecord longer = FilledRecord(0xAB);
  EXPECT_FALSE(reader.ReadRecord("Rec", kRecord, &longer));
  EXPECT_EQ(std::memcmp(longer.bytes, "\x01\x02\x03\x04", 4), 0);
}

TEST_F(TypedRecordTest, RewritingMarksOnlyWhatChanges) {
  TTestRecord sample = Sample();
  TPlxRecordWriter writer(owner);
  writer.WriteRecord("Rec", kRecord, &sample);
  tree.Root()->ClearModified();
  writer.WriteRecord("Rec", kRecord, &sample);
  EXPECT_FALSE(owner->Modified());
  EXPECT_FALSE(owner->SubNodeModified());

  // A field going back to its "not set" value loses its stored value.
  sample.task.flags = 0;
  writer.WriteRecord("Rec", kRecord, &sample);
  const TPlxRegNode* task = owner->FindSubNode("Rec")->FindSubNode("task");
  EXPECT_EQ(task->FindValue("flags"), nullptr);
  EXPECT_TRUE(task->Modified());
  EXPECT_FALSE(owner->FindSubNode("Rec")->Modified());
}

TEST_F(TypedRecordTest, NameHeldByASubNodeStopsTheWriteKeepingEarlierFields) {
  TPlxRegNode* node = owner->CreateSubNode("Rec");
  node->CreateSubNode("size");
  const TTestRecord sample = Sample();
  TPlxRecordWriter writer(owner);
  ExpectRegistryError([&] { writer.WriteRecord("Rec", kRecord, &sample); }, 4,
                      "Invalid value name. Node of same name exists.");
  EXPECT_EQ(node->ReadInt8("level"), -56);
  EXPECT_EQ(node->ReadInt16("speed"), -3);
  EXPECT_EQ(node->FindValue("big"), nullptr);

  // A record node whose name a value holds cannot be made.
  owner->WriteInt32("Value", 1);
  ExpectRegistryError([&] { TPlxRecordWriter(owner).WriteRecord("Value", kRecord, &sample); }, 4,
                      "Invalid node name. Value of same name exists.");
}

TEST_F(TypedRecordTest, CursorEntersAndLeaves) {
  tree.GetNode("/Owner/A/B", true);
  TPlxRecordReader reader(owner);
  EXPECT_FALSE(reader.Leave());
  EXPECT_FALSE(reader.Enter("B"));
  EXPECT_EQ(reader.Node(), owner);
  ASSERT_TRUE(reader.Enter("a"));
  ASSERT_TRUE(reader.Enter("B"));
  EXPECT_EQ(reader.Depth(), 2u);
  EXPECT_EQ(reader.Node()->PathName(), "/Owner/A/B");
  EXPECT_TRUE(reader.Leave());
  EXPECT_EQ(reader.Node()->PathName(), "/Owner/A");

  TPlxRecordWriter writer(owner);
  writer.Enter("New");
  writer.Enter("Deeper");
  EXPECT_EQ(writer.Depth(), 2u);
  EXPECT_EQ(writer.Node()->PathName(), "/Owner/New/Deeper");
  EXPECT_TRUE(writer.Leave());
  EXPECT_TRUE(writer.Leave());
  EXPECT_FALSE(writer.Leave());
  EXPECT_EQ(writer.Node(), owner);
}

}  // namespace
}  // namespace Zantor
