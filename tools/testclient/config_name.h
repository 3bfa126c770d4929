// The settings sub-key name of the test client: "TaviApiTestClient", or with
// "_" and the configuration name that a first argument "/CONFIG:<name>" gives,
// so that differently configured instances keep their own settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kDefaultSubKeyName = "TaviApiTestClient";
// Bytes of the sub-key name, the configuration name's part included.
inline constexpr size_t kSubKeyNameLimit = 127;
// Bytes after "/CONFIG:" that count.
inline constexpr size_t kConfigArgumentLimit = 256;

// The configuration name of the program's arguments (after the program's own
// name): only the first argument counts, when it starts with "/CONFIG:" in any
// case; of what follows, the first 256 bytes without blanks around them, cut
// (never inside a UTF-8 sequence) so that the sub-key name stays within its
// 127 bytes. Empty for none.
std::string ConfigurationName(const std::vector<std::string>& arguments);

// The sub-key name of a configuration name ("" the default).
std::string SettingsSubKeyName(std::string_view configurationName);
