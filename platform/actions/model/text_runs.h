#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/actions/model/text_classes.h"

// What the text forms' scanners table of a text before they read it, once and
// from the end backwards, so that trying a position costs the same however
// long the text is: where each run of blanks, letters and digits from a
// position ends, and where a quoted text whose characters start at a position
// can end for each rest of the pattern. Included only by the scanners.

namespace PlxPLC {

template <typename TIndex>
class TTextRuns {
 public:
  static constexpr TIndex kNone = std::numeric_limits<TIndex>::max();

  // The text must outlive the runs.
  explicit TTextRuns(std::wstring_view text) : t_(text), n_(text.size()) {
    const TTextClasses& classes = TextClasses();
    cls_.resize(n_);
    for (size_t x = 0; x < n_; ++x) {
      cls_[x] = classes.Of(t_[x]);
      quoted_ = quoted_ || t_[x] == L'"';
    }
    ns_.resize(n_ + 1);
    ar_.resize(n_ + 1);
    dr_.resize(n_ + 1);
    for (size_t x = n_ + 1; x-- > 0;) {
      ns_[x] = static_cast<TIndex>(Has(x, kClassSpace) ? ns_[x + 1] : x);
      ar_[x] = static_cast<TIndex>(Has(x, kClassAlnum) ? ar_[x + 1] : x);
      dr_[x] = static_cast<TIndex>(Has(x, kClassDigit) ? dr_[x + 1] : x);
    }
  }

  bool Is(size_t x, wchar_t c) const { return x < n_ && t_[x] == c; }
  bool Has(size_t x, uint8_t cls) const { return x < n_ && (cls_[x] & cls) != 0; }
  bool HoldsQuote() const { return quoted_; }
  // "^" matches at p: the start, or after a line separator (not between CR and LF).
  bool IsLineStart(size_t p) const { return p == 0 || PlxPLC::IsLineStart(t_[p - 1], Is(p, L'\n')); }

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
    return Has(d, kClassDigit) ? dr_[d] : kNone;
  }

  // The numbers of a tuple from x, each after blanks and a comma, each given
  // to `take` (index, from, to); the position after the last one's blanks, or
  // kNone.
  template <typename Take>
  size_t TupleNumbers(size_t x, size_t count, Take take) const {
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (!Is(x, L',')) return kNone;
        x = ns_[x + 1];
      }
      const size_t end = Number(x);
      if (end == kNone) return kNone;
      take(i, x, end);
      x = ns_[end];
    }
    return x;
  }

 protected:
  std::wstring_view t_;
  size_t n_;
  std::vector<uint8_t> cls_;
  bool quoted_ = false;
  std::vector<TIndex> ns_;  // end of the run of blanks from x
  std::vector<TIndex> ar_;  // end of the run of letters and digits from x
  std::vector<TIndex> dr_;  // end of the run of digits from x
};

// A quoted text's characters run to a quote, to a backslash that is the last
// character or to the end of the text; a backslash takes the next character
// along. The text may end at that quote or, giving characters back, at any
// escaped quote on the way whose backslash then ends it: the last such end
// that the rest accepts is taken. `accepts` (rest, end) tells whether the
// rest matches after a quoted text that ends at `end`; it looks only further
// on, so the tables are filled from the end backwards.
template <typename TIndex, int kRests>
class TQuotedEnds {
 public:
  static constexpr TIndex kNone = TTextRuns<TIndex>::kNone;

  template <typename Accepts>
  void Table(const TTextRuns<TIndex>& runs, std::wstring_view t, Accepts accepts) {
    if (!runs.HoldsQuote()) return;
    const size_t n = t.size();
    qs_.resize(n + 1);
    for (auto& rest : qg_) rest.resize(n + 1);
    for (size_t x = n + 1; x-- > 0;) {
      const bool stop = x == n || t[x] == L'"' || (t[x] == L'\\' && x + 1 == n);
      if (stop) {
        qs_[x] = static_cast<TIndex>(x);
        for (auto& rest : qg_) rest[x] = kNone;
        continue;
      }
      const size_t next = t[x] == L'\\' ? x + 2 : x + 1;
      qs_[x] = qs_[next];
      const bool escaped_quote = t[x] == L'\\' && t[x + 1] == L'"';
      for (int rest = 0; rest < kRests; ++rest) {
        const TIndex later = qg_[rest][next];
        qg_[rest][x] =
            later != kNone ? later : (escaped_quote && accepts(rest, x + 2) ? static_cast<TIndex>(x) : kNone);
      }
    }
  }

  // The end (after the closing quote) of the quoted text whose characters
  // start at x, or kNone.
  template <typename Accepts>
  size_t End(const TTextRuns<TIndex>& runs, int rest, size_t x, Accepts accepts) const {
    if (qs_.empty()) return kNone;
    const size_t stop = qs_[x];
    if (runs.Is(stop, L'"') && accepts(rest, stop + 1)) return stop + 1;
    const TIndex escaped = qg_[rest][x];
    return escaped == kNone ? kNone : static_cast<size_t>(escaped) + 2;
  }

 private:
  std::vector<TIndex> qs_;  // where a quoted text's characters from x stop
  std::array<std::vector<TIndex>, kRests> qg_;  // its last escaped quote that can end it, per rest
};

}  // namespace PlxPLC
