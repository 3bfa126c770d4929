#include "actiondb/db_exception.h"

void DB_Raise(int32_t code) { throw DB_Exception(code); }

void DB_RaiseSystem(int err, const char* name) { RaiseSystemError(err, name ? name : ""); }

void DB_RaiseIndexOutOfRange() {
  throw EException("Collection error; index out of range!", -1, EXCEPTION_CATEGORY_LIST);
}
