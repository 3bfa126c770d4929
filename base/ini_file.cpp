#include "base/ini_file.h"

#include <fstream>
#include <sstream>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string FoldedName(std::string name) {
  for (char& c : name) c = Lower(c);
  return name;
}

bool TIniFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  Parse(text.str());
  return true;
}

void TIniFile::Parse(const std::string& text) {
  m_sections.clear();
  TSection* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t end = line.find(']');
      const std::string name = TrimBlanks(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
      current = const_cast<TSection*>(Find(name));
      if (current == nullptr) {
        m_sections.push_back({name, {}});
        current = &m_sections.back();
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) continue;
    const std::string key = TrimBlanks(line.substr(0, equals));
    const std::string value = TrimBlanks(line.substr(equals + 1));
    bool replaced = false;
    for (auto& entry : current->values) {
      if (SameNameIgnoringCase(entry.first, key)) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) current->values.emplace_back(key, value);
  }
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  for (const TSection& section : m_sections) names.push_back(section.name);
  return names;
}

const TIniFile::TSection* TIniFile::Find(const std::string& section) const {
  for (const TSection& candidate : m_sections) {
    if (SameNameIgnoringCase(candidate.name, section)) return &candidate;
  }
  return nullptr;
}

std::optional<std::string> TIniFile::Value(const std::string& section, const std::string& key) const {
  const TSection* found = Find(section);
  if (found == nullptr) return std::nullopt;
  for (const auto& entry : found->values) {
    if (SameNameIgnoringCase(entry.first, key)) return entry.second;
  }
  return std::nullopt;
}
