#pragma once

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/registry/setup/common_registry.h"

// The counted setup objects. A new object has the count 0 until its creator
// adds the first reference; the release that reaches 0 destroys it on the
// releasing thread. Copies are forbidden.

class CPlxHardwareRegistry : public CPlxCommonRegistry,
                             public virtual Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass> {
 public:
  CPlxHardwareRegistry() = default;
  explicit CPlxHardwareRegistry(const Zantor::Guid* root_guid) : CPlxCommonRegistry(root_guid) {}

 protected:
  ~CPlxHardwareRegistry() override = default;
};

// The base of the setup objects that callers hold.
class CPlxSetupBase : public CPlxHardwareRegistry {
 public:
  CPlxSetupBase() = default;
  explicit CPlxSetupBase(const Zantor::Guid* root_guid) : CPlxHardwareRegistry(root_guid) {}

 protected:
  ~CPlxSetupBase() override = default;
};
