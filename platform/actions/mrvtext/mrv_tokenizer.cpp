#include <boost/regex.hpp>

#include <array>
#include <stdexcept>

#include "platform/actions/model/text_grammar.h"
#include "platform/actions/mrvtext/mrv_tokens.h"

// The patterns, joined in this order:
//   identifier  ([[:alpha:]][[:alnum:]]*)
//   quoted      "((?:[^\\"]|\\.)*\\?)"
//   whole       ([+-]?\d+)
//   decimal     ([+-]?\d+\.\d*(?:[eE][+-]?\d+)?)
//   four        \{ n , n , n , n \}             n = ([+-]?\d+), blanks allowed
//   channel     \{ n , n , quoted \}           id, number, name
//   event       \{ n , quoted \}               id, name
//   resource    \{ quoted , quoted \}          GUID text, name
//   value       (?:whole|decimal|quoted|four|channel|event|resource)
//   parameter   \s*(?:identifier\s*:)?\s*value\s*(?:(?=\))|,\s*)
//   header      ^\s*([@!?])?\s*identifier\s*\(
//   trailer     ^\s*\)
// The descriptions write signed tuple numbers and doubles that end in a bare
// point ("2.", "5.e-02"), so the tuples take a sign and a decimal number may
// end in its point; every text of the unsigned forms reads as before.
// "^" also matches after a line break, as in the text form's reader.

namespace PlxPLC {

namespace {

constexpr unsigned kParameterGroups = 15;
constexpr int kMrvHeaderPrefix = 1;
constexpr int kMrvHeaderName = 2;

struct TMrvGrammar {
  boost::wregex header;
  boost::wregex parameter;
  boost::wregex trailer;
};

boost::wregex Compile(const std::wstring& pattern, unsigned groups) {
  boost::wregex expression = CompileTextPattern(pattern);
  if (expression.mark_count() != groups) throw std::logic_error("Mrv action text pattern: wrong group count");
  return expression;
}

TMrvGrammar Build() {
  const std::wstring identifier(kIdentifierPattern);
  const std::wstring quoted(kQuotedTextPattern);
  const std::wstring number = LR"re(([+-]?\d+))re";
  const std::wstring comma = LR"re(\s*,\s*)re";
  const std::wstring open = LR"re(\{\s*)re";
  const std::wstring close = LR"re(\s*\})re";
  const std::wstring whole = number;
  const std::wstring decimal = LR"re(([+-]?\d+\.\d*(?:[eE][+-]?\d+)?))re";
  const std::wstring four = open + number + comma + number + comma + number + comma + number + close;
  const std::wstring channel = open + number + comma + number + comma + quoted + close;
  const std::wstring event = open + number + comma + quoted + close;
  const std::wstring resource = open + quoted + comma + quoted + close;
  const std::wstring value = L"(?:" + whole + L"|" + decimal + L"|" + quoted + L"|" + four + L"|" + channel + L"|" +
                             event + L"|" + resource + L")";
  const std::wstring parameter =
      LR"re(\s*(?:)re" + identifier + LR"re(\s*:)?\s*)re" + value + LR"re(\s*(?:(?=\))|,\s*))re";
  const std::wstring header = LR"re(^\s*([@!?])?\s*)re" + identifier + LR"re(\s*\()re";
  return {Compile(header, 2), Compile(parameter, kParameterGroups), Compile(LR"re(^\s*\))re", 0)};
}

const TMrvGrammar& Grammar() {
  static const TMrvGrammar grammar = Build();
  return grammar;
}

std::u16string Group(const boost::wsmatch& match, int index) {
  const boost::wssub_match& group = match[index];
  if (!group.matched || group.length() <= 0) return {};
  return Utf16FromRegex(std::wstring_view(&*group.first, static_cast<size_t>(group.length())));
}

ParameterToken MakeToken(const boost::wsmatch& match) {
  std::array<std::u16string, kParameterGroups> groups;
  for (unsigned i = 0; i < kParameterGroups; ++i) groups[i] = Group(match, static_cast<int>(i + 1));
  auto& g = groups;
  return {std::move(g[0]),  std::move(g[1]),  std::move(g[2]),  std::move(g[3]),  std::move(g[4]),
          std::move(g[5]),  std::move(g[6]),  std::move(g[7]),  std::move(g[8]),  std::move(g[9]),
          std::move(g[10]), std::move(g[11]), std::move(g[12]), std::move(g[13]), std::move(g[14])};
}

}  // namespace

void CompileMrvTextPatterns() { Grammar(); }

std::optional<TMrvParsedText> ReadMrvText(std::u16string_view source) {
  const TMrvGrammar& grammar = Grammar();
  const std::wstring text = RegexTextFromUtf16(source).text;
  boost::wsmatch header;
  if (!boost::regex_search(text.cbegin(), text.cend(), header, grammar.header)) return std::nullopt;
  if (header[kMrvHeaderPrefix].matched) return std::nullopt;
  TMrvParsedText parsed;
  parsed.Name = Group(header, kMrvHeaderName);
  auto at = header[0].second;
  boost::wsmatch match;
  while (boost::regex_search(at, text.cend(), match, grammar.parameter)) {
    parsed.Tokens.Tokens.push_back(MakeToken(match));
    at = match[0].second;
  }
  boost::wsmatch trailer;
  if (!boost::regex_search(at, text.cend(), trailer, grammar.trailer)) return std::nullopt;
  return parsed;
}

}  // namespace PlxPLC
