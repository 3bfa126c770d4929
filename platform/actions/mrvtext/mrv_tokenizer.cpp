#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/actions/model/text_grammar.h"
#include "platform/actions/model/text_runs.h"
#include "platform/actions/mrvtext/mrv_tokens.h"

// The grammar, with the text form's character classes (C.UTF-8):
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
// read as a backtracking search of those expressions reads them: the header is
// the first line start where it matches, each parameter the first position
// where one matches, alternatives in order. "^" is the start of the searched
// range or the position after a line separator (not between CR and LF).
// The descriptions write signed tuple numbers and doubles that end in a bare
// point ("2.", "5.e-02"), so the tuples take a sign and a decimal number may
// end in its point.
//
// The scanner finds the same matches without searching: the end of every run
// of blanks, letters and digits and, for every position in a quoted text, where
// its text can end are tabled once from the end of the text backwards, so that
// trying a position costs the same however long the text is.

namespace PlxPLC {

namespace {

constexpr uint8_t kDigit = kClassDigit;
constexpr uint8_t kAlpha = kClassAlpha;

// What follows a quoted text: the rest of a parameter, the last text of a
// tuple, the first text of a resource.
enum TQuotedRest { kRestOfValue, kRestOfTuple, kRestOfResource, kQuotedRests };

// The tables take 13 bytes a character, 16 more when the text holds a quote
// (text_runs.h).
template <typename TIndex>
class TMrvScanner : private TTextRuns<TIndex> {
  using Runs = TTextRuns<TIndex>;
  using Runs::Has;
  using Runs::Is;
  using Runs::IsLineStart;
  using Runs::Number;
  using Runs::Tail;
  using Runs::ar_;
  using Runs::dr_;
  using Runs::n_;
  using Runs::ns_;
  using Runs::t_;

 public:
  // The text must outlive the scanner.
  explicit TMrvScanner(std::wstring_view text) : Runs(text) {
    quoted_ends_.Table(*this, t_, [this](int rest, size_t end) { return Accepts(static_cast<TQuotedRest>(rest), end); });
  }

  std::optional<TMrvParsedText> Read() const {
    TMrvParsedText parsed;
    size_t at = 0;
    if (!Header(parsed.Name, at)) return std::nullopt;
    // A search from within a run of blanks finds what one from its end
    // finds, so only the positions after blanks are tried.
    ParameterToken token;
    size_t end = 0;
    for (size_t q = ns_[at]; q < n_;) {
      if (!Parameter(q, token, end)) {
        q = ns_[q + 1];
        continue;
      }
      parsed.Tokens.Tokens.push_back(std::move(token));
      token = ParameterToken{};
      at = end;
      q = ns_[at];
    }
    if (!Trailer(at)) return std::nullopt;
    return parsed;
  }

 private:
  static constexpr TIndex kNone = Runs::kNone;

  // The end of the quoted text whose characters start at x, or kNone.
  size_t QuotedEnd(TQuotedRest rest, size_t x) const {
    return quoted_ends_.End(*this, rest, x,
                            [this](int next, size_t end) { return Accepts(static_cast<TQuotedRest>(next), end); });
  }

  bool Accepts(TQuotedRest rest, size_t end) const {
    const size_t c = ns_[end];
    switch (rest) {
      case kRestOfValue:
        return Tail(end) != kNone;
      case kRestOfTuple:
        return Is(c, L'}') && Tail(c + 1) != kNone;
      default: {
        if (!Is(c, L',')) return false;
        const size_t quote = ns_[c + 1];
        return Is(quote, L'"') && QuotedEnd(kRestOfTuple, quote + 1) != kNone;
      }
    }
  }

  std::u16string Text(size_t from, size_t to) const {
    return to > from ? Utf16FromRegex(std::wstring_view(t_.data() + from, to - from)) : std::u16string();
  }

  // Numbers of a tuple: "{ n , n" and so on; the position after the last
  // one's trailing blanks, or kNone.
  size_t Numbers(size_t x, std::u16string* out[], size_t count) const {
    return Runs::TupleNumbers(x, count, [&](size_t i, size_t from, size_t to) { *out[i] = Text(from, to); });
  }

