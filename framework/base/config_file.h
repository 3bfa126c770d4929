#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// A small settings file beside the program ("<program path>.settings"), read
// once and queried by path ("Section\Sub\Name").

namespace Zantor {

namespace Text {
// Without the characters 1 to 32 at both ends.
std::u16string TrimW(const std::u16string& text);
}  // namespace Text

class SharedCriticalSection : public ReferenceBaseClass<> {
 public:
  SharedCriticalSection() : section_(1000) {}
  CriticalSection& Section() { return section_; }

 private:
  CriticalSection section_;
};

struct ConfigValue {
  int found = 0;
  std::u16string name;
  std::u16string value;
};

class ConfigValuesHolder : public ReferenceBaseClass<> {
 public:
  using Ptr = ReferencePointer<ConfigValuesHolder>;
  explicit ConfigValuesHolder(ReferencePointer<SharedCriticalSection> lock) : lock_(std::move(lock)) {}
  // The first entry of exactly that name.
  ConfigValue Find(const std::u16string& name) const;
  void Append(std::u16string name, std::u16string value) { entries_.emplace_back(std::move(name), std::move(value)); }

 private:
  ReferencePointer<SharedCriticalSection> lock_;
  std::vector<std::pair<std::u16string, std::u16string>> entries_;
};

class ConfigurationFile : public ReferenceBaseClass<> {
 public:
  using Ptr = ReferencePointer<ConfigurationFile>;
  // Reads the default file; a missing program path raises SystemException.
  ConfigurationFile() : ConfigurationFile(std::u16string()) {}
  // An empty path is the default file; a missing or unreadable file is empty.
  explicit ConfigurationFile(const std::u16string& path);

  const std::u16string& FilePath() const { return path_; }
  ConfigValuesHolder::Ptr FindSection(const std::u16string& section) const;
  // Section path, "\", name; a path without "\" is section and name at once.
  ConfigValue GetValue(const std::u16string& path) const;
  static std::u16string DefaultPath();

 private:
  void ParseText(const std::string& text);

  std::u16string path_;
  std::map<std::u16string, ConfigValuesHolder::Ptr> sections_;
  ReferencePointer<SharedCriticalSection> lock_;
};

// From the process-wide file, read with the default name on first use.
ConfigValue GetConfigValue(const std::u16string& path);

}  // namespace Zantor
