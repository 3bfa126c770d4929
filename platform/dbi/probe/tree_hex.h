#pragma once

#include <cstdint>
#include <string>

#include "platform/dbi/registry/registry.h"

namespace zantor_probe {

// The file's hexadecimal bytes (white space ignored) loaded into the tree
// (tree_commands.cpp).
void LoadHexFile(Zantor::TPlxRegistry& tree, const std::string& path, uint32_t flags);
// The save of the path in hexadecimal.
std::string SavedHex(Zantor::TPlxRegistry& tree, const char* path, uint32_t flags);

}  // namespace zantor_probe
