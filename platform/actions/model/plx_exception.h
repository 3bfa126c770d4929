#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// The exception that the action model raises itself: class 1008, no description.

namespace PlxPLC {

inline constexpr int32_t kPlxExceptionClass = 1008;
// Error codes.
inline constexpr int32_t kPlxErrorInvalidHandle = 1;        // a null handle
inline constexpr int32_t kPlxErrorNoResourceParameter = 2;  // no parameter takes a video input, output or contact
inline constexpr int32_t kPlxErrorWrongAction = 3;          // "Wrong decode method", wrong action for a conversion
inline constexpr int32_t kPlxErrorBufferTooSmall = 7;       // "buffer too small"
inline constexpr int32_t kPlxErrorStructureSize = 8;        // wrong structure size

class PlxPLCException : public Zantor::ZantorException {
 public:
  PlxPLCException(const std::u16string& message, int32_t code)
      : Zantor::ZantorException(message, code, kPlxExceptionClass, std::string()) {}
};

}  // namespace PlxPLC
