// Parameter values to text and back, type by type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/mirrane/conversion_calls.h"
#include "dialogs/mirrane/model/conversion_exception.h"
#include "dialogs/mirrane/model/enum_values_info.h"
#include "dialogs/mirrane/model/parameter_variant.h"
#include "dialogs/mirrane/model/tests/plain_variant.h"

namespace {

using MrvPLC::TPlcConversionException;
using MrvPLC::TPlcEnumValuesInfo;
using MrvPLC::TPlcParameterVariant;
using Texts = std::vector<std::u16string>;

using mrv_model_test::Variant;

std::vector<uint8_t> DateTimeBytes(const Zantor::TZantorDateTime& value) {
  const TZantorDateTimeRecord record = MrvPLC::ToRecord(value);
  uint8_t bytes[8];
  std::memcpy(bytes, &record, sizeof bytes);
  return std::vector<uint8_t>(bytes, bytes + 8);
}

// Every field of two variants.
void ExpectSameValue(const TPlcParameterVariant& a, const TPlcParameterVariant& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.int32Value, b.int32Value);
  EXPECT_EQ(a.int64Value, b.int64Value);
  EXPECT_EQ(a.doubleValue, b.doubleValue);
  EXPECT_EQ(DateTimeBytes(a.dateTime), DateTimeBytes(b.dateTime));
  EXPECT_EQ(a.ansiText, b.ansiText);
  EXPECT_EQ(a.wideText, b.wideText);
  EXPECT_EQ(a.guid, b.guid);
  EXPECT_EQ(a.boolValue, b.boolValue);
  EXPECT_EQ(a.enumValue, b.enumValue);
}

class ParameterText : public ::testing::Test {
 protected:
  // The value of text read into a variant of type that held `before`.
  TPlcParameterVariant Read(int32_t type, const std::u16string& text, TPlcParameterVariant before) {
    before.type = type;
    before.FromText(text, enums_);
    return before;
  }
  TPlcParameterVariant Read(int32_t type, const std::u16string& text) { return Read(type, text, Variant(type)); }

  TPlcConversionException Refusal(TPlcParameterVariant& value, const std::u16string& text) {
    const TPlcParameterVariant before = value;
    try {
      value.FromText(text, enums_);
    } catch (const TPlcConversionException& e) {
      ExpectSameValue(value, before);
      return e;
    }
    ADD_FAILURE() << "no exception";
    return TPlcConversionException(-1, u"");
  }

  const TPlcEnumValuesInfo enums_;
};

TEST_F(ParameterText, Int32TakesTheNumberAtTheStartAndKeepsItsValueWithoutOne) {
  TPlcParameterVariant five = Variant(0);
  five.int32Value = 5;
  const struct {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"  42abc", 42},     {u"abc", 5},          {u"3000000000", 5},  {u"-2147483648", -2147483648},
      {u"2147483647", 2147483647}, {u"-2147483649", 5}, {u"\t+17", 17}, {u"", 5},
      {u"- 3", 5},          {u"0x10", 0},         {u"12 34", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(0, c.text, five).int32Value, c.value) << c.value;
  five.int32Value = -5;
  EXPECT_EQ(five.ToText(enums_), u"-5");
}

TEST_F(ParameterText, Int64AndDoubleReadAsAStreamReadsThem) {
  EXPECT_EQ(Read(1, u"-9000000000").int64Value, -9000000000);
  TPlcParameterVariant seven = Variant(1);
  seven.int64Value = 7;
  EXPECT_EQ(Read(1, u"abc", seven).int64Value, 7);
  EXPECT_EQ(Read(1, u"99999999999999999999", seven).int64Value, 7);
  EXPECT_EQ(Read(1, u"-9000000000", seven).ToText(enums_), u"-9000000000");

  EXPECT_EQ(Read(100, u"1.5e3x").doubleValue, 1500);
  EXPECT_EQ(Read(100, u" -0.25").doubleValue, -0.25);
  TPlcParameterVariant half = Variant(100);
  half.doubleValue = 0.5;
  EXPECT_EQ(Read(100, u"x1", half).doubleValue, 0.5);
  EXPECT_EQ(Read(100, u"1e999", half).doubleValue, 0.5) << "out of range";
  EXPECT_EQ(Read(100, u"1,5", half).doubleValue, 1) << "the point is the decimal separator";
}

TEST_F(ParameterText, DoubleShowsSixSignificantDigits) {
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {{0.1, u"0.1"}, {1234567, u"1.23457e+06"}, {0.5, u"0.5"}, {-2, u"-2"},
               {0.0001, u"0.0001"}, {0.00001, u"1e-05"}, {123456, u"123456"}, {0, u"0"}};
  for (const auto& c : cases) {
    TPlcParameterVariant value = Variant(100);
    value.doubleValue = c.value;
    EXPECT_EQ(value.ToText(enums_), c.text) << c.value;
  }
}

