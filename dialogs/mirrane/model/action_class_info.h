// The action classes of the recording product, as MrvActions lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/mirrane/model/name_strings.h"

namespace MrvPLC {

struct TPlcActionClassInfo {
  int32_t number = 0;
  TPlcNameStrings names;
};

struct TPlcActionClassInfoList {
  // Every class, in MrvActions' order.
  TPlcActionClassInfoList();

  std::vector<TPlcActionClassInfo> classes;
};

}  // namespace MrvPLC
