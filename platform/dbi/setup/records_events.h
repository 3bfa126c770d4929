#pragma once

#include <cstdint>
#include <functional>

#include "platform/dbi/setup/records_shape.h"

// Argument helpers of the event and alarm record exports.

// A text argument that must be given: null raises the framework's
// invalid-parameter error (class 1) naming it, before anything is written.
const char16_t* TextArgument(const ExportCall& call, const char16_t* text, const char* parameter);

[[noreturn]] void RaiseNullArgument(const ExportCall& call, const char* parameter);

// An in/out number or a number passed by pointer: null raises as above.
template <class T>
T& ValueArgument(const ExportCall& call, T* value, const char* parameter) {
  if (value == nullptr) RaiseNullArgument(call, parameter);
  return *value;
}

// The caller's text callback where it has a user value, else none (the
// setup object's action reader looks at the function alone).
inline TPlxDBIStringCallbackW CallbackFor(TPlxDBIStringCallbackW callback, void* user) {
  return user != nullptr ? callback : nullptr;
}
