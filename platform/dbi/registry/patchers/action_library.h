#pragma once

#include <cstdint>

#include "platform/actions/include/plx_actions.h"

// The three calls of libPlxActions.so that the action patchers use.
struct TPlxActionLibraryCalls {
  PlxAction* (*CreateIPlxMatchActionFromTextBuffer)(const char16_t* text, int32_t length);
  int32_t (*GetNumberOfActionParameters)(int32_t action_code);
  bool (*GetActionParameterInfo)(TPlavikParameterPlainInfo* record, int32_t action_code, int32_t index);
};

// Loads libPlxActions.so at the first call (from HALCYRA_LIB_DIR when that is
// set, else from the folder of the library or program holding this code) and
// binds its calls once under a lock; the library then stays loaded. Without
// the library, or with a call missing, raises the framework exception (class
// 0, code 0) "PlxActions library not available: " + the loader's text; a
// later call tries again.
const TPlxActionLibraryCalls& PlxActionLibrary();
