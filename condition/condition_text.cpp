/*
 * Collects the parameter names that follow a dollar sign in a text, and puts values in their
 * place. Scanning and replacing share one delimiter test, so they agree on where a name ends. The
 * two public replace functions run the same loop and differ in the function that turns a value
 * into the inserted text.
 */
#include "condition/condition_text.h"

#include <cstring>

bool IsConditionParameterDelimiter(char c) {
  // strchr also finds the terminating null, so without the first test a '\0' inside a text would
  // end a name.
  return c != '\0' && std::strchr(" \t\r\n(){}[]<>',.;:!?$/\"\\", c) != nullptr;
}

void ScanConditionParameters(ConditionParameterSet& set, const std::string& text) {
  size_t dollar = text.find('$');
  while (dollar != std::string::npos) {
    const size_t start = dollar + 1;
    if (start >= text.size()) return;
    size_t end = start;
    while (end < text.size() && !IsConditionParameterDelimiter(text[end])) ++end;
    // Two dollars in a row give an empty name, which is skipped; the search resumes at the second
    // one, so "$$x" yields x.
    if (end > start) set.insert(text.substr(start, end - start));
    dollar = text.find('$', end == start ? start : end);
  }
}

namespace {

// Position of `pattern` in `text` from `from` on, ASCII letters without regard to case.
size_t FindICase(const std::string& text, const std::string& pattern, size_t from) {
  if (pattern.size() > text.size()) return std::string::npos;
  for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
    if (Zantor::CompareTextICase(std::string_view(text).substr(at, pattern.size()), pattern) == 0) return at;
  }
  return std::string::npos;
}

}  // namespace

namespace {

// Puts a value where "$" + name stood; false when it cannot stand there.
using PlaceValue = bool (*)(const std::string& text, size_t at, const std::string& value, std::string& placed);

bool PlaceAsIs(const std::string&, size_t, const std::string& value, std::string& placed) {
  placed = value;
  return true;
}

// Inside a quoted string of the action text form '"' and '\' are escaped;
// outside, a value that would end or split the parameter list is refused.
bool PlaceInAction(const std::string& text, size_t at, const std::string& value, std::string& placed) {
  bool quoted = false;
  bool escaped = false;
  for (size_t i = 0; i < at; ++i) {
    const char c = text[i];
    if (!quoted) {
      quoted = c == '"';
    } else if (c == '\\') {
      // Backslashes pair up: a quote after two of them closes the string, a quote after one does
      // not.
      escaped = !escaped;
    } else {
      if (c == '"' && !escaped) quoted = false;
      escaped = false;
    }
  }
  placed.clear();
  if (quoted) {
    for (const char c : value) {
      if (c == '"' || c == '\\') placed += '\\';
      placed += c;
    }
    return true;
  }
  // The value is handed back even when the result is false, so the caller's loop still inserts it.
  placed = value;
  return value.find_first_of("(),\"\r\n") == std::string::npos;
}

bool ReplaceParameters(std::string& text, const TTaviConditionReplacements& replacements, PlaceValue place) {
  bool placed_all = true;
  std::string placed;
  for (const auto& [name, value] : replacements) {
    // An empty name would make the pattern a bare dollar sign.
    if (name.empty()) continue;
    const std::string pattern = "$" + name;
    size_t at = FindICase(text, pattern, 0);
    while (at != std::string::npos) {
      const size_t end = at + pattern.size();
      // With the name Cam, "$Camera" is passed over because 'e' continues the name.
      if (end < text.size() && !IsConditionParameterDelimiter(text[end])) {
        at = FindICase(text, pattern, at + 1);
        continue;
      }
      if (!place(text, at, value, placed)) placed_all = false;
      text.replace(at, pattern.size(), placed);
      // Resuming behind the inserted value keeps a value that holds its own pattern from looping
      // forever. Names later in map order do see it: with A as "$B" and B as "1", "$A" ends as
      // "1".
      at = FindICase(text, pattern, at + placed.size());
    }
  }
  return placed_all;
}

}  // namespace

void ApplyReplacements(std::string& text, const TTaviConditionReplacements& replacements) {
  ReplaceParameters(text, replacements, PlaceAsIs);
}

bool ApplyActionReplacements(std::string& text, const TTaviConditionReplacements& replacements) {
  return ReplaceParameters(text, replacements, PlaceInAction);
}
