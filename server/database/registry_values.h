// The server's registry values: the base library's helpers and the server's key.
#pragma once

#include <string>

#include "base/registry_values.h"

// The server's key: the product root followed by "TaviServer".
std::string ServerRegistryKey();
