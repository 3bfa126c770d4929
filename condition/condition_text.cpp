#include "condition/condition_text.h"

#include <cstring>

bool IsConditionParameterDelimiter(char c) {
  return c != '\0' && std::strchr(" \t\r\n(){}[]<>',.;:!?$/\"\\", c) != nullptr;
}

void ScanConditionParameters(ConditionParameterSet& set, const std::string& text) {
  size_t dollar = text.find('$');
  while (dollar != std::string::npos) {
    const size_t start = dollar + 1;
    if (start >= text.size()) return;
    size_t end = start;
    while (end < text.size() && !IsConditionParameterDelimiter(text[end])) ++end;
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

void ApplyReplacements(std::string& text, const TTaviConditionReplacements& replacements) {
  for (const auto& [name, value] : replacements) {
    if (name.empty()) continue;
    const std::string pattern = "$" + name;
    size_t at = FindICase(text, pattern, 0);
    while (at != std::string::npos) {
      const size_t end = at + pattern.size();
      if (end < text.size() && !IsConditionParameterDelimiter(text[end])) {
        at = FindICase(text, pattern, at + 1);
        continue;
      }
      text.replace(at, pattern.size(), value);
      at = FindICase(text, pattern, at + value.size());
    }
  }
}
