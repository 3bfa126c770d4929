/*
 * Checks both directions of the text conversion: ParameterValueToText for what a value shows,
 * ParameterTextToValue for what typed text does to a value. Most reading tests go through Read,
 * which converts into a copy and checks that the descriptor fields stay, or through Refusal, which
 * expects the exception and checks that the value was left as it was. Passing the enumeration
 * table makes Bools and enumerated Int32s use display texts; passing null makes them use numbers.
 * Unreadable input is treated by type: numbers keep the old value, while GUIDs, moments, quoted
 * texts and unknown display texts throw.
 */
#include "dialogs/plavik/model/parameter_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/plavik/model/conversion_exception.h"
#include "dialogs/plavik/model/enum_values_info.h"
#include "dialogs/plavik/model/tests/fixed_clock.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "dialogs/plavik/model/tests/sample_guid.h"

namespace PlxPLC {
namespace {

using testing::FixedClock;
using testing::SameGuid;
using Texts = std::vector<std::u16string>;

// The display texts stand for 0, 1 and 2 in this order.
constexpr int32_t kDigitalInputState = 4096;  // low, terminated, high
// Bias -60, UTC 2018-02-26 13:05:09.123.
const Zantor::TZantorDateTime kGate(0x0BF902EDEC03, -60);

class ParameterTexts : public testing::InstalledCatalogue {
 protected:
  const TPlavikPlcEnumValuesInfo table_;
};

// A value whose descriptor fields all differ from their defaults, so that a
// conversion that touches them shows.
TPlavikPlcParameterVariant ShownValueOfType(int32_t type, int32_t enum_type = 0) {
  TPlavikPlcParameterVariant value;
  value.Type = type;
  value.View = 3;
  value.Priority = 4;
  value.EnumType = enum_type;
  value.DbFieldMask = 0x40;
  return value;
}

// Packs four signed words with the first in the lowest 16 bits: Rect(-1, 0, 640, 480) is
// 0x01E002800000FFFF.
int64_t Rect(int16_t a, int16_t b, int16_t c, int16_t d) {
  // Each word goes through uint16_t first, or the sign bits of a negative one would flood the
  // words above it. Widening to 64 bits has to precede the shifts by 32 and 48, which a 32-bit
  // operand could not take.
  return static_cast<int64_t>(uint64_t{static_cast<uint16_t>(a)} | uint64_t{static_cast<uint16_t>(b)} << 16 |
                              uint64_t{static_cast<uint16_t>(c)} << 32 | uint64_t{static_cast<uint16_t>(d)} << 48);
}

// Makes texts printable in failure messages. Characters beyond ASCII all become '?', so two
// different texts can narrow to the same string; where such characters matter, the wide texts are
// compared as well.
std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// Covers the fields that say what a parameter is, as opposed to the members that hold its value.
// Conversions may change the latter only.
void ExpectSameDescriptor(const TPlavikPlcParameterVariant& read, const TPlavikPlcParameterVariant& before) {
  EXPECT_EQ(read.Type, before.Type);
  EXPECT_EQ(read.View, before.View);
  EXPECT_EQ(read.Priority, before.Priority);
  EXPECT_EQ(read.EnumType, before.EnumType);
  EXPECT_EQ(read.DbFieldMask, before.DbFieldMask);
}

// The value after reading the text into a copy; the descriptor must stay.
TPlavikPlcParameterVariant Read(const TPlavikPlcParameterVariant& before, const std::u16string& text,
                                const TPlavikPlcEnumValuesInfo* table) {
  // Working on a copy lets a caller read several texts from the same starting value. An exception
  // is not caught here, so text that is refused must go through Refusal instead.
  TPlavikPlcParameterVariant value = before;
  ParameterTextToValue(value, text, table);
  ExpectSameDescriptor(value, before);
  return value;
}

// The exception of reading the text, and the value left as it was.
TPlavikPlcConversionException Refusal(const TPlavikPlcParameterVariant& before, const std::u16string& text,
                                      const TPlavikPlcEnumValuesInfo* table) {
  TPlavikPlcParameterVariant value = before;
  try {
    ParameterTextToValue(value, text, table);
    // Reached when the text was accepted. The failure is not fatal, so control goes on to the
    // placeholder at the end.
    ADD_FAILURE() << "taken";
  } catch (const TPlavikPlcConversionException& refusal) {
    // The value is compared after the throw: a conversion must find out that a text is unusable
    // before it writes to any of these members.
    ExpectSameDescriptor(value, before);
    EXPECT_EQ(value.StringValue, before.StringValue);
    EXPECT_EQ(value.IntValue, before.IntValue);
    EXPECT_EQ(value.Int64Value, before.Int64Value);
    EXPECT_EQ(value.BoolValue, before.BoolValue);
    EXPECT_EQ(value.DateTimeValue.UTCMilliseconds(), before.DateTimeValue.UTCMilliseconds());
    EXPECT_EQ(value.DateTimeValue.Bias(), before.DateTimeValue.Bias());
    EXPECT_TRUE(SameGuid(value.GuidValue, before.GuidValue));
    return refusal;
  }
  // Stands in when nothing was thrown. Its type of -1 matches none of the types the callers
  // expect, so their checks fail too.
  return TPlavikPlcConversionException{-1, 0, {}, {}};
}

TEST_F(ParameterTexts, EachTypeShowsItsOwnMembers) {
  TPlavikPlcParameterVariant yes = ShownValueOfType(pvtBool);
  yes.BoolValue = true;
  TPlavikPlcParameterVariant number = ShownValueOfType(pvtInt32);
  number.IntValue = -42;
  TPlavikPlcParameterVariant state = ShownValueOfType(pvtInt32, kDigitalInputState);
  state.IntValue = 1;
  TPlavikPlcParameterVariant lacking = state;
  // The enumeration has no value 7, so with the table the text is empty, while without it the
  // number itself is shown.
  lacking.IntValue = 7;
  // Types 0 and 13 are shown as Int32s are, including the lookup of the enumeration type.
  TPlavikPlcParameterVariant none = ShownValueOfType(0, kDigitalInputState);
  none.IntValue = 2;
  TPlavikPlcParameterVariant beyond = ShownValueOfType(13, kDigitalInputState);
  beyond.IntValue = 0;
  TPlavikPlcParameterVariant big = ShownValueOfType(pvtInt64);
  big.Int64Value = std::numeric_limits<int64_t>::min();
  TPlavikPlcParameterVariant text = ShownValueOfType(pvtWideString);
  text.StringValue = u"it's, fine ";
  // Members that the type does not show are filled on purpose here and in the values below, so
  // that showing the wrong one is noticed.
  text.IntValue = 5;
  TPlavikPlcParameterVariant event = ShownValueOfType(pvtEventType);
  event.StringValue = u"Alarm";
  event.Int64Value = 77;
  TPlavikPlcParameterVariant resource = ShownValueOfType(pvtResource);
  resource.StringValue = u"Gate";
  resource.GuidValue = testing::kSampleGuid;
  TPlavikPlcParameterVariant moment = ShownValueOfType(pvtDateTime);
  moment.DateTimeValue = kGate;
  TPlavikPlcParameterVariant before_1601 = ShownValueOfType(pvtDateTime);
  // Instant zero is the start of 1601 in UTC. A bias of 60 puts local time an hour earlier, in
  // 1600, and the text is empty.
  before_1601.DateTimeValue = Zantor::TZantorDateTime(0, 60);
  TPlavikPlcParameterVariant guid = ShownValueOfType(pvtGuid);
  guid.GuidValue = testing::kSampleGuid;
  guid.StringValue = u"not shown";
  TPlavikPlcParameterVariant channel = ShownValueOfType(pvtMediaChannel);
  channel.IntValue = 3;
  channel.Int64Value = 12;
  channel.StringValue = u"Gate camera";
  TPlavikPlcParameterVariant rect = ShownValueOfType(pvtRect);
  rect.Int64Value = Rect(-1, 0, 640, 480);
  // The text member stays empty, and the list is still shown as one entry of zeros with an empty
  // name.
  TPlavikPlcParameterVariant results = ShownValueOfType(pvtDataSet);
  TPlavikPlcParameterVariant two_results = ShownValueOfType(pvtDataSet);
  two_results.StringValue = u"1 2 3 4 5 'a', 6 7 8 9 10 'b'";

  struct Case {
    const char* what;
    // Refers to the values above instead of copying them. The "Bool false" row binds a temporary,
    // which brace initialisation of the aggregate keeps alive as long as the array.
    const TPlavikPlcParameterVariant& value;
    std::u16string with_table;
    std::u16string without_table;
  } cases[] = {
      {"Bool", yes, u"yes", u"1"},
      {"Bool false", ShownValueOfType(pvtBool), u"no", u"0"},
      {"Int32", number, u"-42", u"-42"},
      {"enumerated Int32", state, u"terminated", u"1"},
      {"enumerated Int32 the table lacks", lacking, u"", u"7"},
      {"type 0", none, u"high", u"2"},
      {"type 13", beyond, u"low", u"0"},
      {"Int64", big, u"-9223372036854775808", u"-9223372036854775808"},
      {"String", text, u"it's, fine ", u"it's, fine "},
      {"EventType", event, u"Alarm", u"Alarm"},
      {"Resource", resource, u"Gate", u"Gate"},
      {"DateTime", moment, u"2018/02/26 14:05:09,123 GMT+01:00", u"2018/02/26 14:05:09,123 GMT+01:00"},
      {"DateTime of no calendar time", before_1601, u"", u""},
      {"GUID", guid, u"6b29fc40-ca47-1067-b31d-00dd010662da", u"6b29fc40-ca47-1067-b31d-00dd010662da"},
      {"MediaChannel", channel, u"3", u"3"},
      {"Rect", rect, u"-1 0 640 480", u"-1 0 640 480"},
      {"no video results", results, u"0 0 0 0 0 ''", u"0 0 0 0 0 ''"},
      {"video results", two_results, u"1 2 3 4 5 'a', 6 7 8 9 10 'b'", u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each value is shown with and without the table; the two texts differ just for Bools and for
    // the values with an enumeration type.
    EXPECT_EQ(Narrow(ParameterValueToText(c.value, &table_)), Narrow(c.with_table));
    EXPECT_EQ(Narrow(ParameterValueToText(c.value, nullptr)), Narrow(c.without_table));
  }
}

TEST_F(ParameterTexts, DoublesAreWrittenAsPrintfsGeneralFormWithSixDigits) {
  struct Case {
    // Six significant digits remain, so 1234567 becomes 1.23457e+06. The exponent form starts
    // below 0.0001 and at one million after rounding, which is why 999999.5 turns into 1e+06 while
    // 123456 stays plain.
    double value;
    const char* text;
  } cases[] = {
      {1234567.0, "1.23457e+06"}, {0.1, "0.1"},       {100, "100"},         {123456, "123456"},
      {0.0001, "0.0001"},         {0.00001, "1e-05"}, {-2.5, "-2.5"},       {0, "0"},
      {1e100, "1e+100"},          {999999.5, "1e+06"}, {1.0 / 3, "0.333333"},
  };
  for (const Case& c : cases) {
    TPlavikPlcParameterVariant value = ShownValueOfType(pvtDouble);
    value.DoubleValue = c.value;
    EXPECT_EQ(Narrow(ParameterValueToText(value, nullptr)), c.text) << c.value;
  }
}

TEST_F(ParameterTexts, ANumberIsReadUpToWhereItEndsAndAnUnreadableOneLeavesTheValue) {
  struct Case {
    int32_t type;
    // Leading ASCII white space and a sign are accepted, and reading stops at the first character
    // that does not fit: "12abc" gives 12, and "0x10" gives 0 because it ends at the x. Without a
    // digit, or with a number out of range, nothing is stored.
    std::u16string text;
    int32_t int_value;  // the value starts with 99, 99, 9.5
    int64_t int64_value;
    // The decimal separator is a point, so "3,5" reads as 3. Hexadecimal forms end at the x, and
    // both "inf" and the overflowing "1e400" leave 9.5 in place.
    double double_value;
  } cases[] = {
      {pvtInt32, u" 42", 42, 99, 9.5},
      {pvtInt32, u"+7", 7, 99, 9.5},
      {pvtInt32, u"12abc", 12, 99, 9.5},
      {pvtInt32, u"\t\n-3 4", -3, 99, 9.5},
      {pvtInt32, u"-2147483648", std::numeric_limits<int32_t>::min(), 99, 9.5},
      {pvtInt32, u"0x10", 0, 99, 9.5},
      {pvtInt32, u"abc", 99, 99, 9.5},
      {pvtInt32, u"2147483648", 99, 99, 9.5},
      {pvtInt32, u"", 99, 99, 9.5},
      {pvtInt32, u"- 3", 99, 99, 9.5},
      {pvtInt32, u"\uff14\uff12", 99, 99, 9.5},  // full-width digits
      {pvtInt32, u"\u00a042", 99, 99, 9.5},      // no-break space
      {0, u"5", 5, 99, 9.5},
      {13, u"6", 6, 99, 9.5},
      {pvtInt64, u"9223372036854775807", 99, std::numeric_limits<int64_t>::max(), 9.5},
      {pvtInt64, u"9223372036854775808", 99, 99, 9.5},
      {pvtInt64, u"-12x", 99, -12, 9.5},
      {pvtDouble, u"1.23457e+06", 99, 99, 1234570},
      {pvtDouble, u"3,5", 99, 99, 3},
      {pvtDouble, u" .5", 99, 99, 0.5},
      {pvtDouble, u"-2.5E-3x", 99, 99, -0.0025},
      {pvtDouble, u"0x1p3", 99, 99, 0},
      {pvtDouble, u"1e400", 99, 99, 9.5},
      {pvtDouble, u"abc", 99, 99, 9.5},
      {pvtDouble, u"inf", 99, 99, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(Narrow(c.text));
    TPlavikPlcParameterVariant value = ShownValueOfType(c.type);
    // Nonzero starting values tell a number that was read as 0 from one that was not read at all.
    // They also show that members of the other types are not touched.
    value.IntValue = 99;
    value.Int64Value = 99;
    value.DoubleValue = 9.5;
    const TPlavikPlcParameterVariant read = Read(value, c.text, &table_);
    EXPECT_EQ(read.IntValue, c.int_value);
    EXPECT_EQ(read.Int64Value, c.int64_value);
    EXPECT_EQ(read.DoubleValue, c.double_value);
  }
}

// Showing is lossy: 1234567 is written as 1.23457e+06, which reads back as 1234570. A value that
// passes through its text keeps six digits.
TEST_F(ParameterTexts, ADoubleShownReadsBackAtTheShownPrecision) {
  TPlavikPlcParameterVariant value = ShownValueOfType(pvtDouble);
  value.DoubleValue = 1234567.0;
  const std::u16string shown = ParameterValueToText(value, nullptr);
  EXPECT_EQ(Read(value, shown, nullptr).DoubleValue, 1234570.0);
}

TEST_F(ParameterTexts, BoolsReadTheirDisplayTextsWithTheTableAndZeroOrOneWithout) {
  struct Case {
    std::u16string text;
    bool with_table;
    // Without the table a leading number of 0 or 1 sets the value, so " 1x" is true; other numbers
    // such as 2 or -1, and words, leave it. Starting from both states tells "set to false" from
    // "left alone".
    bool from_false;  // without the table, from false and from true
    bool from_true;
  } cases[] = {
      {u"Yes", true, false, true}, {u"NO", false, false, true}, {u"1", false, true, true},
      {u"0", false, false, false}, {u" 1x", false, true, true}, {u"2", false, false, true},
      {u"-1", false, false, true}, {u"yes", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    TPlavikPlcParameterVariant no = ShownValueOfType(pvtBool);
    TPlavikPlcParameterVariant yes = ShownValueOfType(pvtBool);
    yes.BoolValue = true;
    EXPECT_EQ(Read(no, c.text, nullptr).BoolValue, c.from_false);
    EXPECT_EQ(Read(yes, c.text, nullptr).BoolValue, c.from_true);
    // With the table a digit is no display text and is refused, and Read would let that exception
    // escape. Those rows therefore run without the table alone.
    const bool digit = c.text.find_first_of(u"0123456789") != std::u16string::npos;
    if (!digit) {
      EXPECT_EQ(Read(no, c.text, &table_).BoolValue, c.with_table);
      EXPECT_EQ(Read(yes, c.text, &table_).BoolValue, c.with_table);
    }
  }
  TPlavikPlcParameterVariant yes = ShownValueOfType(pvtBool);
  yes.BoolValue = true;
  const TPlavikPlcConversionException refusal = Refusal(yes, u"y", &table_);
  // The refusal names enumeration type 1 although the value's own EnumType is 0: for a Bool the
  // yes and no texts are reported under a type of their own.
  EXPECT_EQ(refusal.ValueType, 0);
  EXPECT_EQ(refusal.EnumType, 1);
  EXPECT_EQ(refusal.Text, u"y");
  EXPECT_EQ(refusal.AllowedValues, (Texts{u"no", u"yes"}));
  EXPECT_EQ(Refusal(yes, u"1", &table_).AllowedValues, (Texts{u"no", u"yes"})) << "no numbers with the table";
}

TEST_F(ParameterTexts, EnumeratedInt32sReadTheirTypesDisplayTexts) {
  TPlavikPlcParameterVariant state = ShownValueOfType(pvtInt32, kDigitalInputState);
  state.IntValue = 0;
  // Letter case does not matter; "High" is the third text and gives 2.
  EXPECT_EQ(Read(state, u"High", &table_).IntValue, 2);
  EXPECT_EQ(Read(state, u"2", nullptr).IntValue, 2) << "a number without the table";
  // Type 0 takes the same path as Int32, table lookup included.
  EXPECT_EQ(Read(ShownValueOfType(0, kDigitalInputState), u"terminated", &table_).IntValue, 1);
  EXPECT_EQ(Read(ShownValueOfType(pvtInt32), u"5", &table_).IntValue, 5) << "no enumeration type: a number";
  const TPlavikPlcConversionException refusal = Refusal(state, u"Middle", &table_);
  // A text missing from an enumeration is reported with value type 0 and the enumeration type, not
  // with the type of the value.
  EXPECT_EQ(refusal.ValueType, 0);
  EXPECT_EQ(refusal.EnumType, kDigitalInputState);
  EXPECT_EQ(refusal.Text, u"Middle");
  EXPECT_EQ(refusal.AllowedValues, (Texts{u"low", u"terminated", u"high"}));
  // A nonzero enumeration type is looked up as soon as a table is given. As the table has no
  // values for 0x2000, even the number 2 is refused, with an empty list of allowed values.
  const TPlavikPlcConversionException unknown = Refusal(ShownValueOfType(pvtInt32, 0x2000), u"2", &table_);
  EXPECT_EQ(unknown.EnumType, 0x2000);
  EXPECT_EQ(unknown.AllowedValues, Texts{}) << "a type the table lacks";
}

TEST_F(ParameterTexts, TextsAreStoredAsTypedUnlessTheyHoldADoubleQuote) {
  for (const int32_t type : {int32_t{pvtWideString}, int32_t{pvtEventType}, int32_t{pvtResource}}) {
    SCOPED_TRACE(type);
    // The nonzero enumeration type has no influence on how a text is read, even with the table at
    // hand; it merely turns up in the refusal.
    TPlavikPlcParameterVariant value = ShownValueOfType(type, 0x20);
    value.StringValue = u"old";
    value.IntValue = 7;
    value.Int64Value = 8;
    value.GuidValue = testing::kSampleGuid;
    for (const std::u16string text : {u"it's, fine", u"  padded  ", u"", u"\u00e4 '\u20ac'"}) {
      const TPlavikPlcParameterVariant read = Read(value, text, &table_);
      EXPECT_EQ(read.StringValue, text);
      // The numbers that belonged to the old text are cleared, since they need not match what was
      // typed. The GUID is the exception and stays.
      EXPECT_EQ(read.IntValue, 0);
      EXPECT_EQ(read.Int64Value, 0);
      EXPECT_TRUE(SameGuid(read.GuidValue, testing::kSampleGuid)) << "a resource keeps its GUID";
    }
    // One double quote refuses the whole text wherever it stands. Here the exception carries the
    // value's own type, unlike a failed enumeration lookup.
    for (const std::u16string text : {u"a\"b", u"\"", u"end\""}) {
      const TPlavikPlcConversionException refusal = Refusal(value, text, nullptr);
      EXPECT_EQ(refusal.ValueType, type);
      EXPECT_EQ(refusal.EnumType, 0x20);
      EXPECT_EQ(refusal.Text, text);
      EXPECT_EQ(refusal.AllowedValues, Texts{});
    }
  }
}

TEST_F(ParameterTexts, DateTimesAndGuidsGoThroughTheirTextForms) {
  TPlavikPlcParameterVariant moment = ShownValueOfType(pvtDateTime, 0x30);
  const TPlavikPlcParameterVariant read = Read(moment, u"2018/02/26 14:05:09,123 GMT+01:00", nullptr);
  EXPECT_EQ(read.DateTimeValue.UTCMilliseconds(), kGate.UTCMilliseconds());
  EXPECT_EQ(read.DateTimeValue.Bias(), -60);
  moment.DateTimeValue = kGate;
  // 30 February is refused and not carried over into March. A single blank is refused too, because
  // it is not the empty text, which has a meaning of its own.
  for (const std::u16string text : {u"x", u"2018/02/30 14:05:09,123 GMT+01:00", u" "}) {
    const TPlavikPlcConversionException refusal = Refusal(moment, text, nullptr);
    EXPECT_EQ(refusal.ValueType, 6);
    EXPECT_EQ(refusal.EnumType, 0x30);
    EXPECT_EQ(refusal.Text, text);
    EXPECT_EQ(refusal.AllowedValues, Texts{});
  }

  TPlavikPlcParameterVariant guid = ShownValueOfType(pvtGuid, 0x31);
  guid.StringValue = u"a name";
  // Braces and capitals are accepted on input, while the shown form is lower case without braces.
  // Reading a GUID also drops the name stored beside it.
  const TPlavikPlcParameterVariant taken = Read(guid, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", nullptr);
  EXPECT_TRUE(SameGuid(taken.GuidValue, testing::kSampleGuid));
  EXPECT_EQ(taken.StringValue, u"");
  const std::u16string shown = ParameterValueToText(taken, nullptr);
  EXPECT_EQ(shown, u"6b29fc40-ca47-1067-b31d-00dd010662da");
  EXPECT_TRUE(SameGuid(Read(guid, shown, nullptr).GuidValue, testing::kSampleGuid)) << "the shown text reads back";
  // Starting from a filled GUID shows that the empty text really clears it to the default one
  // instead of leaving it.
  guid.GuidValue = testing::kSampleGuid;
  const TPlavikPlcParameterVariant emptied = Read(guid, u"", nullptr);
  EXPECT_TRUE(SameGuid(emptied.GuidValue, TPlxGuid{}));
  EXPECT_EQ(emptied.StringValue, u"");
  // A GUID cut short is refused, where a number would have been read as far as it goes.
  const TPlavikPlcConversionException refusal = Refusal(guid, u"6B29FC40-CA47-1067-B31D", nullptr);
  EXPECT_EQ(refusal.ValueType, 7);
  EXPECT_EQ(refusal.EnumType, 0x31);
  EXPECT_EQ(refusal.Text, u"6B29FC40-CA47-1067-B31D");
}

TEST_F(ParameterTexts, AnEmptyDateTimeTextIsThePresentMomentInTheMachinesZone) {
  using namespace std::chrono;
  // The pinned moment is 10:00:00.0005 UTC. The half millisecond rounds up to 001, and the summer
  // offset of two hours gives 12:00.
  const FixedClock clock(sys_days(2018y / 7 / 1) + 10h + 500us);
  TPlavikPlcParameterVariant moment = ShownValueOfType(pvtDateTime);
  // The old value has a bias of -60, so the expected GMT+02:00 shows that the bias is replaced
  // together with the moment.
  moment.DateTimeValue = kGate;
  const TPlavikPlcParameterVariant read = Read(moment, u"", nullptr);
  EXPECT_EQ(ParameterValueToText(read, nullptr), u"2018/07/01 12:00:00,001 GMT+02:00") << "rounded to the millisecond";
}

TEST_F(ParameterTexts, AMediaChannelReadsItsNumberAndLosesItsIdAndName) {
  TPlavikPlcParameterVariant channel = ShownValueOfType(pvtMediaChannel);
  channel.IntValue = 3;
  channel.Int64Value = 12;
  channel.StringValue = u"Gate camera";
  // Unreadable or empty text keeps the old number 3, but the id and the name are cleared all the
  // same, so a read always leaves just the number.
  for (const auto& [text, number] : {std::pair<std::u16string, int32_t>{u"abc", 3}, {u"5", 5}, {u"", 3}}) {
    SCOPED_TRACE(Narrow(text));
    const TPlavikPlcParameterVariant read = Read(channel, text, nullptr);
    EXPECT_EQ(read.IntValue, number);
    EXPECT_EQ(read.Int64Value, 0);
    EXPECT_EQ(read.StringValue, u"");
  }
}

TEST_F(ParameterTexts, ARectReadsUpToFourWordsFromZeroAndStopsAtTheFirstFailure) {
  struct Case {
    // Words must fit 16 signed bits. In "5 40000 7 8" the second one does not, so reading ends
    // there and the last three words stay 0 even though 7 and 8 would fit. A fifth number is
    // ignored.
    std::u16string text;
    int64_t rect;
  } cases[] = {
      {u"-1 0 640 480", Rect(-1, 0, 640, 480)},
      {u"1 2", Rect(1, 2, 0, 0)},
      {u"5 40000 7 8", Rect(5, 0, 0, 0)},
      {u"5 x 7 8", Rect(5, 0, 0, 0)},
      {u"1 2 3 4 5", Rect(1, 2, 3, 4)},
      {u"-32768 32767", Rect(-32768, 32767, 0, 0)},
      {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    TPlavikPlcParameterVariant rect = ShownValueOfType(pvtRect);
    // The nines must not survive: unlike a plain number, a rectangle starts from zero, so the
    // empty text gives 0 and not the old value.
    rect.Int64Value = Rect(9, 9, 9, 9);
    EXPECT_EQ(Read(rect, c.text, nullptr).Int64Value, c.rect);
  }
}

TEST_F(ParameterTexts, VideoResultListsAreNormalisedEntryByEntry) {
  struct Case {
    // An entry is five numbers and a name in single quotes. Text between the fifth number and the
    // name, or between the name and the next comma, is skipped. Doubled commas add no entry, and a
    // name may itself hold commas and double quotes.
    std::u16string text;
    // The fifth number is unsigned with 32 bits and wraps when negative: -1 becomes 4294967295 and
    // -4294967295 becomes 1, but 4294967296 does not fit. An entry that fails is left out, and if
    // no entry remains, the single entry of zeros is stored.
    std::u16string stored;
  } cases[] = {
      {u"1 2 3 4 5 'a',6 7 8 9 10 'b'", u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
      {u"1 2 3 4 5 'a' ,, 6 7 8 9 10 'b c' , 1 1 1 1 1 ''", u"1 2 3 4 5 'a', 6 7 8 9 10 'b c', 1 1 1 1 1 ''"},
      {u"  1   2 3\t4 +5 'a'", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5", u"0 0 0 0 0 ''"},
      {u"", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 -1 'x' junk", u"1 2 3 4 4294967295 'x'"},
      {u"-1 -2 -3 -4 -4294967295 ''", u"-1 -2 -3 -4 1 ''"},
      {u"1 2 3 4 5'name'", u"1 2 3 4 5 'name'"},
      {u"1 2 3 4 5   'name'", u"1 2 3 4 5 'name'"},
      {u"1 2 3 4 5 skipped 'name'", u"1 2 3 4 5 'name'"},
      {u"1 2 3 4 5 'a' rest", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a', 6 7 8 9 10", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a', 6 7 8 9 10 'b", u"1 2 3 4 5 'a'"},
      {u"1 2 3 4 5 'a", u"0 0 0 0 0 ''"},
      {u"1 2 3 40000 5 'a'", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 4294967296 'a'", u"0 0 0 0 0 ''"},
      {u"1 2 3 4 5 '\u00e4, \"x\"'", u"1 2 3 4 5 '\u00e4, \"x\"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    TPlavikPlcParameterVariant results = ShownValueOfType(pvtDataSet);
    // The old list must be gone in each case, including those where nothing could be read.
    results.StringValue = u"9 9 9 9 9 'old'";
    const TPlavikPlcParameterVariant read = Read(results, c.text, nullptr);
    EXPECT_EQ(Narrow(read.StringValue), Narrow(c.stored));
    // The wide comparison is needed besides the narrow one, which would take any character beyond
    // ASCII for the umlaut in the last row.
    EXPECT_EQ(read.StringValue, c.stored);
    EXPECT_EQ(Narrow(ParameterValueToText(read, nullptr)), Narrow(c.stored)) << "shown as stored";
  }
}

TEST_F(ParameterTexts, ALongVideoResultListIsReadInOnePass) {
  std::u16string text;
  std::u16string stored;
  constexpr int kEntries = 200000;
  for (int i = 0; i < kEntries; ++i) {
    // The doubled blank and the missing blank after the comma force every entry to be rewritten.
    // The comma at the very end adds no entry.
    text += u"1  2 3 4 5 'n',";
    stored += i == 0 ? u"1 2 3 4 5 'n'" : u", 1 2 3 4 5 'n'";
  }
  const TPlavikPlcParameterVariant read = Read(ShownValueOfType(pvtDataSet), text, nullptr);
  // The expected size is 13 + 199999 * 15 = 2999998 characters.
  EXPECT_EQ(read.StringValue.size(), stored.size());
  // A plain truth check keeps a mismatch from printing two texts of about three million characters
  // each.
  EXPECT_TRUE(read.StringValue == stored);
}

}  // namespace
}  // namespace PlxPLC
