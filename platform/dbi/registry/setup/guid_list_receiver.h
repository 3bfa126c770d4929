#pragma once

#include "framework/base/guid.h"

// The caller's side of a GUID list that the setup object hands out (the list
// objects behind the registry handles' list exports implement it).

class TPlxGuidListReceiver {
 public:
  virtual ~TPlxGuidListReceiver() = default;
  // Once per list, after every value the list is ordered by was read and
  // before the first GUID.
  virtual void BeginList() = 0;
  // The GUID is valid only during the call.
  virtual void AddGuid(const Zantor::Guid& guid) = 0;
};
