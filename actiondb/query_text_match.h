// Text tests of the query filters: the compare modes with their wildcard
// patterns, and the action type lists.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// Mode -1: text <= filter; mode 1: text >= filter (bytes unsigned, like
// strcmp); any other mode: filter is a pattern that must match the whole text:
// '*' any run, '?' one character, '[set]' one character of the set ("a-z"
// ranges, '!' first negates, ']' first is a member; no closing ']': no match),
// every other byte itself, case-sensitive.
bool QueryTextMatches(const std::string& text, const std::string& filter, int32_t mode);

// The numbers of a comma-separated list, each read like atol; 0 adds nothing.
std::set<int32_t> ParseActionTypeList(const std::string& list);
