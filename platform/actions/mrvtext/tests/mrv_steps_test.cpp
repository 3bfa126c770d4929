/*
 * Runs the single restore and describe steps of the Mrv text form one at a time, apart from any
 * real action. A restore case reads a token list from text, lets one step work on parameter "P" of
 * a builder, then compares the stored type and value and the token cursor. A describe case goes
 * the other way: a setter may fill "P", one step appends to an item list, and the text of that
 * item is compared. Small adapters bring the steps' differing signatures to one callable shape, so
 * that tables of cases can hold them.
 */
#include "platform/actions/mrvtext/mrv_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/mrvtext/tests/mrv_test_support.h"

namespace PlxPLC {
namespace {

using mrv_tests::U8;

// A step on parameter "P" of an action without catalogue entry.
using TRestore = std::function<void(ActionBuilder&, TokenList&)>;
using TDescribe = std::function<void(ActionBuilder&, ItemList&, const char16_t* prefix)>;

// Wraps the items as "X(...)", since ReadMrvText wants a name and both parentheses. A text that
// does not read records a failure and yields an empty list, so the caller goes on running.
TokenList TokensOf(std::u16string_view items) {
  std::optional<TMrvParsedText> parsed = ReadMrvText(u"X(" + std::u16string(items) + u")");
  EXPECT_TRUE(parsed.has_value());
  return parsed ? std::move(parsed->Tokens) : TokenList{};
}

// "Type text" of the stored value of "P", as the text form writes values; "unset" without one.
std::string Stored(const ActionBuilder& builder) {
  // CreateByName must have run on the builder before, as the action is used here without a null
  // check.
  const auto* action = static_cast<TPlxAction*>(builder.Action());
  const TPlxParameter* parameter = action->Parameters().Find(u"P");
  // Keeps a missing value apart from a zero one: a date that does not parse leaves "unset", a
  // quoted text given to the Int32 step leaves "Int32 0".
  if (parameter == nullptr) return "unset";
  // The type name goes in front because values of different types can share a text; Int32 0, Bool
  // 0 and MediaChannel 0 would all read "0".
  return std::string(ValueTypeName(parameter->Value().Type())) + " " + U8(TextFormValue(parameter->Value()));
}

// One item text, the step that reads it, and what Stored() must answer afterwards. The name
// becomes part of the test's name, so it must be unique within the suite and made of letters and
// digits.
struct TRestoreCase {
  const char* name;
  TRestore step;
  const char16_t* token;
  std::string stored;
};

// Binds "P" and a null label, with which a step takes whatever token comes next. Matching of
// labels is tested on its own in RestoreLabelTest.
TRestore Labelled(void (*step)(ActionBuilder&, TokenList&, const char16_t*, const char16_t*)) {
  return [step](ActionBuilder& b, TokenList& t) { step(b, t, u"P", nullptr); };
}

// For the type id and guid steps, whose signature has no label argument.
TRestore Unlabelled(void (*step)(ActionBuilder&, TokenList&, const char16_t*)) {
  return [step](ActionBuilder& b, TokenList& t) { step(b, t, u"P"); };
}

// googletest finds this overload through the namespace of its argument and prints the token in
// failure messages instead of the bytes of the struct.
void PrintTo(const TRestoreCase& c, std::ostream* os) { *os << U8(c.token); }

class RestoreStepTest : public testing::TestWithParam<TRestoreCase> {};

// Every step takes the token it meets, whether its value parsed or not.
TEST_P(RestoreStepTest, SetsTheValueOfItsKindAndTakesTheToken) {
  ActionBuilder builder;
  builder.CreateByName(u"Probe");
  TokenList tokens = TokensOf(GetParam().token);
  // Stops the test if the text fell into several tokens or none; a cursor of 1 at the end proves
  // that the whole text was taken only when there was one token.
  ASSERT_EQ(tokens.Tokens.size(), 1u);
  GetParam().step(builder, tokens);
  EXPECT_EQ(Stored(builder), GetParam().stored);
  EXPECT_EQ(tokens.NextToken, 1u);
}

// The braces stand inside the quotes, so the tokenizer delivers one plain text and the guid step
// has to cope with braces and upper case digits itself.
constexpr const char16_t* kGuidUpper = u"\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"";

// A token of the wrong form mostly stores the zero value, but a date or guid that does not parse
// leaves "P" unset. Int32 clamps at its limits, while a rect member is cut to 16 bits: 40000 -
// 65536 = -25536. 4294967296 is 2^32, whose low 32 bits are all zero, so the Bool 1 shows that the
// number is not simply cut. 4294967303 is 2^32 + 7 and would come out as 7 if the Int64 step went
// through 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RestoreStepTest,
    testing::Values(
        TRestoreCase{"Int32OfQuotedText", Labelled(RestoreInt32Field), u"\"x\"", "Int32 0"},
        TRestoreCase{"Int32Saturates", Labelled(RestoreInt32Field), u"99999999999", "Int32 2147483647"},
        TRestoreCase{"Int32SaturatesBelow", Labelled(RestoreInt32Field), u"-99999999999", "Int32 -2147483648"},
        TRestoreCase{"Int32OfDecimal", Labelled(RestoreInt32Field), u"2.5", "Int32 0"},
        TRestoreCase{"Int64", Labelled(RestoreInt64Field), u"4294967303", "Int64 4294967303"},
        TRestoreCase{"BoolOfTwo", Labelled(RestoreBoolField), u"2", "Bool 1"},
        TRestoreCase{"BoolOfZero", Labelled(RestoreBoolField), u"-0", "Bool 0"},
        TRestoreCase{"BoolThrough32Bits", Labelled(RestoreBoolField), u"4294967296", "Bool 1"},
        TRestoreCase{"DoubleOfWholeNumber", Labelled(RestoreDoubleField), u"3", "Double 3"},
        TRestoreCase{"DoubleOfDecimal", Labelled(RestoreDoubleField), u"-2.5e+3", "Double -2500"},
        TRestoreCase{"DoubleWithBarePoint", Labelled(RestoreDoubleField), u"5.e-02", "Double 5.0e-02"},
        TRestoreCase{"DoubleOfQuotedText", Labelled(RestoreDoubleField), u"\"7\"", "Double 0"},
        TRestoreCase{"StringKeepsEscapes", Labelled(RestoreStringField), u"\"a\\\"b\"", "WideString \"a\\\"b\""},
        TRestoreCase{"StringOfNumber", Labelled(RestoreStringField), u"5", "WideString \"\""},
        TRestoreCase{"MediaChannelNumber", Labelled(RestoreMediaChannelField), u"5", "MediaChannel 5"},
        TRestoreCase{"MediaChannelBraced", Labelled(RestoreMediaChannelField), u"{ 12, 3, \"Gate\" }",
                     "MediaChannel { 12, 3, \"Gate\" }"},
        TRestoreCase{"MediaChannelOfText", Labelled(RestoreMediaChannelField), u"\"Gate\"", "MediaChannel 0"},
        TRestoreCase{"TypeIdOfText", Unlabelled(RestoreTypeIdField), u"\"Door\"", "EventType \"Door\""},
        TRestoreCase{"TypeIdBraced", Unlabelled(RestoreTypeIdField), u"{ 12, \"Door\" }", "EventType { 12, \"Door\" }"},
        TRestoreCase{"ResourceBraced", Labelled(RestoreResourceField),
                     u"{ \"00112233-4455-6677-8899-AABBCCDDEEFF\", \"Set\" }",
                     "Resource { \"00112233-4455-6677-8899-aabbccddeeff\", \"Set\" }"},
        TRestoreCase{"ResourceOfText", Labelled(RestoreResourceField), u"\"Set\"", "Resource \"Set\""},
        TRestoreCase{"ResourceWithoutGuid", Labelled(RestoreResourceField), u"{ \"nope\", \"Set\" }", "unset"},
        TRestoreCase{"RectCutTo16Bits", Labelled(RestoreRectField), u"{ 1, 2, 40000, 4 }", "Rect { 1, 2, -25536, 4 }"},
        TRestoreCase{"RectOfNumber", Labelled(RestoreRectField), u"7", "Rect { 0, 0, 0, 0 }"},
        TRestoreCase{"DateTime", Labelled(RestoreDateTimeField), u"\"2024/03/05 12:00:00,000 GMT+01:00\"",
                     "DateTime \"2024/03/05 12:00:00,000 GMT+01:00\""},
        TRestoreCase{"DateTimeThatDoesNotParse", Labelled(RestoreDateTimeField), u"\"yesterday\"", "unset"},
        TRestoreCase{"GuidInBraces", Unlabelled(RestoreGuidField), kGuidUpper,
                     "Guid \"00112233-4455-6677-8899-aabbccddeeff\""},
        TRestoreCase{"GuidThatDoesNotParse", Unlabelled(RestoreGuidField), u"\"nope\"", "unset"}),
    [](const testing::TestParamInfo<TRestoreCase>& info) { return std::string(info.param.name); });

// Stands outside the table because the enumeration type is a fifth argument that Labelled cannot
// pass.
TEST(RestoreSteps, EnumSetsTheNumberWithItsEnumerationType) {
  ActionBuilder builder;
  builder.CreateByName(u"Probe");
  TokenList tokens = TokensOf(u"7");
  RestoreEnumField(builder, tokens, u"P", nullptr, 4106);
  EXPECT_EQ(Stored(builder), "Int32 7");
  // Stored() shows an enum as a plain Int32, so the enumeration type has to be asked for
  // separately.
  EXPECT_EQ(builder.Action()->GetParameterEnumType(u"P"), 4106);
}

// The item text, the label the step asks for, and whether the step may take the token. A null
// label stands for a step without one.
struct TLabelCase {
  const char* name;
  const char16_t* items;
  const char16_t* label;
  bool taken;
};

// The null check is needed because a string view must not be built from a null pointer.
void PrintTo(const TLabelCase& c, std::ostream* os) { *os << U8(c.items) << " / " << (c.label ? U8(c.label) : "null"); }

class RestoreLabelTest : public testing::TestWithParam<TLabelCase> {};

// A label must equal the token's in length and after case folding; a step
// without label takes any token.
TEST_P(RestoreLabelTest, TakesOnlyATokenOfItsLabel) {
  ActionBuilder builder;
  builder.CreateByName(u"Probe");
  TokenList tokens = TokensOf(GetParam().items);
  RestoreStringField(builder, tokens, u"P", GetParam().label);
  // The items of this table all carry the text "b", so one expected value serves every case that
  // is taken.
  EXPECT_EQ(Stored(builder), GetParam().taken ? "WideString \"b\"" : "unset");
  // A refused token leaves the cursor at 0, so the token is still there for the next step.
  EXPECT_EQ(tokens.NextToken, GetParam().taken ? 1u : 0u);
}

// The first two cases catch a comparison that stops at the end of the shorter string, once from
// each side. The umlaut case needs U+00D6 to fold to U+00F6, which folding of ASCII letters alone
// would not do.
INSTANTIATE_TEST_SUITE_P(Labels, RestoreLabelTest,
                         testing::Values(TLabelCase{"ShorterLabel", u"User2: \"b\"", u"User", false},
                                         TLabelCase{"LongerLabel", u"User: \"b\"", u"User2", false},
                                         TLabelCase{"TokenInLowerCase", u"user2: \"b\"", u"User2", true},
                                         TLabelCase{"TokenInUpperCase", u"USER2: \"b\"", u"user2", true},
                                         TLabelCase{"TokenWithoutLabel", u"\"b\"", u"User2", false},
                                         TLabelCase{"StepWithoutLabel", u"User2: \"b\"", nullptr, true},
                                         TLabelCase{"UmlautsFolded", u"Gr\u00D6SSE: \"b\"", u"gr\u00F6sse", true}),
                         [](const testing::TestParamInfo<TLabelCase>& info) { return std::string(info.param.name); });

TEST(RestoreSteps, WithoutTokenOrActionNothingHappens) {
  ActionBuilder builder;
  builder.CreateByName(u"Probe");
  TokenList tokens = TokensOf(u"1");
  RestoreInt32Field(builder, tokens, u"P", nullptr);
  // The only token is used up, so the cursor equals the size of the list; the step must notice
  // this before it reads a token, and must not create "Q".
  RestoreInt32Field(builder, tokens, u"Q", nullptr);
  EXPECT_EQ(tokens.NextToken, 1u);
  EXPECT_FALSE(builder.Parameter(u"Q").HasValue());

  // Without CreateByName the builder holds no action. The step then keeps the token, unlike a step
  // whose value does not parse, which still takes it.
  ActionBuilder empty;
  TokenList more = TokensOf(u"1");
  RestoreInt32Field(empty, more, u"P", nullptr);
  EXPECT_EQ(more.NextToken, 0u);
}

// The items of a described parameter "P"; `set` gives it a value first, or not.
ItemList Items(const std::function<void(ParameterAccessor&)>& set, const TDescribe& describe, const char16_t* prefix) {
  ActionBuilder builder;
  builder.CreateByName(u"Probe");
  // A nullptr in the tables becomes an empty std::function, which tests false here, so "P" is
  // never touched.
  if (set) {
    // A named local, since the setters take the accessor by non-const reference and a temporary
    // would not bind to that.
    ParameterAccessor p = builder.Parameter(u"P");
    set(p);
  }
  ItemList items;
  describe(builder, items, prefix);
  return items;
}

// Leaves the prefix open, unlike Labelled with its fixed label, because the tests call the same
// step both with null and with a text.
TDescribe WithPrefix(void (*step)(ActionBuilder&, ItemList&, const char16_t*, const char16_t*)) {
  return [step](ActionBuilder& b, ItemList& i, const char16_t* prefix) { step(b, i, u"P", prefix); };
}

// Drops the prefix, which the type id and guid steps do not have, so that they fit the same
// tables.
TDescribe WithoutPrefix(void (*step)(ActionBuilder&, ItemList&, const char16_t*)) {
  return [step](ActionBuilder& b, ItemList& i, const char16_t*) { step(b, i, u"P"); };
}

// No two bytes are alike, so a swapped byte or field would show in the expected text.
constexpr TPlxGuid kGuid{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

// The DateTime case expects this same text back, so it covers the parsing here as well as the
// writing.
Zantor::TZantorDateTime March5() {
  Zantor::TZantorDateTime time;
  time.SetFromString("2024/03/05 12:00:00,000 GMT+01:00");
  return time;
}

struct TDescribeCase {
  const char* name;
  // Null leaves "P" without a value.
  std::function<void(ParameterAccessor&)> set;
  TDescribe describe;
  std::string text;
};

void PrintTo(const TDescribeCase& c, std::ostream* os) { *os << c.text; }

class DescribeStepTest : public testing::TestWithParam<TDescribeCase> {};

TEST_P(DescribeStepTest, WritesTheValueText) {
  const TDescribeCase& c = GetParam();
  // With a null prefix a step writes an item even when "P" is unset, which is why one item is
  // expected in every case.
  const ItemList bare = Items(c.set, c.describe, nullptr);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(U8(bare[0]), c.text);
}

// Doubles are mostly written with a point, as 2 gives "2." and 0.05 gives "5.e-02", but 100000
// gets none and would be read as an integer token, which the double restore step also accepts.
// Strings are written as they are held, with no backslash added before an inner quote. The Int32
// case sets its value through SetEnum, so it also shows that an enum is written as its bare
// number.
INSTANTIATE_TEST_SUITE_P(
    Values, DescribeStepTest,
    testing::Values(
        TDescribeCase{"Int32", [](ParameterAccessor& p) { p.SetEnum(-5, 4106); }, WithPrefix(DescribeInt32Parameter),
                      "-5"},
        TDescribeCase{"Int64", [](ParameterAccessor& p) { p.SetInt64(4294967303); }, WithPrefix(DescribeInt64Parameter),
                      "4294967303"},
        TDescribeCase{"Bool", [](ParameterAccessor& p) { p.SetBool(true); }, WithPrefix(DescribeBoolParameter), "1"},
        TDescribeCase{"DoubleTwo", [](ParameterAccessor& p) { p.SetDouble(2); }, WithPrefix(DescribeDoubleParameter),
                      "2."},
        TDescribeCase{"DoubleHalf", [](ParameterAccessor& p) { p.SetDouble(0.5); }, WithPrefix(DescribeDoubleParameter),
                      "0.5"},
        TDescribeCase{"DoubleHundredThousand", [](ParameterAccessor& p) { p.SetDouble(100000); },
                      WithPrefix(DescribeDoubleParameter), "100000"},
        TDescribeCase{"DoubleLarge", [](ParameterAccessor& p) { p.SetDouble(1.5e20); },
                      WithPrefix(DescribeDoubleParameter), "1.5e+20"},
        TDescribeCase{"DoubleSmall", [](ParameterAccessor& p) { p.SetDouble(0.05); },
                      WithPrefix(DescribeDoubleParameter), "5.e-02"},
        TDescribeCase{"StringUnescaped", [](ParameterAccessor& p) { p.SetString(u"a\"b\\"); },
                      WithPrefix(DescribeStringParameter), "\"a\"b\\\""},
        TDescribeCase{"DateTime", [](ParameterAccessor& p) { p.SetDateTime(March5()); },
                      WithPrefix(DescribeDateTimeParameter), "\"2024/03/05 12:00:00,000 GMT+01:00\""},
        TDescribeCase{"Guid", [](ParameterAccessor& p) { p.SetGuid(kGuid); }, WithoutPrefix(DescribeGuidParameter),
                      "\"00112233-4455-6677-8899-aabbccddeeff\""},
        TDescribeCase{"MediaChannelNumber",
                      [](ParameterAccessor& p) {
                        // The struct's order is id, name, number, while the braced text puts the
                        // number ahead of the name. With id 0 and no name the number stands alone.
                        p.SetMediaChannel({0, u"", 7});
                      },
                      WithPrefix(DescribeMediaChannelParameter), "7"},
        TDescribeCase{"MediaChannelNamed",
                      [](ParameterAccessor& p) {
                        // The name alone brings the braces, though the id is 0; the bare form
                        // would lose it.
                        p.SetMediaChannel({0, u"Gate", 3});
                      },
                      WithPrefix(DescribeMediaChannelParameter), "{ 0, 3, \"Gate\" }"},
        TDescribeCase{"MediaChannelBraced",
                      [](ParameterAccessor& p) {
                        // Here the id alone brings the braces, and the missing name is still
                        // written as a pair of quotes so that the tuple keeps its three members.
                        p.SetMediaChannel({-12, u"", -3});
                      },
                      WithPrefix(DescribeMediaChannelParameter), "{ -12, -3, \"\" }"},
        TDescribeCase{"TypeIdName",
                      [](ParameterAccessor& p) {
                        // With id 0 the name stands alone, the form that RestoreTypeIdField also
                        // takes from a plain text.
                        p.SetEventType({0, u"Door"});
                      },
                      WithoutPrefix(DescribeTypeIdParameter), "\"Door\""},
        TDescribeCase{"TypeIdBraced",
                      [](ParameterAccessor& p) {
                        p.SetEventType({12, u"Door"});
                      },
                      WithoutPrefix(DescribeTypeIdParameter), "{ 12, \"Door\" }"},
        TDescribeCase{"ResourceName",
                      [](ParameterAccessor& p) {
                        // A default guid is left out in the same way as a type id of 0.
                        p.SetResource({TPlxGuid{}, u"Set"});
                      },
                      WithPrefix(DescribeResourceParameter), "\"Set\""},
        TDescribeCase{"ResourceBraced",
                      [](ParameterAccessor& p) {
                        p.SetResource({kGuid, u"Set"});
                      },
                      WithPrefix(DescribeResourceParameter), "{ \"00112233-4455-6677-8899-aabbccddeeff\", \"Set\" }"},
        TDescribeCase{"RectSigned",
                      [](ParameterAccessor& p) {
                        // The value that 40000 becomes in the restore table; it must be written
                        // with its sign and not as the unsigned number.
                        p.SetRect({1, 2, -25536, 4});
                      },
                      WithPrefix(DescribeRectParameter), "{ 1, 2, -25536, 4 }"},
        // Without a value (and without prefix) the zero value of the type.
        TDescribeCase{"UnsetInt32", nullptr, WithPrefix(DescribeInt32Parameter), "0"},
        TDescribeCase{"UnsetInt64", nullptr, WithPrefix(DescribeInt64Parameter), "0"},
        TDescribeCase{"UnsetBool", nullptr, WithPrefix(DescribeBoolParameter), "0"},
        TDescribeCase{"UnsetDouble", nullptr, WithPrefix(DescribeDoubleParameter), "0."},
        TDescribeCase{"UnsetString", nullptr, WithPrefix(DescribeStringParameter), "\"\""},
        TDescribeCase{"UnsetDateTime", nullptr, WithPrefix(DescribeDateTimeParameter),
                      "\"1601/01/01 00:00:00,000 GMT+00:00\""},
        TDescribeCase{"UnsetGuid", nullptr, WithoutPrefix(DescribeGuidParameter),
                      "\"00000000-0000-0000-0000-000000000000\""},
        TDescribeCase{"UnsetMediaChannel", nullptr, WithPrefix(DescribeMediaChannelParameter), "0"},
        TDescribeCase{"UnsetTypeId", nullptr, WithoutPrefix(DescribeTypeIdParameter), "\"\""},
        TDescribeCase{"UnsetResource", nullptr, WithPrefix(DescribeResourceParameter), "\"\""},
        TDescribeCase{"UnsetRect", nullptr, WithPrefix(DescribeRectParameter), "{ 0, 0, 0, 0 }"},
        // A value of another type reads as the zero value of the step's.
        TDescribeCase{"Int32OfText", [](ParameterAccessor& p) { p.SetString(u"x"); },
                      WithPrefix(DescribeInt32Parameter), "0"}),
    [](const testing::TestParamInfo<TDescribeCase>& info) { return std::string(info.param.name); });

// The prefix decides what happens to an unset value: with one the item is left out, without one a
// zero value is written. An item without label is known only by its position, so something must
// hold its place.
TEST(DescribeSteps, APrefixWritesOnlyAHeldValue) {
  const auto set = [](ParameterAccessor& p) { p.SetString(u"b"); };
  const ItemList held = Items(set, WithPrefix(DescribeStringParameter), u"User2: ");
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(U8(held[0]), "User2: \"b\"");
  EXPECT_TRUE(Items(nullptr, WithPrefix(DescribeStringParameter), u"User2: ").empty());
  EXPECT_TRUE(Items(nullptr, WithPrefix(DescribeInt32Parameter), u"ClientType: ").empty());
}

}  // namespace
}  // namespace PlxPLC
