#include "actiondb/db_exception.h"

#include <cstring>

void DB_Raise(int32_t code) { throw DB_Exception(code); }

void DB_RaiseSystem(int err, const char* name) { RaiseSystemError(err, name ? name : ""); }

void DB_RaiseIndexOutOfRange() {
  throw EException("Collection error; index out of range!", -1, EXCEPTION_CATEGORY_LIST);
}

const char* DB_ErrorTextOf(int32_t code, int32_t category) {
  if (category == EXCEPTION_CATEGORY_SYSTEM) {
    const char* text = strerrordesc_np(code);
    return text != nullptr ? text : "UNKNOWN SYSTEM ERROR";
  }
  return DB_ErrorText(code);
}

std::string DB_Describe(const EException& e) {
  std::string line = std::to_string(e.Code()) + " (" + DB_ErrorTextOf(e.Code(), e.Category()) + ")";
  std::string message = e.Message();
  // A system error's message is the name, a line feed and the system's text.
  if (e.Category() == EXCEPTION_CATEGORY_SYSTEM) message = message.substr(0, message.find('\n'));
  if (!message.empty() && message != " ") line += ", " + message;
  return line;
}
