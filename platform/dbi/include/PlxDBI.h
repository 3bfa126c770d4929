/* libPlxDBI.so: the platform database interface.
 *
 * Every export returns a one-byte boolean (true on success) unless its section
 * says otherwise. On failure the calling thread's last error is set and can be
 * read with PlxDBIGetLastError. Handles are 32-bit values, never 0 for a live
 * object. Records that begin with a Size field are checked against it first.
 * Texts leave the library only through string callbacks: exports ending in A
 * take and give 8-bit text in the system code page (UTF-8), those ending in W
 * UTF-16. */
#ifndef PLXDBI_H
#define PLXDBI_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#define PLXDBI_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define PLXDBI_STATIC_ASSERT static_assert
extern "C" {
#else
#define PLXDBI_STATIC_ASSERT _Static_assert
#endif

/* ---- Frame: last error, interface version, string callbacks ---- */

#define PLXDBI_INTERFACE_VERSION 0x10000

/* The calling thread's last error. The texts are not copied: the pointers
 * stay valid while the thread lives and their contents change with the
 * thread's next failing export. */
typedef struct TPlxDBIErrorInfo {
  int32_t ErrorClass;
  int32_t ErrorCode;
  const char* ClassName;    /* run-time class name of the error */
  const char* Message;      /* 8-bit message */
  const char16_t* MessageW; /* the same message in UTF-16 */
  const char* Description;
} TPlxDBIErrorInfo;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDBIErrorInfo) == 40, "TPlxDBIErrorInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDBIErrorInfo, ErrorCode) == 4, "TPlxDBIErrorInfo.ErrorCode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDBIErrorInfo, ClassName) == 8, "TPlxDBIErrorInfo.ClassName");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDBIErrorInfo, Message) == 16, "TPlxDBIErrorInfo.Message");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDBIErrorInfo, MessageW) == 24, "TPlxDBIErrorInfo.MessageW");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDBIErrorInfo, Description) == 32, "TPlxDBIErrorInfo.Description");

/* A text result: called once on the calling thread before the export returns,
 * with the caller's user value, the characters (valid only during the call)
 * and their number without a terminating NUL. */
typedef void (*TPlxDBIStringCallbackA)(void* user, const char* text, int32_t length);
typedef void (*TPlxDBIStringCallbackW)(void* user, const char16_t* text, int32_t length);

/* True and `info` filled while the thread's last export failed; false and
 * `info` untouched otherwise. Does not clear the error. */
PLXDBI_API bool PlxDBIGetLastError(TPlxDBIErrorInfo* info);
/* PLXDBI_INTERFACE_VERSION. */
PLXDBI_API int32_t PlxDBIInterfaceVersion(void);

#ifdef __cplusplus
}
#endif

#endif
