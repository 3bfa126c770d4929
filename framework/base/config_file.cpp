#include "framework/base/config_file.h"

#include <fstream>
#include <sstream>

#include "framework/base/auto_destroy.h"
#include "framework/base/module.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace Text {
std::u16string TrimW(const std::u16string& text) {
  auto trimmed = [](char16_t c) { return c >= 1 && c <= 32; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && trimmed(text[begin])) ++begin;
  while (end > begin && trimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
}  // namespace Text

ConfigValue ConfigValuesHolder::Find(const std::u16string& name) const {
  ScopedLock guard(lock_->Section());
  for (const auto& entry : entries_) {
    if (entry.first == name) return {1, entry.first, entry.second};
  }
  return {};
}

namespace {

// The text before the first "/".
std::u16string WithoutComment(const std::u16string& text) { return text.substr(0, text.find(u'/')); }

std::u16string SettingValue(const std::u16string& text) {
  std::u16string value = Text::TrimW(text);
  if (!value.empty() && (value[0] == u'"' || value[0] == u'\'')) {
    // A quoted value runs to its closing quote; a "/" inside belongs to it.
    const size_t close = value.find(value[0], 1);
    return close == std::u16string::npos ? value.substr(1) : value.substr(1, close - 1);
  }
  return Text::TrimW(WithoutComment(value));
}

size_t SectionLevel(const std::u16string& line) {
  size_t level = 0;
  while (level < line.size() &&
         (line[level] == u' ' || line[level] == u'\t' || line[level] == u'.' || line[level] == u'-')) {
    ++level;
  }
  return level;
}

}  // namespace

ConfigurationFile::ConfigurationFile(const std::u16string& path)
    : path_(path.empty() ? DefaultPath() : path), lock_(new SharedCriticalSection) {
  std::ifstream file(WideToUtf8(path_), std::ios::binary);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  ParseText(text.str());
}

std::u16string ConfigurationFile::DefaultPath() { return ModuleFileName(nullptr, kModulePath) + u".settings"; }

void ConfigurationFile::ParseText(const std::string& text) {
  std::vector<std::pair<std::u16string, size_t>> stack;
  ConfigValuesHolder::Ptr current;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::u16string line = Utf8ToWide(std::string_view(text).substr(start, end - start));
    start = end + 1;

    const size_t equals = line.find(u'=');
    if (equals != std::u16string::npos) {
      if (current) current->Append(Text::TrimW(line.substr(0, equals)), SettingValue(line.substr(equals + 1)));
      continue;
    }
    const std::u16string section = WithoutComment(line);
    const size_t level = SectionLevel(section);
    const std::u16string name = Text::TrimW(section);
    if (level == section.size() || name.empty()) continue;
    while (!stack.empty() && stack.back().second > level) stack.pop_back();
    if (!stack.empty() && stack.back().second == level) stack.pop_back();
    stack.emplace_back(name, level);

    std::u16string key;
    for (const auto& entry : stack) {
      if (!key.empty()) key += u'\\';
      key += entry.first;
    }
    ConfigValuesHolder::Ptr& holder = sections_[key];
    if (!holder) holder = ConfigValuesHolder::Ptr(new ConfigValuesHolder(lock_));
    current = holder;
  }
}

ConfigValuesHolder::Ptr ConfigurationFile::FindSection(const std::u16string& section) const {
  auto it = sections_.find(section);
  return it == sections_.end() ? ConfigValuesHolder::Ptr() : it->second;
}

ConfigValue ConfigurationFile::GetValue(const std::u16string& path) const {
  const size_t split = path.rfind(u'\\');
  const std::u16string section = split == std::u16string::npos ? path : path.substr(0, split);
  const std::u16string name = split == std::u16string::npos ? path : path.substr(split + 1);
  ConfigValuesHolder::Ptr holder = FindSection(section);
  return holder ? holder->Find(name) : ConfigValue{};
}

ConfigValue GetConfigValue(const std::u16string& path) {
  static AutoDestroyRefCountedObject<ConfigurationFile> file;
  return file.Instance()->GetValue(path);
}

}  // namespace Zantor
