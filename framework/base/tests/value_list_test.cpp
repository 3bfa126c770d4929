#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/value_list.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

Buffer::PtrType NewBuffer(const Bytes& bytes = {}) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

TEST(ValueList, LookupsFindTheFirstEntryOfTheName) {
  ValueList list("login");
  list.Add("a", Variant(uint32_t(7)));
  list.Add("a", "second");
  list.Add("flag", true);
  list.Add("wide", std::u16string(u"{01020304-0506-0708-090a-0b0c0d0e0f10}"));
  list.Add("big", 300);
  list.Add("unsigned", 7u);
  EXPECT_EQ(list.Count(), 6u);
  EXPECT_EQ(list.Find("big")->value.TypeCode(), kVariantInt32);
  EXPECT_EQ(list.Find("unsigned")->value.TypeCode(), kVariantUInt32);
  EXPECT_EQ(list.Find("a")->value.TypeCode(), kVariantUInt32);
  EXPECT_EQ(list.Find("A"), list.end());
  EXPECT_EQ(list.Find("a "), list.end());

  int32_t number = -1;
  EXPECT_TRUE(list.TryGetInt32("a", number));
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(list.TryGetInt32("missing", number));
  EXPECT_EQ(number, 7);
  bool flag = false;
  EXPECT_TRUE(list.TryGetBool("flag", flag));
  EXPECT_TRUE(flag);
  uint8_t byte = 0;
  EXPECT_TRUE(list.TryGetByte("big", byte));
  EXPECT_EQ(byte, 44);
  Guid guid;
  EXPECT_TRUE(list.TryGetGuid("wide", guid));
  EXPECT_EQ(guid.data1, 0x01020304u);
  std::string text;
  EXPECT_TRUE(list.TryGetString("flag", text));
  EXPECT_EQ(text, "1");

  EXPECT_EQ(list.Get("a").ToInt32(), 7);
  try {
    list.Get("nothing");
    ADD_FAILURE();
  } catch (const ValueListException& e) {
    EXPECT_EQ(e.Message(), "ValueList.Get: value not found: value name = nothing");
    EXPECT_EQ(e.ClassValue(), 0);
  }
}

TEST(ValueList, BinaryValues) {
  ValueList list;
  list.Add("data", Variant(BinaryData("\x01\x02\x03", 3)));
  list.Add("text", "x");
  Buffer::PtrType shared;
  list.Get("data", shared);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared.Get(), list.Find("data")->value.Get<BinaryData>().GetBuffer().Get());
  try {
    list.Get("text", shared);
    ADD_FAILURE();
  } catch (const ValueListException& e) {
    EXPECT_EQ(e.Message(), "ValueList.Get(name, Buffer::PtrType): value not found: value name = text");
  }
  EXPECT_FALSE(shared);
  EXPECT_FALSE(list.TryGetBuffer("text", shared));

  uint8_t record[3] = {};
  uint32_t length = 0;
  EXPECT_TRUE(list.TryGetBinary("data", record, sizeof record, &length));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(record[2], 3);
  EXPECT_FALSE(list.TryGetBinary("none", record, sizeof record, &length));
  EXPECT_THROW(list.TryGetBinary("data", record, 2, &length), VariantExceptions::VariantBinaryDataException);
  EXPECT_THROW(list.TryGetBinary("text", record, 3, &length), VariantExceptions::VariantInvalidTypeException);
}

TEST(ValueList, SetClearAndCopy) {
  ValueList list("settings");
  list.Set("n", Variant(int32_t(1)));
  list.Set("n", Variant(int32_t(2)));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Get("n").ToInt32(), 2);
  list.SetCompression(1, 256);
  const ValueList copy(list);
  list.Clear();
  EXPECT_EQ(list.Name(), "settings");
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(copy.Count(), 1u);
  EXPECT_EQ(copy.CompressionFlag(), 1u);
  EXPECT_EQ(copy.CompressionThreshold(), 256u);
  EXPECT_EQ(ValueList().CompressionFlag(), 0u);
}

TEST(ValueList, ReadAppendsAfterExistingEntries) {
  ValueList written("x");
  written.Add("a", Variant(uint32_t(1)));
  written.Add("a", Variant(uint32_t(2)));
  Buffer::PtrType buffer = NewBuffer();
  written.WriteToBuffer(*buffer);

  ValueList list("old");
  list.Add("first", "kept");
  list.SetCompression(1, 5);
  list.ReadFromBuffer(*buffer);
  EXPECT_EQ(list.Name(), "x");
  ASSERT_EQ(list.Count(), 3u);
  auto it = list.begin();
  EXPECT_EQ(it->name, "first");
  EXPECT_EQ((++it)->value.ToInt32(), 1);
  EXPECT_EQ((++it)->value.ToInt32(), 2);
  EXPECT_EQ(list.CompressionThreshold(), 5u);
  EXPECT_EQ(buffer->Remaining(), 0u);
}

TEST(ValueList, WideNamesAreReadAsNarrowText) {
  Buffer::PtrType buffer = NewBuffer({'V', 'L', 'I', 'S'});
  buffer->WriteWideString(u"n\u00e4me");
  buffer->AppendUInt32(1);
  buffer->WriteWideString(u"e");
  buffer->AppendUInt8(kVariantInt16);
  buffer->AppendUInt16(5);
  ValueList list;
  list.ReadFromBuffer(*buffer);
  EXPECT_EQ(list.Name(), "n\xC3\xA4me");
  EXPECT_EQ(list.begin()->name, "e");
  EXPECT_EQ(list.begin()->value.ToInt32(), 5);
}

TEST(ValueList, FailuresKeepWhatWasRead) {
  ValueList list("kept");
  list.Add("e", "v");
  Buffer::PtrType wrong = NewBuffer({'V', 'L', 'I', 'T', 11, 2, 0, 0, 0, 'y', 0, 0, 0, 0, 0});
  try {
    list.ReadFromBuffer(*wrong);
    ADD_FAILURE();
  } catch (const ValueListException& e) {
    EXPECT_EQ(e.Message(), "Wrong value list identifier");
  }
  EXPECT_EQ(list.Name(), "kept");
  EXPECT_EQ(list.Count(), 1u);

  Buffer::PtrType cut = NewBuffer({'V', 'L', 'I'});
  EXPECT_THROW(list.ReadFromBuffer(*cut), BufferException);
  EXPECT_EQ(list.Name(), "kept");
}

}  // namespace
}  // namespace Zantor
