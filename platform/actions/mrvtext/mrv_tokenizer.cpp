#include <boost/regex.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/actions/model/text_grammar.h"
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

constexpr uint8_t kSpace = 1;
constexpr uint8_t kDigit = 2;
constexpr uint8_t kAlpha = 4;
constexpr uint8_t kAlnum = 8;

// The classes of \s, \d, [[:alpha:]] and [[:alnum:]] as the text form's
// expressions test them.
class TMrvClasses {
 public:
  TMrvClasses() {
    traits_.imbue(TextGrammar().identifier.getloc());
    space_ = Lookup(L"s");
    digit_ = Lookup(L"d");
    alpha_ = Lookup(L"alpha");
    alnum_ = Lookup(L"alnum");
    for (wchar_t c = 0; c < static_cast<wchar_t>(ascii_.size()); ++c) ascii_[static_cast<size_t>(c)] = Classify(c);
  }

  uint8_t Of(wchar_t c) const {
    return c >= 0 && static_cast<size_t>(c) < ascii_.size() ? ascii_[static_cast<size_t>(c)] : Classify(c);
  }

 private:
  using TClass = boost::regex_traits<wchar_t>::char_class_type;

  TClass Lookup(std::wstring_view name) const { return traits_.lookup_classname(name.data(), name.data() + name.size()); }

  uint8_t Classify(wchar_t c) const {
    return static_cast<uint8_t>((traits_.isctype(c, space_) ? kSpace : 0) | (traits_.isctype(c, digit_) ? kDigit : 0) |
                                (traits_.isctype(c, alpha_) ? kAlpha : 0) | (traits_.isctype(c, alnum_) ? kAlnum : 0));
  }

  boost::regex_traits<wchar_t> traits_;
  TClass space_{};
  TClass digit_{};
  TClass alpha_{};
  TClass alnum_{};
  std::array<uint8_t, 128> ascii_{};
};

const TMrvClasses& Classes() {
  static const TMrvClasses classes;
  return classes;
}

// A line separator as the expression engine sees one (it compares the low
// sixteen bits for the wide ones).
bool IsSeparator(wchar_t c) {
  const auto low = static_cast<uint16_t>(c);
  return c == L'\n' || c == L'\r' || c == L'\f' || low == 0x2028 || low == 0x2029 || low == 0x85;
}

// What follows a quoted text: the rest of a parameter, the last text of a
// tuple, the first text of a resource.
enum TQuotedRest { kRestOfValue, kRestOfTuple, kRestOfResource, kQuotedRests };

// The tables take 13 bytes a character, 16 more when the text holds a quote.
template <typename TIndex>
class TMrvScanner {
 public:
  explicit TMrvScanner(std::wstring text) : t_(std::move(text)), n_(t_.size()) { Table(); }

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
  static constexpr TIndex kNone = std::numeric_limits<TIndex>::max();

  bool Is(size_t x, wchar_t c) const { return x < n_ && t_[x] == c; }
  bool Has(size_t x, uint8_t cls) const { return x < n_ && (cls_[x] & cls) != 0; }

  void Table() {
    cls_.resize(n_);
    const TMrvClasses& classes = Classes();
    bool quoted = false;
    for (size_t x = 0; x < n_; ++x) {
      cls_[x] = classes.Of(t_[x]);
      quoted = quoted || t_[x] == L'"';
    }
    ns_.resize(n_ + 1);
    ar_.resize(n_ + 1);
    dr_.resize(n_ + 1);
    if (quoted) {
      qs_.resize(n_ + 1);
      for (auto& rest : qg_) rest.resize(n_ + 1);
    }
    for (size_t x = n_ + 1; x-- > 0;) {
      ns_[x] = static_cast<TIndex>(Has(x, kSpace) ? ns_[x + 1] : x);
      ar_[x] = static_cast<TIndex>(Has(x, kAlnum) ? ar_[x + 1] : x);
      dr_[x] = static_cast<TIndex>(Has(x, kDigit) ? dr_[x + 1] : x);
      if (quoted) TableQuoted(x);
    }
  }

