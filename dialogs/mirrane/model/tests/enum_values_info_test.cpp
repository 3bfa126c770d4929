// The enumeration texts of the action library (the stand-in's own: Bool
// "False"/"True", type 10 "Unknown", "Off", "On", "Auto" and a later
// duplicate record of value 1, type 19 "Alpha").
#include "dialogs/mirrane/model/enum_values_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/mirrane/model/conversion_exception.h"

namespace {

using MrvPLC::TPlcConversionException;
using MrvPLC::TPlcEnumValuesInfo;
using Texts = std::vector<std::u16string>;

TMrvEnumPlainInfo Record(int32_t type, int32_t value, const char16_t* name) {
  TMrvEnumPlainInfo record{};
  record.ParameterType = type;
  record.Value = value;
  record.NameW = name;
  record.DisplayNameW = name;
  return record;
}

// The exception that GetValue throws, or a failure.
TPlcConversionException Refusal(const TPlcEnumValuesInfo& values, int32_t type, const std::u16string& text) {
  try {
    values.GetValue(type, text);
  } catch (const TPlcConversionException& e) {
    return e;
  }
  ADD_FAILURE() << "no exception";
  return TPlcConversionException(-1, u"");
}

TEST(EnumValuesInfo, TheFirstRecordOfAKeyGivesItsTexts) {
  const TPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetText(10, 1), u"On");
  EXPECT_EQ(values.Values().at({10, 1}).name, u"On");
  EXPECT_EQ(values.Values().at({10, 1}).description, u"On") << "the display name stands as description";
  EXPECT_EQ(values.GetText(10, -1), u"Unknown");
  EXPECT_EQ(values.GetText(19, 0), u"Alpha");
  EXPECT_EQ(values.GetText(5, 0), u"False");
}

TEST(EnumValuesInfo, AKeyTheLibraryLacksGivesTheSharedEmptyText) {
  const TPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetText(10, 7), u"");
  EXPECT_EQ(&values.GetText(10, 7), &values.GetText(42, 0));
}

TEST(EnumValuesInfo, GetValueTakesADisplayNameInAnyLetterCase) {
  const TPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetValue(10, u"ON"), 1);
  EXPECT_EQ(values.GetValue(10, u"unknown"), -1);
  EXPECT_EQ(values.GetValue(5, u"true"), 1);
  EXPECT_EQ(values.GetValue(5, u"fAlSe"), 0);
}

TEST(EnumValuesInfo, ARefusedTextListsTheTypesDisplayNamesInValueOrder) {
  const TPlcEnumValuesInfo values;
  const TPlcConversionException duplicate = Refusal(values, 10, u"Duplicate");
  EXPECT_EQ(duplicate.type, 10);
  EXPECT_EQ(duplicate.text, u"Duplicate");
  EXPECT_EQ(duplicate.allowedTexts, (Texts{u"Unknown", u"Off", u"On", u"Auto"}));
  EXPECT_EQ(Refusal(values, 5, u"maybe").allowedTexts, (Texts{u"False", u"True"}));
  const TPlcConversionException none = Refusal(values, 11, u"On");
  EXPECT_EQ(none.type, 11);
  EXPECT_TRUE(none.allowedTexts.empty());
}

TEST(EnumValuesInfo, LettersBeyondAsciiCompareByTheirUpperCase) {
  const TPlcEnumValuesInfo values({Record(30, 2, u"Straße"), Record(30, 1, u"Ärger"), Record(30, 3, u"ǆ")});
  EXPECT_EQ(values.GetValue(30, u"äRGER"), 1);
  EXPECT_EQ(values.GetValue(30, u"STRAßE"), 2);
  EXPECT_EQ(values.GetValue(30, u"ǅ"), 3) << "a title-case letter has the same upper case";
  EXPECT_EQ(Refusal(values, 30, u"STRASSE").allowedTexts, (Texts{u"Ärger", u"Straße", u"ǆ"}))
      << "one unit to one unit: no special casing";
}

TEST(EnumValuesInfo, OfTwoNamesThatMatchTheSmallerValueWins) {
  const TPlcEnumValuesInfo values({Record(31, 5, u"same"), Record(31, -3, u"SAME"), Record(32, -9, u"same")});
  EXPECT_EQ(values.GetValue(31, u"Same"), -3);
  EXPECT_EQ(values.DisplayNames(31), (Texts{u"SAME", u"same"}));
}

TEST(EnumValuesInfo, ARecordWithoutTextsGivesEmptyTexts) {
  TMrvEnumPlainInfo record{};
  record.ParameterType = 33;
  const TPlcEnumValuesInfo values({record});
  EXPECT_EQ(values.Values().size(), 1u);
  EXPECT_EQ(values.GetValue(33, u""), 0);
}

}  // namespace
