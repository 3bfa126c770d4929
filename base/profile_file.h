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
#pragma once

#include <optional>
#include <string>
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
  // Writes Text() to the file (through a temporary file beside it). Throws
  // std::runtime_error when it cannot be written.
  void Flush() const;

  // Section names in file order, each once.
  std::vector<std::string> SectionNames() const;
  // The key's value in the first section of that name, or none.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Removes every section of that name with its keys.
  void EraseSection(const std::string& section);

 private:
  // The index of the first line after the header of the first section of that
  // name, or npos.
  size_t SectionBody(const std::string& section) const;
  // The index of the first line after the section body that starts at body.
  size_t SectionEnd(size_t body) const;

  std::string m_path;
  std::vector<std::string> m_lines;
};
