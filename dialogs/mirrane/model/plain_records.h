// The catalogue enumerations' shape, shared with the platform action dialogs.
#pragma once

#include "dialogs/common/enumerated_records.h"

namespace MrvPLC {

using ::EnumeratedRecords;

}  // namespace MrvPLC
