#include "server/database/registry_values.h"

std::string ServerRegistryKey() { return std::string(GetProductRegistryRoot()) + "TaviServer"; }
