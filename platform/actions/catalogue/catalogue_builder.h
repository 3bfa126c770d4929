#pragma once

#include "platform/actions/model/catalogue.h"

namespace PlxPLC {

// Fills `catalogue` with the built-in classes, actions, GeneralEventInfo,
// generic parameters, enumeration types and values, in this order. Whatever an
// operation raises passes on; entries filed before stay filed.
void BuildActionCatalogue(TPlxActionCatalogue& catalogue);

}  // namespace PlxPLC
