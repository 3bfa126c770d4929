/* The public header as a C program sees it. */
#include "platform/dbi/include/PlxDBI.h"

/* Compiles the public header as C and calls a few exports with its types, constants and callback
   pointers; a failed check makes either function return 0. */
int plxdbi_header_check(void) {
  TPlxDBIErrorInfo info = {0};
  TPlxDBIStringCallbackW callback = 0;
  return PlxDBIGetLastError(&info) && callback == 0 ? PlxDBIInterfaceVersion() : 0;
}

int plxdbi_header_check_date_time(void) {
  SYSTEMTIME time = {2024, 3, 0, 5, 12, 0, 5, 250};
  TIME_ZONE_INFORMATION zone = {0};
  TPlxDBIBlobCallback blob = 0;
  int16_t bias = 0;
  char text[64];
  int32_t written = 0;
  zone.Bias = -60;
  /* Without the 250 milliseconds, date and time take 19 characters. */
  return blob == 0 && PlxZantorDateTime_CalcTzBias(&bias, 1, 0, &zone) &&
         PlxZantorDateTime_SystemTimeToStrA(text, (int32_t)sizeof text, &written, &time,
                                            dtsmDashFormat | dtsmNoMilliseconds) && written == 19;
}
