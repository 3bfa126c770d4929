// Text comparisons, wildcard patterns and action type lists of the query filters.
#include "actiondb/query_text_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MatchCase {
  const char* text;
  const char* filter;
  int32_t mode;
  bool expected;
};

TEST(QueryTextMatch, ModesAndPatterns) {
  const MatchCase cases[] = {
      // Compare modes: bytes as unsigned values.
      {"abc", "abd", -1, true},
      {"abd", "abd", -1, true},
      {"abe", "abd", -1, false},
      {"b", "b", 1, true},
      {"bzz", "b", 1, true},
      {"a", "b", 1, false},
      {"\xc3\xa4", "z", 1, true},  // UTF-8 lead byte above 'z'
      {"", "a", -1, true},
      // A word and '*': every text that begins with it, case-sensitive.
      {"door", "door*", 0, true},
      {"doorway", "door*", 0, true},
      {"Door", "door*", 0, false},
      {"back door", "*door*", 0, true},
      {"back doo", "*door*", 0, false},
      // '*', '?', '*': at least one character.
      {"x", "*?*", 0, true},
      {"", "*?*", 0, false},
      {"ab", "a?", 0, true},
      {"abc", "a?", 0, false},
      // Sets, ranges, negation.
      {"m", "[!a-f]", 2, true},
      {"c", "[!a-f]", 2, false},
      {"mm", "[!a-f]", 2, false},
      {"]", "[]a]", 0, true},
      {"]", "[!]a]", 0, false},
      {"b", "[!]a]", 0, true},
      {"-", "[a-]", 0, true},   // '-' before the closing ']' stands for itself
      {"z", "[z-a]", 0, true},  // no range when the first byte is not smaller
      {"-", "[z-a]", 0, true},
      {"m", "[z-a]", 0, false},
      {"a", "[abc", 0, false},  // no closing ']': matches nothing
      {"xa", "*[abc", 0, false},
      {"file7.log", "file[0-9].*", 0, true},
      {"aXbXc", "a*b*c", 0, true},
      {"aXbXcd", "a*b*c", 0, false},
      {"", "", 0, true},
      {"", "*", 0, true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(QueryTextMatches(c.text, c.filter, c.mode), c.expected)
        << "text '" << c.text << "' filter '" << c.filter << "' mode " << c.mode;
  }
}

// Plain recursion over '*', '?' and bytes: slow and evidently right.
bool ReferenceMatch(const char* text, const char* pattern) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return ReferenceMatch(text, pattern + 1) || (*text != '\0' && ReferenceMatch(text + 1, pattern));
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && ReferenceMatch(text + 1, pattern + 1);
}

// Every word over alphabet up to max_length bytes, the empty one first.
std::vector<std::string> Words(const std::string& alphabet, size_t max_length) {
  std::vector<std::string> words{""};
  for (size_t begin = 0; begin < words.size(); ++begin) {
    if (words[begin].size() == max_length) continue;
    for (char c : alphabet) words.push_back(words[begin] + c);
  }
  return words;
}

TEST(QueryTextMatch, PatternsAgreeWithReference) {
  const std::vector<std::string> texts = Words("ab", 6);
  const std::vector<std::string> patterns = Words("ab*?", 5);
  for (const std::string& pattern : patterns) {
    for (const std::string& text : texts) {
      ASSERT_EQ(QueryTextMatches(text, pattern, 0), ReferenceMatch(text.c_str(), pattern.c_str()))
          << "text '" << text << "' pattern '" << pattern << "'";
    }
  }
}

TEST(QueryTextMatch, TextPartsOfLoggedActions) {
  const MatchCase cases[] = {
      {"Door 5 opened at gate 3 by operator 2", "*gate 3 by operator 2*", 0, true},
      {"Door 5 opened at gate 3 by operator 2", "*gate 3 by operator 2", 0, true},
      {"Door 5 opened at gate 3 by operator 25", "*gate 3 by operator 2", 0, false},
      {"Door 5 opened at gate 13 by operator 2", "*gate 3 by operator 2*", 0, false},
      {"Door 5 opened at gate 3 by operator 2", "Door*gate*operator*", 0, true},
      {"Door 5 opened at gate 3 by operator 2", "Door*operator*gate*", 0, false},
      {"gate gate", "*gate*gate*", 0, true},
      {"gate", "*gate*gate*", 0, false},
      {"abcabc", "*bc*bc", 0, true},
      {"abc", "abc*abc", 0, false},   // head and tail may not overlap
      {"abcabc", "abc*abc", 0, true},
      {"\xc3\xa4rger", "*\xa4r*", 0, true},  // bytes, not characters
      {"Door", "door", 0, false},
      {"Door", "Door", 0, true},
      {"", "**", 0, true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(QueryTextMatches(c.text, c.filter, c.mode), c.expected)
        << "text '" << c.text << "' filter '" << c.filter << "'";
    EXPECT_EQ(ReferenceMatch(c.text, c.filter), c.expected) << "reference: '" << c.text << "' '" << c.filter << "'";
  }
}

TEST(QueryTextMatch, ActionTypeLists) {
  const struct {
    const char* list;
    std::set<int32_t> expected;
  } cases[] = {
      {"", {}},
      {"abc, 0", {}},
      {"1,2,3", {1, 2, 3}},
      {" 100 , 203,100", {100, 203}},
      {"5x,x6, -7 ,+8", {5, -7, 8}},
      {"12,,13,", {12, 13}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseActionTypeList(c.list), c.expected) << c.list;
}

}  // namespace
