// Parameter values in the entries of a message buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/model/parameter_variant.h"
#include "dialogs/mirrane/model/tests/plain_variant.h"

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::TPlcParameterVariant;
using Bytes = std::vector<uint8_t>;

using mrv_model_test::Variant;

// A value of each type with every field that the type uses set.
TPlcParameterVariant Filled(int32_t type) {
  TPlcParameterVariant value = Variant(type);
  value.int32Value = -2;
  value.int64Value = 0x0102030405060708;
  value.doubleValue = 2.5;
  value.dateTime = Zantor::TZantorDateTime(0x0BF88ADF87A0, 90);
  value.ansiText = "ab";
  value.wideText = u"xy";
  Zantor::StrToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", value.guid);
  value.boolValue = true;
  value.enumValue = 3;
  return value;
}

Bytes Entry(const TPlcParameterVariant& value, bool present) {
  CInternalDlgsMessageBuffer buffer;
  EXPECT_TRUE(value.WriteToBuffer(buffer, present));
  return buffer.Bytes();
}

const Bytes kGuid = {0x3D, 0x2C, 0x1B, 0x0A, 0x5F, 0x4E, 0x71, 0x60,
                     0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
const Bytes kInt64 = {8, 7, 6, 5, 4, 3, 2, 1};
const Bytes kXy = {3, 0, 0, 0, 'x', 0, 'y', 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ParameterBuffer, EachTypeWritesTheEntryOfItsKind) {
  const struct {
    int32_t type;
    Bytes bytes;
  } cases[] = {
      {0, {1, 0xFE, 0xFF, 0xFF, 0xFF}},
      {1, Join({{1}, kInt64})},
      {2, {1, 0xA0, 0x87, 0xDF, 0x8A, 0xF8, 0x0B, 0x5A, 0x00}},
      {3, {1, 3, 0, 0, 0, 'a', 'b', 0}},
      {4, Join({{1}, kXy})},
      {5, {1, 1}},
      {6, Join({{1}, kGuid})},
      {7, Join({{1}, kInt64, kXy})},
      {8, Join({{1}, kInt64, {0xFE, 0xFF, 0xFF, 0xFF}, kXy})},
      {9, Join({{1}, kGuid, kXy})},
      {10, {1, 3, 0, 0, 0}},
      {19, {1, 3, 0, 0, 0}},
      {100, {1, 0, 0, 0, 0, 0, 0, 0x04, 0x40}},
      {101, Join({{1}, kInt64})},
      {102, Join({{1}, kXy})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Entry(Filled(c.type), true), c.bytes) << c.type;
    EXPECT_EQ(Entry(Filled(c.type), false), Bytes{0}) << c.type;
  }
}

TEST(ParameterBuffer, AnEmptyItemListIsWrittenAsTheItemOfZeros) {
  const std::u16string zeros = u"0 0 0 0 0 ''";
  Bytes expected = {1, static_cast<uint8_t>(zeros.size() + 1), 0, 0, 0};
  for (const char16_t unit : zeros) expected.insert(expected.end(), {static_cast<uint8_t>(unit), 0});
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Entry(Variant(102), true), expected);
  EXPECT_EQ(Entry(Variant(4), true), (Bytes{1, 1, 0, 0, 0, 0, 0})) << "an empty WideString stays empty";
}

TEST(ParameterBuffer, APresentEntryReadsBackIntoEveryFieldOfItsType) {
  for (const int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 100, 101, 102}) {
    const TPlcParameterVariant written = Filled(type);
    const Bytes bytes = Entry(written, true);
    CInternalDlgsMessageBuffer buffer(bytes.data(), bytes.size());
    TPlcParameterVariant read = Variant(type);
    bool present = false;
    EXPECT_TRUE(read.ReadFromBuffer(buffer, present)) << type;
    EXPECT_TRUE(present) << type;
    EXPECT_EQ(buffer.ReadPosition(), bytes.size()) << type;
    CInternalDlgsMessageBuffer again;
    read.WriteToBuffer(again, true);
    EXPECT_EQ(again.Bytes(), bytes) << type;
  }
}

TEST(ParameterBuffer, AnAbsentOrCutEntryChangesNoField) {
  for (const int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102}) {
    const Bytes absent = {0};
    const Bytes present = Entry(Filled(type), true);
    const Bytes cut(present.begin(), present.end() - 1);
    for (const Bytes* bytes : {&absent, &cut}) {
      CInternalDlgsMessageBuffer buffer(bytes->data(), bytes->size());
      TPlcParameterVariant value = Variant(type);
      value.wideText = u"kept";
      value.ansiText = "kept";
      value.int64Value = 9;
      value.int32Value = 9;
      bool flag = true;
      EXPECT_EQ(value.ReadFromBuffer(buffer, flag), bytes == &absent) << type;
      EXPECT_FALSE(flag) << type;
      EXPECT_EQ(value.wideText, u"kept") << type;
      EXPECT_EQ(value.ansiText, "kept") << type;
      EXPECT_EQ(value.int64Value, 9) << type;
      EXPECT_EQ(value.int32Value, 9) << type;
    }
  }
}

TEST(ParameterBuffer, TextsReadFromOddOffsetsAreCopiedWhole) {
  CInternalDlgsMessageBuffer buffer;
  buffer.WriteFlag(true);
  buffer.WriteWideString(u"Grüße");
  TPlcParameterVariant value = Variant(4);
  bool present = false;
  EXPECT_TRUE(value.ReadFromBuffer(buffer, present));
  EXPECT_EQ(value.wideText, u"Grüße");
}

}  // namespace
