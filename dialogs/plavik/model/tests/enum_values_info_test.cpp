#include "dialogs/plavik/model/enum_values_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/plavik/model/conversion_exception.h"
#include "dialogs/plavik/model/tests/extension_child.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"

namespace PlxPLC {
namespace {

using Texts = std::vector<std::u16string>;

constexpr uint32_t kDigitalInputState = 4096;  // low, terminated, high
constexpr uint32_t kLenelEventType = 4182;
constexpr uint32_t kLenelEventID = 4185;

class EnumValues : public testing::InstalledCatalogue {};

// The exception GetValue throws, or one with ValueType -1 when it returns.
TPlavikPlcConversionException Refusal(const TPlavikPlcEnumValuesInfo& values, uint32_t type,
                                      const std::u16string& text) {
  try {
    const int32_t value = values.GetValue(type, text);
    ADD_FAILURE() << "read as " << value;
  } catch (const TPlavikPlcConversionException& refusal) {
    return refusal;
  }
  return TPlavikPlcConversionException{-1, 0, {}, {}};
}

TEST_F(EnumValues, TextsOfBoolAndOfEnumerationsByTypeAndValue) {
  const TPlavikPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetText(1, 0), u"no");
  EXPECT_EQ(values.GetText(1, 1), u"yes");
  EXPECT_EQ(values.GetText(kDigitalInputState, 1), u"terminated");
  EXPECT_EQ(values.GetText(1, 2), u"") << "a value the type lacks";
  EXPECT_EQ(values.GetText(1, -1), u"");
  EXPECT_EQ(values.GetText(0x7777, 0), u"") << "a type without values";
  EXPECT_EQ(values.GetText(0, 0), u"");
}

TEST_F(EnumValues, TheTableHoldsEveryValueTheLibraryListsInKeyOrder) {
  const TPlavikPlcEnumValuesInfo values;
  EXPECT_EQ(values.size(), static_cast<size_t>(Plavik_Action_GetNumberOfEnumValues(0, 0)));
  ASSERT_GE(values.size(), 2u);
  auto it = values.begin();
  EXPECT_EQ(it->first, TPlavikPlcEnumValuesInfo::Key(1, 0)) << "Bool's values come first";
  EXPECT_EQ(it->second.Name, u"False");
  ++it;
  EXPECT_EQ(it->first, TPlavikPlcEnumValuesInfo::Key(1, 1));
  for (auto next = std::next(values.begin()); next != values.end(); ++next) {
    EXPECT_LT(std::prev(next)->first, next->first);
  }
  EXPECT_EQ(values.PlainNames(kDigitalInputState), (Texts{u"low", u"terminated", u"high"}));
  EXPECT_EQ(values.PlainNames(0x7777), Texts{});
}

TEST_F(EnumValues, DisplayTextsReadBackWithoutRegardToTheCaseOfAsciiLetters) {
  const TPlavikPlcEnumValuesInfo values;
  struct Case {
    uint32_t type;
    std::u16string text;
    int32_t value;
  } cases[] = {
      {1, u"yes", 1},
      {1, u"YES", 1},
      {1, u"No", 0},
      {kDigitalInputState, u"TERMINATED", 1},
      {kDigitalInputState, u"high", 2},
      {kLenelEventType, u"fire", 7},               // 7, 8 and 9 share the text: the smallest
      {kLenelEventID, u"Access Granted", 1},       // 1 and 847
      {kLenelEventID, u"access denied", 848},      // 848 and 2289
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(values.GetValue(c.type, c.text), c.value);
  }
}

TEST_F(EnumValues, TextsThatAreNoDisplayTextOfTheTypeAreRefusedWithTheTypesTexts) {
  const TPlavikPlcEnumValuesInfo values;
  struct Case {
    uint32_t type;
    std::u16string text;
    Texts allowed;
  } cases[] = {
      {1, u"y", {u"no", u"yes"}},
      {1, u"True", {u"no", u"yes"}},  // the value's name, not its display text
      {kDigitalInputState, u"Middle", {u"low", u"terminated", u"high"}},
      {kDigitalInputState, u"low ", {u"low", u"terminated", u"high"}},
      {kDigitalInputState, u"", {u"low", u"terminated", u"high"}},
      {kDigitalInputState, u"open", {u"low", u"terminated", u"high"}},  // another type's text
      {0x7777, u"low", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const TPlavikPlcConversionException refusal = Refusal(values, c.type, c.text);
    EXPECT_EQ(refusal.ValueType, 0);
    EXPECT_EQ(refusal.EnumType, static_cast<int32_t>(c.type));
    EXPECT_EQ(refusal.Text, c.text);
    EXPECT_EQ(refusal.AllowedValues, c.allowed);
  }
}

// Values an extension file adds: negative values, a type code with its top
// bit set, and display texts outside ASCII.
constexpr uint32_t kSide = 2000 | 0x1000;
constexpr uint32_t kFar = 0x80001000;

TEST_F(EnumValues, ExtensionChild) {
  if (!testing::InExtensionChild()) GTEST_SKIP() << "runs in the child of ValuesRunByTypeAsUnsignedThenValueAsSigned";
  const TPlavikPlcEnumValuesInfo values;
  EXPECT_EQ(values.PlainNames(kSide), (Texts{u"right", u"middle", u"left", u"\u00e4rger"}));
  EXPECT_EQ(values.GetText(kSide, -1), u"right");
  EXPECT_EQ(values.GetText(kFar, 5), u"only");
  EXPECT_EQ(std::prev(values.end())->first, TPlavikPlcEnumValuesInfo::Key(kFar, 5)) << "the top bit sorts last";
  EXPECT_EQ(values.GetValue(kSide, u"\u00e4RGER"), 7);
  const TPlavikPlcConversionException refusal = Refusal(values, kSide, u"\u00c4rger");
  EXPECT_EQ(refusal.EnumType, static_cast<int32_t>(kSide));
  EXPECT_EQ(refusal.AllowedValues, (Texts{u"right", u"middle", u"left", u"\u00e4rger"}));
  EXPECT_EQ(Refusal(values, kFar, u"x").EnumType, static_cast<int32_t>(kFar));
  testing::ChildPassed();
}

TEST_F(EnumValues, ValuesRunByTypeAsUnsignedThenValueAsSigned) {
  testing::RunWithExtension("plcsides.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<PLC>
  <enums>
    <enum name="GateSide" code="2000">
      <values>
        <value name="Left" value="1" text="left"/>
        <value name="Angry" value="7" text="&#228;rger"/>
        <value name="Middle" value="0" text="middle"/>
        <value name="Right" value="-1" text="right"/>
      </values>
    </enum>
    <enum name="FarSide" code="-2147483648">
      <values><value name="Only" value="5" text="only"/></values>
    </enum>
  </enums>
</PLC>)",
                            "EnumValues.ExtensionChild");
}

}  // namespace
}  // namespace PlxPLC
