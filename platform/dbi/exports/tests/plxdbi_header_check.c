/* The public header as a C program sees it. */
#include "platform/dbi/include/PlxDBI.h"

int plxdbi_header_check(void) {
  TPlxDBIErrorInfo info = {0};
  TPlxDBIStringCallbackW callback = 0;
  return PlxDBIGetLastError(&info) && callback == 0 ? PlxDBIInterfaceVersion() : 0;
}
