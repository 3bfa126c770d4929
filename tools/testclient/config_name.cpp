#include "tools/testclient/config_name.h"

#include "compat/utf8.h"

namespace {

constexpr std::string_view kConfigPrefix = "/CONFIG:";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Without the control characters and blanks at both ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ConfigurationName(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !StartsWithIgnoringCase(arguments.front(), kConfigPrefix)) return {};
  std::string_view name = std::string_view(arguments.front()).substr(kConfigPrefix.size());
  name = Trimmed(compat::Utf8Prefix(name, kConfigArgumentLimit));
  const size_t room = kSubKeyNameLimit - kDefaultSubKeyName.size() - 1;  // "_" before the name
  return std::string(Trimmed(compat::Utf8Prefix(name, room)));
}

std::string SettingsSubKeyName(std::string_view configurationName) {
  std::string name(kDefaultSubKeyName);
  if (!configurationName.empty()) {
    name += '_';
    name += configurationName;
  }
  return name;
}
