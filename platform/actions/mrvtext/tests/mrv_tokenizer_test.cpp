/*
 * Checks how ReadMrvText splits a text into a name and tokens. Each result is flattened to
 * strings, the name first and then the filled members of each token, so that one vector comparison
 * covers which alternative matched, what it filled and how many tokens came out. The suites share
 * one parameterized test and cover the value forms, the forms that the descriptions write, and the
 * limits of what counts as a text at all; a separate test covers characters beyond ASCII.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/actions/mrvtext/mrv_tokens.h"
#include "platform/actions/mrvtext/tests/mrv_test_support.h"

namespace PlxPLC {
namespace {

using mrv_tests::U8;

// The members a token holds, "Member=text" joined by "|", in member order.
std::string Members(const ParameterToken& token) {
  // This order is the order within the expected strings. A member missing from this table would go
  // unnoticed when filled, so a new member of the token belongs here too.
  const std::pair<const char*, const std::u16string*> members[] = {{"Label", &token.Label},
                                                                   {"Integer", &token.Integer},
                                                                   {"Decimal", &token.Decimal},
                                                                   {"Text", &token.Text},
                                                                   {"RectA", &token.RectA},
                                                                   {"RectB", &token.RectB},
                                                                   {"RectC", &token.RectC},
                                                                   {"RectD", &token.RectD},
                                                                   {"ChannelId", &token.ChannelId},
                                                                   {"ChannelNumber", &token.ChannelNumber},
                                                                   {"ChannelName", &token.ChannelName},
                                                                   {"EventTypeId", &token.EventTypeId},
                                                                   {"EventTypeName", &token.EventTypeName},
                                                                   {"ResourceId", &token.ResourceId},
                                                                   {"ResourceName", &token.ResourceName}};
  std::string out;
  for (const auto& [name, value] : members) {
    // A member filled with an empty text looks the same as one never filled. A token with nothing
    // filled gives an empty string, which still counts as an entry in Tokens().
    if (value->empty()) continue;
    if (!out.empty()) out += "|";
    out += std::string(name) + "=" + U8(*value);
  }
  return out;
}

std::vector<std::string> Tokens(std::u16string_view text) {
  const std::optional<TMrvParsedText> parsed = ReadMrvText(text);
  // Differs from a text without parameters, which reads well and gives its name alone: "A()"
  // becomes {"name=A"}.
  if (!parsed) return {"no text"};
  std::vector<std::string> out{"name=" + U8(parsed->Name)};
  for (const ParameterToken& token : parsed->Tokens.Tokens) out.push_back(Members(token));
  // Reading must leave the cursor at the first token, where the restore steps begin.
  EXPECT_EQ(parsed->Tokens.NextToken, 0u);
  return out;
}

struct TTokenCase {
  const char* name;
  const char16_t* text;
  // What Tokens() must answer: the "name=" entry and then one string for each token, or the lone
  // entry "no text".
  std::vector<std::string> tokens;
};

void PrintTo(const TTokenCase& c, std::ostream* os) { *os << U8(c.text); }

// Shared by the suites of this test; names need to be unique only within their own suite.
std::string CaseName(const testing::TestParamInfo<TTokenCase>& info) { return info.param.name; }

class TokenizerTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(TokenizerTest, TokensFillTheMembersOfTheirAlternative) {
  EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens) << U8(GetParam().text);
}

// The shape inside the braces chooses the alternative: four numbers make a rect, two numbers and a
// text a channel, a number and a text an event type, two texts a resource. Members hold the text
// as written and not a parsed number, so "+7" keeps its sign. In "x y, 3" neither word is followed
// by a colon, so no label arises and 3 is simply the next token.
INSTANTIATE_TEST_SUITE_P(
    ValueForms, TokenizerTest,
    testing::Values(
        TTokenCase{"EmptyList", u"A()", {"name=A"}}, TTokenCase{"BlanksAndTail", u"  A ( ) tail", {"name=A"}},
        TTokenCase{"NumbersAndText",
                   u"A(-12, +7, 2.5, -1.5e+20, \"x y\")",
                   {"name=A", "Integer=-12", "Integer=+7", "Decimal=2.5", "Decimal=-1.5e+20", "Text=x y"}},
        TTokenCase{"Labels",
                   u"A(L1: 1, L2 :\"t\" , l3:{ 1,2 , 3,4 })",
                   {"name=A", "Label=L1|Integer=1", "Label=L2|Text=t", "Label=l3|RectA=1|RectB=2|RectC=3|RectD=4"}},
        TTokenCase{"Tuples",
                   u"A({ 12, 3, \"Gate\" }, {12, \"Door\"}, { \"00112233-4455-6677-8899-aabbccddeeff\", \"Set\" })",
                   {"name=A", "ChannelId=12|ChannelNumber=3|ChannelName=Gate", "EventTypeId=12|EventTypeName=Door",
                    "ResourceId=00112233-4455-6677-8899-aabbccddeeff|ResourceName=Set"}},
        // Quoted texts keep their backslash sequences; a lone backslash ends one.
        TTokenCase{"BackslashSequences",
                   u"A(\"a\\\"b\", \"c\\\\\", \"d\\\")",
                   {"name=A", "Text=a\\\"b", "Text=c\\\\", "Text=d\\"}},
        // Empty members stay empty: a quoted empty text fills nothing.
        TTokenCase{"EmptyMembers", u"A(\"\", { \"\", \"n\" })", {"name=A", "", "ResourceName=n"}},
        // Characters that form no parameter are skipped.
        TTokenCase{"SkippedCharacters", u"A(1, ??? 2, x y, 3)", {"name=A", "Integer=1", "Integer=2", "Integer=3"}},
        // The header may stand after a line break.
        TTokenCase{"HeaderAfterLineBreak", u"junk\nA(1)", {"name=A", "Integer=1"}}),
    CaseName);

// The descriptions write signed tuple numbers and doubles that end in their
// point; they read as one token each, and the next value keeps its place.
INSTANTIATE_TEST_SUITE_P(WrittenForms, TokenizerTest,
                         testing::Values(TTokenCase{"SignedRect",
                                                    u"A({ 1, -2, 3, -25536 }, 7)",
                                                    {"name=A", "RectA=1|RectB=-2|RectC=3|RectD=-25536", "Integer=7"}},
                                         TTokenCase{"SignedChannel",
                                                    u"A({ -12, -3, \"Gate\" }, 7)",
                                                    {"name=A", "ChannelId=-12|ChannelNumber=-3|ChannelName=Gate",
                                                     "Integer=7"}},
                                         TTokenCase{"SignedEventType",
                                                    u"A({ -12, \"Door\" }, 7)",
                                                    {"name=A", "EventTypeId=-12|EventTypeName=Door", "Integer=7"}},
                                         TTokenCase{"DoublesEndingInTheirPoint",
                                                    u"A(2., 0., -2., 5.e-02, 1.e+20, 7)",
                                                    {"name=A", "Decimal=2.", "Decimal=0.", "Decimal=-2.",
                                                     "Decimal=5.e-02", "Decimal=1.e+20", "Integer=7"}}),
                         CaseName);

// A name must begin with a letter, and the closing parenthesis must follow the last parameter with
// nothing but blanks between. So the x in A("a" x) makes the whole text unreadable, while stray
// characters ahead of a further parameter are passed over, as SkippedCharacters shows. A leading
// "!", "?" or "@" refuses the text, though a whole line of other words before the header does not.
// TrailingBlank is the counterexample that does read.
INSTANTIATE_TEST_SUITE_P(
    NoText, TokenizerTest,
    testing::Values(TTokenCase{"Exclamation", u"!A(1)", {"no text"}}, TTokenCase{"AtSign", u"@ A(1)", {"no text"}},
                    TTokenCase{"QuestionMark", u"?A()", {"no text"}}, TTokenCase{"Unclosed", u"A(1", {"no text"}},
                    TTokenCase{"TrailingBlank", u"A(1, 2) ", {"name=A", "Integer=1", "Integer=2"}},
                    // The trailer search starts where the last parameter ended.
                    TTokenCase{"CharactersBeforeTheTrailer", u"A(\"a\" x)", {"no text"}},
                    TTokenCase{"NoName", u"(1)", {"no text"}}, TTokenCase{"Empty", u"", {"no text"}},
                    TTokenCase{"DigitFirst", u"1A(2)", {"no text"}}),
    CaseName);

// Letters are those of C.UTF-8; a character outside the basic plane is one character.
TEST(Tokenizer, LettersAndCharactersBeyondAsciiReadWhole) {
  // U+1F600 takes two char16_t units, which must be converted together. In the last item it is no
  // letter and so breaks the word, leaving only the y before the colon as label.
  const std::u16string text = u"Kamer\u00E4(\"\U0001F600\", Gr\u00F6\u00DFe: 1, x\U0001F600y: 2)";
  // The literal is split before the "e" because a hex escape swallows every hex digit that
  // follows: "\x9Fe" would be read as one escape.
  EXPECT_EQ(Tokens(text), (std::vector<std::string>{"name=Kamer\xC3\xA4", "Text=\xF0\x9F\x98\x80",
                                                    "Label=Gr\xC3\xB6\xC3\x9F"
                                                    "e|Integer=1",
                                                    "Label=y|Integer=2"}));
}

}  // namespace
}  // namespace PlxPLC
