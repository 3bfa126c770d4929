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

// A list export over an entry's child list: the parent looked up by the
// list operation (a setup member or a function of the setup), the list handed
// to the callback with reset.
template <class List>
bool EntryListExport(const char* export_name, uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* parent,
                     void* user, int32_t* result, List list) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    TPlxGuidCallbackReceiver receiver(callback, user, true);
    return std::invoke(list, static_cast<CPlxCommonRegistry&>(setup), IdArgument(call, parent, "ParentID"),
                       receiver);
  });
}
