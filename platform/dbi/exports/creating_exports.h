#pragma once

#include <fcntl.h>

#include <cstdint>

#include "compat/win_error.h"
#include "framework/base/exception.h"

// Checks of the exports that create an object over a file.

// A null out handle is refused: the new object could never be destroyed.
inline void RequireOutHandle(const uint32_t* handle, const char* export_name) {
  if (handle == nullptr) Zantor::ThrowInvalidParameter("Handle", export_name);
}

// A descriptor that is not open is refused (system error 6) before anything owns it.
inline void RequireOpenDescriptor(int32_t descriptor, const char* export_name) {
  if (fcntl(descriptor, F_GETFD) < 0) Zantor::ThrowSystemError(compat::kErrorInvalidHandle, export_name);
}
