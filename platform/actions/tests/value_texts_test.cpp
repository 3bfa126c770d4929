#include "platform/actions/model/value_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PlxPLC {
namespace {

TEST(DoubleToText, SixSignificantDigitsInFixedOrExponentForm) {
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {
      {2.0, u"2."},
      {0.0, u"0."},
      {0.5, u"0.5"},
      {-0.25, u"-0.25"},
      {100000.0, u"100000"},
      {123456.7, u"123457"},
      {1234567.0, u"1.23457e+06"},
      {1e6, u"1.e+06"},
      {1.5e20, u"1.5e+20"},
      {0.05, u"5.e-02"},
      {0.1, u"0.1"},
      {999999.4, u"999999"},
      {999999.5, u"1.e+06"},
      {0.09999996, u"0.1"},
      {0.09999949, u"9.99995e-02"},
      {3.14159265, u"3.14159"},
      {-1234567.0, u"-1.23457e+06"},
      {1e-300, u"1.e-300"},
      {std::nan(""), u"nan"},
      {std::numeric_limits<double>::infinity(), u"inf"},
      {-std::numeric_limits<double>::infinity(), u"-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToText(c.value), c.text) << c.value;
}

TEST(NumberTexts, ReadLikeAtoiAndSaturate) {
  EXPECT_EQ(ReadInt32Text("12abc"), 12);
  EXPECT_EQ(ReadInt32Text("abc"), 0);
  EXPECT_EQ(ReadInt32Text(" \t-7x"), -7);
  EXPECT_EQ(ReadInt32Text("+8"), 8);
  EXPECT_EQ(ReadInt32Text("- 8"), 0);
  EXPECT_EQ(ReadInt32Text("99999999999"), 2147483647);
  EXPECT_EQ(ReadInt32Text("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(ReadInt64Text("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadInt64Text("9223372036854775808"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadInt64Text("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ReadInt64Text("-99999999999999999999999"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ReadDoubleText(" 2.5e1x"), 25.0);
  EXPECT_EQ(ReadDoubleText("x"), 0.0);
}

TEST(NumberTexts, DoublesTruncateTowardZeroAndSaturate) {
  EXPECT_EQ(DoubleToInt32(-2.9), -2);
  EXPECT_EQ(DoubleToInt32(2.9), 2);
  EXPECT_EQ(DoubleToInt32(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(DoubleToInt32(-3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(DoubleToInt32(std::nan("")), 0);
  EXPECT_EQ(DoubleToInt64(9.3e18), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(DoubleToInt64(-9.3e18), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(DoubleToInt64(std::ldexp(1.0, 62)), int64_t(1) << 62);
}

TEST(MakeParameterKey, LowersEveryUnitWithoutChangingTheLength) {
  EXPECT_EQ(MakeParameterKey(u"ÄÖÜ Straße"), u"äöü straße");
  EXPECT_EQ(MakeParameterKey(u"CameraΣЖ"), u"cameraσж");
  // Lone and paired surrogates stay as they are.
  const std::u16string surrogates = {0xD83D, 0xDE00, u'A', 0xDC00};
  const std::u16string lowered = {0xD83D, 0xDE00, u'a', 0xDC00};
  EXPECT_EQ(MakeParameterKey(surrogates), lowered);
  // Dotted capital I lowers to one unit.
  EXPECT_EQ(MakeParameterKey(u"\u0130"), u"i");
}

TPlxDataSetRecords TwoRecords() {
  TPlxDataSetRecords records;
  records.Add(1, 2, 3, 4, 5, u"a");
  records.Add(6, 7, 8, 9, 10, u"b");
  return records;
}

TEST(DataSetTexts, StoredAndBracketedFormsRoundTrip) {
  const TPlxDataSetRecords records = TwoRecords();
  const std::u16string stored = DataSetToText(records.Data(), records.Count(), TDataSetTextForm::Stored);
  EXPECT_EQ(stored, u"1 2 3 4 5 'a', 6 7 8 9 10 'b'");
  EXPECT_TRUE(DataSetFromText(stored, TDataSetTextForm::Stored) == records);

  const std::u16string bracketed = DataSetToText(records.Data(), records.Count(), TDataSetTextForm::Bracketed);
  EXPECT_EQ(bracketed, u"{ { 1, 2, 3, 4, 5, \"a\" }, { 6, 7, 8, 9, 10, \"b\" } }");
  EXPECT_TRUE(DataSetFromText(bracketed, TDataSetTextForm::Bracketed) == records);
}

TEST(DataSetTexts, StoredReaderEdgeCases) {
  const struct {
    const char16_t* text;
    size_t count;
    const char16_t* last_name;
  } cases[] = {
      {u"1 2 3", 0, nullptr},
      {u"", 0, nullptr},
      {u"1 2 3 4 5 a", 0, nullptr},
      {u"1 2 3 4 5 'a", 0, nullptr},
      // A record that does not parse ends the list.
      {u"1 2 3 4 5 'a', 6 7 x", 1, u"a"},
      // Repeated quotes at the ends go; quotes inside stay.
      {u"1 2 3 4 5 '''a'''", 1, u"a"},
      {u"1 2 3 4 5 'it's', 6 7 8 9 10 'b'", 2, u"b"},
      {u"1 2 3 4 5 'x, y'", 1, u"x, y"},
      {u"  -1\t-2 3 4 -5   'ä ö'  ,6 7 8 9 10 ''", 2, u""},
  };
  for (const auto& c : cases) {
    const TPlxDataSetRecords records = DataSetFromText(c.text, TDataSetTextForm::Stored);
    ASSERT_EQ(records.Count(), c.count) << std::string(c.text, c.text + std::u16string_view(c.text).size());
    if (c.count > 0) {
      EXPECT_EQ(std::u16string(records[c.count - 1].name), c.last_name);
    }
  }
  const TPlxDataSetRecords signs = DataSetFromText(u"  -1\t-2 3 4 -5   'ä ö'", TDataSetTextForm::Stored);
  ASSERT_EQ(signs.Count(), 1u);
  EXPECT_EQ(signs[0].value1, -1);
  EXPECT_EQ(signs[0].value2, -2);
  EXPECT_EQ(signs[0].value5, -5);
  EXPECT_EQ(std::u16string(signs[0].name), u"ä ö");
}

TEST(DataSetTexts, NumbersAreCutToTheirFieldWidth) {
  const TPlxDataSetRecords records = DataSetFromText(u"65537 -32769 3 4 4294967297 'n'", TDataSetTextForm::Stored);
  ASSERT_EQ(records.Count(), 1u);
  EXPECT_EQ(records[0].value1, 1);
  EXPECT_EQ(records[0].value2, 32767);
  EXPECT_EQ(records[0].value5, 1);
}

TEST(DataSetTexts, BracketedReaderTakesEveryWellFormedRecord) {
  const TPlxDataSetRecords records =
      DataSetFromText(u"{ {1,2,3,4,5,\"x y\"}, { 1, 2, 3 }, { -6 , 7, 8, 9, 10, \"\" } }", TDataSetTextForm::Bracketed);
  ASSERT_EQ(records.Count(), 2u);
  EXPECT_EQ(std::u16string(records[0].name), u"x y");
  EXPECT_EQ(records[1].value1, -6);
  EXPECT_EQ(std::u16string(records[1].name), u"");

  // A long name is read without recursion.
  const std::u16string long_name(200000, u'x');
  const TPlxDataSetRecords one =
      DataSetFromText(u"{ { 1, 2, 3, 4, 5, \"" + long_name + u"\" } }", TDataSetTextForm::Bracketed);
  ASSERT_EQ(one.Count(), 1u);
  EXPECT_EQ(std::u16string(one[0].name), long_name);
}

TEST(ValueTexts, RectAndPropertyTexts) {
  const TPlcRect rect{1, 2, 3, 4};
  EXPECT_EQ(RectValueText(rect), u"{1, 2, 3, 4}");
  EXPECT_EQ(RectToText(rect), u"{ 1, 2, 3, 4 }");
  EXPECT_EQ(RectToText(TPlcRect{-1, 0, 32767, -32768}), u"{ -1, 0, 32767, -32768 }");
  EXPECT_EQ(WideStringPropertyText(u"Cam 1"), u"\"Cam 1\"");
  EXPECT_EQ(EventTypePropertyText(TEventTypeID{-12, u"Alarm"}), u"{ -12, \"Alarm\" }");
  EXPECT_EQ(EventTypePropertyText(TEventTypeID{5, nullptr}), u"{ 5, \"\" }");
  const TResourceID resource{{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}}, u"R1"};
  EXPECT_EQ(ResourcePropertyText(resource), u"{ \"00112233-4455-6677-8899-aabbccddeeff\", \"R1\" }");
}

}  // namespace
}  // namespace PlxPLC
