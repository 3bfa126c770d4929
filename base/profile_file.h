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
// The file is indexed once as it is read: its sections by name and each
// section's keys, so a lookup or a write costs the same in a file of any size.
#pragma once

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
    std::vector<std::string> Lines;  // the body, up to the next header
    // By name in lower case: the first line of the key in Lines.
    std::unordered_map<std::string, size_t> Keys;
    size_t End = 0;  // the lines up to the last one that is not blank
    bool Erased = false;
  };

  // A header line starts a section; any other line goes to the last one.
  void AddLine(std::string line);
  void AddSection(std::string header);
  const TSection* FirstSection(const std::string& name) const;

  std::string m_path;
  std::vector<std::string> m_head;   // the lines before the first section
  std::vector<TSection> m_sections;  // in file order; erased ones stay as gaps
  // By name in lower case: the sections of that name, first one first.
  std::unordered_map<std::string, std::vector<size_t>> m_byName;
};
