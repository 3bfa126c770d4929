#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

// The registry objects of template commands, looked up after the commands'
// sizes were checked and held until the export returns.
class HeldTemplates {
 public:
  // EMrvRegistry 1000 for wrong sizes, "Invalid handle value" for an unknown
  // registry handle.
  HeldTemplates(const TTemplateCommand* commands, uint32_t count);
  // The held objects by handle, null for a handle that is not held.
  TemplateObjectOf ObjectOf() const;

 private:
  std::vector<std::pair<uint32_t, Zantor::ReferencePointer<CPlxClientSetup>>> held_;
};
