/*
 * Builds the exceptions of the database interface in one place, so that callers pass just the
 * varying part and the text, code and class stay uniform.
 */
#include "platform/dbi/data/dbi_errors.h"

void RaiseNotImplemented(const std::string& name) {
  throw EDBI("Command not implemented: " + name, 0, kDBIClassNotImplemented);
}

void RaiseServerConnectionRequired() { throw EDBI(kTextServerRequired, 0, kDBIClassServerRequired); }

void RaiseSqlError(int32_t code, const std::string& text) { throw EDBISqlError(text, code); }

// The one raiser here that can return: 0 and positive results pass, while -5 raises with code -5
// and the text "SQL server error: -5".
void RaiseSqlResult(int32_t hresult) {
  if (hresult < 0) throw EDBISqlError("SQL server error: " + std::to_string(hresult), hresult);
}

void RaiseEDBI(const std::string& message, int32_t code) { throw EDBI(message, code, kDBIClassDataSet); }

void RaiseEDBIW(const std::u16string& message) { throw EDBI(message, kFieldNotFound, kDBIClassDataSet); }

void RaiseInvalidParameter(const char* command, const char* parameter) {
  throw EDBI("Command '" + std::string(command) + "' called with invalid parameter '" + parameter + "'.", 0,
             kDBIClassInvalidParameter);
}

void RaiseTooManyBookmarkTables() {
  throw Zantor::ZantorException("Too many bookmark tables. Implementation limit exceeded.", 0, 0);
}
