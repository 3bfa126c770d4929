// The exports of the frame: the last error and the interface version.
#include "platform/dbi/exports/last_error.h"
#include "platform/dbi/include/PlxDBI.h"

extern "C" {

PLXDBI_API bool PlxDBIGetLastError(TPlxDBIErrorInfo* info) {
  try {
    // A thread without a record has had no error; none is made here.
    const TLastError* record = FindThreadLastError();
    if (record == nullptr || record->set_flag != 1 || info == nullptr) return false;
    info->ErrorClass = record->error_class;
    info->ErrorCode = record->error_code;
    info->ClassName = record->class_name;
    info->Message = record->ansi_message;
    info->MessageW = record->wide_message;
    info->Description = record->description;
    return true;
  } catch (...) {
    return false;
  }
}

PLXDBI_API int32_t PlxDBIInterfaceVersion() {
  return PLXDBI_INTERFACE_VERSION;
}

}  // extern "C"