TEST_F(ParameterText, Int16x4ReadsFourWordsThatStartAsZero) {
  TPlcParameterVariant full = Variant(101);
  full.int64Value = 0x0004000300020001;
  EXPECT_EQ(full.ToText(enums_), u"1 2 3 4");
  const struct {
    const char16_t* text;
    uint64_t packed;
    const char16_t* shown;
  } cases[] = {
      {u"1 -2", 0x00000000FFFE0001, u"1 -2 0 0"},
      {u"70000 1", 0, u"0 0 0 0"},
      {u"1 2 70000 4", 0x0000000000020001, u"1 2 0 0"},
      {u"-32768 32767 0 -1 99", 0xFFFF00007FFF8000, u"-32768 32767 0 -1"},
      {u"65535 0 0 0", 0, u"0 0 0 0"},
      {u"", 0, u"0 0 0 0"},
  };
  for (const auto& c : cases) {
    const TPlcParameterVariant value = Read(101, c.text, full);
    EXPECT_EQ(static_cast<uint64_t>(value.int64Value), c.packed);
    EXPECT_EQ(value.ToText(enums_), c.shown);
  }
}

TEST_F(ParameterText, ItemListIsStoredInItsNormalForm) {
  const struct {
    const char16_t* text;
    const char16_t* stored;
  } cases[] = {
      {u"1 2 3 4 5 'a',6 7 8 9 10 'b'", u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
      {u"1 2 3 4 5", u"0 0 0 0 0 ''"},
      {u"abc", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 5 'a' 6 7 8 9 10 'b'", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5   'x y'", u"1 2 3 4 5 'x y'"},
      {u"  -1  2\t3 4 -70000 'a' ,,\t 6 7 8 9 10 'b'", u"-1 2 3 4 -70000 'a', 6 7 8 9 10 'b'"},
      {u"1 2 3 4 5 'a', , 6 7 8 9 10 'b'", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a', 6 7 8 9 10 'b", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a', 6 7 8", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a',", u"1 2 3 4 5 'a'"},
      {u"65535 0 0 0 7 'x'", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 3000000000 'x'", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 5 x'it''s'", u"1 2 3 4 5 'it'"},
      {u"+1 02 3 4 5 ''", u"1 2 3 4 5 ''"},
  };
  for (const auto& c : cases) {
    const TPlcParameterVariant value = Read(102, c.text);
    EXPECT_EQ(value.wideText, c.stored);
    EXPECT_EQ(value.ToText(enums_), c.stored);
  }
  EXPECT_EQ(Variant(102).ToText(enums_), u"0 0 0 0 0 ''");
}

TEST_F(ParameterText, BoolAndEnumerationsUseTheEnumerationTexts) {
  const TPlcParameterVariant yes = Read(5, u"TRUE");
  EXPECT_TRUE(yes.boolValue);
  EXPECT_EQ(yes.ToText(enums_), u"True");
  EXPECT_FALSE(Read(5, u"false", yes).boolValue);
  TPlcParameterVariant flag = Variant(5);
  const TPlcConversionException maybe = Refusal(flag, u"maybe");
  EXPECT_EQ(maybe.type, 5);
  EXPECT_EQ(maybe.text, u"maybe");
  EXPECT_EQ(maybe.allowedTexts, (Texts{u"False", u"True"}));

  const TPlcParameterVariant automatic = Read(10, u"auto");
  EXPECT_EQ(automatic.enumValue, 2);
  EXPECT_EQ(automatic.ToText(enums_), u"Auto");
  TPlcParameterVariant missing = Variant(10);
  missing.enumValue = 7;
  EXPECT_EQ(missing.ToText(enums_), u"");
  const TPlcConversionException refused = Refusal(missing, u"Duplicate");
  EXPECT_EQ(refused.type, 10);
  EXPECT_EQ(refused.allowedTexts, (Texts{u"Unknown", u"Off", u"On", u"Auto"}));
  TPlcParameterVariant letter = Variant(19);
  EXPECT_EQ(letter.ToText(enums_), u"Alpha");
  EXPECT_TRUE(Refusal(letter, u"Beta").allowedTexts == Texts{u"Alpha"});
}

TEST_F(ParameterText, StringIsStoredInTheSystemCodePage) {
  const TPlcParameterVariant apples = Read(3, u"Äpfel");
  EXPECT_EQ(apples.ansiText, "\xC3\x84pfel");
  EXPECT_EQ(apples.ToText(enums_), u"Äpfel");
  const TPlcParameterVariant long_text = Read(3, std::u16string(300, u'é'));
  EXPECT_EQ(long_text.ansiText.size(), 600u) << "the second attempt has the room the first one lacked";
  EXPECT_EQ(long_text.ToText(enums_), std::u16string(300, u'é'));
  EXPECT_EQ(Read(3, u"it's").ansiText, "it's");
  EXPECT_EQ(Read(3, u"").ToText(enums_), u"");
}

TEST_F(ParameterText, TextsWithADoubleQuoteAreRefusedByTheirType) {
  for (const int32_t type : {3, 4, 7, 9}) {
    TPlcParameterVariant value = Variant(type);
    value.ansiText = "old";
    value.wideText = u"old";
    const TPlcConversionException e = Refusal(value, u"say \"hi\"");
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.text, u"say \"hi\"");
    EXPECT_TRUE(e.allowedTexts.empty());
  }
}

TEST_F(ParameterText, CompoundValuesShowAndTakeTheirTextPartOnly) {
  TPlcParameterVariant channel = Variant(8);
  channel.int64Value = 77;
  channel.int32Value = 4;
  channel.wideText = u"Cam";
  EXPECT_EQ(channel.ToText(enums_), u"4");
  channel.FromText(u"9", enums_);
  EXPECT_EQ(channel.int32Value, 9);
  EXPECT_EQ(channel.int64Value, 77);
  EXPECT_EQ(channel.wideText, u"Cam");

  TPlcParameterVariant event = Variant(7);
  event.int64Value = 12;
  event.FromText(u"Motion", enums_);
  EXPECT_EQ(event.int64Value, 12);
  EXPECT_EQ(event.ToText(enums_), u"Motion");

  TPlcParameterVariant resource = Variant(9);
  Zantor::StrToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", resource.guid);
  const Zantor::Guid id = resource.guid;
  resource.FromText(u"Door", enums_);
  EXPECT_EQ(resource.guid, id);
  EXPECT_EQ(resource.ToText(enums_), u"Door");
}

TEST_F(ParameterText, DateTimeTextsCarryTheirZone) {
  const TPlcParameterVariant moment = Read(2, u"2018/2/3 4:05 GMT-01:30");
  EXPECT_EQ(DateTimeBytes(moment.dateTime), (std::vector<uint8_t>{0xA0, 0x87, 0xDF, 0x8A, 0xF8, 0x0B, 0x5A, 0x00}));
  EXPECT_EQ(moment.ToText(enums_), u"2018/02/03 04:05:00,000 GMT-01:30");
  EXPECT_EQ(Read(2, u"2018/02/03 04:05:00,000 GMT-01:30").ToText(enums_), u"2018/02/03 04:05:00,000 GMT-01:30");

  for (const char16_t* text : {u"2018/02/03", u"2018-02-03 04:05 GMT", u"yesterday", u"2018/02/30 GMT"}) {
    TPlcParameterVariant value = Variant(2);
    const TPlcConversionException e = Refusal(value, text);
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.text, text);
    EXPECT_TRUE(e.allowedTexts.empty());
  }

  Zantor::TZantorDateTime before;
  before.SetNow();
  const TPlcParameterVariant now = Read(2, u"", moment);
  EXPECT_GE(now.dateTime.UTCMilliseconds(), before.UTCMilliseconds()) << "no text: the present moment";
}

