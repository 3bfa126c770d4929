// The owner of configured resources: a login of the system (a device interface,
// or the setup's own server interface) with its 64-bit user id. Resources hold
// a counted reference on their owner.
#pragma once

#include <cstdint>

#include "base/reference_object.h"

class TSetupRessources;

class TRessourceOwner : public CReferenceObject {
 public:
  ~TRessourceOwner() override = default;

  // The user id: the owner's number and bus address.
  virtual int64_t GetUserID() const = 0;
  // The setup whose lists the owner's resources and links join; none for an
  // owner that belongs to no setup.
  virtual TSetupRessources* GetOwnerSetup() const { return nullptr; }

 protected:
  TRessourceOwner() = default;
};
