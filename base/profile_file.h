// TProfileFile: a profile (ini) file of the 8-bit code page, read and written
// by the rules of the classic profile functions: "[section]" lines and
// "key=value" lines; section and key names match without regard to case and
// the first occurrence wins; values lose their surrounding blanks and one pair
// of enclosing double quotes; blank lines and lines starting with ';' are
// ignored. Lines may end in CR LF or LF.
//
// Writing keeps every other line of the file as it was: a new value replaces
// an existing key's value in place, a missing key goes to the end of its
// section, a missing section to the end of the file (without a blank line
// before it); erasing a section removes it with its keys. The file is written
// with CR LF lines by Flush.
//
// The file is indexed as it is read: its sections by name, and the keys of a
// section of more than a few lines the first time one is looked up, so a
// lookup or a write costs the same in a file of any size. Lookups keep the
// index up to date, so one file is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TProfileFile {
 public:
  TProfileFile() = default;
  // Reads the file; a missing file is an empty one. Throws std::runtime_error
  // when the file exists and cannot be read.
  explicit TProfileFile(std::string path);

  void Parse(const std::string& text);
  // The file's text as it is now, with CR LF lines.
  std::string Text() const;
  // Writes Text() to the file, whole or not at all (an existing file keeps its
  // permissions). Throws std::runtime_error when it cannot be written.
  void Flush() const;
  // The file Flush writes.
  void SetPath(std::string path) { m_path = std::move(path); }

  // Section names in file order, each once.
  std::vector<std::string> SectionNames() const;
  // The key's value in the first section of that name, or none.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Removes every section of that name with its keys.
  void EraseSection(const std::string& section);

 private:
  struct TSection {
    std::string Header;              // the "[name]" line as it stands
    std::string Folded;              // its name in lower case
    std::vector<std::string> Lines;  // the body, up to the next header
    // By name in lower case: the first line of the key in Lines; made once
    // the section is looked up with more than kScannedLines lines.
    mutable std::unique_ptr<std::unordered_map<std::string, size_t>> Keys;
    size_t End = 0;               // the lines up to the last one that is not blank
    size_t Next = kNoSection;     // the next section of the same name
    bool FirstOfName = false;     // no section before it has its name
    bool Erased = false;
  };
  static constexpr size_t kNoSection = SIZE_MAX;
  // A section of up to this many lines is searched, not indexed.
  static constexpr size_t kScannedLines = 8;

  // A header line starts a section; any other line goes to the last one.
  void AddLine(std::string line);
  void AddSection(std::string header);
  const TSection* FirstSection(const std::string& name) const;
  // The line of the key in the section, or kNoSection.
  size_t KeyLineIndex(const TSection& section, const std::string& key) const;

  std::string m_path;
  std::vector<std::string> m_head;   // the lines before the first section
  std::vector<TSection> m_sections;  // in file order; erased ones stay as gaps
  // By name in lower case: the first section of that name, and the last (where a repeat is chained on).
  std::unordered_map<std::string, std::pair<size_t, size_t>> m_byName;
  // The section the last lookup found, by its name in lower case: a reader
  // asks for one section's keys one after the other.
  mutable std::string m_lastName;
  mutable size_t m_lastSection = kNoSection;
};
