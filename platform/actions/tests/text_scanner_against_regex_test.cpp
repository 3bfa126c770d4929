#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/actions/model/text_grammar.h"
#include "platform/actions/model/text_scanner.h"
#include "platform/actions/tests/grammar_test_texts.h"

// The text form's scanner against the expressions it replaces: the header,
// parameter and end patterns searched one after the other, kept here as the
// reference.

namespace PlxPLC {
namespace {

struct TReference {
  boost::wregex header;
  boost::wregex parameter;
  boost::wregex end;
};

const TReference& Reference() {
  static const TReference reference = [] {
    const std::wstring identifier(kIdentifierPattern);
    const std::wstring quoted(kQuotedTextPattern);
    const std::wstring name = L"(?:" + identifier + L"|" + quoted + L")";
    const std::wstring number = LR"re(([+-]?\d+))re";
    const std::wstring real = LR"re(([+-]?\d+\.\d+(?:[eE][+-]?\d+)?))re";
    const std::wstring comma = LR"re(\s*,\s*)re";
    const std::wstring open = LR"re(\{\s*)re";
    const std::wstring close = LR"re(\s*\})re";
    const std::wstring rect = open + number + comma + number + comma + number + comma + number + close;
    const std::wstring channel = open + number + comma + number + comma + quoted + close;
    const std::wstring event = open + number + comma + quoted + close;
    const std::wstring resource = open + quoted + comma + quoted + close;
    const std::wstring item = open + number + comma + number + comma + number + comma + number + comma + number +
                              comma + quoted + close;
    const std::wstring items = LR"re((\{\s*()re" + item + LR"re(\s*,?\s*)*\s*\}))re";
    const std::wstring value = L"(?:" + number + L"|" + real + L"|" + quoted + L"|" + rect + L"|" + channel + L"|" +
                               event + L"|" + resource + L"|" + items + L")";
    TReference built{CompileTextPattern(LR"re(^\s*([@!?])?\s*)re" + name + LR"re(\s*\()re"),
                     CompileTextPattern(LR"re(\s*(?:)re" + name + LR"re(\s*:\s*)?)re" + value +
                                        LR"re(\s*(?:(?=\))|,\s*))re"),
                     CompileTextPattern(LR"re(^\s*\))re")};
    if (built.parameter.mark_count() != 24) throw std::logic_error("reference parameter pattern: wrong group count");
    return built;
  }();
  return reference;
}


// A match as one comparable text: its groups up to `groups` and its end.
std::string Described(const std::vector<std::pair<bool, std::pair<size_t, size_t>>>& groups, size_t end) {
  std::string out = "[";
  for (const auto& [matched, span] : groups) {
    out += matched ? std::to_string(span.first) + "-" + std::to_string(span.second) : std::string("-");
    out += ' ';
  }
  return out + "] " + std::to_string(end);
}

std::string RegexOutcome(const std::wstring& text) {
  const TReference& grammar = Reference();
  const auto groups_of = [&](const boost::wsmatch& m, int count) {
    std::vector<std::pair<bool, std::pair<size_t, size_t>>> groups;
    for (int g = 1; g <= count; ++g) {
      groups.push_back({m[g].matched, {static_cast<size_t>(m[g].first - text.cbegin()),
                                       static_cast<size_t>(m[g].second - text.cbegin())}});
      if (!m[g].matched) groups.back().second = {0, 0};
    }
    return groups;
  };
  std::string out;
  try {
    boost::wsmatch m;
    if (!boost::regex_search(text.cbegin(), text.cend(), m, grammar.header)) return "no header";
    out = "header " + Described(groups_of(m, 3), static_cast<size_t>(m[0].second - text.cbegin()));
    auto at = m[0].second;
    while (boost::regex_search(at, text.cend(), m, grammar.parameter)) {
      at = m[0].second;
      out += "\nparameter " + Described(groups_of(m, 17), static_cast<size_t>(at - text.cbegin()));
    }
    if (!boost::regex_search(at, text.cend(), m, grammar.end)) return out + "\nno end";
    return out + "\nend " + std::to_string(m[0].second - text.cbegin());
  } catch (const std::runtime_error&) {
    return "limit";
  }
}

std::string ScannerOutcome(const std::wstring& text) {
  const TPlxTextScanner scanner(text);
  const auto groups_of = [](const TTextMatch& m, int count) {
    std::vector<std::pair<bool, std::pair<size_t, size_t>>> groups;
    for (int g = 1; g <= count; ++g) {
      const TTextGroup& group = m.groups[static_cast<size_t>(g)];
      groups.push_back({group.matched, group.matched ? std::pair{group.from, group.to} : std::pair<size_t, size_t>{}});
    }
    return groups;
  };
  TTextMatch m;
  if (!scanner.Header(m)) return "no header";
  std::string out = "header " + Described(groups_of(m, 3), m.end);
  size_t at = m.end;
  while (scanner.Parameter(at, m)) {
    at = m.end;
    out += "\nparameter " + Described(groups_of(m, 17), at);
  }
  size_t end = 0;
  if (!scanner.End(at, end)) return out + "\nno end";
  return out + "\nend " + std::to_string(end);
}

// Shapes of this grammar beside those it shares with the recording product's
// (grammar_test_texts.h): quoted names, prefixes, item lists, reals that need
// a digit after their point.
const wchar_t* const kShapedTexts[] = {
    L"@ A (1)",
    L"? \"q a\" (x: 1)",
    L"@\nB(1)",
    L"\"a\\\"b\" (1)",
    L"\"a\\\" (\" (1)",
    L"\"a\\\" (2)",
    L"A(-12, +7, 2.5, -1.5e+20, \"x y\", 1.5e, 1.e5, .5, 5.)",
    L"A(L1: 1, L2 :\"t\" , l3:{ 1,2 , 3,4 }, \"q n\": 2, \"q\\\": 3\": 4)",
    L"A(\"k\\\": \"v\", 1)",
    L"A(\"k\\\": 1, \"v\\\": 2)",
    L"A({ 12, 3, \"G\\\" }, 4\" }, {12, \"D\\\"}\" })",
    L"A({ \"\", \"n\" }, { \"g\", \"\" })",
    L"A(L: {{1,2,3,4,5,\"a\"}, {6,7,8,9,10,\"b\"}}, M: 1)",
    L"A(L: {{1,2,3,4,5,\"a\"} {6,7,8,9,10,\"b\"},}, M: 1)",
    L"A(L: {  }, M: { }, N: {})",
    L"A(L: {{1,2,3,4,5,\"a\\\"}, {6,7,8,9,10,\"b\"}}\"}}, M: 1)",
    L"A(L: {{1,2,3,4,5,\"a\\\"}}, M: 1)",
    L"A(L: {{1,2,3,4,\"a\"}}, M: 1)",
    L"A(L: {{1,2,3,4,5,\"a\"}, x}, M: 1)",
    L"A(L1: L2: 3, : 4, L3 5, 6L: 7, 1x: 2)",
    L"junk\u2029\"n\"(1)",
};

TEST(TextScannerAgainstRegex, ShapedTextsReadAsTheExpressionsReadThem) {
  for (const char16_t* text : kGrammarShapedTexts) {
    const std::wstring view = RegexTextFromUtf16(text).text;
    EXPECT_EQ(ScannerOutcome(view), RegexOutcome(view)) << Shown(view);
  }
  for (const wchar_t* text : kShapedTexts) {
    const std::wstring view(text);
    EXPECT_EQ(ScannerOutcome(view), RegexOutcome(view)) << Shown(view);
  }
  const std::wstring with_nul(L"A(\"a\0b\", \0 1, 2)\0", 18);
  EXPECT_EQ(ScannerOutcome(with_nul), RegexOutcome(with_nul));
}

// Texts made of the grammar's words and noise, in random order and in the
// grammar's order with random faults.
TEST(TextScannerAgainstRegex, RandomTextsReadAsTheExpressionsReadThem) {
  const std::vector<std::wstring> words = {
      L"A(", L"\"N m\" (", L"@", L"!", L"?", L"(", L")", L",", L", ", L":", L": ", L" ", L"\t", L"\n", L"\r\n",
      L"\"", L"\\", L"\\\"", L"\\\\", L"{", L"}", L"{ ", L" }", L"1", L"-2", L"+", L".", L"2.5", L"e", L"E-3",
      L"x", L"Lbl", L"Lbl:", L"\u00E9", L"\u2028", std::wstring(1, L'\0'), L"\u00A0", L"\u0661", L"a\"b", L"0"};
  const std::vector<std::wstring> values = {
      L"1",          L"-12",          L"2.5",         L"-1.5e+20",      L"\"t\"",          L"\"\"",
      L"\"a\\\"\"",  L"\"\\\"\"",     L"{ 1, 2, 3, 4 }", L"{ 12, 3, \"G\" }", L"{ 12, \"D\" }", L"{ \"g\", \"n\" }",
      L"{ \"g\\\", \"n\" }",          L"{{1,2,3,4,5,\"a\"}}", L"{ {1,2,3,4,5,\"a\\\"}, {1,2,3,4,5,\"b\"} }",
      L"{ }",        L"{{1,2,3,4,5,\"a\"},}"};
  std::mt19937 random(2027);
  const std::vector<std::wstring> labels = {L"\"L b\\\": \": ", L"La: "};
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::wstring text = RandomGrammarText<std::wstring>(random, round, words, values, L"\"N\\\" (\" (", L"A(", labels);
    const std::string expected = RegexOutcome(text);
    if (expected == "limit") continue;
    ++compared;
    ASSERT_EQ(ScannerOutcome(text), expected) << Shown(text);
  }
  EXPECT_GT(compared, 19000);
}

// Where the expressions give up (their complexity error), the scanner reads
// at once what a shorter text of the same shape gives.
TEST(TextScannerAgainstRegex, LongRunsReadAsShortOnes) {
  // The sanitizers' builds run the scanner ten or more times slower; a time
  // that grew with the square of the length would still take far longer.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr double kLimitSeconds = 10.0;
#else
  constexpr double kLimitSeconds = 1.0;
#endif
  for (const wchar_t* unit : {L"\"\\", L"\\a", L"\\\""}) {
    std::wstring short_body, long_body;
    for (int i = 0; i < 50; ++i) short_body += unit;
    for (int i = 0; i < 50000; ++i) long_body += unit;
    for (const wchar_t* tail : {L"", L"\")", L" , B: 1)", L"\\\", B: 1)"}) {
      const std::wstring short_text = L"X (A: \"" + short_body + tail;
      const std::wstring long_text = L"X (A: \"" + long_body + tail;
      const std::string expected = RegexOutcome(short_text);
      ASSERT_NE(expected, "limit");
      EXPECT_EQ(ScannerOutcome(short_text), expected) << Shown(short_text);
      const auto start = std::chrono::steady_clock::now();
      const std::string outcome = ScannerOutcome(long_text);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kLimitSeconds);
      // The same matches, their positions moved by the longer body.
      const auto kinds = [](const std::string& text) {
        std::string lines;
        for (size_t at = 0; at < text.size();) {
          const size_t line_end = std::min(text.find('\n', at), text.size());
          lines += text.substr(at, text.find(' ', at) - at) + "\n";
          at = line_end + 1;
        }
        return lines;
      };
      EXPECT_EQ(kinds(outcome), kinds(expected)) << Shown(short_text);
    }
  }
}

}  // namespace
}  // namespace PlxPLC
