#include "base/profile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "base/ini_file.h"
#include "compat/file_util.h"

namespace {

constexpr size_t kNone = std::string::npos;
constexpr std::string_view kBlanks = " \t\r\n";

// The text without blanks, tabs, CR and LF at either end.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == kNone) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The name of a "[section]" line, or none for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text[0] != '[') return std::nullopt;
  const size_t end = text.find(']');
  return Trimmed(text.substr(1, end == kNone ? kNone : end - 1));
}

// The key and value of a "key=value" line; false for a comment or a line
// without "=".
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text[0] == ';' || text[0] == '[') return false;
  const size_t equals = text.find('=');
  if (equals == kNone) return false;
  key = Trimmed(text.substr(0, equals));
  value = Trimmed(text.substr(equals + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return true;
}

// Equal without regard to ASCII letter case, as SameNameIgnoringCase.
bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(kBlanks) == kNone; }

std::runtime_error FileError(const char* what, const std::string& path) {
  return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

TProfileFile::TProfileFile(std::string path) : m_path(std::move(path)) {
  FILE* file = std::fopen(m_path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return;
    throw FileError("cannot open", m_path);
  }
  std::string text;
  char chunk[8192];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw FileError("cannot read", m_path);
  Parse(text);
}

void TProfileFile::AddSection(std::string header) {
  const size_t index = m_sections.size();
  std::string folded = FoldedName(std::string(SectionName(header).value_or("")));
  const auto [named, first] = m_byName.try_emplace(folded, index, index);
  if (!first) {
    m_sections[named->second.second].Next = index;
    named->second.second = index;
  }
  m_sections.push_back(TSection{std::move(header), std::move(folded), {}, nullptr, 0, kNoSection, first, false});
}

void TProfileFile::AddLine(std::string line) {
  if (SectionName(line)) {
    AddSection(std::move(line));
    return;
  }
  if (m_sections.empty()) {
    m_head.push_back(std::move(line));
    return;
  }
  TSection& section = m_sections.back();
  if (!IsBlank(line)) section.End = section.Lines.size() + 1;
  section.Lines.push_back(std::move(line));
}

size_t TProfileFile::KeyLineIndex(const TSection& section, const std::string& key) const {
  std::string_view name;
  std::string_view value;
  if (section.Lines.size() <= kScannedLines && !section.Keys) {
    for (size_t i = 0; i < section.Lines.size(); ++i)
      if (KeyLine(section.Lines[i], name, value) && SameName(name, key)) return i;
    return kNoSection;
  }
  if (!section.Keys) {
    section.Keys = std::make_unique<std::unordered_map<std::string, size_t>>();
    section.Keys->reserve(section.Lines.size());
    for (size_t i = 0; i < section.Lines.size(); ++i)
      if (KeyLine(section.Lines[i], name, value)) section.Keys->emplace(FoldedName(std::string(name)), i);
  }
  const auto found = section.Keys->find(FoldedName(key));
  return found == section.Keys->end() ? kNoSection : found->second;
}

void TProfileFile::Parse(const std::string& text) {
  m_head.clear();
  m_sections.clear();
  m_byName.clear();
  m_lastSection = kNoSection;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == kNone) end = text.size();
    size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    AddLine(text.substr(start, length));
    start = end + 1;
  }
}

std::string TProfileFile::Text() const {
  size_t size = 0;
  for (const std::string& line : m_head) size += line.size() + 2;
  for (const TSection& section : m_sections) {
    if (section.Erased) continue;
    size += section.Header.size() + 2;
    for (const std::string& line : section.Lines) size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  const auto add = [&text](const std::string& line) {
    text += line;
    text += "\r\n";
  };
  for (const std::string& line : m_head) add(line);
  for (const TSection& section : m_sections) {
    if (section.Erased) continue;
    add(section.Header);
    for (const std::string& line : section.Lines) add(line);
  }
  return text;
}

void TProfileFile::Flush() const {
  if (m_path.empty()) throw std::runtime_error("the profile file has no name");
  std::string error;
  if (!compat::ReplaceFile(m_path, Text(), 0666, &error)) throw std::runtime_error(error);
}

std::vector<std::string> TProfileFile::SectionNames() const {
  std::vector<std::string> names;
  for (const TSection& section : m_sections)
    if (section.FirstOfName) names.emplace_back(SectionName(section.Header).value_or(""));
  return names;
}

const TProfileFile::TSection* TProfileFile::FirstSection(const std::string& name) const {
  std::string folded = FoldedName(name);
  if (m_lastSection != kNoSection) {
    if (m_sections[m_lastSection].Folded == folded) return &m_sections[m_lastSection];
    // A reader that goes through the file in order asks for the next section next.
    const size_t next = m_lastSection + 1;
    if (next < m_sections.size() && m_sections[next].FirstOfName && m_sections[next].Folded == folded) {
      m_lastSection = next;
      return &m_sections[next];
    }
  }
  const auto found = m_byName.find(folded);
  if (found == m_byName.end()) return nullptr;
  m_lastSection = found->second.first;
  return &m_sections[m_lastSection];
}

std::optional<std::string> TProfileFile::Value(const std::string& section, const std::string& key) const {
  const TSection* found = FirstSection(section);
  if (found == nullptr) return std::nullopt;
  const size_t line = KeyLineIndex(*found, key);
  if (line == kNoSection) return std::nullopt;
  std::string_view name;
  std::string_view value;
  KeyLine(found->Lines[line], name, value);
  return std::string(value);
}

std::string TProfileFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  return Value(section, key).value_or(fallback);
}

void TProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  TSection* found = const_cast<TSection*>(FirstSection(section));
  if (found == nullptr) {
    AddSection("[" + section + "]");
    AddLine(key + "=" + value);
    return;
  }
  std::string_view name;
  std::string_view old;
  const size_t line = KeyLineIndex(*found, key);
  if (line != kNoSection) {
    KeyLine(found->Lines[line], name, old);
    found->Lines[line] = std::string(name) + "=" + value;
    return;
  }
  // After the section's last line that is not blank: only blank lines move.
  const size_t at = found->End;
  std::string text = key + "=" + value;
  if (found->Keys && KeyLine(text, name, old)) found->Keys->emplace(FoldedName(std::string(name)), at);
  found->Lines.insert(found->Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
  found->End = at + 1;
}

void TProfileFile::EraseSection(const std::string& section) {
  const auto found = m_byName.find(FoldedName(section));
  if (found == m_byName.end()) return;
  for (size_t index = found->second.first; index != kNoSection;) {
    const size_t next = m_sections[index].Next;
    m_sections[index] = TSection{{}, {}, {}, nullptr, 0, kNoSection, false, true};
    index = next;
  }
  m_byName.erase(found);
  m_lastSection = kNoSection;
}
