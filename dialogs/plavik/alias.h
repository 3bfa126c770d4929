// The library's second name of an export: the same function, also exported
// under the family name of the recording-product dialogs. Used in the unit
// that defines the function.
#pragma once

#define PLXACTDLGS_ALIAS(second_name, target) \
  extern "C" __typeof__(target) second_name __attribute__((alias(#target), visibility("default")))
