#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// The errors of the PLC client: class 1008, the code, no description. The
// server answers its commands with the same codes.

namespace PlxPLC {

inline constexpr int32_t kPLCExceptionClass = 1008;

// Codes.
inline constexpr int32_t kNotImplementedYet = 1;
inline constexpr int32_t kWrongParameter = 2;
inline constexpr int32_t kWrongAction = 3;
inline constexpr int32_t kUnknownAction = 4;
inline constexpr int32_t kCallbackAlreadyInstalled = 5;
inline constexpr int32_t kCallbackNotInstalled = 6;
inline constexpr int32_t kBufferTooSmall = 7;
inline constexpr int32_t kWrongStructureSize = 8;
inline constexpr int32_t kWrongNotificationType = 9;
inline constexpr int32_t kWrongDataTransfered = 10;

// The texts the client raises instead of the table's.
inline constexpr char16_t kTextCallbackNotSpecified[] = u"callback function not specified";  // code 2
inline constexpr char16_t kTextCallbackNotInstalled[] = u"callback not installed";           // code 6
inline constexpr char16_t kTextPullCallbackRequired[] = u"pull callback required";           // code 6

// The code's text: 1 "Not implemented yet" to 10 "Wrong data transfered",
// any other "Unknown exception from server".
std::u16string ErrorText(int32_t code);

class PlxPLCException : public Zantor::ZantorException {
 public:
  // The text of the code.
  explicit PlxPLCException(int32_t code);
  PlxPLCException(const std::u16string& message, int32_t code);
};

}  // namespace PlxPLC
