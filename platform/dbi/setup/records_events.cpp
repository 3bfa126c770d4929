// Argument helpers of the event and alarm record exports.
#include "platform/dbi/setup/records_events.h"

#include "framework/base/exception.h"

void RaiseNullArgument(const ExportCall& call, const char* parameter) {
  Zantor::ThrowInvalidParameter(parameter, call.ExportName());
}

const char16_t* TextArgument(const ExportCall& call, const char16_t* text, const char* parameter) {
  if (text == nullptr) RaiseNullArgument(call, parameter);
  return text;
}
