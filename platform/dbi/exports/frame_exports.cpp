// The exports of the frame: the last error and the interface version.
#include "platform/dbi/exports/last_error.h"
#include "platform/dbi/include/PlxDBI.h"

extern "C" {

PLXDBI_API bool PlxDBIGetLastError(TPlxDBIErrorInfo* info) {
  try {
    // A thread without a record has had no error; none is made here.
    return ReadPendingError(FindThreadLastError(), info);
  } catch (...) {
    return false;
  }
}

PLXDBI_API int32_t PlxDBIInterfaceVersion() {
  return PLXDBI_INTERFACE_VERSION;
}

}  // extern "C"
