// A parameter value of the tests' model: one of the type with every other
// field left empty.
#pragma once

#include <cstdint>

#include "dialogs/mirrane/model/parameter_variant.h"

namespace mrv_model_test {

inline MrvPLC::TPlcParameterVariant Variant(int32_t type) {
  TMrvParameterPlainInfo record{};
  record.ParameterType = type;
  return MrvPLC::TPlcParameterVariant(record);
}

}  // namespace mrv_model_test