  // A quoted text's characters from x on run to a quote, to a backslash that
  // ends the text or to the end; a backslash takes the next character along.
  // The text may end at that quote, or, giving characters back, at any
  // escaped quote on the way whose backslash then ends the text: the last
  // such end that the rest accepts is taken.
  void TableQuoted(size_t x) {
    const bool stop = x == n_ || t_[x] == L'"' || (t_[x] == L'\\' && x + 1 == n_);
    if (stop) {
      qs_[x] = static_cast<TIndex>(x);
      for (auto& rest : qg_) rest[x] = kNone;
      return;
    }
    const size_t next = t_[x] == L'\\' ? x + 2 : x + 1;
    qs_[x] = qs_[next];
    const bool escaped_quote = t_[x] == L'\\' && t_[x + 1] == L'"';
    for (int rest = 0; rest < kQuotedRests; ++rest) {
      const TIndex later = qg_[rest][next];
      qg_[rest][x] =
          later != kNone ? later
                         : (escaped_quote && Accepts(static_cast<TQuotedRest>(rest), x + 2) ? static_cast<TIndex>(x)
                                                                                           : kNone);
    }
  }

  // The end of the quoted text whose characters start at x, or kNone.
  size_t QuotedEnd(TQuotedRest rest, size_t x) const {
    if (qs_.empty()) return kNone;
    const size_t stop = qs_[x];
    if (Is(stop, L'"') && Accepts(rest, stop + 1)) return stop + 1;
    const TIndex escaped = qg_[rest][x];
    return escaped == kNone ? kNone : static_cast<size_t>(escaped) + 2;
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

  // \s*(?:(?=\))|,\s*) at x: its end, or kNone.
  size_t Tail(size_t x) const {
    const size_t y = ns_[x];
    if (Is(y, L')')) return y;
    if (Is(y, L',')) return ns_[y + 1];
    return kNone;
  }

  // [+-]?\d+ at x: its end, or kNone.
  size_t Number(size_t x) const {
    const size_t d = x + ((Is(x, L'+') || Is(x, L'-')) ? 1 : 0);
    return Has(d, kDigit) ? dr_[d] : kNone;
  }

  std::u16string Text(size_t from, size_t to) const {
    return to > from ? Utf16FromRegex(std::wstring_view(t_.data() + from, to - from)) : std::u16string();
  }

  // Numbers of a tuple: "{ n , n" and so on, each after blanks and a comma;
  // the position after the last one's trailing blanks, or kNone.
  size_t Numbers(size_t x, std::u16string* out[], size_t count) const {
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (!Is(x, L',')) return kNone;
        x = ns_[x + 1];
      }
      const size_t end = Number(x);
      if (end == kNone) return kNone;
      *out[i] = Text(x, end);
      x = ns_[end];
    }
    return x;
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
      if (p > 0 && !(IsSeparator(t_[p - 1]) && !(t_[p - 1] == L'\r' && Is(p, L'\n')))) continue;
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
      if (p > at && !(IsSeparator(t_[p - 1]) && !(t_[p - 1] == L'\r' && t_[p] == L'\n'))) continue;
      if (Is(ns_[p], L')')) return true;
    }
    return false;
  }

  std::wstring t_;
  size_t n_;
  std::vector<uint8_t> cls_;
  std::vector<TIndex> ns_;  // end of the run of blanks from x
  std::vector<TIndex> ar_;  // end of the run of letters and digits from x
  std::vector<TIndex> dr_;  // end of the run of digits from x
  std::vector<TIndex> qs_;  // where a quoted text's characters from x stop
  std::array<std::vector<TIndex>, kQuotedRests> qg_;  // its last escaped quote that can end it, per rest
};

}  // namespace

void CompileMrvTextPatterns() { Classes(); }

std::optional<TMrvParsedText> ReadMrvText(std::u16string_view source) {
  std::wstring text = RegexTextFromUtf16(source).text;
  if (text.size() < std::numeric_limits<uint32_t>::max() - 2) return TMrvScanner<uint32_t>(std::move(text)).Read();
  return TMrvScanner<size_t>(std::move(text)).Read();
}

}  // namespace PlxPLC
