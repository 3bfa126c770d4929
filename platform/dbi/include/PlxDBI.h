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

/* ---- Utility exports ---- */

/* A byte result: called once with the caller's user value, the first byte and
 * the position one past the last byte (valid only during the call). */
typedef void (*TPlxDBIBlobCallback)(void* user, const uint8_t* first, const uint8_t* end);

/* Encoding modes of the password encoders (the low byte of `mode` counts):
 * 0 bound to the machine ("M..."), 1 bound to the user ("U..."), 2 and above
 * portable ("N..."). The plug-in password encoders take 0 and 1 only. */
#define PLXDBI_ENCODE_MACHINE 0
#define PLXDBI_ENCODE_USER 1
#define PLXDBI_ENCODE_PORTABLE 2

/* The system text of an error number: "<text> [ErrorCode #<code>] in
 * <location>", or "...]" without a location. */
PLXDBI_API bool PlxDBI_SystemErrorAsStringA(uint32_t code, const char* location, TPlxDBIStringCallbackA callback,
                                            void* user);
PLXDBI_API bool PlxDBI_SystemErrorAsStringW(uint32_t code, const char* location, TPlxDBIStringCallbackW callback,
                                            void* user);
/* A negative length converts up to the terminating NUL; a null text or a
 * length of 0 gives the empty text. */
PLXDBI_API bool PlxDBI_WideToAnsiString(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                        int32_t length);
PLXDBI_API bool PlxDBI_AnsiToWideString(TPlxDBIStringCallbackW callback, void* user, const char* text,
                                        int32_t length);
/* One-way password encodings: the text's SHA-512 under Blowfish with the key
 * (no key or a key length of 0: the default key), then as the mode says. */
PLXDBI_API bool PlxDBI_EncodeStringA(TPlxDBIStringCallbackA callback, void* user, const char* text, int32_t length,
                                     const void* key, int32_t key_length, int32_t mode);
PLXDBI_API bool PlxDBI_EncodeStringW(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                     int32_t length, const void* key, int32_t key_length, int32_t mode);
/* 128 lower-case hexadecimal digits: of the SHA-512, under Blowfish only with a key. */
PLXDBI_API bool PlxDBI_InternalEncodeStringW(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                             int32_t length, const void* key, int32_t key_length);
/* Reversible plug-in password records (UTF-8 text inside). */
PLXDBI_API bool PlxDBI_EncodePluginPassword(TPlxDBIBlobCallback callback, void* user, const char* text,
                                            int32_t length, int32_t mode);
PLXDBI_API bool PlxDBI_EncodePluginPasswordW(TPlxDBIBlobCallback callback, void* user, const char16_t* text,
                                             int32_t length, int32_t mode);
/* A record that does not open gives the empty text, and the export succeeds. */
PLXDBI_API bool PlxDBI_DecodePluginPasswordUTF8(TPlxDBIStringCallbackA callback, void* user, const void* blob,
                                                int32_t blob_length);
PLXDBI_API bool PlxDBI_DecodePluginPasswordW(TPlxDBIStringCallbackW callback, void* user, const void* blob,
                                             int32_t blob_length);
/* Outside the last error. A null buffer asks for the length only (and is
 * true); the buffer is not checked against it. Decoding skips CR and LF, ends
 * at the first "=" and at a character outside the alphabet, which makes the
 * result false when a buffer is given. Encode is false only when the text's
 * length does not fit an int32. */
PLXDBI_API bool PlxDBI_Base64Encode(const void* data, int32_t length, char* buffer, int32_t* text_length);
PLXDBI_API bool PlxDBI_Base64Decode(const char* text, int32_t length, void* buffer, int32_t* byte_count);
/* Outside the last error. `process` is a process id, 0 the own process; only
 * the own process can be changed. */
PLXDBI_API bool PlxDBI_SetProcessPrivilege(const char* name, bool enable, int32_t process);
PLXDBI_API bool PlxDBI_SetProcessPrivilegeW(const char16_t* name, bool enable, int32_t process);
/* Gives back an address that an export handed out; null is true. */
PLXDBI_API bool PlxDBI_ReleaseReference(const void* pointer);
PLXDBI_API bool PlxDBI_TestFunction(void);

/* ---- Date and time ---- */

