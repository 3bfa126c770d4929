/*
 * Formats an exception, or the lack of a known one, together with the operation it interrupted,
 * and sends the text as one debug line.
 */
#include "platform/dbi/backup/bw_error_out.h"

#include "framework/base/debug_out.h"

std::string BWErrorText(const char* exception_text, const char* operation) {
  std::string text = exception_text != nullptr ? std::string(exception_text) + " in " : "Unknown exception occured in ";
  // A null operation leaves the text ending in "in ".
  return text + (operation != nullptr ? operation : "");
}

void BWErrorOut(const std::exception& error, const char* operation) {
  Zantor::DebugOut line(kBWErrorSource, kBWErrorLevel);
  line << BWErrorText(error.what(), operation);
}

void BWErrorOut(const char* operation) {
  Zantor::DebugOut line(kBWErrorSource, kBWErrorLevel);
  line << BWErrorText(nullptr, operation);
}
