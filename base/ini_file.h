// A small reader of ini files: "[section]" lines and "key=value" lines.
// Section and key names compare without regard to case; blanks around names
// and values are trimmed; lines starting with ';' or '#' are comments.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class TIniFile {
 public:
  // False when the file cannot be read.
  bool Load(const std::string& path);
  void Parse(const std::string& text);

  // The section names in file order (a repeated section is listed once).
  std::vector<std::string> Sections() const;
  // The value of the key in the section, or none.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;

 private:
  struct TSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  const TSection* Find(const std::string& section) const;

  std::vector<TSection> m_sections;
};

// Equal without regard to ASCII letter case.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// The name with its ASCII letters in lower case: names SameNameIgnoringCase
// finds equal fold to the same text (a key for hash maps).
std::string FoldedName(std::string name);
// The text without blanks, tabs, CR and LF at either end.
std::string TrimBlanks(const std::string& text);
