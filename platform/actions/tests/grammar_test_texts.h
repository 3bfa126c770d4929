#pragma once

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Texts for the tests of the text forms' scanners against the expressions
// they replace: shapes that reach every alternative of the grammars and every
// way back from a failed one, and random texts of a grammar's words.

namespace PlxPLC {

inline const char16_t* const kGrammarShapedTexts[] = {
    u"A()",
    u"  A ( ) tail",
    u"A(-12, +7, 2.5, -1.5e+20, \"x y\")",
    u"A(L1: 1, L2 :\"t\" , l3:{ 1,2 , 3,4 })",
    u"A({ 12, 3, \"Gate\" }, {12, \"Door\"}, { \"0011\", \"Set\" })",
    u"A(\"a\\\"b\", \"c\\\\\", \"d\\\")",
    u"A(\"x\\\", 1\")",
    u"A(\"x\\\", 1\", 2)",
    u"A(\"\\\"\\\"\\\", \\\"\")",
    u"A({ 1, 2, \"a\\\" }, 3\" }, 4)",
    u"A({ 1, \"a\\\"}\" }, 4)",
    u"A({ \"a\\\", \"b\", \"c\" }, 4)",
    u"A({ \"a\\\", \"b\\\" }, \"c\" })",
    u"A({ \"a\", \"b\\\" }\" })",
    u"A(\"abc",
    u"A(\"abc\\",
    u"A(\"a\\\n\", \"b\0c\")",
    u"A(1.e, 1.5e+, 2.e-3, -.5, +, -, 5., 1e5)",
    u"A(1.5e3x, 1.5E-03)",
    u"A({1,2,3}, {1,2,3,4,5}, {1,\"a\"}, {\"a\"}, {1, 2, 3, \"a\"})",
    u"A({ +1 , -2 , +3 , -4 } , { -1, \"n\" })",
    u"A(L1: L2: 3, : 4, L3 5, 6L: 7)",
    u"A(x y z: 1, 2 3, 4)",
    u"A(1, 2 ",
    u"A(1, 2\n)",
    u"A(1, 2\r\n  )",
    u"A(1, 2 x\n)",
    u"A(1, 2 x\r)",
    u"A(1 x\r\n)",
    u"A(1 x\u2028)",
    u"A(1 x\u0085)",
    u"A(1 x\U00012028)",
    u"junk\nA(1)",
    u"junk\r\nA(1)",
    u"junk\rA(1)",
    u"junk\fA(1)",
    u"junk\u2029A(1)",
    u"junk\U00012029A(1)",
    u"junk\U00012028A(1)",
    u"junk\n@A(1)\nB(2)",
    u"junk\n! \n A(1)\nB(2)",
    u"?\nA(1)",
    u"\n\n\n  \n B (1)",
    u"A\n(1)",
    u"A (\n1\n,\n2\n)",
    u"1A(2)\nB2(3)",
    u"\U0001F600A(1)\n\u00C4b\u00DF(\"\U0001F600\", \u00E4: 1)",
    u"A(\xD800, \"\xDC00\", \xD800x: 1)",
    u"A(\u3000 1\u3000,\u3000\"a\"\u3000)",
    u"A(\u00A01, \u00A02)",
    u"A(\u0661, \u0661\u0662: 3, \u0966)",
    u"A(1,,2,)",
    u"A(1)(2)",
    u"A(1))",
    u"A",
    u"(",
    u")",
    u"",
    u"A(\"a\" x)",
    u"A(\"a\" , x)",
    u"A(\t1\t,\v2\v)",
    u"A({ 1, 2, 3, 4 }x, 5)",
};

// A text shown with its units outside printable ASCII as \u escapes.
template <typename TChar>
std::string Shown(std::basic_string_view<TChar> text) {
  std::string out;
  for (const TChar unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}
inline std::string Shown(std::u16string_view text) { return Shown<char16_t>(text); }
inline std::string Shown(std::wstring_view text) { return Shown<wchar_t>(text); }

// The words of a grammar and noise in random order (even rounds), or a head,
// up to five values with labels now and then and the closing parenthesis, with
// random faults (odd rounds).
template <typename TText>
TText RandomGrammarText(std::mt19937& random, int round, const std::vector<TText>& words,
                        const std::vector<TText>& values, const TText& rare_head, const TText& head,
                        const std::vector<TText>& labels) {
  const auto pick = [&](size_t size) { return static_cast<size_t>(random() % size); };
  TText text;
  if (round % 2 == 0) {
    const size_t count = pick(24);
    for (size_t i = 0; i < count; ++i) text += words[pick(words.size())];
    return text;
  }
  using Char = typename TText::value_type;
  if (pick(4) == 0) text += words[pick(words.size())];
  text += pick(3) == 0 ? rare_head : head;
  const size_t count = pick(5);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += pick(2) ? TText{Char(','), Char(' ')} : TText{Char(' '), Char(',')};
    if (pick(3) == 0) text += labels[pick(labels.size())];
    text += values[pick(values.size())];
  }
  if (pick(5) != 0) text += Char(')');
  const size_t faults = pick(4);
  for (size_t i = 0; i < faults && !text.empty(); ++i) {
    const size_t at = pick(text.size() + 1);
    switch (pick(3)) {
      case 0:
        text.insert(at, words[pick(words.size())]);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + pick(3));
        break;
      default:
        if (at < text.size()) text[at] = words[pick(words.size())].front();
        break;
    }
  }
  return text;
}

}  // namespace PlxPLC
