#include "platform/dbi/registry/registry_error.h"

#include <cstdio>

namespace Zantor {

void RaiseNodeMissing(const std::string& name, const std::string& path) {
  throw EMrvRegistry("Node " + name + " does not exist in " + path, kRegistryNodeMissing);
}

void RaiseValueMissing(const std::string& name, const std::string& path) {
  throw EMrvRegistry("Value " + name + " does not exist in " + path, kRegistryValueMissing);
}

void RaiseCastError(const char* stored_type, const char* requested_type) {
  // The type names are short: the text fits the 256 bytes the message allows.
  char text[256];
  std::snprintf(text, sizeof text, "Cannot cast a value of %s to %s during read.", stored_type, requested_type);
  throw EMrvRegistry(text, kRegistryCastError);
}

}  // namespace Zantor
