#include "base/profile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/ini_file.h"

namespace {

constexpr size_t kNone = std::string::npos;

// The name of a "[section]" line, or none for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string text = TrimBlanks(line);
  if (text.empty() || text[0] != '[') return std::nullopt;
  const size_t end = text.find(']');
  return TrimBlanks(text.substr(1, end == kNone ? kNone : end - 1));
}

// The key and value of a "key=value" line; false for a comment or a line
// without "=".
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  const std::string text = TrimBlanks(line);
  if (text.empty() || text[0] == ';' || text[0] == '[') return false;
  const size_t equals = text.find('=');
  if (equals == kNone) return false;
  key = TrimBlanks(text.substr(0, equals));
  value = TrimBlanks(text.substr(equals + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return true;
}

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

void TProfileFile::Parse(const std::string& text) {
  m_lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == kNone) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(std::move(line));
    start = end + 1;
  }
}

std::string TProfileFile::Text() const {
  std::string text;
  for (const std::string& line : m_lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TProfileFile::Flush() const {
  if (m_path.empty()) throw std::runtime_error("the profile file has no name");
  const std::string temporary = m_path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) throw FileError("cannot create", temporary);
  const std::string text = Text();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    throw FileError("cannot write", temporary);
  }
  if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw FileError("cannot replace", m_path);
  }
}

std::vector<std::string> TProfileFile::SectionNames() const {
  std::vector<std::string> names;
  for (const std::string& line : m_lines) {
    const std::optional<std::string> name = SectionName(line);
    if (!name) continue;
    bool listed = false;
    for (const std::string& known : names) listed = listed || SameNameIgnoringCase(known, *name);
    if (!listed) names.push_back(*name);
  }
  return names;
}

size_t TProfileFile::SectionBody(const std::string& section) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const std::optional<std::string> name = SectionName(m_lines[i]);
    if (name && SameNameIgnoringCase(*name, section)) return i + 1;
  }
  return kNone;
}

size_t TProfileFile::SectionEnd(size_t body) const {
  size_t end = body;
  while (end < m_lines.size() && !SectionName(m_lines[end])) ++end;
  return end;
}

std::optional<std::string> TProfileFile::Value(const std::string& section, const std::string& key) const {
  const size_t body = SectionBody(section);
  if (body == kNone) return std::nullopt;
  const size_t end = SectionEnd(body);
  std::string name;
  std::string value;
  for (size_t i = body; i < end; ++i) {
    if (KeyLine(m_lines[i], name, value) && SameNameIgnoringCase(name, key)) return value;
  }
  return std::nullopt;
}

std::string TProfileFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  return Value(section, key).value_or(fallback);
}

void TProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const size_t body = SectionBody(section);
  if (body == kNone) {
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(key + "=" + value);
    return;
  }
  const size_t end = SectionEnd(body);
  size_t last = body;  // after the section's last line that is not blank
  std::string name;
  std::string old;
  for (size_t i = body; i < end; ++i) {
    if (KeyLine(m_lines[i], name, old) && SameNameIgnoringCase(name, key)) {
      m_lines[i] = name + "=" + value;
      return;
    }
    if (!TrimBlanks(m_lines[i]).empty()) last = i + 1;
  }
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last), key + "=" + value);
}

void TProfileFile::EraseSection(const std::string& section) {
  for (size_t body = SectionBody(section); body != kNone; body = SectionBody(section)) {
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(body - 1),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(body)));
  }
}
