#pragma once

#include <string>

// The bridge's debug output: source "PLX".

namespace Plx {

void LogInfo(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);

}  // namespace Plx
