#include "platform/dbi/exports/export_guard.h"

#include <string>

void RaiseInvalidParameter(const char* command, const char* parameter) {
  throw EDBI("Command '" + std::string(command) + "' called with invalid parameter '" + parameter + "'.", 0,
             kDBIClassInvalidParameter);
}
