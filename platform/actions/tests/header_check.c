/* The public header as a C program sees it. */
#include "platform/actions/include/plx_actions.h"

PLX_STATIC_ASSERT(sizeof(TPlxValueType) == 4, "TPlxValueType");
PLX_STATIC_ASSERT(pvtDataSet == 12, "value type codes");
