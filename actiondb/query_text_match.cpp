#include "actiondb/query_text_match.h"

#include <string.h>

#include <cctype>
#include <cstring>

namespace {

// The set that starts at pattern[p] == '['. Sets *end behind its ']'; false in
// *valid when there is no closing ']'.
bool SetContains(const char* pattern, size_t p, unsigned char c, size_t* end, bool* valid) {
  size_t i = p + 1;
  bool negate = false;
  if (pattern[i] == '!') {
    negate = true;
    ++i;
  }
  bool member = false;
  if (pattern[i] == ']') {
    member = c == ']';
    ++i;
  }
  while (pattern[i] != '\0' && pattern[i] != ']') {
    const char first = pattern[i];
    if (pattern[i + 1] == '-' && pattern[i + 2] != '\0' && pattern[i + 2] != ']' &&
        static_cast<signed char>(first) < static_cast<signed char>(pattern[i + 2])) {
      const auto low = static_cast<signed char>(first);
      const auto high = static_cast<signed char>(pattern[i + 2]);
      const auto value = static_cast<signed char>(c);
      if (value >= low && value <= high) member = true;
      i += 3;
    } else {
      if (static_cast<unsigned char>(first) == c) member = true;
      ++i;
    }
  }
  if (pattern[i] != ']') {
    *valid = false;
    return false;
  }
  *valid = true;
  *end = i + 1;
  return member != negate;
}

// One pattern element at pattern[p] against text byte c: true with *next set
// behind the element when it matches; *dead when the pattern can match nothing.
bool ElementMatches(const char* pattern, size_t p, unsigned char c, size_t* next, bool* dead) {
  if (pattern[p] == '?') {
    *next = p + 1;
    return true;
  }
  if (pattern[p] == '[') {
    bool valid = true;
    const bool in = SetContains(pattern, p, c, next, &valid);
    if (!valid) *dead = true;
    return in;
  }
  *next = p + 1;
  return static_cast<unsigned char>(pattern[p]) == c;
}

bool WildcardMatches(const char* text, const char* pattern) {
  size_t t = 0, p = 0;
  size_t star_p = std::string::npos, star_t = 0;
  for (;;) {
    if (pattern[p] == '*') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (text[t] == '\0') {
      if (pattern[p] == '\0') return true;
    } else if (pattern[p] != '\0') {
      size_t next = 0;
      bool dead = false;
      if (ElementMatches(pattern, p, static_cast<unsigned char>(text[t]), &next, &dead)) {
        p = next;
        ++t;
        continue;
      }
      if (dead) return false;
    }
    // Mismatch: let the last '*' take one more character.
    if (star_p == std::string::npos || text[star_t] == '\0') return false;
    p = star_p;
    t = ++star_t;
  }
}

// A pattern of plain bytes and '*' only: the part before the first '*' must
// begin the text, the part after the last '*' end it, and the parts between
// follow in order, each at its first place (the earliest end leaves the most room).
bool StarsMatch(const char* text, const char* pattern) {
  const char* star = std::strchr(pattern, '*');
  if (star == nullptr) return std::strcmp(text, pattern) == 0;
  const size_t head = size_t(star - pattern);
  if (std::strncmp(text, pattern, head) != 0) return false;
  const char* last_star = std::strrchr(pattern, '*');
  const char* tail = last_star + 1;
  const size_t tail_length = std::strlen(tail);
  const size_t text_length = std::strlen(text);
  if (text_length < head + tail_length) return false;
  const char* tail_at = text + text_length - tail_length;
  if (std::memcmp(tail_at, tail, tail_length) != 0) return false;
  // The middle parts must lie in text[head .. tail_at).
  const char* from = text + head;
  for (const char* p = star + 1; p < last_star;) {
    const char* end = std::strchr(p, '*');
    const size_t length = size_t(end - p);
    if (length > 0) {
      const void* found = memmem(from, size_t(tail_at - from), p, length);
      if (found == nullptr) return false;
      from = static_cast<const char*>(found) + length;
    }
    p = end + 1;
  }
  return true;
}

}  // namespace

bool QueryTextMatches(const std::string& text, const std::string& filter, int32_t mode) {
  if (mode == -1) return std::strcmp(text.c_str(), filter.c_str()) <= 0;
  if (mode == 1) return std::strcmp(text.c_str(), filter.c_str()) >= 0;
  if (std::strpbrk(filter.c_str(), "?[") == nullptr) return StarsMatch(text.c_str(), filter.c_str());
  return WildcardMatches(text.c_str(), filter.c_str());
}

std::set<int32_t> ParseActionTypeList(const std::string& list) {
  std::set<int32_t> types;
  const char* p = list.c_str();
  for (;;) {
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    uint32_t value = 0;
    while (*q >= '0' && *q <= '9') value = value * 10 + uint32_t(*q++ - '0');
    const auto number = static_cast<int32_t>(negative ? 0u - value : value);
    if (number != 0) types.insert(number);
    p = std::strchr(p, ',');
    if (p == nullptr) break;
    ++p;
  }
  return types;
}