/* The calendar record: 16 bytes. */
typedef struct SYSTEMTIME {
  uint16_t Year;
  uint16_t Month;
  uint16_t DayOfWeek; /* 0 Sunday */
  uint16_t Day;
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
  uint16_t Milliseconds;
} SYSTEMTIME;
PLXDBI_STATIC_ASSERT(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME size");

/* A time-zone: biases in minutes with UTC = local time + bias. A transition
 * with a year is that instant; with year 0 it is a rule: month, DayOfWeek,
 * Day 1-4 for the first to fourth such weekday or 5 for the last one, and the
 * local time of day. Month 0 in either transition: no daylight saving time.
 * 172 bytes. */
typedef struct TIME_ZONE_INFORMATION {
  int32_t Bias;
  char16_t StandardName[32];
  SYSTEMTIME StandardDate;
  int32_t StandardBias;
  char16_t DaylightName[32];
  SYSTEMTIME DaylightDate;
  int32_t DaylightBias;
} TIME_ZONE_INFORMATION;
PLXDBI_STATIC_ASSERT(sizeof(TIME_ZONE_INFORMATION) == 172, "TIME_ZONE_INFORMATION size");
PLXDBI_STATIC_ASSERT(offsetof(TIME_ZONE_INFORMATION, StandardDate) == 68, "TIME_ZONE_INFORMATION.StandardDate");
PLXDBI_STATIC_ASSERT(offsetof(TIME_ZONE_INFORMATION, StandardBias) == 84, "TIME_ZONE_INFORMATION.StandardBias");
PLXDBI_STATIC_ASSERT(offsetof(TIME_ZONE_INFORMATION, DaylightDate) == 152, "TIME_ZONE_INFORMATION.DaylightDate");
PLXDBI_STATIC_ASSERT(offsetof(TIME_ZONE_INFORMATION, DaylightBias) == 168, "TIME_ZONE_INFORMATION.DaylightBias");

/* TZantorDateTimeStrMode: the low byte, flags and the format field. */
typedef uint32_t TZantorDateTimeStrMode;
enum {
  dtsmModeMask = 0xFF,
  dtsmDateTime = 0x0,
  dtsmDate = 0x1,
  dtsmTime = 0x2,
  dtsmLongDate = 0x100,      /* locale format */
  dtsmNoSeconds = 0x200,
  dtsmWeekdayName = 0x400,   /* locale format: the abbreviated weekday name for the date */
  dtsmNoMilliseconds = 0x800,
  dtsmOmitZeroParts = 0x1000, /* zero milliseconds, and zero seconds with them, left out */
  dtsmQuoted = 0x2000,
  dtsmFormatMask = 0xFF0000,
  dtsmLocaleFormat = 0x00000,
  dtsmSlashFormat = 0x10000, /* 2024/03/05 12:00:05,250 in double quotes */
  dtsmDashFormat = 0x20000   /* 2024-03-05 12:00:05.250 in apostrophes */
};

/* Precision of a parsed text. */
#define PLXDBI_PRECISION_MILLISECONDS 0
#define PLXDBI_PRECISION_SECONDS 1
#define PLXDBI_PRECISION_MINUTES 2
#define PLXDBI_PRECISION_DATE 3

/* The bias at a time in milliseconds since 1601 (mode 1: UTC, else local
 * time); a null zone is the machine's zone (TZ, /etc/localtime). */
PLXDBI_API bool PlxZantorDateTime_CalcTzBias(int16_t* bias, int32_t mode, uint64_t time,
                                             const TIME_ZONE_INFORMATION* zone);
/* "2024/03/05 12:00:05,250", "2024-03-05T12:00", ...; with `consumed` the
 * text may go on after the date and time. */
PLXDBI_API bool PlxZantorDateTime_SQLStrToSystemTimeA(SYSTEMTIME* time, const char* text, int32_t* consumed,
                                                      int32_t* precision);
PLXDBI_API bool PlxZantorDateTime_SQLStrToSystemTimeW(SYSTEMTIME* time, const char16_t* text, int32_t* consumed,
                                                      int32_t* precision);
/* Sizes and counts in characters; `written` without the terminating NUL. */
PLXDBI_API bool PlxZantorDateTime_SystemTimeToStrA(char* buffer, int32_t size, int32_t* written,
                                                   const SYSTEMTIME* time, TZantorDateTimeStrMode mode);
PLXDBI_API bool PlxZantorDateTime_SystemTimeToStrW(char16_t* buffer, int32_t size, int32_t* written,
                                                   const SYSTEMTIME* time, TZantorDateTimeStrMode mode);
/* The prefix, then "+hh:mm" (bias 0 and below) or "-hh:mm"; the low 16 bits of `bias` count. */
PLXDBI_API bool PlxZantorDateTime_BiasToStrA(char* buffer, int32_t size, int32_t* written, int32_t bias,
                                             const char* prefix);
PLXDBI_API bool PlxZantorDateTime_BiasToStrW(char16_t* buffer, int32_t size, int32_t* written, int32_t bias,
                                             const char16_t* prefix);
/* "[UTC|GMT] [+|-]hh:mm": "+05:30" gives -330. */
PLXDBI_API bool PlxZantorDateTime_StrToBiasA(int16_t* bias, const char* text, int32_t* consumed);
PLXDBI_API bool PlxZantorDateTime_StrToBiasW(int16_t* bias, const char16_t* text, int32_t* consumed);
PLXDBI_API bool PlxZantorDateTime_EasterSunday(uint32_t year, int32_t* month, int32_t* day);
/* Weekdays 0 (Sunday) to 6; only the low byte of a weekday counts. */
PLXDBI_API bool PlxZantorDateTime_DateFromDateOffset(int32_t year, int32_t month, int32_t day, int32_t offset,
                                                     int32_t* new_year, int32_t* new_month, int32_t* new_day,
                                                     bool* result);
/* n 0-3: the first to fourth such weekday, 4 the last; above 4 the result is false. */
PLXDBI_API bool PlxZantorDateTime_WeekdayNInMonth(int32_t year, int32_t month, int32_t n, int32_t weekday,
                                                  int32_t* day, bool* result);
/* n > 0: the n-th such weekday after the date, n < 0 before it, then `offset`
 * days more; n 0 makes the result false. */
PLXDBI_API bool PlxZantorDateTime_WeekdayNBeforeAfterDate(int32_t year, int32_t month, int32_t day, int32_t n,
                                                          int32_t weekday, int32_t offset, int32_t* new_year,
                                                          int32_t* new_month, int32_t* new_day, bool* result);

#ifdef __cplusplus
}
#endif

#endif