  // The value at v followed by the parameter's tail; fills its members.
  bool Value(size_t v, ParameterToken& token, size_t& end) const {
    // whole
    size_t e = Number(v);
    if (e != kNone && (end = Tail(e)) != kNone) {
      token.Integer = Text(v, e);
      return true;
    }
    // decimal
    const size_t d = v + ((Is(v, L'+') || Is(v, L'-')) ? 1 : 0);
    if (Has(d, kDigit) && Is(dr_[d], L'.')) {
      const size_t fraction = dr_[dr_[d] + 1];
      if (Is(fraction, L'e') || Is(fraction, L'E')) {
        const size_t exponent = Number(fraction + 1);
        if (exponent != kNone && (end = Tail(exponent)) != kNone) {
          token.Decimal = Text(v, exponent);
          return true;
        }
      }
      if ((end = Tail(fraction)) != kNone) {
        token.Decimal = Text(v, fraction);
        return true;
      }
    }
    // quoted
    if (Is(v, L'"') && (e = QuotedEnd(kRestOfValue, v + 1)) != kNone) {
      token.Text = Text(v + 1, e - 1);
      end = Tail(e);
      return true;
    }
    if (!Is(v, L'{')) return false;
    const size_t open = ns_[v + 1];
    // four
    {
      std::u16string* members[] = {&token.RectA, &token.RectB, &token.RectC, &token.RectD};
      const size_t close = Numbers(open, members, 4);
      if (close != kNone && Is(close, L'}') && (end = Tail(close + 1)) != kNone) return true;
      for (std::u16string* member : members) member->clear();
    }
    // channel and event: numbers, then a quoted name closing the tuple
    for (size_t count : {2, 1}) {
      std::u16string* members[] = {count == 2 ? &token.ChannelId : &token.EventTypeId, &token.ChannelNumber};
      std::u16string& name = count == 2 ? token.ChannelName : token.EventTypeName;
      size_t quote = Numbers(open, members, count);
      if (quote != kNone && Is(quote, L',')) {
        quote = ns_[quote + 1];
        if (Is(quote, L'"') && (e = QuotedEnd(kRestOfTuple, quote + 1)) != kNone) {
          name = Text(quote + 1, e - 1);
          end = Tail(ns_[e] + 1);
          return true;
        }
      }
      for (size_t i = 0; i < count; ++i) members[i]->clear();
    }
    // resource
    if (Is(open, L'"') && (e = QuotedEnd(kRestOfResource, open + 1)) != kNone) {
      token.ResourceId = Text(open + 1, e - 1);
      const size_t quote = ns_[ns_[e] + 1];
      const size_t last = QuotedEnd(kRestOfTuple, quote + 1);
      token.ResourceName = Text(quote + 1, last - 1);
      end = Tail(ns_[last] + 1);
      return true;
    }
    return false;
  }

  // A parameter whose leading blanks end at q, a character that is no blank.
  bool Parameter(size_t q, ParameterToken& token, size_t& end) const {
    if (Has(q, kAlpha)) {
      const size_t name_end = ar_[q + 1];
      const size_t colon = ns_[name_end];
      if (Is(colon, L':') && Value(ns_[colon + 1], token, end)) {
        token.Label = Text(q, name_end);
        return true;
      }
    }
    return Value(q, token, end);
  }

  // ^\s*([@!?])?\s*identifier\s*\( at the first line start where it matches.
  bool Header(std::u16string& name, size_t& end) const {
    for (size_t p = 0; p <= n_; ++p) {
      if (!IsLineStart(p)) continue;
      const size_t first = ns_[p];
      for (const bool prefix : {true, false}) {
        if (prefix && !(Is(first, L'@') || Is(first, L'!') || Is(first, L'?'))) continue;
        const size_t start = prefix ? ns_[first + 1] : first;
        if (!Has(start, kAlpha)) continue;
        const size_t name_end = ar_[start + 1];
        const size_t open = ns_[name_end];
        if (!Is(open, L'(')) continue;
        if (prefix) return false;
        name = Text(start, name_end);
        end = open + 1;
        return true;
      }
    }
    return false;
  }

  // ^\s*\) at a line start from `at` on.
  bool Trailer(size_t at) const {
    for (size_t p = at; p < n_; ++p) {
      if (p > at && !IsLineStart(p)) continue;
      if (Is(ns_[p], L')')) return true;
    }
    return false;
  }

  TQuotedEnds<TIndex, kQuotedRests> quoted_ends_;
};

}  // namespace

void CompileMrvTextPatterns() { TextClasses(); }

std::optional<TMrvParsedText> ReadMrvText(std::u16string_view source) {
  const std::wstring text = RegexTextFromUtf16(source).text;
  if (text.size() < std::numeric_limits<uint32_t>::max() - 2) return TMrvScanner<uint32_t>(text).Read();
  return TMrvScanner<size_t>(text).Read();
}

}  // namespace PlxPLC
