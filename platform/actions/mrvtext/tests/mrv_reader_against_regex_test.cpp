#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/actions/model/text_grammar.h"
#include "platform/actions/mrvtext/mrv_tokens.h"
#include "platform/actions/tests/grammar_test_texts.h"

// The reader against the expressions it replaces: the header, parameter and
// trailer patterns searched one after the other, kept here as the reference.

namespace PlxPLC {
namespace {

struct TReference {
  boost::wregex header;
  boost::wregex parameter;
  boost::wregex trailer;
};

const TReference& Reference() {
  static const TReference reference = [] {
    const std::wstring identifier(kIdentifierPattern);
    const std::wstring quoted(kQuotedTextPattern);
    const std::wstring number = LR"re(([+-]?\d+))re";
    const std::wstring comma = LR"re(\s*,\s*)re";
    const std::wstring open = LR"re(\{\s*)re";
    const std::wstring close = LR"re(\s*\})re";
    const std::wstring decimal = LR"re(([+-]?\d+\.\d*(?:[eE][+-]?\d+)?))re";
    const std::wstring four = open + number + comma + number + comma + number + comma + number + close;
    const std::wstring channel = open + number + comma + number + comma + quoted + close;
    const std::wstring event = open + number + comma + quoted + close;
    const std::wstring resource = open + quoted + comma + quoted + close;
    const std::wstring value = L"(?:" + number + L"|" + decimal + L"|" + quoted + L"|" + four + L"|" + channel + L"|" +
                               event + L"|" + resource + L")";
    const std::wstring parameter =
        LR"re(\s*(?:)re" + identifier + LR"re(\s*:)?\s*)re" + value + LR"re(\s*(?:(?=\))|,\s*))re";
    const std::wstring header = LR"re(^\s*([@!?])?\s*)re" + identifier + LR"re(\s*\()re";
    TReference built{CompileTextPattern(header), CompileTextPattern(parameter), CompileTextPattern(LR"re(^\s*\))re")};
    if (built.parameter.mark_count() != 15) throw std::logic_error("reference parameter pattern: wrong group count");
    return built;
  }();
  return reference;
}

std::u16string Group(const boost::wsmatch& match, int index) {
  const boost::wssub_match& group = match[index];
  if (!group.matched || group.length() <= 0) return {};
  return Utf16FromRegex(std::wstring_view(&*group.first, static_cast<size_t>(group.length())));
}

std::optional<TMrvParsedText> RegexReadMrvText(std::u16string_view source) {
  const TReference& grammar = Reference();
  const std::wstring text = RegexTextFromUtf16(source).text;
  boost::wsmatch header;
  if (!boost::regex_search(text.cbegin(), text.cend(), header, grammar.header)) return std::nullopt;
  if (header[1].matched) return std::nullopt;
  TMrvParsedText parsed;
  parsed.Name = Group(header, 2);
  auto at = header[0].second;
  boost::wsmatch match;
  while (boost::regex_search(at, text.cend(), match, grammar.parameter)) {
    ParameterToken t;
    std::u16string* members[] = {&t.Label,         &t.Integer,     &t.Decimal,       &t.Text,       &t.RectA,
                                 &t.RectB,         &t.RectC,       &t.RectD,         &t.ChannelId,  &t.ChannelNumber,
                                 &t.ChannelName,   &t.EventTypeId, &t.EventTypeName, &t.ResourceId, &t.ResourceName};
    for (int i = 0; i < 15; ++i) *members[i] = Group(match, i + 1);
    parsed.Tokens.Tokens.push_back(std::move(t));
    at = match[0].second;
  }
  boost::wsmatch trailer;
  if (!boost::regex_search(at, text.cend(), trailer, grammar.trailer)) return std::nullopt;
  return parsed;
}


// A result as one comparable text: every member of every token, in order.
template <typename TReader>
std::string Outcome(TReader reader, std::u16string_view text) {
  std::optional<TMrvParsedText> parsed;
  try {
    parsed = reader(text);
  } catch (const std::runtime_error&) {
    return "limit";
  }
  if (!parsed) return "nothing";
  std::string out = "name=" + Shown(parsed->Name);
  for (const ParameterToken& t : parsed->Tokens.Tokens) {
    out += "\n";
    for (const std::u16string* member :
         {&t.Label, &t.Integer, &t.Decimal, &t.Text, &t.RectA, &t.RectB, &t.RectC, &t.RectD, &t.ChannelId,
          &t.ChannelNumber, &t.ChannelName, &t.EventTypeId, &t.EventTypeName, &t.ResourceId, &t.ResourceName})
      out += "[" + Shown(*member) + "]";
  }
  return out;
}

std::string ReadByReader(std::u16string_view text) { return Outcome(ReadMrvText, text); }
std::string ReadByRegex(std::u16string_view text) { return Outcome(RegexReadMrvText, text); }


TEST(MrvReaderAgainstRegex, ShapedTextsReadAsTheExpressionsReadThem) {
  for (const char16_t* text : kGrammarShapedTexts) {
    const std::u16string_view view(text);
    EXPECT_EQ(ReadByReader(view), ReadByRegex(view)) << Shown(view);
  }
  // A NUL is a character like any other.
  const std::u16string with_nul(u"A(\"a\0b\", \0 1, 2)\0", 18);
  EXPECT_EQ(ReadByReader(with_nul), ReadByRegex(with_nul));
}

// Texts made of the grammar's words, noise and characters the classes and the
// line starts treat apart, in random order and in the grammar's order with
// random faults.
TEST(MrvReaderAgainstRegex, RandomTextsReadAsTheExpressionsReadThem) {
  const std::vector<std::u16string> words = {
      u"A(", u"Name (", u"@", u"!", u"?", u"(", u")", u",", u", ", u":", u" ", u"  ", u"\t", u"\n", u"\r", u"\r\n",
      u"\"", u"\\", u"\\\"", u"\\\\", u"{", u"}", u"{ ", u" }", u"1", u"-2", u"+", u"-", u"3.", u".5", u"e", u"E-",
      u"12", u"x", u"Lbl", u"Lbl:", u"\u00E9", u"\U0001F600", u"\u2028", std::u16string(1, u'\0'), u"\u0085",
      u"\U00012028", u"\xD800", u"\xDC00", u"\u00A0", u"\u3000", u"\u0661", u"\f", u"\v", u"a\"b", u"0"};
  const std::vector<std::u16string> values = {
      u"1",        u"-12",        u"+7",       u"2.5",           u"2.",           u"5.e-02",       u"-1.5e+20",
      u"\"t\"",    u"\"\"",       u"\"a\\\"\"", u"\"a\\\\\"",    u"\"\\\"",       u"{ 1, 2, 3, 4 }", u"{1,-2,+3,4}",
      u"{ 12, 3, \"G\" }",        u"{ 12, \"D\" }",              u"{ \"g\", \"n\" }", u"{ \"g\\\", \"n\" }",
      u"{ \"g\", \"n\\\" }",      u"{\"\\\"\",\"\\\"\"}"};
  std::mt19937 random(20261220);
  const std::vector<std::u16string> labels = {u"La: ", u"Lb: ", u"Lc: "};
  for (int round = 0; round < 20000; ++round) {
    const std::u16string text = RandomGrammarText<std::u16string>(random, round, words, values, u"Lbl (", u"A(", labels);
    ASSERT_EQ(ReadByReader(text), ReadByRegex(text)) << Shown(text);
  }
}

// Six hundred escaped quotes: the expressions read them when a parenthesis
// follows and give up (std::runtime_error) when none does; the reader reads
// both as the grammar says.
TEST(MrvReaderAgainstRegex, LongRunsOfEscapedQuotes) {
  std::u16string escaped;
  for (int i = 0; i < 600; ++i) escaped += u"\\\"";
  const std::u16string closed = u"CustomAction(5, \"" + escaped + u"\")";
  EXPECT_EQ(ReadByReader(closed), ReadByRegex(closed));
  const std::optional<TMrvParsedText> parsed = ReadMrvText(closed);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->Tokens.Tokens.size(), 2u);
  EXPECT_EQ(parsed->Tokens.Tokens[1].Text, escaped);
  // Without its closing quote the last escaped quote closes the text.
  const std::u16string open = u"CustomAction(5, \"" + escaped + u")";
  EXPECT_EQ(ReadByReader(open), ReadByRegex(open));
  const std::optional<TMrvParsedText> cut = ReadMrvText(open);
  ASSERT_TRUE(cut.has_value());
  ASSERT_EQ(cut->Tokens.Tokens.size(), 2u);
  EXPECT_EQ(cut->Tokens.Tokens[1].Text, escaped.substr(0, escaped.size() - 1));
  // Nothing closes the list: no text.
  const std::u16string unclosed = u"CustomAction(5, \"" + escaped;
  EXPECT_EQ(ReadByRegex(unclosed), "limit");
  EXPECT_EQ(ReadByReader(unclosed), "nothing");
}

// The reader takes the blanks, letters and digits of the expressions' classes
// as runs that never share a character: a blank is never a letter or a digit.
TEST(MrvReaderAgainstRegex, NoBlankIsALetterOrADigit) {
  boost::regex_traits<wchar_t> traits;
  traits.imbue(TextGrammar().identifier.getloc());
  const auto lookup = [&](std::wstring_view name) {
    return traits.lookup_classname(name.data(), name.data() + name.size());
  };
  const auto space = lookup(L"s");
  const auto letters_and_digits = lookup(L"alnum") | lookup(L"alpha") | lookup(L"d");
  std::vector<unsigned> both;
  for (wchar_t c = 0; c <= 0x10FFFF; ++c) {
    if (traits.isctype(c, space) && traits.isctype(c, letters_and_digits)) both.push_back(static_cast<unsigned>(c));
  }
  EXPECT_TRUE(both.empty()) << both.size() << " characters, the first " << both.front();
  EXPECT_TRUE(traits.isctype(L' ', space));
  EXPECT_TRUE(traits.isctype(L'\u00E4', lookup(L"alpha")));
}

// Long texts of the shapes outside input takes: a good action followed by
// zeros, blanks or letters and digits; an open quote; escaped quotes; a run of
// digits; line breaks after an open parameter list; lines of words.
TEST(MrvReaderAgainstRegex, LongTextsReadInTimeThatGrowsWithTheirLength) {
  // The sanitizers' builds run the reader ten or more times slower: they read
  // a quarter of the length, which a time that grew with its square would
  // still take far beyond the limit for.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr size_t kLength = 512 * 1024;
  constexpr double kLimitSeconds = 20.0;
#else
  constexpr size_t kLength = 2 * 1024 * 1024;
  constexpr double kLimitSeconds = 2.0;
#endif
  const auto filled = [&](std::u16string head, std::u16string_view unit) {
    while (head.size() < kLength) head += unit;
    head.resize(kLength);
    return head;
  };
  std::u16string garbage = u"CustomAction(5, \"a\")";
  std::mt19937 random(7);
  while (garbage.size() < kLength) garbage.push_back(u"abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
  struct TLong {
    const char* shape;
    std::u16string text;
    bool read;  // as CustomAction(5, "a")
  };
  const TLong texts[] = {
      {"zeros", filled(u"CustomAction(5, \"a\")", std::u16string_view(u"\0", 1)), true},
      {"blanks", filled(u"CustomAction(5, \"a\")", u" "), true},
      {"letters and digits", garbage, true},
      {"open quote", filled(u"CustomAction(5, \"", u"a"), false},
      {"escaped quotes", filled(u"CustomAction(5, \"", u"\\\""), false},
      {"digits", filled(u"CustomAction(", u"1"), false},
      {"line breaks", filled(u"CustomAction(5, \"a\"", u"\n"), false},
      {"lines of words", filled(u"", u"x\n"), false},
  };
  for (const TLong& text : texts) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<TMrvParsedText> parsed = ReadMrvText(text.text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kLimitSeconds) << text.shape;
    ASSERT_EQ(parsed.has_value(), text.read) << text.shape;
    if (!parsed) continue;
    EXPECT_EQ(parsed->Name, u"CustomAction") << text.shape;
    ASSERT_EQ(parsed->Tokens.Tokens.size(), 2u) << text.shape;
    const std::vector<ParameterToken>& tokens = parsed->Tokens.Tokens;
    EXPECT_EQ(tokens.front().Integer, u"5") << text.shape;
    EXPECT_EQ(tokens.back().Text, u"a") << text.shape;
  }
}

}  // namespace
}  // namespace PlxPLC