TEST_F(ParameterText, GuidTextsInEitherCaseWithOrWithoutBraces) {
  const TPlcParameterVariant upper = Read(6, u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  const TPlcParameterVariant lower = Read(6, u"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  EXPECT_EQ(upper.guid, lower.guid);
  EXPECT_EQ(upper.guid.data1, 0x0A1B2C3Du);
  EXPECT_EQ(upper.ToText(enums_), u"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  EXPECT_EQ(Variant(6).ToText(enums_), u"00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(Read(6, u"", upper).guid, Zantor::Guid()) << "no text: the null GUID";

  TPlcParameterVariant value = Variant(6);
  const TPlcConversionException e = Refusal(value, u"xyz");
  EXPECT_EQ(e.type, 6);
  EXPECT_EQ(e.text, u"xyz");
  EXPECT_TRUE(e.allowedTexts.empty());
}

TEST_F(ParameterText, EveryTypesTextReadsBackToTheSameValue) {
  const struct {
    int32_t type;
    const char16_t* text;
  } cases[] = {
      {0, u"-12"},    {1, u"123456789012"}, {2, u"2024/12/31 23:59:58,999 GMT+14:00"},
      {3, u"Grüße"},  {4, u"Grüße ☃"},      {5, u"False"},
      {6, u"ffffffff-0000-1111-2222-333344445555"}, {7, u"name"}, {8, u"-3"},
      {9, u"res"},    {10, u"Unknown"},     {19, u"Alpha"},
      {100, u"-1.5e-07"}, {101, u"-1 0 32767 -32768"}, {102, u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
  };
  for (const auto& c : cases) {
    const TPlcParameterVariant first = Read(c.type, c.text);
    EXPECT_EQ(first.ToText(enums_), c.text) << c.type;
    ExpectSameValue(Read(c.type, first.ToText(enums_)), first);
  }
}

}  // namespace
