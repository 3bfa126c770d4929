#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/actions/model/text_runs.h"

// The reader of the text form's grammar (text_grammar.cpp lists it) without a
// search: it finds the matches that the header, parameter and end patterns,
// searched one after the other, find, with the same groups, in time that
// grows with the text's length and no faster. Included only by the text form.

namespace PlxPLC {

// A group of a match: the characters from `from` to `to`; an alternative that
// did not take part leaves its groups unmatched.
struct TTextGroup {
  size_t from = 0;
  size_t to = 0;
  bool matched = false;
};

// The groups by the patterns' numbers (kHeader..., kParameter...); `end` is
// where the match ends.
struct TTextMatch {
  std::array<TTextGroup, 18> groups;
  size_t end = 0;
};

class TPlxTextScanner : private TTextRuns<uint32_t> {
 public:
  // The text must outlive the scanner.
  explicit TPlxTextScanner(std::wstring_view text);

  // The header at the first line start where it matches.
  bool Header(TTextMatch& match) const;
  // The first parameter from `at` on.
  bool Parameter(size_t at, TTextMatch& match) const;
  // The end of the closing parenthesis at a line start from `at` on.
  bool End(size_t at, size_t& end) const;

 private:
  // What follows a quoted text, each as the patterns go on after it.
  enum TRest { kRestHeader, kRestName, kRestValue, kRestTupleLast, kRestResourceFirst, kRestItemLast, kRests };

  size_t QuotedEnd(TRest rest, size_t x) const;
  bool Accepts(TRest rest, size_t end) const;
  size_t Numbers(size_t x, size_t count, TTextMatch* match, int first_group) const;
  size_t ListNext(size_t x) const;
  bool ItemAt(size_t z, size_t* item_end) const;
  size_t Value(size_t v, TTextMatch* match) const;
  size_t Name(size_t start, TRest rest, TTextMatch& match, int identifier_group) const;

  TQuotedEnds<uint32_t, kRests> quoted_ends_;
};

}  // namespace PlxPLC
