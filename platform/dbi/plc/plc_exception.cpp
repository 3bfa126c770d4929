/*
 * Builds PLC exceptions: a code alone takes its text from a fixed table, and both constructors
 * hand the base class the PLC class number.
 */
#include "platform/dbi/plc/plc_exception.h"

namespace PlxPLC {

std::u16string ErrorText(int32_t code) {
  static const char16_t* const kTexts[] = {
      u"Not implemented yet",        u"Wrong parameter",        u"Wrong action",     u"Unknown action",
      u"Callback already installed", u"Callback not installed", u"Buffer too small", u"Wrong structure size",
      u"Wrong notification type",    u"Wrong data transfered",
  };
  if (code < kNotImplementedYet || code > kWrongDataTransfered) return u"Unknown exception from server";
  // Entries stand in code order from 1, so code 6 reads entry 5, "Callback not installed".
  return kTexts[code - kNotImplementedYet];
}

PlxPLCException::PlxPLCException(int32_t code) : PlxPLCException(ErrorText(code), code) {}

PlxPLCException::PlxPLCException(const std::u16string& message, int32_t code)
    : Zantor::ZantorException(message, code, kPLCExceptionClass, std::string()) {}

}  // namespace PlxPLC
