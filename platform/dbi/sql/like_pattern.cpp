#include "platform/dbi/sql/like_pattern.h"

namespace Zantor::Sql {

namespace {

constexpr size_t kUnclosed = std::u16string_view::npos;

// Whether the element at `p` (not "*") matches `unit`; `next` is the position
// after it, or kUnclosed for a set that runs to the end.
bool ElementMatches(std::u16string_view pattern, size_t p, char16_t unit, size_t* next) {
  const char16_t first = pattern[p];
  *next = p + 1;
  if (first == u'?') return true;
  if (first != u'[') return first == unit;
  size_t q = p + 1;
  bool negate = false;
  if (q < pattern.size() && pattern[q] == u'!') {
    negate = true;
    ++q;
  }
  bool member = false;
  for (bool leading = true; q < pattern.size(); leading = false) {
    const char16_t c = pattern[q];
    if (c == u']' && !leading) {
      *next = q + 1;
      return member != negate;
    }
    if (q + 2 < pattern.size() && pattern[q + 1] == u'-' && pattern[q + 2] != u']' && c < pattern[q + 2]) {
      member = member || (c <= unit && unit <= pattern[q + 2]);
      q += 3;
    } else {
      member = member || c == unit;
      ++q;
    }
  }
  *next = kUnclosed;
  return false;
}

bool HasUnclosedSet(std::u16string_view pattern) {
  for (size_t p = 0; p < pattern.size();) {
    if (pattern[p] == u'*') {
      ++p;
      continue;
    }
    size_t next;
    ElementMatches(pattern, p, 0, &next);
    if (next == kUnclosed) return true;
    p = next;
  }
  return false;
}

}  // namespace

// Every element but "*" takes exactly one unit, so going back to the last
// "*" and letting it take one unit more finds a match if there is one.
bool MatchesLikePattern(std::u16string_view text, std::u16string_view pattern) {
  if (HasUnclosedSet(pattern)) return false;
  size_t t = 0;
  size_t p = 0;
  size_t star_p = kUnclosed;
  size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    size_t next;
    if (p < pattern.size() && ElementMatches(pattern, p, text[t], &next)) {
      p = next;
      ++t;
      continue;
    }
    if (star_p == kUnclosed) return false;
    p = star_p;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace Zantor::Sql
