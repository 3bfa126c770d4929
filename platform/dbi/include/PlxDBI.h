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

/* ---- Video export: PlxMpegExport_ ---- */

/* A sequence of an export file. Size must be at least sizeof; the pointers
 * are read while StartSequence runs (the text and key are copied). */
typedef struct TMpegExportSequenceParams {
  uint32_t Size;
  uint32_t Reserved0;
  uint32_t ExportType;    /* 0 MPEG-2; 1, 2, 3, 5, 6 the media processor's encoder; 4 signed H.264/HEVC */
  uint32_t EncoderMode;   /* handed to the encoder */
  uint32_t Width;
  uint32_t Height;        /* lines; 480 and 240 are NTSC, 288 and less one field */
  int32_t Quality;        /* the MPEG-2 writer codes with 112 - Quality */
  uint32_t EncoderOption; /* handed to the encoder */
  double FrameRate;       /* frames per second, handed to the encoder */
  uint8_t EncoderFlag;
  uint8_t Authenticity;   /* non-zero: the output is made verifiable */
  uint8_t Reserved1[6];
  const char* UserText;   /* NUL-terminated text embedded into the output, or NULL */
  const void* SigningKey; /* the 708-byte RSA private key record, or NULL */
} TMpegExportSequenceParams;
PLXDBI_STATIC_ASSERT(sizeof(TMpegExportSequenceParams) == 64, "TMpegExportSequenceParams size");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, ExportType) == 8, "TMpegExportSequenceParams.ExportType");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, FrameRate) == 32, "TMpegExportSequenceParams.FrameRate");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, EncoderFlag) == 40, "TMpegExportSequenceParams.EncoderFlag");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, Authenticity) == 41, "TMpegExportSequenceParams.Authenticity");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, UserText) == 48, "TMpegExportSequenceParams.UserText");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportSequenceParams, SigningKey) == 56, "TMpegExportSequenceParams.SigningKey");

/* One picture. ImageKind (MPEG-2 writer only): 0 raw 4:2:0 planes of 704
 * samples a line, 1 an MPEG-2 intra frame, 2 a predicted frame, 3 packed
 * media records at Plane0; DataSize is the length of the data at Plane0. */
typedef struct TMpegExportImageParams {
  uint32_t Size;
  uint32_t Reserved0;
  uint32_t ImageKind;
  uint32_t DataSize;
  uint8_t Reserved1[8];
  const void* Plane0;
  const void* Plane1;
  const void* Plane2;
  int32_t PictureValue;
  int64_t Time;     /* milliseconds */
  int64_t NextTime; /* when the next picture follows, milliseconds */
} TMpegExportImageParams;
PLXDBI_STATIC_ASSERT(sizeof(TMpegExportImageParams) == 72, "TMpegExportImageParams size");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, ImageKind) == 8, "TMpegExportImageParams.ImageKind");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, DataSize) == 12, "TMpegExportImageParams.DataSize");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, Plane0) == 24, "TMpegExportImageParams.Plane0");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, Plane1) == 32, "TMpegExportImageParams.Plane1");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, Plane2) == 40, "TMpegExportImageParams.Plane2");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, PictureValue) == 48, "TMpegExportImageParams.PictureValue");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, Time) == 56, "TMpegExportImageParams.Time");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportImageParams, NextTime) == 64, "TMpegExportImageParams.NextTime");

/* What PutImageEx reports; it writes the fields from FileSize on. */
typedef struct TMpegExportInfo {
  uint32_t Size;
  uint32_t Reserved0;
  int64_t FileSize;
  int64_t FrameCount;    /* the writer's counter after the picture */
  uint64_t Duration;     /* FrameCount x FrameDuration, truncated */
  double FrameDuration;  /* milliseconds per counter step */
} TMpegExportInfo;
PLXDBI_STATIC_ASSERT(sizeof(TMpegExportInfo) == 40, "TMpegExportInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportInfo, FileSize) == 8, "TMpegExportInfo.FileSize");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportInfo, FrameCount) == 16, "TMpegExportInfo.FrameCount");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportInfo, Duration) == 24, "TMpegExportInfo.Duration");
PLXDBI_STATIC_ASSERT(offsetof(TMpegExportInfo, FrameDuration) == 32, "TMpegExportInfo.FrameDuration");

/* A new export file (write access, no sharing, always a new file; the flags
 * and attributes beyond that are not used); *handle is 0 on failure. */
PLXDBI_API bool PlxMpegExport_CreateByFileName(uint32_t* handle, const char16_t* fileName, uint32_t flagsAndAttributes);
/* An export over an open file descriptor, which the export owns and closes. */
PLXDBI_API bool PlxMpegExport_CreateByHandle(uint32_t* handle, int32_t fileHandle);
/* The last reference stops the sequence and closes the file; 0 does nothing. */
PLXDBI_API bool PlxMpegExport_Destroy(uint32_t handle);
/* Stops a running sequence, then starts one of params->ExportType. */
PLXDBI_API bool PlxMpegExport_StartSequence(uint32_t handle, const TMpegExportSequenceParams* params);
/* Ends the running sequence (its closing data are written); the file stays open. */
PLXDBI_API bool PlxMpegExport_StopSequence(uint32_t handle);
/* Writes one picture; *fileSize receives the file's size afterwards. */
PLXDBI_API bool PlxMpegExport_PutImage(uint32_t handle, int64_t* fileSize, const TMpegExportImageParams* image);
PLXDBI_API bool PlxMpegExport_PutImageEx(uint32_t handle, TMpegExportInfo* info, const TMpegExportImageParams* image);

/* ---- The media processor's records (libPlxMediaProcessor.so) ---- */

/* The encoder's output: write gives the bytes written (all, or 0 after a
 * failure), seek goes to an absolute offset and gives it, tell gives the
 * position; both give -1 after a failure. */
typedef uint32_t (*TVideoEncoderWriteCallback)(void* context, const void* data, uint32_t length);
typedef int64_t (*TVideoEncoderSeekCallback)(void* context, uint32_t offsetLow, uint32_t offsetHigh);
typedef int64_t (*TVideoEncoderTellCallback)(void* context);

/* Handed to VidEncCreate; it lives as long as the encoder. */
typedef struct TVideoEncoderSettings {
  uint32_t Size;
  uint32_t Reserved0;
  uint32_t Codec;
  uint32_t EncoderMode;
  uint32_t Width;
  uint32_t Height;
  int32_t Quality;
  uint32_t EncoderOption;
  double FrameRate;
  uint8_t EncoderFlag;
  uint8_t Authenticity;
  uint8_t Reserved1[2];
  uint32_t Reserved2;
  const char* UserText;
  TVideoEncoderWriteCallback WriteCallback;
  TVideoEncoderSeekCallback SeekCallback;
  TVideoEncoderTellCallback TellCallback;
  void* CallbackContext;
  const void* SigningKey;
} TVideoEncoderSettings;
PLXDBI_STATIC_ASSERT(sizeof(TVideoEncoderSettings) == 96, "TVideoEncoderSettings size");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, Codec) == 8, "TVideoEncoderSettings.Codec");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, FrameRate) == 32, "TVideoEncoderSettings.FrameRate");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, EncoderFlag) == 40, "TVideoEncoderSettings.EncoderFlag");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, UserText) == 48, "TVideoEncoderSettings.UserText");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, WriteCallback) == 56, "TVideoEncoderSettings.WriteCallback");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, SeekCallback) == 64, "TVideoEncoderSettings.SeekCallback");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, TellCallback) == 72, "TVideoEncoderSettings.TellCallback");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, CallbackContext) == 80, "TVideoEncoderSettings.CallbackContext");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderSettings, SigningKey) == 88, "TVideoEncoderSettings.SigningKey");

/* One picture for VidEncEncodeFrameEx. */
typedef struct TVideoEncoderFrame {
  uint32_t Size;
  uint32_t Reserved0;
  const void* Plane0;
  const void* Plane1;
  const void* Plane2;
  uint32_t Reserved1;
  int64_t Time;
  int64_t NextTime;
} TVideoEncoderFrame;
PLXDBI_STATIC_ASSERT(sizeof(TVideoEncoderFrame) == 56, "TVideoEncoderFrame size");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderFrame, Plane0) == 8, "TVideoEncoderFrame.Plane0");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderFrame, Plane2) == 24, "TVideoEncoderFrame.Plane2");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderFrame, Time) == 40, "TVideoEncoderFrame.Time");
PLXDBI_STATIC_ASSERT(offsetof(TVideoEncoderFrame, NextTime) == 48, "TVideoEncoderFrame.NextTime");

/* The file a media check reads: progress answers false to stop, read gives
 * the bytes delivered (0 at the end or after a failure). */
typedef bool (*TM4AProgressCallback)(void* context);
typedef uint32_t (*TM4AReadCallback)(void* context, void* buffer, uint32_t length);
typedef void (*TM4ASeekCallback)(void* context, uint32_t positionLow, uint32_t positionHigh);
typedef int64_t (*TM4ATellCallback)(void* context);

/* Handed to M4ACreate. */
typedef struct TM4AStreamCallbacks {
  uint32_t Size;
  uint32_t Reserved0;
  uint32_t UserValue;
  TM4AProgressCallback Progress;
  TM4AReadCallback Read;
  TM4ASeekCallback Seek;
  TM4ATellCallback Tell;
  void* Context;
} TM4AStreamCallbacks;
PLXDBI_STATIC_ASSERT(sizeof(TM4AStreamCallbacks) == 56, "TM4AStreamCallbacks size");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, UserValue) == 8, "TM4AStreamCallbacks.UserValue");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, Progress) == 16, "TM4AStreamCallbacks.Progress");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, Read) == 24, "TM4AStreamCallbacks.Read");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, Seek) == 32, "TM4AStreamCallbacks.Seek");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, Tell) == 40, "TM4AStreamCallbacks.Tell");
PLXDBI_STATIC_ASSERT(offsetof(TM4AStreamCallbacks, Context) == 48, "TM4AStreamCallbacks.Context");

/* ---- Video export reader: PlxMpegReader_ ---- */

/* Asked during a check with the reader's position and the file's size;
 * false stops the check. */
typedef bool (*TMpegReaderProgressCallback)(void* user, int64_t position, int64_t fileSize);

/* For PlxMpegReader_AuthenticateSequence; no Size check. */
typedef struct TMpegReaderAuthenticateParams {
  uint8_t Reserved0[8];                         /* not read */
  uint32_t Options;                             /* handed to the media processor */
  uint32_t Reserved1;
  TMpegReaderProgressCallback ProgressCallback; /* may be NULL */
  void* ProgressUser;
} TMpegReaderAuthenticateParams;
PLXDBI_STATIC_ASSERT(sizeof(TMpegReaderAuthenticateParams) == 32, "TMpegReaderAuthenticateParams size");
PLXDBI_STATIC_ASSERT(offsetof(TMpegReaderAuthenticateParams, Options) == 8, "TMpegReaderAuthenticateParams.Options");
PLXDBI_STATIC_ASSERT(offsetof(TMpegReaderAuthenticateParams, ProgressCallback) == 16,
                     "TMpegReaderAuthenticateParams.ProgressCallback");
PLXDBI_STATIC_ASSERT(offsetof(TMpegReaderAuthenticateParams, ProgressUser) == 24,
                     "TMpegReaderAuthenticateParams.ProgressUser");

/* Opens an existing export file for reading (others may read it, no export
 * may hold it); *handle is 0 on failure. */
PLXDBI_API bool PlxMpegReader_OpenByFileName(uint32_t* handle, const char16_t* fileName);
/* A reader over an open file descriptor, which the reader owns and closes. */
PLXDBI_API bool PlxMpegReader_OpenByHandle(uint32_t* handle, int32_t fileHandle);
/* The last reference closes the file. */
PLXDBI_API bool PlxMpegReader_Destroy(uint32_t handle);
/* Runs the media processor's extended check and passes its description
 * (empty when the check failed) to callback(user, text, length) when both
 * callback and user are non-NULL. True whatever the check answered. */
PLXDBI_API bool PlxMpegReader_GetSequenceInformation(uint32_t handle, TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxMpegReader_GetSequenceInformationW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user);
/* Runs the media processor's check and stores its result code (0 authentic). */
PLXDBI_API bool PlxMpegReader_AuthenticateSequence(uint32_t handle, int32_t* result,
                                                   const TMpegReaderAuthenticateParams* params);

/* ---- Backup writer records ---- */

/* Opening a backup file; Size at least 96. DeviceType 0 is a backup file.
 * EncrypterKind: 1 RC4, 2 AES, 3 Salsa20, others AES. With Key NULL and bit 0
 * of Flags set a random key is made (its 16 random bytes are stored as the
 * key ID, their SHA-256 is the key). */
typedef struct TBackupWriterOpenDeviceParams {
  uint32_t Size;
  uint32_t Flags;
  uint32_t DeviceType;
  uint32_t FileFlags;
  int64_t MaxFileSize;
  int64_t MaxBytesPerSecond;
  uint32_t KeySize;        /* 0 with RC4: Key is a NUL-terminated text */
  uint32_t HeaderDataSize;
  uint32_t Reserved0;      /* not read */
  uint32_t EncrypterKind;
  const void* Key;         /* may be NULL */
  const void* HeaderData;  /* stored after the file header, may be NULL */
  uint8_t Reserved1[8];    /* not read */
  const char16_t* FileName;
  uint8_t FileID[16];      /* a GUID */
} TBackupWriterOpenDeviceParams;
PLXDBI_STATIC_ASSERT(sizeof(TBackupWriterOpenDeviceParams) == 96, "TBackupWriterOpenDeviceParams size");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, MaxFileSize) == 16,
                     "TBackupWriterOpenDeviceParams.MaxFileSize");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, KeySize) == 32, "TBackupWriterOpenDeviceParams.KeySize");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, EncrypterKind) == 44,
                     "TBackupWriterOpenDeviceParams.EncrypterKind");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, Key) == 48, "TBackupWriterOpenDeviceParams.Key");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, HeaderData) == 56,
                     "TBackupWriterOpenDeviceParams.HeaderData");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, FileName) == 72, "TBackupWriterOpenDeviceParams.FileName");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterOpenDeviceParams, FileID) == 80, "TBackupWriterOpenDeviceParams.FileID");

/* A session's settings; Size at least 56. ReencodingQuality 0 means 90,
 * above 100 means 100. ExplicitPrivacyMode: 1 on, 2 off, 3 only for the
 * listed channels (40-byte entries), others as the server's setup says. */
typedef struct TBackupWriterInitializeParams {
  uint32_t Size;
  uint8_t Reserved0[4];
  uint8_t ReencodingEnabled;
  uint8_t ReencodingQuality;
  uint8_t Reserved1[18];
  int32_t ExplicitPrivacyMode;
  const void* PrivacyChannels;
  uint32_t PrivacyChannelCount;
  uint8_t Reserved2[12];
} TBackupWriterInitializeParams;
PLXDBI_STATIC_ASSERT(sizeof(TBackupWriterInitializeParams) == 56, "TBackupWriterInitializeParams size");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterInitializeParams, ReencodingEnabled) == 8,
                     "TBackupWriterInitializeParams.ReencodingEnabled");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterInitializeParams, ReencodingQuality) == 9,
                     "TBackupWriterInitializeParams.ReencodingQuality");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterInitializeParams, ExplicitPrivacyMode) == 28,
                     "TBackupWriterInitializeParams.ExplicitPrivacyMode");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterInitializeParams, PrivacyChannels) == 32,
                     "TBackupWriterInitializeParams.PrivacyChannels");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterInitializeParams, PrivacyChannelCount) == 40,
                     "TBackupWriterInitializeParams.PrivacyChannelCount");

/* The writer's progress after each sample: 56 bytes, no pointers. */
typedef struct TBackupWriterProgressInfo {
  uint32_t Size; /* 56 */
  uint8_t MediaClass;
  uint8_t MediaSubClass;
  uint8_t DifferentialType;
  uint8_t MediaFlags;
  uint64_t Position;
  uint64_t SamplesWritten;
  int64_t SampleID;
  int64_t ChannelID;
  int64_t TimeStamp;
  uint64_t Time;
} TBackupWriterProgressInfo;
PLXDBI_STATIC_ASSERT(sizeof(TBackupWriterProgressInfo) == 56, "TBackupWriterProgressInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterProgressInfo, MediaFlags) == 7, "TBackupWriterProgressInfo.MediaFlags");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterProgressInfo, Position) == 8, "TBackupWriterProgressInfo.Position");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterProgressInfo, SampleID) == 24, "TBackupWriterProgressInfo.SampleID");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterProgressInfo, Time) == 48, "TBackupWriterProgressInfo.Time");

/* One channel of the privacy list (ExplicitPrivacyMode 3), 40 bytes: the
 * channel masked when Enabled is non-zero; a non-empty text replaces the
 * channel's own privacy masking settings. */
typedef struct TBackupWriterPrivacyChannel {
  int64_t ChannelID;
  uint32_t Enabled;
  uint32_t Reserved0;
  const char16_t* PrivacyMaskingSettings; /* may be NULL */
  uint8_t Reserved1[16];
} TBackupWriterPrivacyChannel;
PLXDBI_STATIC_ASSERT(sizeof(TBackupWriterPrivacyChannel) == 40, "TBackupWriterPrivacyChannel size");
PLXDBI_STATIC_ASSERT(offsetof(TBackupWriterPrivacyChannel, PrivacyMaskingSettings) == 16,
                     "TBackupWriterPrivacyChannel.PrivacyMaskingSettings");

/* After each stored sample; false stops the store (result 5). */
typedef bool (*TBackupWriterProgressCallback)(void* user, uint32_t zero, const TBackupWriterProgressInfo* progress);
/* The resume token of the last stored sample ("" and 0 for none). */
typedef void (*TBackupWriterTokenCallback)(void* user, const void* token, uint32_t size);

/* ---- PlxBackupWriter_: writing a backup file from a connected server ----
 * Created -> OpenDeviceEx -> InitializeSession(Ex) -> StoreSamplesDataSet ...
 * -> FinalizeSession -> CloseDevice. Abort and GetLastProgressInfo may run
 * while another thread stores; other calls on one handle must not overlap. */
PLXDBI_API bool PlxBackupWriter_Create(uint32_t* handle);
PLXDBI_API bool PlxBackupWriter_Destroy(uint32_t handle);
/* Size below 96 and DeviceType other than 0 fail before the handle is looked
 * up. The file is created for this writer alone (mode 0600, an exclusive lock;
 * a file another writer holds is refused with 32 and keeps its bytes) and
 * emptied. *result: the writer's open result; true whenever the open ran. */
PLXDBI_API bool PlxBackupWriter_OpenDeviceEx(uint32_t handle, int32_t* result,
                                             const TBackupWriterOpenDeviceParams* params);
/* Ends a running session and cuts the file at the written length. */
PLXDBI_API bool PlxBackupWriter_CloseDevice(uint32_t handle, uint32_t reserved);
/* The session's settings from HKLM "SOFTWARE\Quandrel\Plx\DBI", read at each
 * call: "BackupWriter_ReencodingEnabled", "BackupWriter_ReencodingQuality"
 * (above 255: 0), "BackupWriter_ExplicitPrivacyMode" (above 3: 0). */
PLXDBI_API bool PlxBackupWriter_InitializeSession(uint32_t handle, uint32_t server);
PLXDBI_API bool PlxBackupWriter_InitializeSessionEx(uint32_t handle, uint32_t server,
                                                    const TBackupWriterInitializeParams* params);
PLXDBI_API bool PlxBackupWriter_FinalizeSession(uint32_t handle);
/* Stores the samples the data set selects after the token (none when size or
 * pointer is 0). *result: 0 done, 1 no session or another server's data set,
 * 2 unusable columns, 3 file size limit, 4 disk full, 5 aborted or stopped by
 * the progress callback, 6 the source refuses, 7 a channel has privacy
 * masking settings but nothing decides whether it must be masked (a local
 * file whose channel record does not say; its samples are not written).
 * The new token goes to
 * tokenCallback only when it and tokenUser are both non-NULL. */
PLXDBI_API bool PlxBackupWriter_StoreSamplesDataSet(uint32_t handle, int32_t* result, uint32_t dataSet,
                                                    uint32_t tokenSize, const void* token,
                                                    TBackupWriterProgressCallback progressCallback,
                                                    void* progressUser, TBackupWriterTokenCallback tokenCallback,
                                                    void* tokenUser);
/* Modes 0 (by time) and 1 (by count) set the channel's entry, others remove it. */
PLXDBI_API bool PlxBackupWriter_EnableShrinkMode(uint32_t handle, int32_t mode, int32_t value, int64_t channelId);
/* 1 to 29,999,999 bytes become 30,000,000, 1 to 99,999 bytes per second
 * 100,000; 0 is no limit. */
PLXDBI_API bool PlxBackupWriter_SetFileLimits(uint32_t handle, int64_t maxFileSize, int64_t maxBytesPerSecond);
PLXDBI_API bool PlxBackupWriter_GetLastProgressInfo(uint32_t handle, TBackupWriterProgressInfo* progress);
/* Stops a running store after its current sample; takes no lock. */
PLXDBI_API bool PlxBackupWriter_Abort(uint32_t handle);

/* ---- Recorder cards: card formatting and PlxCorvaneFile_ ----
 * The card's records are byte blocks of fixed sizes, copied unchanged. Card
 * results are out values; failures the card code raises make the export false.
 * The 32-byte stream-task settings: bytes 0..11 are kept by the card, 12..31
 * read back as zeros. */
#define PLXDBI_CORVANE_FIRMWARE_ID_SIZE 16
#define PLXDBI_CORVANE_STREAM_TASK_SIZE 104
#define PLXDBI_CORVANE_STREAM_SETTINGS_SIZE 32
#define PLXDBI_CORVANE_STREAM_TASK_COUNT 4
#define PLXDBI_CORVANE_AD_PARAMS_SIZE 1624
#define PLXDBI_CORVANE_VMD_PARAMS_SIZE 2128
#define PLXDBI_CORVANE_CARD_IDENTIFIERS_SIZE 448
#define PLXDBI_CORVANE_DEVICE_INFO_SIZE 432
#define PLXDBI_CORVANE_OFFLINE_DATE_TIME_SIZE 8
#define PLXDBI_CORVANE_MAX_FIRMWARE_SIZE 0x80000

/* Formatting a card volume. The drive: a letter alone, with ":" or with ":\"
 * names the image file or device HALCYRA_CARD_DIR/<letter> (the older name
 * HALCYRA_VOLUME_DIR serves when only it is set; without either the volume
 * cannot be formed: 206); any other text is the path of a
 * block device or image file. dataSize: bytes the card files take, negative for
 * the whole volume. Task (written to slot 0), settings and identifiers may be
 * NULL. *result: 0, 123 for an empty drive, 206 when no volume can be formed,
 * else the system's code. A firmware that cannot be read or checked makes the
 * export false. The function package form takes the package folder and the
 * function number (0x1000 is added); the loader form the whole file as image. */
PLXDBI_API bool PlxDBI_FormatSDCardForCorvane(const char16_t* drive, int64_t dataSize, uint32_t functionNumber,
                                              const char16_t* packageFile, const uint8_t* streamTask,
                                              const uint8_t* streamSettings, const uint8_t* cardIdentifiers,
                                              int32_t* result);
PLXDBI_API bool PlxDBI_FormatSDCardForCorvane2(const char16_t* drive, int64_t dataSize, const char16_t* loaderFile,
                                               const uint8_t* streamTask, const uint8_t* streamSettings,
                                               const uint8_t* cardIdentifiers, int32_t* result);
/* A NULL image or size 0 formats without firmware. */
PLXDBI_API bool PlxDBI_FormatSDCardForCorvane3(const char16_t* drive, int64_t dataSize, const void* image,
                                               uint32_t imageSize, const uint8_t* streamTask,
                                               const uint8_t* streamSettings, const uint8_t* cardIdentifiers,
                                               int32_t* result);
/* The ID block's 16 bytes, or zeros for a NULL or empty image or one without
 * an ID; true for any image. */
PLXDBI_API bool PlxDBI_GetCorvaneFirmwareID(uint8_t* firmwareId, const void* image, uint32_t imageSize);

/* Modes: 0 read/write, 1 read only, 2 and 3 the same with the card's other
 * files. True with *result 0 and a handle, or with the open's code (1006: no
 * valid card header) and *handle 0. */
PLXDBI_API bool PlxCorvaneFile_Open(uint32_t* handle, const char16_t* path, int32_t mode, int32_t* result);
/* Flushes a written card, closes its files and removes the handle. */
PLXDBI_API bool PlxCorvaneFile_Close(uint32_t handle);
/* Firmware images: at most 0x80000 bytes with their ID block. */
PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromFPC(uint32_t handle, uint32_t functionNumber,
                                                     const char16_t* packageFile);
PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromLDR(uint32_t handle, const char16_t* loaderFile);
PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromData(uint32_t handle, const void* image, uint32_t size);
/* The firmware header without image and with the zero ID. */
PLXDBI_API bool PlxCorvaneFile_ClearFirmware(uint32_t handle);
/* The task goes to slot index (0 to 3; other indexes write only the
 * settings); either may be NULL. */
PLXDBI_API bool PlxCorvaneFile_UpdateStreamTask(uint32_t handle, const uint8_t* streamTask,
                                                const uint8_t* streamSettings, uint32_t index);
PLXDBI_API bool PlxCorvaneFile_UpdateADParams(uint32_t handle, const uint8_t* params);
PLXDBI_API bool PlxCorvaneFile_UpdateVMDParams(uint32_t handle, const uint8_t* params);
/* NULL clears the offline date and time. */
PLXDBI_API bool PlxCorvaneFile_SetDateTimeOffline(uint32_t handle, const uint8_t* dateTime);
/* A NULL new key or size 0 removes the key. *result false, nothing written,
 * when the card holds a key and the old key is missing or wrong. */
PLXDBI_API bool PlxCorvaneFile_UpdateCryptKey(uint32_t handle, const void* newKey, uint32_t newKeySize,
                                              const void* oldKey, uint32_t oldKeySize, bool* result);
/* Into the card and each of its other open files. */
PLXDBI_API bool PlxCorvaneFile_UpdateCardIdentifiers(uint32_t handle, const uint8_t* cardIdentifiers);
/* Reads: *result false for a missing or invalid sector; the ID, the
 * identifiers, the device information and the AD and VMD parameters are then
 * zeros. */
PLXDBI_API bool PlxCorvaneFile_ReadFirmwareID(uint32_t handle, uint8_t* firmwareId, bool* result);
/* *data points at the firmware's first byte until it is given back with
 * PlxDBI_ReleaseReference; without firmware NULL, 0 and the zero ID. */
PLXDBI_API bool PlxCorvaneFile_ReadFirmware(uint32_t handle, const void** data, uint32_t* size, uint8_t* firmwareId,
                                            bool* result);
/* An index of 4 or more gives false and reads nothing; task and settings may be NULL. */
PLXDBI_API bool PlxCorvaneFile_ReadStreamTask(uint32_t handle, uint8_t* streamTask, uint8_t* streamSettings,
                                              uint32_t index, bool* result);
PLXDBI_API bool PlxCorvaneFile_ReadADParams(uint32_t handle, uint8_t* params, bool* result);
PLXDBI_API bool PlxCorvaneFile_ReadVMDParams(uint32_t handle, uint8_t* params, bool* result);
PLXDBI_API bool PlxCorvaneFile_ReadCardIdentifiers(uint32_t handle, uint8_t* cardIdentifiers, bool* result);
PLXDBI_API bool PlxCorvaneFile_ReadDeviceInfo(uint32_t handle, uint8_t* deviceInfo, bool* result);

/* ---- Setup records: PlxRegistry_ ---- */

/* The recorded-data limits of a user's media channel blocking. Size must be
 * at least sizeof. */
typedef struct TPlxBlockedDatabaseSettings {
  uint32_t Size;
  int32_t BlockedDatabaseMode;
  int32_t BlockDatabaseOlderThan;
  int32_t BlockDatabaseTimeBefore;
  int32_t BlockDatabaseDaysBefore;
} TPlxBlockedDatabaseSettings;
PLXDBI_STATIC_ASSERT(sizeof(TPlxBlockedDatabaseSettings) == 20, "TPlxBlockedDatabaseSettings size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxBlockedDatabaseSettings, BlockedDatabaseMode) == 4,
                     "TPlxBlockedDatabaseSettings.BlockedDatabaseMode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxBlockedDatabaseSettings, BlockDatabaseOlderThan) == 8,
                     "TPlxBlockedDatabaseSettings.BlockDatabaseOlderThan");
PLXDBI_STATIC_ASSERT(offsetof(TPlxBlockedDatabaseSettings, BlockDatabaseTimeBefore) == 12,
                     "TPlxBlockedDatabaseSettings.BlockDatabaseTimeBefore");
PLXDBI_STATIC_ASSERT(offsetof(TPlxBlockedDatabaseSettings, BlockDatabaseDaysBefore) == 16,
                     "TPlxBlockedDatabaseSettings.BlockDatabaseDaysBefore");

/* The encoder records of a quality profile. Each field is stored under its
 * own name; the Reserved bytes are neither read nor written. 8-bit fields are
 * stored as signed 8-bit values of their low byte. */

/* "Jpeg" and "IPCameraJpeg". */
typedef struct TProfileJpeg {
  uint8_t VideoSubClass;
  uint8_t colorCoding;
  uint8_t QualityLevel;
  uint8_t Reserved0;
  int32_t HSize;
  int32_t VSize;
} TProfileJpeg;
typedef TProfileJpeg TProfileIPCameraJpeg;
PLXDBI_STATIC_ASSERT(sizeof(TProfileJpeg) == 12, "TProfileJpeg size");
PLXDBI_STATIC_ASSERT(offsetof(TProfileJpeg, colorCoding) == 1, "TProfileJpeg.colorCoding");
PLXDBI_STATIC_ASSERT(offsetof(TProfileJpeg, QualityLevel) == 2, "TProfileJpeg.QualityLevel");
PLXDBI_STATIC_ASSERT(offsetof(TProfileJpeg, HSize) == 4, "TProfileJpeg.HSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileJpeg, VSize) == 8, "TProfileJpeg.VSize");

/* "Plugin". */
typedef struct TProfilePlugin {
  uint8_t QualityLevel;
  uint8_t Reserved0[3];
  int32_t HSize;
  int32_t VSize;
} TProfilePlugin;
PLXDBI_STATIC_ASSERT(sizeof(TProfilePlugin) == 12, "TProfilePlugin size");
PLXDBI_STATIC_ASSERT(offsetof(TProfilePlugin, HSize) == 4, "TProfilePlugin.HSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfilePlugin, VSize) == 8, "TProfilePlugin.VSize");

/* "H264"; reserved0 is a stored field. */
typedef struct TProfileH264 {
  int32_t reserved0;
  int32_t hSize;
  int32_t vSize;
  uint8_t qualityLevel;
  uint8_t Reserved1[3];
} TProfileH264;
PLXDBI_STATIC_ASSERT(sizeof(TProfileH264) == 16, "TProfileH264 size");
PLXDBI_STATIC_ASSERT(offsetof(TProfileH264, hSize) == 4, "TProfileH264.hSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileH264, vSize) == 8, "TProfileH264.vSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileH264, qualityLevel) == 12, "TProfileH264.qualityLevel");

/* "Mpeg" (MPEG-2). */
typedef struct TProfileMrvMpeg {
  uint8_t VideoSubClass;
  uint8_t colorCoding;
  uint8_t QualityLevel;
  uint8_t QualityLevelBFrames;
  int32_t HSize;
  int32_t VSize;
  int32_t gopSize;
  int32_t peakBitrate;
} TProfileMrvMpeg;
PLXDBI_STATIC_ASSERT(sizeof(TProfileMrvMpeg) == 20, "TProfileMrvMpeg size");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, colorCoding) == 1, "TProfileMrvMpeg.colorCoding");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, QualityLevel) == 2, "TProfileMrvMpeg.QualityLevel");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, QualityLevelBFrames) == 3, "TProfileMrvMpeg.QualityLevelBFrames");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, HSize) == 4, "TProfileMrvMpeg.HSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, VSize) == 8, "TProfileMrvMpeg.VSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, gopSize) == 12, "TProfileMrvMpeg.gopSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMrvMpeg, peakBitrate) == 16, "TProfileMrvMpeg.peakBitrate");

/* "Mpeg4". */
typedef struct TProfileMpeg4 {
  int32_t sequenceMode;
  int32_t gopMode;
  int32_t gopSize;
  int32_t deinterlaceMode;
  int32_t aspectRatio;
  int32_t HSize;
  int32_t VSize;
  uint8_t qualityLevel;
  uint8_t Reserved0[3];
  int32_t bitrateControl;
  int32_t bitrate;
  int32_t peakBitrate;
  int16_t convergationSpeed;
  int16_t motionSearchRange;
  uint8_t hSubWindowEnable;
  uint8_t vSubWindowEnable;
  uint8_t Reserved1[2];
  int32_t hSubPixelOffset;
  int32_t vSubPixelOffset;
  int32_t dropFrame;
  int32_t signalType;
  uint8_t horizontalScaleEnable;
  uint8_t verticalScaleEnable;
  uint8_t subSamplingEnable;
  uint8_t Reserved2;
} TProfileMpeg4;
PLXDBI_STATIC_ASSERT(sizeof(TProfileMpeg4) == 72, "TProfileMpeg4 size");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, gopMode) == 4, "TProfileMpeg4.gopMode");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, gopSize) == 8, "TProfileMpeg4.gopSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, deinterlaceMode) == 12, "TProfileMpeg4.deinterlaceMode");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, aspectRatio) == 16, "TProfileMpeg4.aspectRatio");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, HSize) == 20, "TProfileMpeg4.HSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, VSize) == 24, "TProfileMpeg4.VSize");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, qualityLevel) == 28, "TProfileMpeg4.qualityLevel");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, bitrateControl) == 32, "TProfileMpeg4.bitrateControl");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, bitrate) == 36, "TProfileMpeg4.bitrate");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, peakBitrate) == 40, "TProfileMpeg4.peakBitrate");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, convergationSpeed) == 44, "TProfileMpeg4.convergationSpeed");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, motionSearchRange) == 46, "TProfileMpeg4.motionSearchRange");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, hSubWindowEnable) == 48, "TProfileMpeg4.hSubWindowEnable");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, vSubWindowEnable) == 49, "TProfileMpeg4.vSubWindowEnable");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, hSubPixelOffset) == 52, "TProfileMpeg4.hSubPixelOffset");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, vSubPixelOffset) == 56, "TProfileMpeg4.vSubPixelOffset");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, dropFrame) == 60, "TProfileMpeg4.dropFrame");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, signalType) == 64, "TProfileMpeg4.signalType");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, horizontalScaleEnable) == 68, "TProfileMpeg4.horizontalScaleEnable");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, verticalScaleEnable) == 69, "TProfileMpeg4.verticalScaleEnable");
PLXDBI_STATIC_ASSERT(offsetof(TProfileMpeg4, subSamplingEnable) == 70, "TProfileMpeg4.subSamplingEnable");

/* "Params" of an audio profile; Reserved1 is not stored. */
typedef struct TProfileAudio {
  uint8_t AudioFormat;
  uint8_t Reserved0[3];
  int32_t NumberOfChannels;
  int32_t Reserved1;
  int32_t SampleRate;
} TProfileAudio;
PLXDBI_STATIC_ASSERT(sizeof(TProfileAudio) == 16, "TProfileAudio size");
PLXDBI_STATIC_ASSERT(offsetof(TProfileAudio, NumberOfChannels) == 4, "TProfileAudio.NumberOfChannels");
PLXDBI_STATIC_ASSERT(offsetof(TProfileAudio, Reserved1) == 8, "TProfileAudio.Reserved1");
PLXDBI_STATIC_ASSERT(offsetof(TProfileAudio, SampleRate) == 12, "TProfileAudio.SampleRate");

/* A media task: how a media channel is recorded or streamed in the normal
 * state and in the state of activity. Stored under the owner's "Params";
 * profile IDs are the "Order" numbers of quality profiles, -1 for none. */
typedef struct TPlxRecordingTask {
  int32_t audioProfileID;
  int32_t videoProfileID;
  int32_t frameDistanceInMilliseconds; /* -1: not set */
  uint32_t taskFlags;
} TPlxRecordingTask;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRecordingTask) == 16, "TPlxRecordingTask size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRecordingTask, videoProfileID) == 4, "TPlxRecordingTask.videoProfileID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRecordingTask, frameDistanceInMilliseconds) == 8,
                     "TPlxRecordingTask.frameDistanceInMilliseconds");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRecordingTask, taskFlags) == 12, "TPlxRecordingTask.taskFlags");

/* Reserved0 is neither stored nor read from the tree; a read gives zeros. */
typedef struct TPlxMediaTask {
  TPlxRecordingTask defaultTask;
  TPlxRecordingTask activityTask;
  int32_t Reserved0[2];
  int32_t privacyZonesMode;
  int32_t mediaTaskMode;
} TPlxMediaTask;
PLXDBI_STATIC_ASSERT(sizeof(TPlxMediaTask) == 48, "TPlxMediaTask size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMediaTask, activityTask) == 16, "TPlxMediaTask.activityTask");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMediaTask, Reserved0) == 32, "TPlxMediaTask.Reserved0");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMediaTask, privacyZonesMode) == 40, "TPlxMediaTask.privacyZonesMode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMediaTask, mediaTaskMode) == 44, "TPlxMediaTask.mediaTaskMode");

/* The stages of a ring buffer. A caller passes an array whose elements lie
 * the first element's Size apart; Size must be at least sizeof. Bytes beyond
 * the fields (the Reserved ones and those past sizeof) are left as they are. */
typedef struct TPlxRingBufferClassicStage {
  uint32_t Size;
  int32_t DepthInMinutes;
  int32_t Priority;
  uint8_t AutoDelete;
  uint8_t Reserved0[3];
} TPlxRingBufferClassicStage;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRingBufferClassicStage) == 16, "TPlxRingBufferClassicStage size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferClassicStage, DepthInMinutes) == 4,
                     "TPlxRingBufferClassicStage.DepthInMinutes");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferClassicStage, Priority) == 8, "TPlxRingBufferClassicStage.Priority");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferClassicStage, AutoDelete) == 12,
                     "TPlxRingBufferClassicStage.AutoDelete");

/* The thinning ("FLTM") form: stage A, then B stages. */
typedef struct TPlxRingBufferFLTMStage {
  uint32_t Size;
  int32_t DepthInMinutes;
  int32_t Priority;
  uint8_t AutoDelete;
  uint8_t Reserved0[3];
  uint8_t FLTMEnabled;
  uint8_t KeepAudio;
  uint8_t Reserved1[2];
  int32_t ShrinkMode;
  int32_t FrameDistance;
  int32_t NthPicture;
} TPlxRingBufferFLTMStage;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRingBufferFLTMStage) == 32, "TPlxRingBufferFLTMStage size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, DepthInMinutes) == 4, "TPlxRingBufferFLTMStage.DepthInMinutes");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, Priority) == 8, "TPlxRingBufferFLTMStage.Priority");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, AutoDelete) == 12, "TPlxRingBufferFLTMStage.AutoDelete");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, FLTMEnabled) == 16, "TPlxRingBufferFLTMStage.FLTMEnabled");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, KeepAudio) == 17, "TPlxRingBufferFLTMStage.KeepAudio");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, ShrinkMode) == 20, "TPlxRingBufferFLTMStage.ShrinkMode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, FrameDistance) == 24, "TPlxRingBufferFLTMStage.FrameDistance");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferFLTMStage, NthPicture) == 28, "TPlxRingBufferFLTMStage.NthPicture");

/* An event's settings; its four texts travel beside the record. Size must be
 * at least sizeof. A new event's EventTypeID, an Order of -1 replaced by the
 * next free one and the GUID of the "DefaultTask" node are written back. */
typedef struct TPlxEventSettings {
  uint32_t Size;
  uint32_t Reserved0;
  int64_t EventTypeID;
  int64_t OverrideEventRunTime; /* of "DefaultTask" */
  int64_t EventRunTime;
  int32_t Order;
  int32_t RingBuffer;
  int32_t ArchiveLevel;
  int32_t EventPrehistory;
  int32_t RetriggerMode;
  int32_t OverrideEventRunTimeMode; /* of "DefaultTask" */
  uint8_t EventRunTimeActive;
  uint8_t Active;
  uint8_t LinkEventPrehistory;
  uint8_t OnStopBackupToActive;
  uint8_t DontStoreEventToDatabase;
  uint8_t PersistentEvent;
  uint8_t Reserved1[2];
  uint8_t DefaultTask[16];    /* GUID of the "DefaultTask" node, memory form */
  uint8_t OnStopBackupTo[16]; /* GUID of the backup target, memory form */
  uint8_t StoreEventStartedNotification;
  uint8_t StoreEventRetriggeredNotification;
  uint8_t StoreEventStoppedNotification;
  uint8_t StoreEventAdditionalDataNotification;
  uint8_t SendEventStartedNotification;
  uint8_t SendEventRetriggeredNotification;
  uint8_t SendEventStoppedNotification;
  uint8_t SendEventAdditionalDataNotification;
} TPlxEventSettings;
PLXDBI_STATIC_ASSERT(sizeof(TPlxEventSettings) == 104, "TPlxEventSettings size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, Reserved0) == 4, "TPlxEventSettings.Reserved0");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, EventTypeID) == 8, "TPlxEventSettings.EventTypeID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, OverrideEventRunTime) == 16,
                     "TPlxEventSettings.OverrideEventRunTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, EventRunTime) == 24, "TPlxEventSettings.EventRunTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, Order) == 32, "TPlxEventSettings.Order");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, RingBuffer) == 36, "TPlxEventSettings.RingBuffer");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, ArchiveLevel) == 40, "TPlxEventSettings.ArchiveLevel");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, EventPrehistory) == 44, "TPlxEventSettings.EventPrehistory");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, RetriggerMode) == 48, "TPlxEventSettings.RetriggerMode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, OverrideEventRunTimeMode) == 52,
                     "TPlxEventSettings.OverrideEventRunTimeMode");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, EventRunTimeActive) == 56, "TPlxEventSettings.EventRunTimeActive");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, Active) == 57, "TPlxEventSettings.Active");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, LinkEventPrehistory) == 58,
                     "TPlxEventSettings.LinkEventPrehistory");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, OnStopBackupToActive) == 59,
                     "TPlxEventSettings.OnStopBackupToActive");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, DontStoreEventToDatabase) == 60,
                     "TPlxEventSettings.DontStoreEventToDatabase");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, PersistentEvent) == 61, "TPlxEventSettings.PersistentEvent");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, Reserved1) == 62, "TPlxEventSettings.Reserved1");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, DefaultTask) == 64, "TPlxEventSettings.DefaultTask");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, OnStopBackupTo) == 80, "TPlxEventSettings.OnStopBackupTo");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, StoreEventStartedNotification) == 96,
                     "TPlxEventSettings.StoreEventStartedNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, StoreEventRetriggeredNotification) == 97,
                     "TPlxEventSettings.StoreEventRetriggeredNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, StoreEventStoppedNotification) == 98,
                     "TPlxEventSettings.StoreEventStoppedNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, StoreEventAdditionalDataNotification) == 99,
                     "TPlxEventSettings.StoreEventAdditionalDataNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, SendEventStartedNotification) == 100,
                     "TPlxEventSettings.SendEventStartedNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, SendEventRetriggeredNotification) == 101,
                     "TPlxEventSettings.SendEventRetriggeredNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, SendEventStoppedNotification) == 102,
                     "TPlxEventSettings.SendEventStoppedNotification");
PLXDBI_STATIC_ASSERT(offsetof(TPlxEventSettings, SendEventAdditionalDataNotification) == 103,
                     "TPlxEventSettings.SendEventAdditionalDataNotification");

/* Setup record exports, shared shape. Each takes the registry handle first
 * (the server handle for PlxServer_ ones) and a pointer to the int32 result
 * code last: written whenever the operation ran, whatever the code says (0
 * done, 1 missing or not possible, further codes per export); the export
 * returns false only when an error was raised inside, with the last error
 * set and the result code untouched. Ids are pointers to 16-byte GUIDs in
 * their in-memory layout. A list goes out through a GUID callback called
 * only when both the callback and its user value are non-null: once with a
 * null id as the reset call (where the export resets), then once per id, the
 * id valid only during the call, the third argument always null. Texts go
 * out through the string callbacks under the same rule. */
typedef void (*TPlxDBIGuidCallback)(void* user, const uint8_t* id, void* reserved);

/* Record lists. The sub-nodes of the node at the path ("/" optional, "" the
 * root) in tree order; result the count, -1 without a call for a null or
 * absent path. */
PLXDBI_API bool PlxRegistry_GetGUIDList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        const char* path, bool reset, int32_t* result);
/* The sub-nodes holding the integer value, ascending, equal values in tree
 * order; result their count, -1 for an absent path (a null path is the
 * root). A value of another type fails the export before any call. */
PLXDBI_API bool PlxRegistry_GetSortedGUIDList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                              const char* path, const char* valueName, bool reset,
                                              int32_t* result);
/* Fixed lists with reset; result 1 when the list node is absent, else 0.
 * Users and hardware modules in tree order, media channels, inputs and
 * outputs by "GlobalNumber", behavioural rules and events by "Order". */
PLXDBI_API bool PlxRegistry_GetUserAccounts(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                            int32_t* result);
PLXDBI_API bool PlxRegistry_GetHardwareModules(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                               int32_t* result);
PLXDBI_API bool PlxRegistry_GetMediaChannels(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                             int32_t* result);
PLXDBI_API bool PlxRegistry_GetIOInputs(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        int32_t* result);
PLXDBI_API bool PlxRegistry_GetIOOutputs(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetBehaviouralRules(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                int32_t* result);
PLXDBI_API bool PlxRegistry_GetEvents(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                      int32_t* result);

/* User accounts below "/System/UserList". Results: 0 done, 1 missing, 4 name
 * or password not acceptable, 5 user unknown, 7 own second user, 8 the
 * built-in user {4871DCDF-323A-41CA-B798-A9E1CC671E22} without rights bit 0,
 * 14 media channel unknown, 36 alarm unknown. */
/* The first user whose "Name" equals the name without regard to case. */
PLXDBI_API bool PlxRegistry_GetUserAccount(uint32_t registry, const char16_t* name, uint8_t* user, int32_t* result);
/* The rights, then the name to the wide callback, then the password to the
 * narrow one; 1 without a stored name or password. */
PLXDBI_API bool PlxRegistry_GetUserAccountSettings(uint32_t registry, TPlxDBIStringCallbackW nameCallback,
                                                   TPlxDBIStringCallbackA passwordCallback, const uint8_t* user,
                                                   void* nameUser, void* passwordUser, int32_t* rights,
                                                   int32_t* result);
/* Also "WebProfileSettingsLocation" (default 1) into location (may be null). */
PLXDBI_API bool PlxRegistry_GetUserAccountSettingsEx(uint32_t registry, TPlxDBIStringCallbackW nameCallback,
                                                     TPlxDBIStringCallbackA passwordCallback, const uint8_t* user,
                                                     void* nameUser, void* passwordUser, int32_t* rights,
                                                     int32_t* location, int32_t* result);
/* The name has 1 to 256 characters, the password at most 256 bytes, each
 * 0x20 to 0x7F (else 4, nothing written). The new-entry id creates a user;
 * its id is written back. */
PLXDBI_API bool PlxRegistry_SetUserAccountSettings(uint32_t registry, uint8_t* user, const char16_t* name,
                                                   const char* password, int32_t rights, int32_t* result);
PLXDBI_API bool PlxRegistry_SetUserAccountSettingsEx(uint32_t registry, uint8_t* user, const char16_t* name,
                                                     const char* password, int32_t rights, int32_t location,
                                                     int32_t* result);
/* The second users with reset; 1 without "SecondUserList". */
PLXDBI_API bool PlxRegistry_GetSecondUsers(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* user,
                                           void* userValue, int32_t* result);
PLXDBI_API bool PlxRegistry_SetSecondUser(uint32_t registry, const uint8_t* user, const uint8_t* secondUser,
                                          int32_t* result);
PLXDBI_API bool PlxRegistry_DeleteSecondUser(uint32_t registry, const uint8_t* user, const uint8_t* secondUser,
                                             int32_t* result);
/* Blocked media channels. The video flag always reads false; the last three
 * flags may be null (not read, not written). */
PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelSettings(uint32_t registry, const uint8_t* user,
                                                           const uint8_t* mediaChannel, bool* video, bool* audio,
                                                           bool* database, bool* live, bool* telecontrol,
                                                           bool* motionPrivacyZones, bool* clientPrivacyZones,
                                                           int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelSettings(uint32_t registry, const uint8_t* user,
                                                           const uint8_t* mediaChannel, bool video, bool audio,
                                                           bool database, bool live, const bool* telecontrol,
                                                           const bool* motionPrivacyZones,
                                                           const bool* clientPrivacyZones, int32_t* result);
/* 1 for a record whose Size is below 20, before anything else. */
PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelSettingsEx(uint32_t registry, const uint8_t* user,
                                                             const uint8_t* mediaChannel, bool* exportFlag,
                                                             TPlxBlockedDatabaseSettings* settings, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelSettingsEx(uint32_t registry, const uint8_t* user,
                                                             const uint8_t* mediaChannel, bool exportFlag,
                                                             const TPlxBlockedDatabaseSettings* settings,
                                                             int32_t* result);
/* "Active" of a blocking list: 1 when it is absent (also for an unknown user). */
PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                          int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelsActive(uint32_t registry, const uint8_t* user, bool active,
                                                          int32_t* result);
PLXDBI_API bool PlxRegistry_DeleteBlockedMediaChannel(uint32_t registry, const uint8_t* user,
                                                      const uint8_t* mediaChannel, int32_t* result);
/* Blocked alarms and outputs: Get 0 when blocked, else 1; Set checks only that
 * the id names a node (36 for an alarm, 1 for an output). */
PLXDBI_API bool PlxRegistry_GetBlockedAlarmSettings(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedAlarmSettings(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockedAlarmsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                   int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedAlarmsActive(uint32_t registry, const uint8_t* user, bool active,
                                                   int32_t* result);
PLXDBI_API bool PlxRegistry_DeleteBlockedAlarm(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                               int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockedOutputSettings(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                     int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedOutputSettings(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                     int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockedOutputsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockedOutputsActive(uint32_t registry, const uint8_t* user, bool active,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_DeleteBlockedOutput(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                int32_t* result);
/* Asks a connected remote server for the rights of the user name (null as
 * empty): an 8-byte answer gives rights and result, any other rights 0 and
 * result 1. A local server fails the export. */
PLXDBI_API bool PlxServer_GetUserRights(uint32_t server, const char16_t* userName, int32_t* rights, int32_t* result);
/* Time ranges, behavioural rules, quality profiles, recording and live
 * stream entries and ring buffers. The always-active time range
 * {BAA41E7C-9328-427E-943D-A66B44EF2FDB} has no node: it is listed last by
 * PlxRegistry_GetTimeRanges, its name is empty and its order -1. A Set given
 * the new-entry id (or a new-profile id) creates the entry and writes its id
 * back; an order of -1 (200 for quality profiles) is replaced by the first
 * free one and written back. Result codes: 19 time range, 20 rule, 21
 * reaction, 22 trigger, 23 profile, 25 recording entry, 26 live stream entry,
 * 27 ring buffer not found; 14 an unknown media channel for a new entry. */
PLXDBI_API bool PlxRegistry_GetTimeRanges(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                          int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimeRangeName(uint32_t registry, TPlxDBIStringCallbackW callback,
                                             const uint8_t* timeRange, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimeRangeOrder(uint32_t registry, const uint8_t* timeRange, int32_t* order,
                                              int32_t* result);
PLXDBI_API bool PlxRegistry_GetBehaviouralRuleSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* rule, int32_t* order, void* user,
                                                       int32_t* result);
PLXDBI_API bool PlxRegistry_SetBehaviouralRuleSettings(uint32_t registry, uint8_t* rule, int32_t* order,
                                                       const char16_t* name, int32_t* result);
PLXDBI_API bool PlxRegistry_GetBehaviouralRuleReactions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                        const uint8_t* rule, void* user, int32_t* result);
/* The type and order outputs may be null; only the values asked for are read. */
PLXDBI_API bool PlxRegistry_GetBehaviouralRuleReactionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                               const uint8_t* reaction, int32_t* type,
                                                               int32_t* order, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBehaviouralRuleReactionSettings(uint32_t registry, const uint8_t* rule,
                                                               uint8_t* reaction, int32_t type, int32_t* order,
                                                               const char16_t* value, int32_t* result);
/* Triggers in tree order; they have no order. */
PLXDBI_API bool PlxRegistry_GetBehaviouralRuleTriggers(uint32_t registry, TPlxDBIGuidCallback callback,
                                                       const uint8_t* rule, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetBehaviouralRuleTriggerSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                              const uint8_t* trigger, int32_t* type, void* user,
                                                              int32_t* result);
PLXDBI_API bool PlxRegistry_SetBehaviouralRuleTriggerSettings(uint32_t registry, const uint8_t* rule,
                                                              uint8_t* trigger, int32_t type, const char16_t* value,
                                                              int32_t* result);
PLXDBI_API bool PlxRegistry_GetVideoQualityProfiles(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_GetAudioQualityProfiles(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result);
/* The name goes to nameUser, then the description ("" when absent) to
 * descriptionUser, both through the one callback. */
PLXDBI_API bool PlxRegistry_GetQualityProfileSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                      const uint8_t* profile, int32_t* order, void* nameUser,
                                                      void* descriptionUser, int32_t* result);
PLXDBI_API bool PlxRegistry_SetQualityProfileSettings(uint32_t registry, uint8_t* profile, int32_t* order,
                                                      const char16_t* name, const char16_t* description,
                                                      int32_t* result);
/* The codec records of a profile, in its children "Jpeg", "IPCameraJpeg",
 * "Plugin", "H264", "Mpeg", "Mpeg4" and "Params"; a Get without the child
 * gives 1 and leaves the record. The profile's list is not checked. */
PLXDBI_API bool PlxRegistry_GetMrvJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                             TProfileJpeg* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetMrvJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                             const TProfileJpeg* record, int32_t* result);
PLXDBI_API bool PlxRegistry_GetIPCameraJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                                  TProfileIPCameraJpeg* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetIPCameraJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                                  const TProfileIPCameraJpeg* record,
                                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_GetPluginQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                            TProfilePlugin* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetPluginQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                            const TProfilePlugin* record, int32_t* result);
PLXDBI_API bool PlxRegistry_GetH264QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                          TProfileH264* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetH264QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                          const TProfileH264* record, int32_t* result);
PLXDBI_API bool PlxRegistry_GetMrvMpeg2QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                              TProfileMrvMpeg* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetMrvMpeg2QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                              const TProfileMrvMpeg* record, int32_t* result);
PLXDBI_API bool PlxRegistry_GetMpeg4QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           TProfileMpeg4* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetMpeg4QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           const TProfileMpeg4* record, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAudioQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           TProfileAudio* record, int32_t* result);
PLXDBI_API bool PlxRegistry_SetAudioQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           const TProfileAudio* record, int32_t* result);
/* The entry of a media channel for a time range. Given the defaults id
 * {209E45BC-A74D-454B-ACBE-EF92C8ED9F8A} as the channel, a Get answers the
 * default media task and leaves the other outputs. */
PLXDBI_API bool PlxRegistry_GetPermanentRecordingSettings(uint32_t registry, const uint8_t* channel,
                                                          const uint8_t* timeRange, TPlxMediaTask* task,
                                                          bool* active, int32_t* ringBuffer, int32_t* result);
PLXDBI_API bool PlxRegistry_SetPermanentRecordingSettings(uint32_t registry, const uint8_t* channel,
                                                          const uint8_t* timeRange, const TPlxMediaTask* task,
                                                          bool active, int32_t ringBuffer, int32_t* result);
PLXDBI_API bool PlxRegistry_SetPermanentRecordingTimeRange(uint32_t registry, const uint8_t* channel,
                                                           const uint8_t* timeRange, const uint8_t* newTimeRange,
                                                           int32_t* result);
PLXDBI_API bool PlxRegistry_DeletePermanentRecording(uint32_t registry, const uint8_t* channel,
                                                     const uint8_t* timeRange, int32_t* result);
PLXDBI_API bool PlxRegistry_GetLiveStreamSettings(uint32_t registry, const uint8_t* channel,
                                                  const uint8_t* timeRange, TPlxMediaTask* task, bool* active,
                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_SetLiveStreamSettings(uint32_t registry, const uint8_t* channel,
                                                  const uint8_t* timeRange, const TPlxMediaTask* task, bool active,
                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_SetLiveStreamTimeRange(uint32_t registry, const uint8_t* channel,
                                                   const uint8_t* timeRange, const uint8_t* newTimeRange,
                                                   int32_t* result);
PLXDBI_API bool PlxRegistry_DeleteLiveStream(uint32_t registry, const uint8_t* channel, const uint8_t* timeRange,
                                             int32_t* result);
/* Mode 0 and the pool name "Ring <ring + 1>" unless the ring's node holds
 * others; the pool name goes to the callback in every case. */
PLXDBI_API bool PlxRegistry_Get_RingBufferSettings(uint32_t registry, TPlxDBIStringCallbackW callback, uint32_t ring,
                                                   void* user, int32_t* mode, int32_t* result);
PLXDBI_API bool PlxRegistry_Set_RingBufferSettings(uint32_t registry, uint32_t ring, const char16_t* poolName,
                                                   int32_t mode, int32_t* result);
/* Stage arrays: count elements at the first element's Size apart. The Ex
 * forms take version 1 and the total depth; another version or a null total
 * gives the result 1 with the thread's system error 87, and true. */
PLXDBI_API bool PlxRegistry_GetRingBufferClassicSettings(uint32_t registry, uint32_t ring,
                                                         TPlxRingBufferClassicStage* stages, uint32_t count,
                                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetRingBufferClassicSettingsEx(uint32_t registry, uint32_t ring,
                                                           TPlxRingBufferClassicStage* stages, uint32_t count,
                                                           uint32_t version, const uint32_t* totalDepthInMinutes,
                                                           int32_t* result);
PLXDBI_API bool PlxRegistry_SetRingBufferClassicSettings(uint32_t registry, uint32_t ring,
                                                         const TPlxRingBufferClassicStage* stages, uint32_t count,
                                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetRingBufferFLTMSettings(uint32_t registry, uint32_t ring,
                                                      TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                      int32_t* result);
PLXDBI_API bool PlxRegistry_GetRingBufferFLTMSettingsEx(uint32_t registry, uint32_t ring,
                                                        TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                        uint32_t version, const uint32_t* totalDepthInMinutes,
                                                        int32_t* result);
PLXDBI_API bool PlxRegistry_SetRingBufferFLTMSettings(uint32_t registry, uint32_t ring,
                                                      const TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                      int32_t* result);
PLXDBI_API bool PlxRegistry_GetFLTMSuppressingSettings(uint32_t registry, bool* suppressDuringReview,
                                                       int32_t* reviewActiveSuppressPercent,
                                                       int32_t* timeRangeSuppressPercent, int32_t* result);
PLXDBI_API bool PlxRegistry_SetFLTMSuppressingSettings(uint32_t registry, bool suppressDuringReview,
                                                       int32_t reviewActiveSuppressPercent,
                                                       int32_t timeRangeSuppressPercent, int32_t* result);
PLXDBI_API bool PlxRegistry_GetSuppressedFLTMTimeRange(uint32_t registry, const uint8_t* timeRange,
                                                       bool* suppressed, int32_t* result);
/* Nothing without "/System/RingBuffers/FLTMSuppressing" (result 0). */
PLXDBI_API bool PlxRegistry_SetSuppressedFLTMTimeRange(uint32_t registry, const uint8_t* timeRange, bool suppressed,
                                                       int32_t* result);
/* Telecontrol clients and blocking filters. Every "not found" of the
 * telecontrol exports is 1; 11 refuses a device that is no IP device
 * ("subtype" exactly "pixovanedevice"), 14 an unknown media channel. Blocking
 * filters: 38 unknown filter, 39 unknown action entry. An order of -1 becomes
 * the next free one from 0 and is written back. */
PLXDBI_API bool PlxRegistry_GetTCClients(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result);
/* "Active" defaults to true, "Description" to ""; 1 without "Name". */
PLXDBI_API bool PlxRegistry_GetTCClientSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                const uint8_t* client, bool* active, void* nameUser,
                                                void* descriptionUser, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTCClientSettings(uint32_t registry, uint8_t* client, bool active,
                                                const char16_t* name, const char16_t* description, int32_t* result);
/* By "SerPortNumber"; ports without it are left out. */
PLXDBI_API bool PlxRegistry_GetTCClientCOMPorts(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* client, void* user, int32_t* result);
/* 1 without "SerPortNumber" or "Protocol"; defaults: active, 1200 baud, 7 data
 * bits, parity 4, stop bits 0, no handshakes, "". */
PLXDBI_API bool PlxRegistry_GetTCClientCOMPortSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* port, bool* active, int32_t* serPortNumber,
                                                       int32_t* baudRate, int32_t* dataBits, int32_t* parity,
                                                       int32_t* stopBits, int32_t* protocol, bool* hwHandshake,
                                                       bool* swHandshake, void* descriptionUser, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTCClientCOMPortSettings(uint32_t registry, const uint8_t* client, uint8_t* port,
                                                       bool active, int32_t serPortNumber, int32_t baudRate,
                                                       int32_t dataBits, int32_t parity, int32_t stopBits,
                                                       int32_t protocol, bool hwHandshake, bool swHandshake,
                                                       const char16_t* description, int32_t* result);
/* The port's IP device; the null id for an empty link. */
PLXDBI_API bool PlxRegistry_GetTCClientNetworkCOMPort(uint32_t registry, const uint8_t* port, uint8_t* device,
                                                      int32_t* result);
/* The null id stores an empty link. */
PLXDBI_API bool PlxRegistry_SetTCClientNetworkCOMPort(uint32_t registry, const uint8_t* port, const uint8_t* device,
                                                      int32_t* result);
/* By "LocalID". */
PLXDBI_API bool PlxRegistry_GetTCClientCOMPortChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                       const uint8_t* port, void* user, int32_t* result);
/* A camera without "MediaChannel" shows the first media channel (by
 * "GlobalNumber") of its port's device, in the device's channel order; a port
 * without "HardwareModule" then fails the export. */
PLXDBI_API bool PlxRegistry_GetTCClientCOMPortChannelSettings(uint32_t registry, const uint8_t* camera,
                                                              uint8_t* mediaChannel, int32_t* localId,
                                                              int32_t* result);
/* The null id removes "MediaChannel"; a channel is stored only on an ordinary
 * port of a telecontrol client and removed on a network COM port. */
PLXDBI_API bool PlxRegistry_SetTCClientCOMPortChannelSettings(uint32_t registry, const uint8_t* port,
                                                              uint8_t* camera, const uint8_t* mediaChannel,
                                                              int32_t localId, int32_t* result);
/* By "Order". */
PLXDBI_API bool PlxRegistry_GetBlockingFilters(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                               int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockingFilterSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                      const uint8_t* filter, bool* initiallyActive, int32_t* order,
                                                      void* nameUser, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockingFilterSettings(uint32_t registry, uint8_t* filter, bool initiallyActive,
                                                      int32_t* order, const char16_t* name, int32_t* result);
/* The entries of "ActivateBy", "DeactivateBy" and "FilterActions" by "Order". */
PLXDBI_API bool PlxRegistry_GetBlockingFilterActivateByList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                            const uint8_t* filter, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockingFilterDeactivateByList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                              const uint8_t* filter, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetBlockingFilterFilterActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                           const uint8_t* filter, void* user, int32_t* result);
/* An entry of any of the three lists; 1 without "Value", "Type" or "Order". */
PLXDBI_API bool PlxRegistry_GetBlockingFilterActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                            const uint8_t* entry, int32_t* type, int32_t* order,
                                                            void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockingFilterActivateBySettings(uint32_t registry, const uint8_t* filter,
                                                                uint8_t* entry, int32_t type, int32_t* order,
                                                                const char16_t* value, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockingFilterDeactivateBySettings(uint32_t registry, const uint8_t* filter,
                                                                  uint8_t* entry, int32_t type, int32_t* order,
                                                                  const char16_t* value, int32_t* result);
PLXDBI_API bool PlxRegistry_SetBlockingFilterFilterActionSettings(uint32_t registry, const uint8_t* filter,
                                                                  uint8_t* entry, int32_t type, int32_t* order,
                                                                  const char16_t* value, int32_t* result);

/* CenterPLC records and the CUA node. Not found: 40 server, 41 tour, 42
 * cycle, 43 timer, 44 tour position, 45 cycle channel, 46 embedded tick, 47
 * main tick, 48 filter (also an unknown in or out filter of a server), 49
 * filter action, 52 CUA node. Names are looked up without regard to letter
 * case, the first in tree order winning; lists are in tree order. */
PLXDBI_API bool PlxRegistry_GetCenterPLCServer(uint32_t registry, const char16_t* alias, uint8_t* server,
                                               int32_t* result);
PLXDBI_API bool PlxRegistry_GetTour(uint32_t registry, const char16_t* name, uint8_t* tour, int32_t* result);
PLXDBI_API bool PlxRegistry_GetCycle(uint32_t registry, const char16_t* name, uint8_t* cycle, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimer(uint32_t registry, const char16_t* name, uint8_t* timer, int32_t* result);
PLXDBI_API bool PlxRegistry_GetFilter(uint32_t registry, const char16_t* name, uint8_t* filter, int32_t* result);
PLXDBI_API bool PlxRegistry_GetCenterPLCServerList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                   int32_t* result);
PLXDBI_API bool PlxRegistry_GetTourList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        int32_t* result);
PLXDBI_API bool PlxRegistry_GetCycleList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimerList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetFilterList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                          int32_t* result);
/* The password (narrow, "" when absent) with its length in bytes; a filter
 * link absent or empty reads as the null id. */
PLXDBI_API bool PlxRegistry_GetCenterPLCServerSettings(uint32_t registry, TPlxDBIStringCallbackW wideCallback,
                                                       TPlxDBIStringCallbackA narrowCallback, const uint8_t* server,
                                                       void* aliasUser, void* hostNameUser, void* loginUser,
                                                       void* passwordUser, bool* isActive, uint8_t* inFilter,
                                                       uint8_t* outFilter, int32_t* result);
/* Alias, host name and login 1 to 256 characters and a password, else 4 with
 * the values before written; the null id as a filter removes its link. */
PLXDBI_API bool PlxRegistry_SetCenterPLCServerSettings(uint32_t registry, uint8_t* server, const char16_t* alias,
                                                       const char16_t* hostName, const char16_t* login,
                                                       const char* password, bool isActive,
                                                       const uint8_t* inFilter, const uint8_t* outFilter,
                                                       int32_t* result);
/* "DwellTime" defaults to 5; "Description" must be there. */
PLXDBI_API bool PlxRegistry_GetTourSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* tour,
                                            void* nameUser, void* descriptionUser, int64_t* tourId,
                                            int32_t* dwellTime, bool* isActive, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTourSettings(uint32_t registry, uint8_t* tour, const char16_t* name,
                                            const char16_t* description, const int64_t* tourId,
                                            const int32_t* dwellTime, bool isActive, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTourPositionList(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* tour,
                                                void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTourPositionSettings(uint32_t registry, const uint8_t* positionId, int32_t* order,
                                                    int32_t* position, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTourPositionSettings(uint32_t registry, const uint8_t* tour, uint8_t* positionId,
                                                    int32_t* order, const int32_t* position, int32_t* result);
/* "CycleTime" defaults to 5. */
PLXDBI_API bool PlxRegistry_GetCycleSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* cycle,
                                             void* nameUser, void* descriptionUser, int64_t* cycleId,
                                             int32_t* cycleTime, bool* isActive, int32_t* result);
PLXDBI_API bool PlxRegistry_SetCycleSettings(uint32_t registry, uint8_t* cycle, const char16_t* name,
                                             const char16_t* description, const int64_t* cycleId,
                                             const int32_t* cycleTime, bool isActive, int32_t* result);
PLXDBI_API bool PlxRegistry_GetCycleChannelList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* cycle, void* user, int32_t* result);
/* 1 for an empty "MediaChannel" link. */
PLXDBI_API bool PlxRegistry_GetCycleChannelSettings(uint32_t registry, const uint8_t* channel,
                                                    uint8_t* mediaChannel, int32_t* order, int32_t* result);
PLXDBI_API bool PlxRegistry_SetCycleChannelSettings(uint32_t registry, const uint8_t* cycle, uint8_t* channel,
                                                    const uint8_t* mediaChannel, int32_t* order, int32_t* result);
/* "TimerType" defaults to 1, both ticks to 1000, the flags to false. */
PLXDBI_API bool PlxRegistry_GetTimerSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* timer,
                                             void* nameUser, void* descriptionUser, int64_t* timerId,
                                             int32_t* timerType, int32_t* mainTickOn, int32_t* embeddedTickOn,
                                             bool* isActive, bool* mainTickOnStart, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTimerSettings(uint32_t registry, uint8_t* timer, const char16_t* name,
                                             const char16_t* description, const int64_t* timerId,
                                             const int32_t* timerType, const int32_t* mainTickOn,
                                             const int32_t* embeddedTickOn, bool isActive, bool mainTickOnStart,
                                             int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimerMainTickList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                 const uint8_t* timer, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimerEmbeddedTickList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                     const uint8_t* timer, void* user, int32_t* result);
/* The two read any tick alike: 43 for no node, "Action" and "Order" required. */
PLXDBI_API bool PlxRegistry_GetTimerMainTickSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                     const uint8_t* tick, void* actionUser, int32_t* order,
                                                     int32_t* result);
PLXDBI_API bool PlxRegistry_GetTimerEmbeddedTickSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* tick, void* actionUser, int32_t* order,
                                                         int32_t* result);
PLXDBI_API bool PlxRegistry_SetTimerMainTickSettings(uint32_t registry, const uint8_t* timer, uint8_t* tick,
                                                     const char16_t* action, int32_t* order, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTimerEmbeddedTickSettings(uint32_t registry, const uint8_t* timer, uint8_t* tick,
                                                         const char16_t* action, int32_t* order, int32_t* result);
PLXDBI_API bool PlxRegistry_GetFilterSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                              const uint8_t* filter, void* nameUser, void* descriptionUser,
                                              int64_t* filterId, int32_t* result);
/* Only the new-filter id {485528AB-3253-41A6-A035-DCB66954DCF2} creates a
 * filter, numbered from the list's "Counter" into *filterId. */
PLXDBI_API bool PlxRegistry_SetFilterSettings(uint32_t registry, uint8_t* filter, const char16_t* name,
                                              const char16_t* description, int64_t* filterId, int32_t* result);
PLXDBI_API bool PlxRegistry_GetFilterActionList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* filter, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetFilterActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                    const uint8_t* action, int64_t* actionId, void* nameUser,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_SetFilterActionSettings(uint32_t registry, const uint8_t* filter, uint8_t* action,
                                                    int64_t actionId, const char16_t* actionName, int32_t* result);
PLXDBI_API bool PlxRegistry_GetCUASettings(uint32_t registry, TPlxDBIStringCallbackW callback, bool* isManagedByCUA,
                                           void* addressUser, int32_t* result);
/* Creates "/System/GlobalSettings/CUA" when absent; a null address is "". */
PLXDBI_API bool PlxRegistry_SetCUASettings(uint32_t registry, bool isManagedByCUA, const char16_t* address,
                                           int32_t* result);

/* Failover hosts of the video analytics, the DLSDSS node and the media
 * channel id patching. A GUID given by value is its 16 bytes in the in-memory
 * layout, passed as a 16-byte record. The failover entry exports take any
 * node of the id; every "not found" is 1, except an unknown media channel of
 * the Add export and an unknown entry of the Remove export (14). */
typedef struct TPlxGuidValue {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} TPlxGuidValue;
PLXDBI_STATIC_ASSERT(sizeof(TPlxGuidValue) == 16, "TPlxGuidValue");

PLXDBI_API bool PlxRegistry_GetObsilaFailoverHosts(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                   int32_t* result);
/* The host of the name (as the Find export), else a new one; 0. */
PLXDBI_API bool PlxRegistry_AddObsilaFailoverHostIfNotExists(uint32_t registry, const char16_t* hostname,
                                                             uint8_t* host, int32_t* result);
/* Without regard to letter case; no match writes the all-zero id and gives 1,
 * a tree without hosts gives 1 and writes nothing. */
PLXDBI_API bool PlxRegistry_FindObsilaFailoverHostByHostname(uint32_t registry, const char16_t* hostname,
                                                             uint8_t* host, int32_t* result);
/* The two 32-bit words are not looked at. */
PLXDBI_API bool PlxRegistry_GetObsilaFailoverHostname(uint32_t registry, TPlxGuidValue host,
                                                      TPlxDBIStringCallbackW callback, int32_t ignored1,
                                                      int32_t ignored2, void* hostnameUser, int32_t* result);
/* A new entry on every call. */
PLXDBI_API bool PlxRegistry_AddObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxGuidValue host,
                                                                 TPlxGuidValue mediaChannel, bool enable,
                                                                 uint8_t* entry, int32_t* result);
PLXDBI_API bool PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxGuidValue entry,
                                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_GetObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxDBIGuidCallback callback,
                                                                 void* user, TPlxGuidValue host, int32_t* result);
PLXDBI_API bool PlxRegistry_IsObsilaFailoverMediaChannelEnabled(uint32_t registry, TPlxGuidValue entry, bool* enabled,
                                                                int32_t* result);
PLXDBI_API bool PlxRegistry_SetObsilaFailoverMediaChannelEnabled(uint32_t registry, TPlxGuidValue entry, bool enabled,
                                                                 int32_t* result);
/* 1 for an empty link; an entry without "MediaChannel" fails the export. */
PLXDBI_API bool PlxRegistry_GetObsilaFailoverMediaChannel(uint32_t registry, TPlxGuidValue entry,
                                                          uint8_t* mediaChannel, int32_t* result);
/* The flag named algorithm + "Enable", false when absent. */
PLXDBI_API bool PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable(uint32_t registry, TPlxGuidValue entry,
                                                                 const char* algorithm, bool enable, int32_t* result);
PLXDBI_API bool PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable(uint32_t registry, TPlxGuidValue entry,
                                                                const char* algorithm, bool* enabled,
                                                                int32_t* result);
/* "MetaDataEnable" false and "MetaDataDepth" 1296000000 when absent. */
PLXDBI_API bool PlxRegistry_GetObsilaFailoverVCAMetaDataSettings(uint32_t registry, TPlxGuidValue entry,
                                                                 bool* metadataEnable, int64_t* metadataDepth,
                                                                 int32_t* result);
PLXDBI_API bool PlxRegistry_SetObsilaFailoverVCAMetaDataSettings(uint32_t registry, TPlxGuidValue entry,
                                                                 bool metadataEnable, int64_t metadataDepth,
                                                                 int32_t* result);
/* 53 for no node; each value 0 when absent. */
PLXDBI_API bool PlxRegistry_GetDLSDSSSettings(uint32_t registry, const uint8_t* node, int32_t* resolution,
                                              int32_t* minDlsHSize, int32_t* minDlsVSize, int32_t* result);
/* The new-entry id creates "/System/GlobalSettings/DLSDSSSettings" and writes
 * its id back; the export fails when that name is taken. */
PLXDBI_API bool PlxRegistry_SetDLSDSSSettings(uint32_t registry, uint8_t* node, const int32_t* resolution,
                                              const int32_t* minDlsHSize, const int32_t* minDlsVSize,
                                              int32_t* result);
/* The media channel ids above 0 in the actions of the rules, blocking filters
 * and events, moved by the offset or mapped by the table (1 and nothing done
 * for a null table or a count below 1); an action whose ids changed is
 * written back as "@" and the action library's text of it. libPlxActions.so is
 * loaded from beside this library at the first patch. */
PLXDBI_API bool PlxRegistry_PatchMediaChannelIDActionsByOffset(uint32_t registry, int64_t offset, int32_t* result);
PLXDBI_API bool PlxRegistry_PatchMediaChannelIDActionsByList(uint32_t registry, const int64_t* oldIds,
                                                             const int64_t* newIds, int32_t count, int32_t* result);

/* The settings of a motion detection template (3920 bytes), stored one value
 * per field under the template's "Params". */
typedef struct TVMDSettings {
  int32_t Supression;
  int32_t MotionThreshold;
  int32_t SignalThreshold;
  int32_t PreAlarmDuration[4];
  int32_t AlarmInhibitDuration[4];
  int32_t NumPreAlarms[4];
  int32_t AlarmDuration;
  int32_t MeasureCycles;
  int32_t VMDFlags;
  int32_t AudioLevel;
  int32_t MinTimeBetweenRetriggerAlarm;
} TVMDSettings;

typedef struct TVMDField {
  int16_t Left;
  int16_t Top;
  int16_t Width;
  int16_t Height;
  int8_t FieldType;
  int8_t Group;
  int8_t FieldNumber;
  uint8_t Padding; /* never stored */
  int16_t Sensivity;
  int16_t Bottom;
} TVMDField;

typedef struct TSET_VMD_Params {
  TVMDSettings VMDSettings;
  TVMDField Fields[128];
} TSET_VMD_Params;

typedef struct TVMDAdditionalFieldInfo {
  uint8_t FieldNo[128];
  uint8_t IsAnchor[128];
  int16_t PreFieldIndex[128];
  int16_t NextFieldIndex[128];
  int32_t CentreX[128];
  int32_t CentreY[128];
} TVMDAdditionalFieldInfo;

typedef struct TVMDParams {
  TSET_VMD_Params VmdSet;
  TVMDAdditionalFieldInfo AdditionalInfo;
} TVMDParams;
PLXDBI_STATIC_ASSERT(sizeof(TVMDSettings) == 80, "TVMDSettings size");
PLXDBI_STATIC_ASSERT(sizeof(TVMDField) == 16, "TVMDField size");
PLXDBI_STATIC_ASSERT(sizeof(TSET_VMD_Params) == 2128, "TSET_VMD_Params size");
PLXDBI_STATIC_ASSERT(sizeof(TVMDAdditionalFieldInfo) == 1792, "TVMDAdditionalFieldInfo size");
PLXDBI_STATIC_ASSERT(sizeof(TVMDParams) == 3920, "TVMDParams size");
PLXDBI_STATIC_ASSERT(offsetof(TVMDParams, AdditionalInfo) == 2128, "TVMDParams.AdditionalInfo");

/* Hardware modules: the entries of a module's "modulechannels", "Inputs" and
 * "Outputs" in tree order with reset (11 unknown module, 1 without the
 * child); the module's five values, 1 unless all exist; a new-entry id
 * creates a module (1 for an unknown one). */
PLXDBI_API bool PlxRegistry_GetHardwareDSPs(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* module,
                                            void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetHardwareInputs(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* module,
                                              void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetHardwareOutputs(uint32_t registry, TPlxDBIGuidCallback callback,
                                               const uint8_t* module, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetHardwareModuleSettings(uint32_t registry, TPlxDBIStringCallbackA narrow,
                                                      TPlxDBIStringCallbackW wide, const uint8_t* module,
                                                      void* serialNumberUser, bool* active, void* moduleNameUser,
                                                      void* typeUser, void* subtypeUser, int32_t* result);
PLXDBI_API bool PlxRegistry_SetHardwareModuleSettings(uint32_t registry, uint8_t* module, const char* serialNumber,
                                                      bool active, const char16_t* moduleName, const char* type,
                                                      const char* subtype, int32_t* result);
/* A DSP channel: "not assigned" without a function package (12 unknown, 1
 * without "id"); a new-entry channel id creates one in the module's
 * "modulechannels" (11 unknown module); a null package removes it. */
PLXDBI_API bool PlxRegistry_GetHardwareDSPSettings(uint32_t registry, TPlxDBIStringCallbackA callback,
                                                   const uint8_t* channel, int32_t* id, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_SetHardwareDSPSettings(uint32_t registry, const uint8_t* module, uint8_t* channel,
                                                   int32_t id, const char* functionPackage, int32_t* result);
PLXDBI_API bool PlxRegistry_GetIPCameraAddress(uint32_t registry, TPlxDBIStringCallbackW callback,
                                               const uint8_t* module, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_SetIPCameraAddress(uint32_t registry, const uint8_t* module, const char16_t* address,
                                               int32_t* result);
/* Input and output entries: the new-input and new-output ids create one in
 * the module's "Inputs" or "Outputs" (11 unknown module); 12 for an unknown
 * entry. */
PLXDBI_API bool PlxRegistry_GetHardwareIOSettings(uint32_t registry, const uint8_t* channel, int32_t* id,
                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_SetHardwareIOSettings(uint32_t registry, const uint8_t* module, uint8_t* channel,
                                                  int32_t id, int32_t* result);
/* Camera channels; a media channel's camera is its hardware channel, or the
 * edge recording partner of that (14 unknown media channel, 1 without one).
 * Dewarping settings: 50 unless "FishEyeCam", 51 without "FishEyeSettings".
 * Privacy masking: the given template (18 unknown) or, for the zero id, the
 * media channel's template of order 0 (16 without "IASSettings", 18 when no
 * template has order 0). Settings go out as the node's XML text. */
PLXDBI_API bool PlxRegistry_GetIPCameraChannelPTZ(uint32_t registry, const uint8_t* channel, bool* ptz,
                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_SetIPCameraChannelPTZ(uint32_t registry, const uint8_t* channel, bool ptz,
                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_GetFishEyeDewarpingCameraChannel(uint32_t registry, const uint8_t* channel,
                                                             bool* fishEye, int32_t* result);
PLXDBI_API bool PlxRegistry_IsFishEyeCam(uint32_t registry, const uint8_t* mediaChannel, bool* fishEye,
                                         int32_t* result);
PLXDBI_API bool PlxRegistry_GetFishEyeDewarpingSettings(uint32_t registry, const uint8_t* mediaChannel,
                                                        TPlxDBIStringCallbackA callback, void* user,
                                                        int32_t* result);
PLXDBI_API bool PlxRegistry_GetPrivacyMaskingSettings(uint32_t registry, const uint8_t* mediaChannel,
                                                      const uint8_t* templateId, TPlxDBIStringCallbackA callback,
                                                      void* user, int32_t* result);
/* Media channels, inputs and outputs (14 unknown): "MappedID",
 * "GlobalNumber" and "Name" required (1), "Active" true and "Description"
 * empty when absent. The new media channel, input and output ids create an
 * entry with the next "MappedID" of its list. A hardware assignment's module
 * out is the null id unless one is found; the null id removes it. The
 * telecontrol outputs are the null id where nothing is found. */
PLXDBI_API bool PlxRegistry_GetMediaChannelSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                    const uint8_t* entry, int64_t* mappedId, int32_t* globalNumber,
                                                    bool* active, void* nameUser, void* descriptionUser,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_SetMediaChannelSettings(uint32_t registry, uint8_t* entry, int32_t globalNumber,
                                                    bool active, const char16_t* name, const char16_t* description,
                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_FindMediaChannelByGlobalID(uint32_t registry, int32_t globalNumber, void** node,
                                                       int32_t* result);
PLXDBI_API bool PlxRegistry_GetMediaChannelHardwareAssignment(uint32_t registry, const uint8_t* mediaChannel,
                                                              uint8_t* module, uint8_t* hardwareChannel,
                                                              int32_t* result);
PLXDBI_API bool PlxRegistry_SetMediaChannelHardwareAssignment(uint32_t registry, const uint8_t* mediaChannel,
                                                              const uint8_t* hardwareChannel, int32_t* result);
PLXDBI_API bool PlxRegistry_GetMediaChannelTelecontrolAssignment(uint32_t registry, const uint8_t* mediaChannel,
                                                                 uint8_t* client, uint8_t* port, uint8_t* camera,
                                                                 int32_t* result);
/* The flag stands in the place of the result code. */
PLXDBI_API bool PlxRegistry_IsTelecontrolCamera(uint32_t registry, const uint8_t* mediaChannel, bool* flag);
PLXDBI_API bool PlxRegistry_GetAVChannelTestPattern(uint32_t registry, const uint8_t* mediaChannel,
                                                    bool* testPattern, int32_t* result);
PLXDBI_API bool PlxRegistry_SetAVChannelTestPattern(uint32_t registry, const uint8_t* mediaChannel,
                                                    bool testPattern, int32_t* result);
/* Analytics templates of a media channel's "IASSettings": kinds 0 "AD",
 * 1 "VMD", 2 "SourcePrivacyMasking", 3 "SV", 4 "ObsilaVMX", 6
 * "PrivacyMasking" (17 for another kind), by "Order". A template without
 * "Name" reads as "default" of order 0. The channel flags take kinds 0 to 2
 * (default true); the template-channel flags 0 "SV" and 2 "NPR" (default
 * false). A VMD template order of -1 becomes the next free one. */
PLXDBI_API bool PlxRegistry_GetIASTemplates(uint32_t registry, TPlxDBIGuidCallback callback,
                                            const uint8_t* mediaChannel, int32_t kind, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetIASTemplateCommonSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const void* unused, const uint8_t* templateId, void* user,
                                                         int32_t* order, int32_t* result);
PLXDBI_API bool PlxRegistry_GetIASChannelActive(uint32_t registry, const uint8_t* mediaChannel, int32_t kind,
                                                bool* active, int32_t* result);
PLXDBI_API bool PlxRegistry_SetIASChannelActive(uint32_t registry, const uint8_t* mediaChannel, int32_t kind,
                                                bool active, int32_t* result);
PLXDBI_API bool PlxRegistry_GetTemplateChannelActive(uint32_t registry, int32_t kind, const uint8_t* mediaChannel,
                                                     bool* active, int32_t* result);
PLXDBI_API bool PlxRegistry_SetTemplateChannelActive(uint32_t registry, int32_t kind, const uint8_t* mediaChannel,
                                                     bool active, int32_t* result);
PLXDBI_API bool PlxRegistry_GetVMDTemplateSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                   const uint8_t* templateId, int32_t* order, TVMDParams* params,
                                                   void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_SetVMDTemplateSettings(uint32_t registry, const uint8_t* mediaChannel,
                                                   uint8_t* templateId, int32_t* order, const TVMDParams* params,
                                                   const char16_t* name, int32_t* result);
/* Templates kept by a remote server ("Remote database required." for a
 * local one) for the kinds 0, 2, 100 and 110; other kinds send nothing.
 * EnumTemplates hands each template as a new registry handle, which the
 * caller destroys, to the callback (user value, pointer to the handle, null);
 * without callback or user value no handle is made;
 * ReadTemplate merges one into the registry's tree; WriteTemplates checks
 * the element sizes (at least 48, all equal), holds the elements' registry
 * handles and sends the batch without waiting for an answer. */
PLXDBI_API bool PlxServer_EnumTemplates(uint32_t server, int32_t kind, const uint8_t* id, void* user,
                                        TPlxDBIGuidCallback callback, bool flag);
PLXDBI_API bool PlxRegistry_ReadTemplate(uint32_t registry, int32_t kind, const uint8_t* firstId,
                                         const uint8_t* secondId);
/* Events and alarms. Texts given must not be null unless marked optional
 * (null fails with the invalid-parameter error before anything is written).
 * Ids in/out: the new-entry id makes a new entry, whose id is written back.
 * The settings record's Size must be at least sizeof, checked before the
 * handle: a smaller one fails with "<export>: Invalid structure size of
 * TPlxEventSettings." and the result untouched; a Get writes the fields from
 * offset 8 to 103 only. Event results: 28 event, 30 recording task, 31
 * recording channel (or transcoding node), 32 to 35 start-by, stop-by,
 * on-start, on-stop entry not found; 14 media channel, 19 time range. */
PLXDBI_API bool PlxRegistry_GetEventSettings(uint32_t registry, const uint8_t* event, TPlxEventSettings* settings,
                                             TPlxDBIStringCallbackW callback, void* name, void* description,
                                             void* backupToSubFolder, void* eventGroup, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventSettings(uint32_t registry, uint8_t* event, TPlxEventSettings* settings,
                                             const char16_t* name, const char16_t* description,
                                             const char16_t* backupToSubFolder, const char16_t* eventGroup,
                                             int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventStopOnLeaveActiveTimeRange(uint32_t registry, const uint8_t* event,
                                                               uint8_t* stopOnLeave, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventStopOnLeaveActiveTimeRange(uint32_t registry, const uint8_t* event,
                                                               uint8_t stopOnLeave, int32_t* result);
/* The always-active time range id reads and writes "RestOfTime". */
PLXDBI_API bool PlxRegistry_GetEventActiveInTimeRange(uint32_t registry, const uint8_t* event,
                                                      const uint8_t* timeRange, uint8_t* active, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventActiveInTimeRange(uint32_t registry, const uint8_t* event,
                                                      const uint8_t* timeRange, uint8_t active, int32_t* result);
PLXDBI_API bool PlxRegistry_GetRecordingTasks(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* event,
                                              void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetRecordingTaskSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                     const uint8_t* task, int32_t* order,
                                                     int32_t* overrideEventRunTimeMode,
                                                     int64_t* overrideEventRunTime, void* name, int32_t* result);
/* An order of -1 becomes the next free one among the event's tasks. */
PLXDBI_API bool PlxRegistry_SetRecordingTaskSettings(uint32_t registry, const uint8_t* event, uint8_t* task,
                                                     int32_t* order, int32_t overrideEventRunTimeMode,
                                                     const int64_t* overrideEventRunTime, const char16_t* name,
                                                     int32_t* result);
PLXDBI_API bool PlxRegistry_GetRecordingChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                 const uint8_t* task, void* user, int32_t* result);
/* Result 14 for an empty media channel link: the media task is filled, the
 * other outputs are not. */
PLXDBI_API bool PlxRegistry_GetRecordingChannelSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t* mediaChannel, int32_t* recordingMode,
                                                        uint8_t* recordingTimeActive,
                                                        int64_t* recordingTimeInMilliseconds,
                                                        TPlxMediaTask* mediaTask, int32_t* result);
/* The media channel: the null id for none, else a node of the tree. */
PLXDBI_API bool PlxRegistry_SetRecordingChannelSettings(uint32_t registry, const uint8_t* task, uint8_t* channel,
                                                        const uint8_t* mediaChannel, int32_t recordingMode,
                                                        uint8_t recordingTimeActive,
                                                        const int64_t* recordingTimeInMilliseconds,
                                                        const TPlxMediaTask* mediaTask, int32_t* result);
/* Any node of the id; the fixed height is stored as int64. */
PLXDBI_API bool PlxRegistry_GetEventTranscodingSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t* overrideTranscoding, uint8_t* transcodingActive,
                                                        int32_t* transcodeQuality, uint8_t* transcodeFixedResolution,
                                                        int32_t* transcodeFixedWidth, int32_t* transcodeFixedHeight,
                                                        int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventTranscodingSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t overrideTranscoding, uint8_t transcodingActive,
                                                        int32_t transcodeQuality, uint8_t transcodeFixedResolution,
                                                        int32_t transcodeFixedWidth, int32_t transcodeFixedHeight,
                                                        int32_t* result);
/* Start-by and stop-by entries in tree order, on-start and on-stop by
 * "Order"; an order of -1 becomes the next free one of that list. */
PLXDBI_API bool PlxRegistry_GetEventStartByActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                   const uint8_t* event, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventStopByActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* event, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventOnStartActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                   const uint8_t* event, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventOnStopActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* event, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventStartByActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                          const uint8_t* entry, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventStopByActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* entry, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventOnStartActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                          const uint8_t* entry, int32_t* order, void* user,
                                                          int32_t* result);
PLXDBI_API bool PlxRegistry_GetEventOnStopActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* entry, int32_t* order, void* user,
                                                         int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventStartByActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                          const char16_t* action, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventStopByActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                         const char16_t* action, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventOnStartActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                          int32_t* order, const char16_t* action, int32_t* result);
PLXDBI_API bool PlxRegistry_SetEventOnStopActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                         int32_t* order, const char16_t* action, int32_t* result);
/* Alarm results: 36 alarm, 37 alarm media channel entry, 28 event (Set), 14
 * media channel; push targets, alternates and connections give 1 for every
 * entry not found, 5 for a user account that names no node. */
PLXDBI_API bool PlxRegistry_GetAlarms(uint32_t registry, TPlxDBIGuidCallback callback, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* alarm,
                                             uint8_t* active, uint8_t* event, void* name, uint8_t* defaultAlarmScene,
                                             void* alarmScene, int32_t* alarmPriority, void* alarmMessage,
                                             int32_t* result);
/* The event: the null id for none, else a node of the tree (28 before
 * anything). The priority is one unsigned byte, stored as int32. */
PLXDBI_API bool PlxRegistry_SetAlarmSettings(uint32_t registry, uint8_t* alarm, uint8_t active, const uint8_t* event,
                                             const char16_t* name, uint8_t defaultAlarmScene,
                                             const char16_t* alarmScene, uint8_t alarmPriority,
                                             const char16_t* alarmMessage, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmMediaChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* alarm, void* user, int32_t* result);
/* Result 14, the outputs written, when the entry links to a node that is no
 * media channel; the play mode then defaults to 0, else to 1. */
PLXDBI_API bool PlxRegistry_GetAlarmMediaChannelSettings(uint32_t registry, const uint8_t* entry,
                                                         uint8_t* mediaChannel, int32_t* order, uint8_t* playAudio,
                                                         uint8_t* includePreHistory, int32_t* playMode,
                                                         int32_t* result);
PLXDBI_API bool PlxRegistry_SetAlarmMediaChannelSettings(uint32_t registry, const uint8_t* alarm, uint8_t* entry,
                                                         const uint8_t* mediaChannel, int32_t* order,
                                                         uint8_t playAudio, uint8_t includePreHistory,
                                                         int32_t playMode, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushTargets(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* alarm,
                                                void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushTargetSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* target, uint8_t* active, void* name,
                                                       int32_t* result);
/* The name is optional: null leaves the stored one. */
PLXDBI_API bool PlxRegistry_SetAlarmPushTargetSettings(uint32_t registry, const uint8_t* alarm, uint8_t* target,
                                                       uint8_t active, const char16_t* name, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushDefaultConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                  uint8_t* connection, int32_t* retries,
                                                                  int32_t* result);
/* A connection id that is no push connection leaves the link as it is. */
PLXDBI_API bool PlxRegistry_SetAlarmPushDefaultConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                  const uint8_t* connection, int32_t retries,
                                                                  int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushAlternateConnections(uint32_t registry, TPlxDBIGuidCallback callback,
                                                             const uint8_t* target, void* user, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushAlternateConnectionSettings(uint32_t registry, const uint8_t* alternate,
                                                                    uint8_t* connection, int32_t* retries,
                                                                    int32_t* order, int32_t* result);
PLXDBI_API bool PlxRegistry_SetAlarmPushAlternateConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                    uint8_t* alternate, const uint8_t* connection,
                                                                    int32_t retries, int32_t* order,
                                                                    int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushConnections(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result);
/* The stored password goes to the byte callback only when present; the plain
 * form does not read the crypt algorithm. */
PLXDBI_API bool PlxRegistry_GetAlarmPushConnectionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                           TPlxDBIBlobCallback passwordCallback,
                                                           const uint8_t* connection, void* name, void* address,
                                                           int32_t* port, void* password, int32_t* bandwidth,
                                                           uint8_t* userAccount, int32_t* disconnectBehaviour,
                                                           int32_t* timeout, int32_t* result);
PLXDBI_API bool PlxRegistry_GetAlarmPushConnectionSettingsEx(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                             TPlxDBIBlobCallback passwordCallback,
                                                             const uint8_t* connection, void* name, void* address,
                                                             int32_t* port, void* password, int32_t* bandwidth,
                                                             uint8_t* userAccount, int32_t* disconnectBehaviour,
                                                             int32_t* timeout, int32_t* cryptAlgorithm,
                                                             int32_t* result);
/* The address and the password are optional (null: not written); the plain
 * form stores the crypt algorithm 0. */
PLXDBI_API bool PlxRegistry_SetAlarmPushConnectionSettings(uint32_t registry, uint8_t* connection,
                                                           const char16_t* name, const char16_t* address,
                                                           int32_t port, const void* password,
                                                           int32_t passwordLength, int32_t bandwidth,
                                                           const uint8_t* userAccount, int32_t disconnectBehaviour,
                                                           int32_t timeout, int32_t* result);
PLXDBI_API bool PlxRegistry_SetAlarmPushConnectionSettingsEx(uint32_t registry, uint8_t* connection,
                                                             const char16_t* name, const char16_t* address,
                                                             int32_t port, const void* password,
                                                             int32_t passwordLength, int32_t bandwidth,
                                                             const uint8_t* userAccount,
                                                             int32_t disconnectBehaviour, int32_t timeout,
                                                             int32_t cryptAlgorithm, int32_t* result);

/* ---- Setup transfer records ---- */

/* One node path of a setup read or write: zero-terminated 8-bit text, "/"
 * separated, "" the root. */
typedef struct TPlxSetupReadRequest {
  const char* Path;
  uint32_t Reserved; /* not read; the library fills 0 */
} TPlxSetupReadRequest;
PLXDBI_STATIC_ASSERT(sizeof(TPlxSetupReadRequest) == 16, "TPlxSetupReadRequest size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxSetupReadRequest, Reserved) == 8, "TPlxSetupReadRequest.Reserved");

typedef struct TPlxSetupWriteRequest {
  const char* Path;
  uint32_t Reserved;
} TPlxSetupWriteRequest;
PLXDBI_STATIC_ASSERT(sizeof(TPlxSetupWriteRequest) == 16, "TPlxSetupWriteRequest size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxSetupWriteRequest, Reserved) == 8, "TPlxSetupWriteRequest.Reserved");

/* A template command: the template's setup as a registry handle (0: none). */
typedef struct TTemplateCommand {
  uint32_t StructSize; /* sizeof(TTemplateCommand) or more; every element the same */
  int32_t TemplateType; /* 0, 2, 100 or 110 */
  uint32_t Template;    /* registry handle or 0 */
  uint32_t Reserved;
  uint8_t MediaChannel[16]; /* GUID of the media channel's node, memory form */
  uint8_t TemplateGuid[16]; /* root GUID of the template, memory form */
} TTemplateCommand;
PLXDBI_STATIC_ASSERT(sizeof(TTemplateCommand) == 48, "TTemplateCommand size");
PLXDBI_STATIC_ASSERT(offsetof(TTemplateCommand, MediaChannel) == 16, "TTemplateCommand.MediaChannel");
PLXDBI_STATIC_ASSERT(offsetof(TTemplateCommand, TemplateGuid) == 32, "TTemplateCommand.TemplateGuid");

/* The nodes of a setup write; Size is sizeof(TPlxWriteNodesEx) or more. */
typedef struct TPlxWriteNodesEx {
  uint32_t Size;
  uint32_t Count;
  const TPlxSetupWriteRequest* Requests;
  uint8_t ReadBack;      /* wait and replace the tree by the server's */
  uint8_t WaitForAnswer; /* wait without reading a tree */
  uint8_t ServerOption1;
  uint8_t ServerOption2;
  uint32_t TemplateCount;
  const TTemplateCommand* Templates;
  int32_t ServerOptionValue;
  uint32_t Reserved;
} TPlxWriteNodesEx;
PLXDBI_STATIC_ASSERT(sizeof(TPlxWriteNodesEx) == 40, "TPlxWriteNodesEx size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxWriteNodesEx, Requests) == 8, "TPlxWriteNodesEx.Requests");
PLXDBI_STATIC_ASSERT(offsetof(TPlxWriteNodesEx, ReadBack) == 16, "TPlxWriteNodesEx.ReadBack");
PLXDBI_STATIC_ASSERT(offsetof(TPlxWriteNodesEx, TemplateCount) == 20, "TPlxWriteNodesEx.TemplateCount");
PLXDBI_STATIC_ASSERT(offsetof(TPlxWriteNodesEx, Templates) == 24, "TPlxWriteNodesEx.Templates");
PLXDBI_STATIC_ASSERT(offsetof(TPlxWriteNodesEx, ServerOptionValue) == 32, "TPlxWriteNodesEx.ServerOptionValue");

/* ---- Server connection records ---- */

/* The connect parameters of a remote server. Size is either
 * PLXDBI_CONNECT_PARAMS_SHORT_SIZE (no TcpCryptAlgorithm: the registry's
 * algorithm) or at least sizeof. Null texts count as empty; nothing of the
 * record is kept. */
typedef struct TPlxServerConnectParams {
  uint32_t Size;
  const void* DialParams;     /* dial-up parameters, their first field their size; NULL: no dial-up */
  const void* DialExtensions; /* dial extensions, their first field their size; may be NULL */
  const char16_t* PhoneBook;  /* NULL: the system phone book */
  const char16_t* Address;    /* host[:port]; empty with dial-up: the dial-up server */
  const char16_t* Tp;         /* login text, sent scrambled */
  int32_t Timeout;            /* ms; 0: 15000; -1: no keep-alive */
  int32_t Bandwidth;
  const char16_t* User;       /* empty: connect without login */
  const char* Password;       /* encoded password ("N", "M" or "U" form) */
  const void* Key;            /* the password's entropy bytes */
  uint32_t KeyLength;         /* 0 with a Key: a NUL-terminated text of at most 1 MiB */
  const char16_t* SecondUser; /* empty: one user */
  const char* SecondPassword;
  const void* SecondKey;
  uint32_t SecondKeyLength;
  int32_t TcpCryptAlgorithm;  /* 1 none, 2 AES, 3 Salsa20; 0: the registry's */
} TPlxServerConnectParams;
#define PLXDBI_CONNECT_PARAMS_SHORT_SIZE offsetof(TPlxServerConnectParams, TcpCryptAlgorithm)
PLXDBI_STATIC_ASSERT(sizeof(TPlxServerConnectParams) == 120, "TPlxServerConnectParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, DialParams) == 8, "TPlxServerConnectParams.DialParams");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, Address) == 32, "TPlxServerConnectParams.Address");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, Timeout) == 48, "TPlxServerConnectParams.Timeout");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, Bandwidth) == 52, "TPlxServerConnectParams.Bandwidth");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, User) == 56, "TPlxServerConnectParams.User");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, KeyLength) == 80, "TPlxServerConnectParams.KeyLength");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, SecondUser) == 88, "TPlxServerConnectParams.SecondUser");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerConnectParams, SecondKeyLength) == 112,
                     "TPlxServerConnectParams.SecondKeyLength");
PLXDBI_STATIC_ASSERT(PLXDBI_CONNECT_PARAMS_SHORT_SIZE == 116, "TPlxServerConnectParams.TcpCryptAlgorithm");

/* DigestMode of the login record: the password fields open to the final
 * login digests, which are sent as they are. */
#define PLXDBI_LOGIN_DIGEST_MODE 0xAE03F476u

/* The explicit login on a connection made without user. Size at least sizeof. */
typedef struct TPlxServerLoginParams {
  uint32_t Size;
  uint32_t DigestMode;
  const char16_t* User;
  const char* Password;       /* encoded password, at most 4096 characters */
  const void* Key;
  uint32_t KeyLength;         /* as in TPlxServerConnectParams */
  const char16_t* SecondUser; /* NULL or empty: one user */
  const char* SecondPassword;
  const void* SecondKey;
  uint32_t SecondKeyLength;
  uint32_t Reserved[2];
} TPlxServerLoginParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxServerLoginParams) == 80, "TPlxServerLoginParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerLoginParams, User) == 8, "TPlxServerLoginParams.User");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerLoginParams, KeyLength) == 32, "TPlxServerLoginParams.KeyLength");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerLoginParams, SecondUser) == 40, "TPlxServerLoginParams.SecondUser");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerLoginParams, SecondKeyLength) == 64, "TPlxServerLoginParams.SecondKeyLength");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerLoginParams, Reserved) == 68, "TPlxServerLoginParams.Reserved");

/* ---- Server connection exports: PlxServer_ ---- */

/* Connect results of PlxServer_Connect, PlxServer_GetConnectResult and
 * PlxServer_Login; any other value is a refused login. */
#define PLXDBI_CONNECT_OK 0
#define PLXDBI_CONNECT_WITHOUT_LOGIN 50 /* connected, the login random string waits for PlxServer_Login */
#define PLXDBI_CONNECT_ALREADY_LOGGED_IN 51
#define PLXDBI_CONNECT_CANCELLED 100
#define PLXDBI_CONNECT_TCP_FAILED 301
#define PLXDBI_CONNECT_DIAL_FAILED 350
#define PLXDBI_CONNECT_RUNNING 0x7FFFFFFE
#define PLXDBI_CONNECT_NONE 0x7FFFFFFF /* no connect started, or no connection to log in on */

/* The full scale of connect progress positions: 1000000000 is 100 %. */
#define PLXDBI_PROGRESS_FULL 1000000000

/* Connect progress, called on the caller's thread about every 50 ms and once
 * after the attempt ended; false (0) stops the attempt. */
typedef uint8_t (*TPlxServerProgressCallback)(void* user, int32_t position, int32_t full);
/* An item of a database or machine operation, valid during the call only;
 * `reserved` is 0. Called only when both the callback and the user value are
 * set: first with a NULL item before the request, then once per item. */
typedef void (*TPlxServerItemCallback)(void* user, const void* item, int32_t reserved);

/* The local file of PlxServer_SetFileParams. Size at least sizeof. */
typedef struct TPlxServerFileParams {
  uint32_t Size;
  const char16_t* FileName; /* NULL: empty */
  uint32_t Reserved[2];     /* not read */
  const void* Key;          /* decryption key bytes; NULL: the file is read without decryption */
  uint32_t KeySize;         /* key bytes at Key */
} TPlxServerFileParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxServerFileParams) == 40, "TPlxServerFileParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerFileParams, FileName) == 8, "TPlxServerFileParams.FileName");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerFileParams, Reserved) == 16, "TPlxServerFileParams.Reserved");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerFileParams, Key) == 24, "TPlxServerFileParams.Key");
PLXDBI_STATIC_ASSERT(offsetof(TPlxServerFileParams, KeySize) == 32, "TPlxServerFileParams.KeySize");

/* An element of PlxServer_DbeSetArchiveLevel: Size must be 32; every other
 * byte goes to the server as it is. */
typedef struct TDbeSetArchiveLevelDesc {
  uint32_t Size;
  uint8_t Level;        /* byte form of the level */
  uint8_t Reserved0[4];
  uint8_t Flag;         /* set: the highest level */
  uint8_t Reserved1[2];
  int32_t LevelValue;   /* 0: the byte form counts */
  uint8_t Reserved2[16];
} TDbeSetArchiveLevelDesc;
PLXDBI_STATIC_ASSERT(sizeof(TDbeSetArchiveLevelDesc) == 32, "TDbeSetArchiveLevelDesc size");
PLXDBI_STATIC_ASSERT(offsetof(TDbeSetArchiveLevelDesc, Level) == 4, "TDbeSetArchiveLevelDesc.Level");
PLXDBI_STATIC_ASSERT(offsetof(TDbeSetArchiveLevelDesc, Flag) == 9, "TDbeSetArchiveLevelDesc.Flag");
PLXDBI_STATIC_ASSERT(offsetof(TDbeSetArchiveLevelDesc, LevelValue) == 12, "TDbeSetArchiveLevelDesc.LevelValue");

/* Records of the platform server that begin with their Size: the caller's
 * record holds Size bytes, the field included; the rest is the server's. */
typedef struct TPlxServerInfo {
  uint32_t Size;
} TPlxServerInfo;
typedef struct TPlxDateTimeInfo {
  uint32_t Size;
} TPlxDateTimeInfo;

/* PlxServer_CheckDirectoryAccess: the request values go to the server, the
 * four results come back. Size at least sizeof. */
typedef struct TPlxDirectoryAccess {
  uint32_t Size;
  int32_t Request;
  int32_t Results[4];
  const char16_t* Text1; /* NULL: empty */
  const char16_t* Text2; /* NULL: empty */
  const void* Data;      /* NULL: none */
  uint32_t DataLength;
} TPlxDirectoryAccess;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDirectoryAccess) == 56, "TPlxDirectoryAccess size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDirectoryAccess, Results) == 8, "TPlxDirectoryAccess.Results");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDirectoryAccess, Text1) == 24, "TPlxDirectoryAccess.Text1");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDirectoryAccess, Text2) == 32, "TPlxDirectoryAccess.Text2");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDirectoryAccess, Data) == 40, "TPlxDirectoryAccess.Data");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDirectoryAccess, DataLength) == 48, "TPlxDirectoryAccess.DataLength");

/* PlxServer_DbeFileOperation: the server's result, as it sent it. */
typedef struct TPlxFileOperationResult {
  uint8_t Data[48];
} TPlxFileOperationResult;
PLXDBI_STATIC_ASSERT(sizeof(TPlxFileOperationResult) == 48, "TPlxFileOperationResult size");

/* An item of PlxServer_DbeFileOperation. The values are the server's; each
 * text is cut to its field and always terminated. */
typedef struct TPlxDbeFileInfo {
  uint32_t Size; /* PLXDBI_DBE_FILE_INFO_SIZE */
  int32_t Value4;
  int64_t Values8[3];
  uint8_t Identifier[16];
  uint8_t Bytes48[4];
  int32_t Value52;
  uint8_t Reserved56[4]; /* zero */
  int32_t Values60[3];
  char16_t Text72[264];
  char16_t Text600[264];
  char16_t Text1128[264];
  char16_t Text1656[1024];
} TPlxDbeFileInfo;
#define PLXDBI_DBE_FILE_INFO_SIZE 3704
PLXDBI_STATIC_ASSERT(sizeof(TPlxDbeFileInfo) == PLXDBI_DBE_FILE_INFO_SIZE, "TPlxDbeFileInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Identifier) == 32, "TPlxDbeFileInfo.Identifier");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Values60) == 60, "TPlxDbeFileInfo.Values60");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Text72) == 72, "TPlxDbeFileInfo.Text72");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Text600) == 600, "TPlxDbeFileInfo.Text600");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Text1128) == 1128, "TPlxDbeFileInfo.Text1128");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDbeFileInfo, Text1656) == 1656, "TPlxDbeFileInfo.Text1656");

/* An item of PlxServer_GetRingBufferStatistics, as the server sent it. */
typedef struct TPlxRingBufferStatistics {
  uint8_t A[4];
  int32_t B;
  int32_t C;
  int32_t D;
  int64_t E;
} TPlxRingBufferStatistics;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRingBufferStatistics) == 24, "TPlxRingBufferStatistics size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferStatistics, E) == 16, "TPlxRingBufferStatistics.E");

/* An item of PlxServer_GetRingBufferStatisticsEx. From a server before command
 * version 304 it is built from a TPlxRingBufferStatistics: A0 = A[0], A1 =
 * A[1], A3 = A[3], B to E the same, the other fields zero (A[2] is dropped). */
typedef struct TPlxRingBufferStatisticsEx {
  int32_t A0;
  uint16_t Value4;
  uint8_t A1;
  uint8_t A3;
  int32_t B;
  int32_t Value12;
  uint8_t Bytes16[16];
  int32_t C;
  int32_t D;
  int64_t E;
} TPlxRingBufferStatisticsEx;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRingBufferStatisticsEx) == 48, "TPlxRingBufferStatisticsEx size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferStatisticsEx, A1) == 6, "TPlxRingBufferStatisticsEx.A1");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferStatisticsEx, C) == 32, "TPlxRingBufferStatisticsEx.C");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRingBufferStatisticsEx, E) == 40, "TPlxRingBufferStatisticsEx.E");

/* An item of PlxServer_GetMediaChannelStatistics holds this many bytes, as
 * the server sent them. */
#define PLXDBI_MEDIA_CHANNEL_STATISTICS_SIZE 168

/* An item of PlxServer_StoreVCAData. Items follow each other, Size bytes
 * apart; Size is at least sizeof. The values go to the server as they are. */
typedef struct TPlxVCAData {
  uint32_t Size;
  int32_t Values4[3];
  int64_t DataTime;  /* not 0 */
  int64_t ChannelID; /* above 0 */
  int64_t Values32[2];
  uint8_t Data48[32];
  int64_t Values80[4];
  int64_t Result;    /* written back when results are wanted */
  const void* Text;  /* NULL: none; char* for text encoding 0, char16_t* for 1 */
} TPlxVCAData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxVCAData) == 128, "TPlxVCAData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxVCAData, DataTime) == 16, "TPlxVCAData.DataTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxVCAData, Data48) == 48, "TPlxVCAData.Data48");
PLXDBI_STATIC_ASSERT(offsetof(TPlxVCAData, Result) == 112, "TPlxVCAData.Result");
PLXDBI_STATIC_ASSERT(offsetof(TPlxVCAData, Text) == 120, "TPlxVCAData.Text");

/* Creation: the out handle is 0 after a failure. The name is the alias of a
 * remote server; a local server takes its file from PlxServer_SetFileParams. */
PLXDBI_API bool PlxDBI_CreateRemoteServerA(uint32_t* handle, const char* name);
PLXDBI_API bool PlxDBI_CreateRemoteServerW(uint32_t* handle, const char16_t* name);
PLXDBI_API bool PlxDBI_CreateLocalFileA(uint32_t* handle, const char* name);
PLXDBI_API bool PlxDBI_CreateLocalFileW(uint32_t* handle, const char16_t* name);
/* Each AddRef needs one more Destroy before the handle goes; Destroy(0) is true. */
PLXDBI_API bool PlxServer_AddRef(uint32_t handle);
PLXDBI_API bool PlxServer_Destroy(uint32_t handle);
/* Outside the last error. */
PLXDBI_API bool PlxServer_HandleIsValid(uint32_t handle);

/* Null out pointers are not written; out values are written on success only. */

/* Size is PLXDBI_CONNECT_PARAMS_SHORT_SIZE or at least sizeof; the
 * algorithm 0 (and the short form) is the setting "TcpCryptAlgorithm" of
 * HKLM "SOFTWARE\Quandrel\Plx\DBI", 2 when it is missing; outside 1 to 3 it
 * is 2. Remote servers only. */
PLXDBI_API bool PlxServer_SetConnectParams(uint32_t handle, const TPlxServerConnectParams* params);
/* Local servers only. */
PLXDBI_API bool PlxServer_SetFileParams(uint32_t handle, const TPlxServerFileParams* params);
/* Remote servers accept and ignore them; local servers have neither. */
PLXDBI_API bool PlxServer_SetOptions(uint32_t handle, int32_t options);
PLXDBI_API bool PlxServer_LimitBandwidth(uint32_t handle, int32_t value);
/* The random string of a connection made without user; empty otherwise. */
PLXDBI_API bool PlxServer_GetLoginRandomString(uint32_t handle, TPlxDBIStringCallbackW callback, void* user);
PLXDBI_API bool PlxServer_Login(uint32_t handle, int32_t* result, const TPlxServerLoginParams* params);
/* Disconnects, connects and returns when the attempt ended. */
PLXDBI_API bool PlxServer_Connect(uint32_t handle, int32_t* result, TPlxServerProgressCallback callback,
                                  void* user);
/* Disconnects and starts the attempt: `event` is a descriptor that becomes
 * readable when the attempt ended. It belongs to the server: poll it, never
 * read or close it; the next connect replaces it. */
PLXDBI_API bool PlxServer_ConnectAsync(uint32_t handle, int32_t* event);
/* PLXDBI_CONNECT_NONE before any connect; else waits up to `timeout_ms` (-1
 * no limit) for the end and gives the current result (PLXDBI_CONNECT_RUNNING
 * while the attempt runs) and the progress on the PLXDBI_PROGRESS_FULL scale. */
PLXDBI_API bool PlxServer_GetConnectResult(uint32_t handle, int32_t* result, int32_t timeout_ms, int64_t* progress);
/* A remote server is connected while logged in, `state` the connection's
 * state; -1 without a connection and always for local servers. */
PLXDBI_API bool PlxServer_Connected(uint32_t handle, uint8_t* connected, int32_t* state);
/* Stops a running attempt (up to `timeout_ms`, -1 no limit) and closes the connection. */
PLXDBI_API bool PlxServer_Disconnect(uint32_t handle, int32_t timeout_ms);

PLXDBI_API bool PlxServer_GetAliasNameA(uint32_t handle, TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxServer_GetAliasNameW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user);
/* The command version of the login; 0 for local servers. */
PLXDBI_API bool PlxServer_GetServerCommandVersion(uint32_t handle, int32_t* version);
/* The 16-byte user id of the login; `known` false for the null id. */
PLXDBI_API bool PlxServer_GetMainUserID(uint32_t handle, uint8_t* known, void* id);
PLXDBI_API bool PlxServer_IsLocalConnection(uint32_t handle, uint8_t* local);
/* A Size of 4 or less does nothing. Otherwise the record is zeroed after
 * Size, Size becomes the smaller of the caller's and the server's and that
 * many bytes minus 4 follow it. */
PLXDBI_API bool PlxServer_GetServerInfo(uint32_t handle, TPlxServerInfo* record);
PLXDBI_API bool PlxServer_GetDateTimeInfo(uint32_t handle, TPlxDateTimeInfo* record);
PLXDBI_API bool PlxServer_CheckDirectoryAccess(uint32_t handle, TPlxDirectoryAccess* record);
/* A ping of `size` bytes (at most 4194304) whose echo is checked. */
PLXDBI_API bool PlxServer_Ping(uint32_t handle, int32_t size);

/* Database and machine operations of remote servers. */
PLXDBI_API bool PlxServer_DbeFileOperation(uint32_t handle, TPlxFileOperationResult* result, void* user,
                                           TPlxServerItemCallback callback, int32_t operation, const void* id,
                                           const char16_t* text, int64_t value, int32_t p1, int32_t p2);
PLXDBI_API bool PlxServer_GetRingBufferStatistics(uint32_t handle, int32_t* out1, int32_t* out2, int32_t* out3,
                                                  int64_t* out4, void* user, TPlxServerItemCallback callback,
                                                  int32_t p1, int32_t p2, int64_t p3);
PLXDBI_API bool PlxServer_GetRingBufferStatisticsEx(uint32_t handle, int32_t* out1, int32_t* out2, int32_t* out3,
                                                    int64_t* out4, void* user, TPlxServerItemCallback callback,
                                                    int32_t p1, int32_t count, const int32_t* list, int32_t p2);
PLXDBI_API bool PlxServer_GetMediaChannelStatistics(uint32_t handle, void* user, TPlxServerItemCallback callback,
                                                    int64_t* out, int32_t count, const int64_t* list);
/* Every element's Size is checked before the handle is looked up. */
PLXDBI_API bool PlxServer_DbeSetArchiveLevel(uint32_t handle, int32_t count, const TDbeSetArchiveLevelDesc* items);
/* `data` stays valid until it is given back with PlxDBI_ReleaseReference;
 * `information` receives 32 bytes. Local servers only. */
PLXDBI_API bool PlxServer_ReadMetaData(uint32_t handle, int32_t kind, int32_t* size, const void** data,
                                       void* information, uint8_t* valid);
/* `data` (NULL for none) stays valid until it is given back with PlxDBI_ReleaseReference. */
PLXDBI_API bool PlxServer_GetLocalMachineInfo(uint32_t handle, int32_t kind, int32_t* size, const void** data);
/* At most 262144 bytes are sent. */
PLXDBI_API bool PlxServer_SendLocalMachineData(uint32_t handle, const void* data, int32_t size, int32_t kind,
                                               int32_t* out);
/* `count` TPlxVCAData items, sent in batches of at most 128 (command version
 * 304 and above). With `want_results` the server's results are written back
 * into the items' Result. */
PLXDBI_API bool PlxServer_StoreVCAData(uint32_t handle, TPlxVCAData* items, int32_t count, uint8_t want_results,
                                       uint8_t text_encoding);

/* ---- Internal switch notifications ---- */

#define PLXDBI_SWITCH_DATA 1          /* data points to a 64-byte record holding length bytes */
#define PLXDBI_SWITCH_NOTIFY_2 2      /* no data */
#define PLXDBI_SWITCH_NOTIFY_3 3      /* no data */
#define PLXDBI_SWITCH_LOST 0x7fffffff /* the channel's connection ended; no call follows */
#define PLXDBI_SWITCH_RECORD_SIZE 64

/* Called on the client's own thread; data is valid during the call only. */
typedef void (*TPlxInternalSwitchCallback)(void* user, int32_t kind, const void* data, int32_t length);

/* The internal switch of a remote server; without the server's switch the
 * callback and send exports succeed and do nothing. */
PLXDBI_API bool PlxServer_CreateInternalSwitch(uint32_t server, uint32_t* internal_switch);
PLXDBI_API bool PlxInternalSwitch_Destroy(uint32_t internal_switch);
/* Calls the callback on the thread "InternalSwitchDBI callback"; kind 1 data
 * longer than the record is cut to PLXDBI_SWITCH_RECORD_SIZE bytes. */
PLXDBI_API bool PlxInternalSwitch_OpenPushCallback(uint32_t internal_switch, TPlxInternalSwitchCallback callback,
                                                   void* user);
PLXDBI_API bool PlxInternalSwitch_CloseCallback(uint32_t internal_switch);
/* One way: int32 length, then for a non-zero length the data and the byte. */
PLXDBI_API bool PlxInternalSwitch_Send(uint32_t internal_switch, const void* data, int32_t length, uint8_t trailing);

/* ---- Data packet records ---- */

/* The limits of a transfer. A NULL record means all defaults; the server or
 * the local fetch driver normalises the values further. */
typedef struct TPlxFetchParams {
  int32_t Size;       /* 32 */
  int32_t MaxRecords; /* 0: 32 */
  int32_t MaxBytes;   /* 0: -1 */
  int32_t MaxTime;    /* ms; 0: -1 */
  int32_t MinRecords;
  int32_t MinBytes;
  int32_t MinTime;    /* ms */
  int32_t Step;       /* 0 or negative: 1 */
} TPlxFetchParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxFetchParams) == 32, "TPlxFetchParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxFetchParams, MaxTime) == 12, "TPlxFetchParams.MaxTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxFetchParams, Step) == 28, "TPlxFetchParams.Step");

/* A packet's state after its last accepted transfer. */
typedef struct TPlxDataPacketState {
  int32_t Status;          /* of the last completed transfer; 3 when nothing was received */
  int32_t RecordCount;
  int32_t FieldCount;
  int32_t Step;            /* the caller's Step, as given */
  int32_t PendingTransfer; /* the running transfer's handle, or -1 */
  uint8_t Backward;
  uint8_t Reserved[3];
} TPlxDataPacketState;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDataPacketState) == 24, "TPlxDataPacketState size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDataPacketState, PendingTransfer) == 16, "TPlxDataPacketState.PendingTransfer");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDataPacketState, Backward) == 20, "TPlxDataPacketState.Backward");

/* ---- Data set and data packet exports: PlxDataSet_, PlxDataPacket_ ----
 *
 * Data sets and data packets share one handle list; PlxDataSet_Destroy and
 * PlxDataPacket_Destroy remove either kind. The PlxDataSet_Field... exports
 * take either kind; the others only their own ("Invalid handle value"). Errors
 * of the objects are EDBI class 1007: 1 "DataSet must be open for this
 * operation.", 2 "Field <name>[.<table>] not found.", 3 "RecordIndex out of
 * range.", 4 "FieldIndex out of range.", 5 "PositionBookmark required.", 6
 * "Field type does not match access method! (Field type=<type>
 * AccessMethod=<method>)", 8 "The record buffer has a pending transfer.", 9
 * "The record buffer has no pending transfer.". */

/* Field types. */
#define PLXDBI_FIELD_BOOL 1
#define PLXDBI_FIELD_UINT8 2
#define PLXDBI_FIELD_UINT16 3
#define PLXDBI_FIELD_UINT32 4
#define PLXDBI_FIELD_INT16 5
#define PLXDBI_FIELD_INT32 6
#define PLXDBI_FIELD_INT64 7
#define PLXDBI_FIELD_FLOAT 8
#define PLXDBI_FIELD_DOUBLE 9
#define PLXDBI_FIELD_STRING 10 /* UTF-16 */
#define PLXDBI_FIELD_DATETIME 11
#define PLXDBI_FIELD_BLOB 12
#define PLXDBI_FIELD_INT64_VECTOR 13

/* Data set kinds. */
#define PLXDBI_DATASET_REMOTE 0
#define PLXDBI_DATASET_LOCAL 1

/* A field description: the field type, two values of the data source (a
 * remote data set's: the server's two values of the field), the index in the
 * description list and the two names, upper case and NUL-terminated. */
#define PLXDBI_FIELD_NAME_SIZE 48
typedef struct TPlxFieldDesc {
  int32_t Type;
  int32_t Attribute1;
  int32_t Attribute2;
  int32_t Index;
  char TableName[PLXDBI_FIELD_NAME_SIZE];
  char FieldName[PLXDBI_FIELD_NAME_SIZE];
} TPlxFieldDesc;
PLXDBI_STATIC_ASSERT(sizeof(TPlxFieldDesc) == 112, "TPlxFieldDesc size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxFieldDesc, Index) == 12, "TPlxFieldDesc.Index");
PLXDBI_STATIC_ASSERT(offsetof(TPlxFieldDesc, TableName) == 16, "TPlxFieldDesc.TableName");
PLXDBI_STATIC_ASSERT(offsetof(TPlxFieldDesc, FieldName) == 64, "TPlxFieldDesc.FieldName");

/* A DateTime value: UTC milliseconds since 1601 in 48 bits (Low, then High)
 * and the bias in minutes (UTC = local time + bias). */
typedef struct TPlxDBIDateTime {
  uint32_t Low;
  uint16_t High;
  int16_t Bias;
} TPlxDBIDateTime;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDBIDateTime) == 8, "TPlxDBIDateTime size");

/* The bytes of a String (2 per UTF-16 unit), Int64Vector (8 per value) or
 * Blob value; NULL and 0 for a null value. */
typedef struct TPlxBlobRecord {
  int32_t Length;
  const void* Data;
} TPlxBlobRecord;
PLXDBI_STATIC_ASSERT(sizeof(TPlxBlobRecord) == 16, "TPlxBlobRecord size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxBlobRecord, Data) == 8, "TPlxBlobRecord.Data");

/* The values of an Int64Vector (NULL, NULL for a null value); valid during
 * the call only. */
typedef void (*TPlxInt64VectorCallback)(void* user, const int64_t* first, const int64_t* end);
/* A record's bookmark bytes; valid during the call only. */
typedef void (*TPlxBookmarkCallback)(void* user, const void* bookmark, int32_t size);

PLXDBI_API bool PlxServer_CreateDataSet(uint32_t server, uint32_t* handle);
PLXDBI_API bool PlxDataSet_Destroy(uint32_t handle);
/* Each setter closes the data set first; NULL stores the empty statement. */
PLXDBI_API bool PlxDataSet_SetSQLStatementA(uint32_t handle, const char* statement);
PLXDBI_API bool PlxDataSet_SetSQLStatementW(uint32_t handle, const char16_t* statement);
PLXDBI_API bool PlxDataSet_GetSQLStatementA(uint32_t handle, TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxDataSet_GetSQLStatementW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user);
/* Closes, then opens the stored statement. */
PLXDBI_API bool PlxDataSet_Open(uint32_t handle, int32_t option);
PLXDBI_API bool PlxDataSet_OpenSqlA(uint32_t handle, const char* statement, int32_t option);
PLXDBI_API bool PlxDataSet_OpenSqlW(uint32_t handle, const char16_t* statement, int32_t option);
PLXDBI_API bool PlxDataSet_Close(uint32_t handle);
PLXDBI_API bool PlxDataSet_Kind(uint32_t handle, int32_t* kind);
/* Data set or packet. */
PLXDBI_API bool PlxDataSet_FieldCount(uint32_t handle, int32_t* count);
PLXDBI_API bool PlxDataSet_FieldByIndex(uint32_t handle, TPlxFieldDesc* field, int32_t index);
/* Names ignore case. Without a table the field name may also be the whole
 * "TABLE.FIELD"; else the first field of that name is taken. Not found: with
 * `found` it is 0 and the export succeeds, without it the export fails (2). */
PLXDBI_API bool PlxDataSet_FindField(uint32_t handle, TPlxFieldDesc* field, const char* field_name,
                                     const char* table_name, uint8_t* found);
PLXDBI_API bool PlxDataSet_FindFieldW(uint32_t handle, TPlxFieldDesc* field, const char16_t* field_name,
                                      const char16_t* table_name, uint8_t* found);

PLXDBI_API bool PlxServer_CreateDataPacket(uint32_t server, uint32_t* handle);
PLXDBI_API bool PlxDataPacket_Destroy(uint32_t handle);
/* Flags: 2 cancels a pending transfer, 4 with 2 waits (at most 30 s) for
 * the cancel, 1 then signals the packet's event, which ends an Accept of
 * another thread. PlxDataPacket_Abort uses 6 with `wait`, else 3. The
 * cancelled transfer still ends; Accept reads its result. */
PLXDBI_API bool PlxDataPacket_Abort(uint32_t handle, uint8_t wait);
PLXDBI_API bool PlxDataPacket_AbortEx(uint32_t handle, int32_t flags);
/* Cancels a pending transfer, empties the packet and signals its event. */
PLXDBI_API bool PlxDataPacket_Clear(uint32_t handle);
PLXDBI_API bool PlxDataPacket_State(uint32_t handle, TPlxDataPacketState* state);
/* Waits up to `timeout_ms` (negative: no end) for the pending transfer.
 * `completed` 1: it ended and `result` is the packet's state; 0: it is still
 * pending, was cancelled or dropped (`result` zero with Status 3). */
PLXDBI_API bool PlxDataPacket_Accept(uint32_t handle, TPlxDataPacketState* result, uint8_t* completed,
                                     int32_t timeout_ms);
/* The transfers start asynchronously; `transfer` receives the pending
 * transfer's handle (State's PendingTransfer). `mode`: 0 the rows after the
 * packet's last record (the first rows in an empty packet), 1 the rows before
 * it (the last rows), 2 the first rows, 3 the last rows, 4 the last row. The
 * A forms' texts are 8-bit, the W forms' UTF-16. The callbacks are not called
 * by the transfers of this library. */
PLXDBI_API bool PlxDataPacket_FetchA(uint32_t handle, uint32_t data_set, int32_t* transfer, const char* text,
                                     int32_t mode, const TPlxFetchParams* params, TPlxDBIStringCallbackA callback,
                                     void* user);
PLXDBI_API bool PlxDataPacket_FetchW(uint32_t handle, uint32_t data_set, int32_t* transfer, const char16_t* text,
                                     int32_t mode, const TPlxFetchParams* params, TPlxDBIStringCallbackW callback,
                                     void* user);
/* `mode`: 0 from the start forwards, 1 from the end backwards, 2 forwards and
 * 3 backwards from the packet's last record. */
PLXDBI_API bool PlxDataPacket_LocateWhereA(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                           const char* condition, int32_t mode, const TPlxFetchParams* params,
                                           TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxDataPacket_LocateWhereW(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                           const char16_t* condition, int32_t mode, const TPlxFetchParams* params,
                                           TPlxDBIStringCallbackW callback, void* user);
/* `mode` 0 to 4 from the bookmark (bit 0x80 ignored; 1 and 4 backwards). */
PLXDBI_API bool PlxDataPacket_LocateBookmark(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                             const void* bookmark, int32_t length, int32_t mode,
                                             const TPlxFetchParams* params);
PLXDBI_API bool PlxDataPacket_ExecuteSqlA(uint32_t handle, int32_t* transfer, const char* statement,
                                          const TPlxFetchParams* params, int32_t mode,
                                          TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxDataPacket_ExecuteSqlW(uint32_t handle, int32_t* transfer, const char16_t* statement,
                                          const TPlxFetchParams* params, int32_t mode,
                                          TPlxDBIStringCallbackW callback, void* user);
/* A negative record index counts from the end (-1 the last record). */
PLXDBI_API bool PlxDataPacket_Bookmark(uint32_t handle, int32_t record, TPlxBookmarkCallback callback, void* user);

/* Field access: the field index is checked first, then the record index. A
 * null value gives 0 (empty texts, vectors and blobs) and `present` 0. The
 * callbacks are called only when both the callback and the user value are
 * given. */
PLXDBI_API bool PlxDataPacket_IsNull(uint32_t handle, int32_t record, int32_t field, uint8_t* is_null);
PLXDBI_API bool PlxDataPacket_AsBool(uint32_t handle, int32_t record, int32_t field, uint8_t* value,
                                     uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsByte(uint32_t handle, int32_t record, int32_t field, uint8_t* value,
                                     uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsWord(uint32_t handle, int32_t record, int32_t field, uint16_t* value,
                                     uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsDWord(uint32_t handle, int32_t record, int32_t field, uint32_t* value,
                                      uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsInt(uint32_t handle, int32_t record, int32_t field, int32_t* value,
                                    uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsInt64(uint32_t handle, int32_t record, int32_t field, int64_t* value,
                                      uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsFloat(uint32_t handle, int32_t record, int32_t field, double* value,
                                      uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsDateTime(uint32_t handle, int32_t record, int32_t field, TPlxDBIDateTime* value,
                                         uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsInt64Vector(uint32_t handle, int32_t record, int32_t field,
                                            TPlxInt64VectorCallback callback, void* user, uint8_t* present);
/* An Int64Vector as "v1;v2;..." of at most 127 characters, ending in "..."
 * when cut; other types as their text (a Blob as its size). */
PLXDBI_API bool PlxDataPacket_AsAnsiString(uint32_t handle, int32_t record, int32_t field,
                                           TPlxDBIStringCallbackA callback, void* user, uint8_t* present);
PLXDBI_API bool PlxDataPacket_AsWideString(uint32_t handle, int32_t record, int32_t field,
                                           TPlxDBIStringCallbackW callback, void* user, uint8_t* present);
/* Without `keep` the data is valid until the packet changes; with it until
 * it is given back once with PlxDBI_ReleaseReference. */
PLXDBI_API bool PlxDataPacket_AsBlob(uint32_t handle, int32_t record, int32_t field, uint8_t keep,
                                     TPlxBlobRecord* blob, uint8_t* present);

/* ---- PLC client records: PlxPLC_ ---- */

/* Notification types of the PLC client. */
#define PLXDBI_PLC_NONE 0
#define PLXDBI_PLC_ACTION 1
#define PLXDBI_PLC_EVENT 2
#define PLXDBI_PLC_BLOCKING_FILTER 3
#define PLXDBI_PLC_TOUR 4
#define PLXDBI_PLC_CYCLE 5
#define PLXDBI_PLC_TIMER 6
#define PLXDBI_PLC_CONNECTION_LOST 0x7fffffff /* no record */

/* Size must be sizeof (the event's Info and Values too). Pointers that the
 * accessors store point into the notification's data and stay valid while its
 * handle exists; texts are zero-terminated UTF-16, possibly at odd addresses.
 * A pointer to an optional value is NULL when the value is absent. Reserved
 * bytes are neither read nor written. */

typedef struct TPlxPlcActionData {
  int32_t Size;
  int32_t DataSize;
  const void* Data; /* the action bytes, passed through unread */
  uint8_t Reserved[8];
} TPlxPlcActionData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcActionData) == 24, "TPlxPlcActionData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcActionData, DataSize) == 4, "TPlxPlcActionData.DataSize");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcActionData, Data) == 8, "TPlxPlcActionData.Data");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcActionData, Reserved) == 16, "TPlxPlcActionData.Reserved");

typedef struct TPlxPlcEventInfo {
  int32_t Size;
  const char16_t* Name;
  int64_t EventID;
  int64_t EventTypeID;
  int64_t StartTime;
  const int64_t* PrehistTime;
  const int64_t* StopTime;
  const int64_t* StopHintID;
  const int64_t* ForeignKey;
} TPlxPlcEventInfo;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcEventInfo) == 72, "TPlxPlcEventInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, Name) == 8, "TPlxPlcEventInfo.Name");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, EventID) == 16, "TPlxPlcEventInfo.EventID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, EventTypeID) == 24, "TPlxPlcEventInfo.EventTypeID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, StartTime) == 32, "TPlxPlcEventInfo.StartTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, PrehistTime) == 40, "TPlxPlcEventInfo.PrehistTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, StopTime) == 48, "TPlxPlcEventInfo.StopTime");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, StopHintID) == 56, "TPlxPlcEventInfo.StopHintID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventInfo, ForeignKey) == 64, "TPlxPlcEventInfo.ForeignKey");

/* A text slot: the length in characters without the zero (filled by the
 * reader, not read by the writer) and the text or NULL. */
typedef struct TPlxPlcString {
  int32_t Length;
  const char16_t* Text;
} TPlxPlcString;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcString) == 16, "TPlxPlcString size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcString, Text) == 8, "TPlxPlcString.Text");

/* Filled by GetEventData, read by the event commands (only the pointers of
 * the optional values and the texts up to their zero). */
typedef struct TPlxPlcEventValues {
  int32_t Size;
  int32_t EventDataKind;
  int64_t HeadValue1;
  int64_t HeadValue2;
  int64_t HeadValue3;
  const int32_t* EventInt32_A;
  const int32_t* EventInt32_B;
  const int32_t* EventInt32_C;
  const int32_t* EventInt32_D;
  const int64_t* EventInt64_A;
  const int64_t* EventInt64_B;
  const int64_t* EventInt64_C;
  const int64_t* EventInt64_D;
  const double* EventDouble_A;
  const double* EventDouble_B;
  const int64_t* EventTime_A;
  const int64_t* EventTime_B;
  TPlxPlcString EventString_A;
  TPlxPlcString EventString_B;
  TPlxPlcString EventString_C;
  TPlxPlcString EventString_D;
  int32_t DataSize;
  const void* Data; /* NULL when DataSize is 0 */
  TPlxPlcString FirstUser;
  TPlxPlcString SecondUser;
  TPlxPlcString WindowsUser;
  TPlxPlcString WindowsHost;
} TPlxPlcEventValues;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcEventValues) == 272, "TPlxPlcEventValues size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventDataKind) == 4, "TPlxPlcEventValues.EventDataKind");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, HeadValue1) == 8, "TPlxPlcEventValues.HeadValue1");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, HeadValue3) == 24, "TPlxPlcEventValues.HeadValue3");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventInt32_A) == 32, "TPlxPlcEventValues.EventInt32_A");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventInt64_A) == 64, "TPlxPlcEventValues.EventInt64_A");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventDouble_A) == 96, "TPlxPlcEventValues.EventDouble_A");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventTime_B) == 120, "TPlxPlcEventValues.EventTime_B");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventString_A) == 128, "TPlxPlcEventValues.EventString_A");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, EventString_D) == 176, "TPlxPlcEventValues.EventString_D");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, DataSize) == 192, "TPlxPlcEventValues.DataSize");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, Data) == 200, "TPlxPlcEventValues.Data");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, FirstUser) == 208, "TPlxPlcEventValues.FirstUser");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventValues, WindowsHost) == 256, "TPlxPlcEventValues.WindowsHost");

typedef struct TPlxPlcEventData {
  int32_t Size;
  int32_t State;
  uint8_t HasValues; /* Values was filled */
  uint8_t Reserved[7];
  TPlxPlcEventInfo Info;
  TPlxPlcEventValues Values;
} TPlxPlcEventData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcEventData) == 360, "TPlxPlcEventData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventData, State) == 4, "TPlxPlcEventData.State");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventData, HasValues) == 8, "TPlxPlcEventData.HasValues");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventData, Info) == 16, "TPlxPlcEventData.Info");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventData, Values) == 88, "TPlxPlcEventData.Values");

typedef struct TPlxPlcBlockingFilterData {
  int32_t Size;
  const char16_t* Name;
  uint8_t ID[16];
  uint8_t State;
  uint8_t Reserved[7];
} TPlxPlcBlockingFilterData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcBlockingFilterData) == 40, "TPlxPlcBlockingFilterData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcBlockingFilterData, Name) == 8, "TPlxPlcBlockingFilterData.Name");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcBlockingFilterData, ID) == 16, "TPlxPlcBlockingFilterData.ID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcBlockingFilterData, State) == 32, "TPlxPlcBlockingFilterData.State");

/* Tours and cycles. */
typedef struct TPlxPlcTourData {
  int32_t Size;
  const char16_t* Name;
  int32_t ID; /* the number of the ByID commands */
  int32_t Value1;
  int32_t Value2;
  int32_t Value3;
  uint8_t Flag;
  uint8_t Reserved[7];
} TPlxPlcTourData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcTourData) == 40, "TPlxPlcTourData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTourData, Name) == 8, "TPlxPlcTourData.Name");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTourData, ID) == 16, "TPlxPlcTourData.ID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTourData, Value1) == 20, "TPlxPlcTourData.Value1");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTourData, Value3) == 28, "TPlxPlcTourData.Value3");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTourData, Flag) == 32, "TPlxPlcTourData.Flag");

typedef struct TPlxPlcTimerData {
  int32_t Size;
  const char16_t* Name;
  int32_t ID;
  uint8_t Flag;
  uint8_t Reserved[3];
} TPlxPlcTimerData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcTimerData) == 24, "TPlxPlcTimerData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTimerData, Name) == 8, "TPlxPlcTimerData.Name");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTimerData, ID) == 16, "TPlxPlcTimerData.ID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcTimerData, Flag) == 20, "TPlxPlcTimerData.Flag");

/* The answer of the event commands. */
typedef struct TPlxPlcEventResult {
  int32_t Size;
  int64_t EventID;
  int64_t EventTypeID;
} TPlxPlcEventResult;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcEventResult) == 24, "TPlxPlcEventResult size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventResult, EventID) == 8, "TPlxPlcEventResult.EventID");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcEventResult, EventTypeID) == 16, "TPlxPlcEventResult.EventTypeID");

/* Items of the blocking-filter setters; the reserved bytes are not read. */
typedef struct TPlxPlcBlockingFilterByID {
  uint8_t ID[16];
  uint8_t State;
  uint8_t Reserved[7];
} TPlxPlcBlockingFilterByID;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcBlockingFilterByID) == 24, "TPlxPlcBlockingFilterByID size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcBlockingFilterByID, State) == 16, "TPlxPlcBlockingFilterByID.State");

typedef struct TPlxPlcBlockingFilterByName {
  const char16_t* Name; /* NULL: empty */
  uint8_t State;
  uint8_t Reserved[7];
} TPlxPlcBlockingFilterByName;
PLXDBI_STATIC_ASSERT(sizeof(TPlxPlcBlockingFilterByName) == 16, "TPlxPlcBlockingFilterByName size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxPlcBlockingFilterByName, State) == 8, "TPlxPlcBlockingFilterByName.State");

/* List callbacks, valid during the call only; (user, NULL, NULL) for an empty
 * list. The int32 values lie in the answer (possibly at odd addresses); the
 * handles of an enumeration stay registered and each must be destroyed. */
typedef void (*TPlxPlcInt32ListCallback)(void* user, const int32_t* first, const int32_t* end);
typedef void (*TPlxPlcHandleListCallback)(void* user, const uint32_t* first, const uint32_t* end);

/* ---- PLC client exports: PlxPLC_ ---- */

/* The push callback, called on the thread "DBIPLC callback" with each
 * notification; the callee owns the handle and destroys it with
 * PlxPLC_Notification_Destroy. It must not close the callback or destroy the
 * client's last reference. */
typedef void (*TPlxPlcNotificationCallback)(void* user, int32_t type, uint32_t notification);

/* PlxPLC_OpenPullCallback gives a descriptor that polls readable when
 * notifications arrive and stays so until PlxPLC_GetNotification gives type 0
 * (a lost connection does not signal it); it belongs to the client (never read
 * or close it) and is valid until the callback is closed. The event commands
 * take the values (NULL: none) and a result record, both Size sizeof; the Ex
 * forms send the foreign key (NULL: none) after the values. Tours and cycles
 * are started with the ID or name and the value that the control exports take. */

PLXDBI_API bool PlxServer_CreatePLC(uint32_t server, uint32_t* plc);
PLXDBI_API bool PlxPLC_Destroy(uint32_t plc);
PLXDBI_API bool PlxPLC_OpenPushCallback(uint32_t plc, TPlxPlcNotificationCallback callback, void* user);
PLXDBI_API bool PlxPLC_OpenPullCallback(uint32_t plc, int32_t* event);
PLXDBI_API bool PlxPLC_GetNotification(uint32_t plc, int32_t* type, uint32_t* notification);
PLXDBI_API bool PlxPLC_CloseCallback(uint32_t plc);
PLXDBI_API bool PlxPLC_Notification_Destroy(uint32_t notification);
PLXDBI_API bool PlxPLC_Notification_GetNotificationType(uint32_t notification, int32_t* type);
PLXDBI_API bool PlxPLC_Notification_GetActionData(uint32_t notification, TPlxPlcActionData* record);
PLXDBI_API bool PlxPLC_Notification_GetEventData(uint32_t notification, TPlxPlcEventData* record);
PLXDBI_API bool PlxPLC_Notification_GetBlockingFilterData(uint32_t notification, TPlxPlcBlockingFilterData* record);
PLXDBI_API bool PlxPLC_Notification_GetTourData(uint32_t notification, TPlxPlcTourData* record);
PLXDBI_API bool PlxPLC_Notification_GetCycleData(uint32_t notification, TPlxPlcTourData* record);
PLXDBI_API bool PlxPLC_Notification_GetTimerData(uint32_t notification, TPlxPlcTimerData* record);
PLXDBI_API bool PlxPLC_SubscribeActionsAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeActionsByCode(uint32_t plc, int32_t count, const int32_t* codes);
PLXDBI_API bool PlxPLC_CheckActionSubscription(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user);
PLXDBI_API bool PlxPLC_SubscribeEventsAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeEventsByID(uint32_t plc, int32_t count, const int64_t* ids);
PLXDBI_API bool PlxPLC_SubscribeEventsByName(uint32_t plc, int32_t count, const char16_t* const* names);
PLXDBI_API bool PlxPLC_UnsubscribeAll(uint32_t plc, uint8_t flag1, uint8_t flag2);
PLXDBI_API bool PlxPLC_SendAction(uint32_t plc, int32_t size, const void* action);
PLXDBI_API bool PlxPLC_StartEventByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StartEventByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StartEventByTypeIDEx(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values, TPlxPlcEventResult* result, const int64_t* foreign_key);
PLXDBI_API bool PlxPLC_StartEventByNameEx(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values, TPlxPlcEventResult* result, const int64_t* foreign_key);
PLXDBI_API bool PlxPLC_StopEventByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StopEventByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StopEventByID(uint32_t plc, const int64_t* event_id, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StoreEventDataByTypeID(uint32_t plc, const int64_t* type_id, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_StoreEventDataByName(uint32_t plc, const char16_t* name, const TPlxPlcEventValues* values, TPlxPlcEventResult* result);
PLXDBI_API bool PlxPLC_EnumerateEvents(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
PLXDBI_API bool PlxPLC_UnsubscribeBlockingFilters(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersByID(uint32_t plc, int32_t count, const uint8_t (*ids)[16]);
PLXDBI_API bool PlxPLC_SubscribeBlockingFiltersByName(uint32_t plc, int32_t count, const char16_t* const* names);
PLXDBI_API bool PlxPLC_EnumerateBlockingFilters(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
PLXDBI_API bool PlxPLC_SetBlockingFilterByID(uint32_t plc, int32_t count, const TPlxPlcBlockingFilterByID* items);
PLXDBI_API bool PlxPLC_SetBlockingFilterByName(uint32_t plc, int32_t count, const TPlxPlcBlockingFilterByName* items);
PLXDBI_API bool PlxPLC_GetInfoW(uint32_t plc, TPlxDBIStringCallbackW callback, void* user, uint8_t selector);
PLXDBI_API bool PlxPLC_StartTourByID(uint32_t plc, int32_t id, int32_t value);
PLXDBI_API bool PlxPLC_StartTourByName(uint32_t plc, const char16_t* name, int32_t value);
PLXDBI_API bool PlxPLC_PauseTour(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_ResumeTour(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_PrevTourPosition(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_NextTourPosition(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_StopTour(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_StartCycleByID(uint32_t plc, int32_t id, int32_t value);
PLXDBI_API bool PlxPLC_StartCycleByName(uint32_t plc, const char16_t* name, int32_t value);
PLXDBI_API bool PlxPLC_PauseCycle(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_ResumeCycle(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_PrevCycleChannel(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_NextCycleChannel(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_StopCycle(uint32_t plc, int32_t value);
PLXDBI_API bool PlxPLC_StartTimerByID(uint32_t plc, int32_t id);
PLXDBI_API bool PlxPLC_StartTimerByName(uint32_t plc, const char16_t* name);
PLXDBI_API bool PlxPLC_StopTimerByID(uint32_t plc, int32_t id);
PLXDBI_API bool PlxPLC_StopTimerByName(uint32_t plc, const char16_t* name);
PLXDBI_API bool PlxPLC_EnumerateTours(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
PLXDBI_API bool PlxPLC_EnumerateCycles(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
PLXDBI_API bool PlxPLC_EnumerateTimers(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
PLXDBI_API bool PlxPLC_SubscribeToursAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeCyclesAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeTimersAll(uint32_t plc);
PLXDBI_API bool PlxPLC_SubscribeToursByID(uint32_t plc, int32_t count, const int32_t* ids);
PLXDBI_API bool PlxPLC_SubscribeCyclesByID(uint32_t plc, int32_t count, const int32_t* ids);
PLXDBI_API bool PlxPLC_SubscribeTimersByID(uint32_t plc, int32_t count, const int32_t* ids);
PLXDBI_API bool PlxPLC_SubscribeToursByName(uint32_t plc, int32_t count, const char16_t* const* names);
PLXDBI_API bool PlxPLC_SubscribeCyclesByName(uint32_t plc, int32_t count, const char16_t* const* names);
PLXDBI_API bool PlxPLC_SubscribeTimersByName(uint32_t plc, int32_t count, const char16_t* const* names);
PLXDBI_API bool PlxPLC_UnsubscribeTours(uint32_t plc);
PLXDBI_API bool PlxPLC_UnsubscribeCycles(uint32_t plc);
PLXDBI_API bool PlxPLC_UnsubscribeTimers(uint32_t plc);
PLXDBI_API bool PlxPLC_CheckTourSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user);
PLXDBI_API bool PlxPLC_CheckCycleSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user);
PLXDBI_API bool PlxPLC_CheckTimerSubscriptionByID(uint32_t plc, TPlxPlcInt32ListCallback callback, void* user);
/* ---- Configuration trees: PlxRegistry_, PlxRegNode_, PlxRegHelper_ ---- */

/* A node of a tree, handed out as its address. A handle that names no live
 * node fails with "Invalid handle value". */
typedef void* TPlxRegNodeHandle;

/* A value in transit: the type (2 to 19), then the payload at offset 8. Types
 * 2 and 3 one byte, 4 sixteen bits, 5 and 10 thirty-two bits, 6 to 9 and 11
 * eight bytes; 12 and 13 an int32 byte count and a pointer to the bytes, 18
 * and 19 an int32 count of 16-bit units and a pointer to them; 14 to 17 the
 * linked node (NULL without a target in the tree). Pointers point into the
 * tree and stay valid until the value changes. */
typedef struct TPlxRegVariant {
  int32_t Type;
  union {
    uint8_t BoolValue;
    int8_t Int8Value;
    int16_t Int16Value;
    int32_t Int32Value;
    int64_t Int64Value;
    uint64_t FileTime;
    uint64_t DateTime;
    float FloatValue;
    double DoubleValue;
    struct {
      int32_t Count;
      const void* Data;
    } Buffer;
    TPlxRegNodeHandle Node;
  } Value;
} TPlxRegVariant;
PLXDBI_STATIC_ASSERT(sizeof(TPlxRegVariant) == 24, "TPlxRegVariant size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxRegVariant, Value) == 8, "TPlxRegVariant.Value");

/* (user, first unit, one past the last unit). */
typedef void (*TPlxRegWordsCallback)(void* user, const uint16_t* first, const uint16_t* end);

/* Registry handles. With a server handle the tree is bound to its remote
 * server (a local server fails with "Remote database required."); with 0 it
 * is bound to none. *registry is 0 on failure. */
PLXDBI_API bool PlxServer_CreateRegistry(uint32_t server, uint32_t* registry);
/* Handle 0 succeeds and does nothing. */
PLXDBI_API bool PlxRegistry_Destroy(uint32_t registry);
/* rootId (16 bytes, memory form, may be NULL) becomes the root's GUID. */
PLXDBI_API bool PlxRegistry_Clear(uint32_t registry, const uint8_t* rootId);
PLXDBI_API bool PlxRegistry_GetNode(uint32_t registry, const char* path, bool create, TPlxRegNodeHandle* node);
PLXDBI_API bool PlxRegistry_FindNode(uint32_t registry, const char* path, TPlxRegNodeHandle* node);
PLXDBI_API bool PlxRegistry_FindNodeGUID(uint32_t registry, const uint8_t* id, TPlxRegNodeHandle* node);
/* "" or "/" empties the tree. */
PLXDBI_API bool PlxRegistry_DeleteNode(uint32_t registry, const char* path, bool* deleted);
/* Cursors: start with *position -1; NULL and the count at the end. */
PLXDBI_API bool PlxRegistry_FindNextClassNode(uint32_t registry, int32_t classNumber, int32_t* position,
                                              TPlxRegNodeHandle* node);
PLXDBI_API bool PlxRegistry_FindNextNodeLink(uint32_t registry, TPlxRegNodeHandle target, int32_t* position,
                                             TPlxRegNodeHandle* owner, TPlxDBIStringCallbackA callback, void* user);

/* Nodes. Texts go to callback(user, text, length). */
PLXDBI_API bool PlxRegNode_DeleteSelf(TPlxRegNodeHandle node, bool* deleted);
PLXDBI_API bool PlxRegNode_Name(TPlxRegNodeHandle node, TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxRegNode_PathName(TPlxRegNodeHandle node, bool trailingSlash, TPlxDBIStringCallbackA callback,
                                    void* user);
PLXDBI_API bool PlxRegNode_AsMrvXML(TPlxRegNodeHandle node, TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxRegNode_AsCompactXML(TPlxRegNodeHandle node, bool withIds, TPlxDBIStringCallbackA callback,
                                        void* user);
PLXDBI_API bool PlxRegNode_ValuesAsMrvXML(TPlxRegNodeHandle node, const char* valueList,
                                          TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxRegNode_CreateFromMrvXML(TPlxRegNodeHandle node, const char* text, bool resolveLinks);
PLXDBI_API bool PlxRegNode_IsIndirectParentOf(TPlxRegNodeHandle node, TPlxRegNodeHandle other, bool* result);
PLXDBI_API bool PlxRegNode_ParentNode(TPlxRegNodeHandle node, TPlxRegNodeHandle* parent);
PLXDBI_API bool PlxRegNode_NodeID(TPlxRegNodeHandle node, uint8_t* id);
PLXDBI_API bool PlxRegNode_Modified(TPlxRegNodeHandle node, bool* modified);
PLXDBI_API bool PlxRegNode_SubNodeModified(TPlxRegNodeHandle node, bool* modified);
PLXDBI_API bool PlxRegNode_CreateSubNode(TPlxRegNodeHandle node, const char* name, const uint8_t* id,
                                         TPlxRegNodeHandle* created);
/* format NULL: "%04d". */
PLXDBI_API bool PlxRegNode_CreateSubNodeAutoName(TPlxRegNodeHandle node, const char* format, const uint8_t* id,
                                                 TPlxRegNodeHandle* created);
PLXDBI_API bool PlxRegNode_GetSubNode(TPlxRegNodeHandle node, const char* name, bool create, TPlxRegNodeHandle* sub);
PLXDBI_API bool PlxRegNode_FindSubNode(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle* sub);
PLXDBI_API bool PlxRegNode_DeleteSubNode(TPlxRegNodeHandle node, const char* name, bool* deleted);
PLXDBI_API bool PlxRegNode_RenameSubNode(TPlxRegNodeHandle node, const char* oldName, const char* newName);
PLXDBI_API bool PlxRegNode_SubNodeExists(TPlxRegNodeHandle node, const char* name, bool* exists);
PLXDBI_API bool PlxRegNode_SubNodeCount(TPlxRegNodeHandle node, int32_t* count);
PLXDBI_API bool PlxRegNode_SubNodeByIndex(TPlxRegNodeHandle node, int32_t index, TPlxRegNodeHandle* sub);
/* A static text; "ntUnassigned" outside 0 to 19. */
PLXDBI_API bool PlxRegHelper_NodeTypeToString(const char** name, int32_t type);
PLXDBI_API bool PlxRegHelper_IsCharValid(bool* valid, char character);

/* Values. Readers: a missing value gives *def (NULL: the missing error) and
 * sets *defaultUsed (may be NULL). */
PLXDBI_API bool PlxRegNode_DeleteValue(TPlxRegNodeHandle node, const char* name, bool* deleted);
PLXDBI_API bool PlxRegNode_RenameValue(TPlxRegNodeHandle node, const char* name, const char* newName);
PLXDBI_API bool PlxRegNode_ValueExists(TPlxRegNodeHandle node, const char* name, bool* exists);
PLXDBI_API bool PlxRegNode_ValueCount(TPlxRegNodeHandle node, int32_t* count);
/* Missing: *index -1 and *value untouched. */
PLXDBI_API bool PlxRegNode_GetValueInfoByName(TPlxRegNodeHandle node, const char* name, TPlxRegVariant* value,
                                              int32_t* index);
PLXDBI_API bool PlxRegNode_GetValueInfoByIndex(TPlxRegNodeHandle node, int32_t index, TPlxRegVariant* value,
                                               TPlxDBIStringCallbackA callback, void* user);
PLXDBI_API bool PlxRegNode_ReadVariant(TPlxRegNodeHandle node, const char* name, TPlxRegVariant* value,
                                       const TPlxRegVariant* def, bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadBool(TPlxRegNodeHandle node, const char* name, bool* value, const bool* def,
                                    bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadUInt8(TPlxRegNodeHandle node, const char* name, uint8_t* value, const uint8_t* def,
                                     bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadInt8(TPlxRegNodeHandle node, const char* name, uint8_t* value, const uint8_t* def,
                                    bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadUInt16(TPlxRegNodeHandle node, const char* name, uint16_t* value, const uint16_t* def,
                                      bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadInt16(TPlxRegNodeHandle node, const char* name, uint16_t* value, const uint16_t* def,
                                     bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadUInt32(TPlxRegNodeHandle node, const char* name, uint32_t* value, const uint32_t* def,
                                      bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadInt32(TPlxRegNodeHandle node, const char* name, uint32_t* value, const uint32_t* def,
                                     bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadInt64(TPlxRegNodeHandle node, const char* name, int64_t* value, const int64_t* def,
                                     bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadFloat(TPlxRegNodeHandle node, const char* name, float* value, const float* def,
                                     bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadDouble(TPlxRegNodeHandle node, const char* name, double* value, const double* def,
                                      bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadFileTime(TPlxRegNodeHandle node, const char* name, uint64_t* value,
                                        const uint64_t* def, bool* defaultUsed);
/* The 8 bytes: milliseconds in the low 48 bits, the bias above. */
PLXDBI_API bool PlxRegNode_ReadDateTime(TPlxRegNodeHandle node, const char* name, uint64_t* value,
                                        const uint64_t* def, bool* defaultUsed);
/* def (TPlxRegNodeHandle)-1: no default; NULL is a valid default. */
PLXDBI_API bool PlxRegNode_ReadLink(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle* value,
                                    TPlxRegNodeHandle def, bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadGenerator(TPlxRegNodeHandle node, const char* name, bool increment, int64_t* value,
                                         const int64_t* def, bool* defaultUsed);
/* The text readers and the range readers call back only when both callback
 * and user are non-NULL. */
PLXDBI_API bool PlxRegNode_ReadString(TPlxRegNodeHandle node, const char* name, TPlxDBIStringCallbackA callback,
                                      void* user, const char* def, bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadWideString(TPlxRegNodeHandle node, const char* name, TPlxDBIStringCallbackW callback,
                                          void* user, const char16_t* def, bool* defaultUsed);
PLXDBI_API bool PlxRegNode_ReadBytes(TPlxRegNodeHandle node, const char* name, void* buffer, int32_t size,
                                     int32_t* copied);
PLXDBI_API bool PlxRegNode_ReadWords(TPlxRegNodeHandle node, const char* name, uint16_t* buffer, int32_t count,
                                     int32_t* copied);
/* Another type: callback(user, NULL, NULL), then the cast error. */
PLXDBI_API bool PlxRegNode_ReadBytesV(TPlxRegNodeHandle node, const char* name, TPlxDBIBlobCallback callback,
                                      void* user);
PLXDBI_API bool PlxRegNode_ReadWordsV(TPlxRegNodeHandle node, const char* name, TPlxRegWordsCallback callback,
                                      void* user);
PLXDBI_API bool PlxRegNode_WriteVariant(TPlxRegNodeHandle node, const char* name, const TPlxRegVariant* value);
PLXDBI_API bool PlxRegNode_WriteBool(TPlxRegNodeHandle node, const char* name, bool value);
PLXDBI_API bool PlxRegNode_WriteUInt8(TPlxRegNodeHandle node, const char* name, uint8_t value);
PLXDBI_API bool PlxRegNode_WriteInt8(TPlxRegNodeHandle node, const char* name, uint8_t value);
PLXDBI_API bool PlxRegNode_WriteUInt16(TPlxRegNodeHandle node, const char* name, uint16_t value);
PLXDBI_API bool PlxRegNode_WriteInt16(TPlxRegNodeHandle node, const char* name, uint16_t value);
PLXDBI_API bool PlxRegNode_WriteUInt32(TPlxRegNodeHandle node, const char* name, uint32_t value);
PLXDBI_API bool PlxRegNode_WriteInt32(TPlxRegNodeHandle node, const char* name, uint32_t value);
PLXDBI_API bool PlxRegNode_WriteInt64(TPlxRegNodeHandle node, const char* name, int64_t value);
PLXDBI_API bool PlxRegNode_WriteFileTime(TPlxRegNodeHandle node, const char* name, uint64_t value);
/* Only a change of the milliseconds is stored. */
PLXDBI_API bool PlxRegNode_WriteDateTime(TPlxRegNodeHandle node, const char* name, const uint64_t* value);
PLXDBI_API bool PlxRegNode_WriteFloat(TPlxRegNodeHandle node, const char* name, float value);
PLXDBI_API bool PlxRegNode_WriteDouble(TPlxRegNodeHandle node, const char* name, double value);
/* A negative length: up to the terminating NUL. */
PLXDBI_API bool PlxRegNode_WriteString(TPlxRegNodeHandle node, const char* name, const char* text, int32_t length);
PLXDBI_API bool PlxRegNode_WriteWideString(TPlxRegNodeHandle node, const char* name, const char16_t* text,
                                           int32_t count);
/* type 12 or 13; a negative size fails (with type 12: up to the NUL). */
PLXDBI_API bool PlxRegNode_WriteBytes(TPlxRegNodeHandle node, const char* name, const void* data, int32_t size,
                                      int32_t type);
/* type 18 or 19; a negative count fails. */
PLXDBI_API bool PlxRegNode_WriteWords(TPlxRegNodeHandle node, const char* name, const uint16_t* data, int32_t count,
                                      int32_t type);
PLXDBI_API bool PlxRegNode_CreateGenerator(TPlxRegNodeHandle node, const char* name, int64_t value);
/* rule 0 to 3 gives types 14 to 17; linked NULL: the null link GUID. */
PLXDBI_API bool PlxRegNode_CreateLink(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle linked,
                                      int32_t rule);
PLXDBI_API bool PlxRegNode_CreateLinkByGuid(TPlxRegNodeHandle node, const char* name, const uint8_t* id,
                                            int32_t rule);
/* ---- Setup transfer: PlxRegistry_ ---- */

/* These need a registry bound to a server ("Server connection required for
 * this operation." otherwise) and hold the registry's lock for the whole
 * exchange. A root "Templates" node is never sent; a read-back keeps it. */
PLXDBI_API bool PlxRegistry_ReadSetup(uint32_t handle, bool with_templates);
PLXDBI_API bool PlxRegistry_WriteSetup(uint32_t handle, bool with_templates, bool read_back, bool wait_for_answer,
                                       bool server_option1);
PLXDBI_API bool PlxRegistry_ReadNodes(uint32_t handle, const TPlxSetupReadRequest* requests, int32_t count);
PLXDBI_API bool PlxRegistry_WriteNodes(uint32_t handle, const TPlxSetupWriteRequest* requests, int32_t count,
                                       bool read_back);
PLXDBI_API bool PlxRegistry_WriteNodesAndTemplates(uint32_t handle, const TPlxSetupWriteRequest* requests,
                                                   int32_t count, bool read_back, const TTemplateCommand* templates,
                                                   int32_t template_count);
/* parameters->Size below sizeof(TPlxWriteNodesEx): false with the
 * structure-size text, nothing sent. The template records' registry handles
 * are held until the call returns. */
PLXDBI_API bool PlxRegistry_WriteNodesEx(uint32_t handle, const TPlxWriteNodesEx* parameters);
/* The hardware chains of the flag groups replace the tree. */
PLXDBI_API bool PlxRegistry_GetHardwareInfo(uint32_t handle, int32_t flags);
/* The dump's bytes in place until given to PlxDBI_ReleaseReference; an empty
 * answer gives size 0 and NULL. A local server fails. */
PLXDBI_API bool PlxServer_MakeDump(uint32_t server, int32_t kind, int64_t* size, const void** data);
/* A batch of template commands to a remote server, one-way (see
 * PlxServer_EnumTemplates). */
PLXDBI_API bool PlxServer_WriteTemplates(uint32_t server, const TTemplateCommand* commands, int32_t count);

/* ---- Setup files, clones, marks and XML: PlxRegistry_ ---- */

/* Setup files: a 512-byte header ("PLXR", version 1, content tag, header size
 * 512, data size, data CRC, header CRC), then the tree. The A forms take paths
 * in the system code page, the W forms UTF-16. A file with another magic
 * loads nothing and still succeeds; the content tag is then not written. */
PLXDBI_API bool PlxRegistry_LoadFileA(uint32_t handle, const char* path, int32_t* content_tag, bool mark_modified);
PLXDBI_API bool PlxRegistry_LoadFileW(uint32_t handle, const char16_t* path, int32_t* content_tag,
                                      bool mark_modified);
/* Loaded whatever the magic; the magic handed out. */
PLXDBI_API bool PlxRegistry_LoadCustomFile(uint32_t handle, const char16_t* path, int32_t* magic,
                                           int32_t* content_tag, bool mark_modified);
/* Loaded only when magic and content tag both match; *loaded says whether. */
PLXDBI_API bool PlxRegistry_LoadSpecificFile(uint32_t handle, const char16_t* path, int32_t magic,
                                             int32_t content_tag, bool* loaded, bool mark_modified);
/* Loaded without a magic check; "SETU" and "XSET" files then carry the I/O ids
 * of the reference registry's hardware modules over (reference 0: none). */
PLXDBI_API bool PlxRegistry_LoadAndConvertFileA(uint32_t handle, const char* path, int32_t* content_tag,
                                                bool* converted, bool mark_modified, uint32_t reference);
PLXDBI_API bool PlxRegistry_LoadAndConvertFileW(uint32_t handle, const char16_t* path, int32_t* content_tag,
                                                bool* converted, bool mark_modified, uint32_t reference);
/* The whole tree with the tag (file mode 0600); all marks are cleared. */
PLXDBI_API bool PlxRegistry_SaveFileA(uint32_t handle, const char* path, int32_t content_tag);
PLXDBI_API bool PlxRegistry_SaveFileW(uint32_t handle, const char16_t* path, int32_t content_tag);
/* The target's tree replaced by the source's, or by the chain to the path and
 * the subtree there; the target's new content stays marked. */
PLXDBI_API bool PlxRegistry_Clone(uint32_t source, uint32_t target);
PLXDBI_API bool PlxRegistry_CloneByPath(uint32_t source, uint32_t target, const char16_t* path);
/* The marks of the path's node and its subtree cleared; a missing node fails. */
PLXDBI_API bool PlxRegistry_ResetModified(uint32_t handle, const char* path);
/* Only a root element with "NodeID" replaces the tree. */
PLXDBI_API bool PlxRegistry_CreateFromMrvXML(uint32_t handle, const char* text);
/* id: 16 bytes, memory form. *result 0 deleted; 1 unknown, the root or refused. */
PLXDBI_API bool PlxRegistry_DeleteResource(uint32_t handle, const uint8_t* id, int32_t* result);
/* The handle is checked; nothing else happens. */
PLXDBI_API bool PlxRegistry_ScanRemoteDevices(uint32_t handle);
PLXDBI_API bool PlxRegistry_GetPixovaneList(uint32_t handle);
/* ---- Live streams ---- */

/* A stream on a remote server; every export but Open and Close fails with
 * "Invalid client instance" while the stream is not open. The descriptor and
 * the stream parameter are 24-byte records; a null parameter sends size 24
 * and zeros. Open gives the pollable descriptor of the new-data event. */
PLXDBI_API bool PlxServer_CreateLiveStream(uint32_t server, uint32_t* stream);
PLXDBI_API bool PlxLiveStream_Destroy(uint32_t stream);
PLXDBI_API bool PlxLiveStream_Open(uint32_t stream, const void* descriptor, int32_t connection_type, int32_t* event,
                                   int32_t* task_value, const void* parameter);
PLXDBI_API bool PlxLiveStream_Start(uint32_t stream);
PLXDBI_API bool PlxLiveStream_Stop(uint32_t stream);
PLXDBI_API bool PlxLiveStream_PeekPicture(uint32_t stream);
PLXDBI_API bool PlxLiveStream_RestartStream(uint32_t stream);
PLXDBI_API bool PlxLiveStream_Close(uint32_t stream, uint32_t wait);
PLXDBI_API bool PlxLiveStream_SetDSPConfigMode(uint32_t stream, int32_t mode);
PLXDBI_API bool PlxLiveStream_ModifyStreamParameter(uint32_t stream, const void* parameter);

/* One received packet as GetData fills it (Size is not written). With a media
 * block, Data, Block and OwnHeader point into the received packet, which is
 * held under Block until DoneData releases it or Block is given to
 * PlxDBI_ReleaseReference; without a block the three are null. */
typedef struct TPlxLiveStreamData {
  uint32_t Size;
  uint32_t Value4;
  uint64_t MediaChannelId;
  uint32_t Value16;
  uint32_t Value20;
  uint32_t Value40;
  uint32_t Value44;
  uint32_t DataSize;     /* the block's bytes after its headers */
  const uint8_t* Data;   /* the first of them */
  const void* Block;     /* the media block header: byte 8 its kind */
  const uint8_t* OwnHeader;
} TPlxLiveStreamData;
PLXDBI_STATIC_ASSERT(sizeof(TPlxLiveStreamData) == 64, "TPlxLiveStreamData size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxLiveStreamData, DataSize) == 32, "TPlxLiveStreamData.DataSize");
PLXDBI_STATIC_ASSERT(offsetof(TPlxLiveStreamData, Data) == 40, "TPlxLiveStreamData.Data");
PLXDBI_STATIC_ASSERT(offsetof(TPlxLiveStreamData, Block) == 48, "TPlxLiveStreamData.Block");
PLXDBI_STATIC_ASSERT(offsetof(TPlxLiveStreamData, OwnHeader) == 56, "TPlxLiveStreamData.OwnHeader");

/* A receiver of the stream's generic data. The record is the receiver: the
 * stream counts it with AddRef when it takes it and Release when it lets it go
 * (either may be null), so it must stay valid until its last Release. OnData
 * runs on the stream's receive thread; the bytes are valid during the call. */
typedef struct TPlxGenericDataCallback {
  void* User;
  void (*AddRef)(void* user);
  void (*Release)(void* user);
  void (*OnData)(void* user, uint32_t value_a, uint32_t value_b, const uint8_t* data, uint32_t length,
                 uint32_t reserved);
} TPlxGenericDataCallback;
PLXDBI_STATIC_ASSERT(sizeof(TPlxGenericDataCallback) == 32, "TPlxGenericDataCallback size");

/* GetData: *has_data false when nothing was queued (or a frame was refused). */
PLXDBI_API bool PlxLiveStream_GetData(uint32_t stream, bool* has_data, TPlxLiveStreamData* data);
/* Nothing, and true, once the record's Block is no longer held; else the
 * block's kind, mode and value go to the stream, then with release the Block
 * is given back as by PlxDBI_ReleaseReference. */
PLXDBI_API bool PlxLiveStream_DoneData(uint32_t stream, const TPlxLiveStreamData* data, bool release, int32_t mode,
                                       uint32_t value);
/* A failed command gives NULL and 0 and is true; an answer stays valid until
 * it is given to PlxDBI_ReleaseReference. */
PLXDBI_API bool PlxLiveStream_SendSynchDSPCommand(uint32_t stream, const void* command, uint32_t length,
                                                  const void** answer, int32_t* answer_length);
/* operation 0 registers the receiver, 1 removes it; a removal takes effect
 * before the next generic data are delivered. */
PLXDBI_API bool PlxLiveStream_SetGenericDataCallback(uint32_t stream, int32_t operation,
                                                     TPlxGenericDataCallback* callback);
/* 0 and 1 acknowledgements off and on; 3 sends the 48 task bytes at the
 * address `value` (0: nothing); 4 fetches the task again; 5 and 6 set and
 * reset the priority; other options do nothing. */
PLXDBI_API bool PlxLiveStream_SetOptions(uint32_t stream, uint32_t option, intptr_t value);

/* ---- Listeners ---- */

/* The listen parameters: the listener's own password in the stored, encoded
 * form of plug-in passwords (text null: empty; bytes null or count 0: none). */
typedef struct TPlxListenerParams {
  uint32_t Size; /* sizeof(TPlxListenerParams) */
  uint32_t Port;
  const char* PasswordText;
  const uint8_t* PasswordBytes;
  uint32_t PasswordByteCount;
} TPlxListenerParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxListenerParams) == 32, "TPlxListenerParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxListenerParams, PasswordText) == 8, "TPlxListenerParams.PasswordText");
PLXDBI_STATIC_ASSERT(offsetof(TPlxListenerParams, PasswordBytes) == 16, "TPlxListenerParams.PasswordBytes");
PLXDBI_STATIC_ASSERT(offsetof(TPlxListenerParams, PasswordByteCount) == 24, "TPlxListenerParams.PasswordByteCount");

/* What a server listener tells its callback about a calling server; the
 * texts are valid during the call only. */
typedef struct TServerNotification {
  uint32_t Size;                /* sizeof(TServerNotification) */
  uint32_t Value;               /* sent by the calling server; 10 before its first message */
  const char16_t* ServerName;   /* zero-terminated UTF-16 */
  const char16_t* PeerHost;     /* the remote address up to its first ':' */
  uint32_t Server;              /* server handle once attached, else 0 */
  uint32_t ClientSetup;         /* configuration tree handle, 0 when none */
  const char* Xml;              /* the first message's XML document */
  uint32_t Reserved;            /* 0 */
  uint8_t Id[16];               /* sent by the calling server */
  int32_t State;                /* 2147483647 at first, then the last state */
  uint8_t Reserved2[12];
} TServerNotification;
PLXDBI_STATIC_ASSERT(sizeof(TServerNotification) == 80, "TServerNotification size");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, PeerHost) == 16, "TServerNotification.PeerHost");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, Server) == 24, "TServerNotification.Server");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, ClientSetup) == 28, "TServerNotification.ClientSetup");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, Xml) == 32, "TServerNotification.Xml");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, Reserved) == 40, "TServerNotification.Reserved");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, Id) == 44, "TServerNotification.Id");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, State) == 60, "TServerNotification.State");
PLXDBI_STATIC_ASSERT(offsetof(TServerNotification, Reserved2) == 64, "TServerNotification.Reserved2");

/* Called on a pool thread; *code is 3 before the first call. */
typedef void (*TServerNotificationCallback)(uintptr_t user, TServerNotification* notification, int32_t* code);

/* Listeners in the listener handle list; a raw listener keeps its two values. */
PLXDBI_API bool Create_PlxServerListener(uint32_t* listener, TServerNotificationCallback callback, uintptr_t user);
PLXDBI_API bool Create_PlxRawListener(uint32_t* listener, uint32_t first, uint32_t second);
PLXDBI_API bool PlxListener_Destroy(uint32_t listener);
/* Stops any listening, keeps the text and the bytes, then listens on the port. */
PLXDBI_API bool PlxListener_StartListen(uint32_t listener, const TPlxListenerParams* params);
/* Stops listening and waits for the accept thread. */
PLXDBI_API bool PlxListener_StopListen(uint32_t listener);

/* ---- Device browser ---- */

/* A platform component as the network state broadcast announced it. The
 * texts (UTF-8, or UTF-16 for the W registration) and the record are valid
 * during the callback only. */
typedef struct TPlxDeviceInfo {
  uint32_t Size; /* sizeof(TPlxDeviceInfo) */
  uint32_t Reserved;
  const char* Guid;
  const char* Name;
  const char* Address; /* the sender's address, dotted */
  const char* NetworkName;
  const char* Version;
  const char* Pid;
  int32_t State;
  int32_t SpState;
} TPlxDeviceInfo;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDeviceInfo) == 64, "TPlxDeviceInfo size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDeviceInfo, Guid) == 8, "TPlxDeviceInfo.Guid");
PLXDBI_STATIC_ASSERT(offsetof(TPlxDeviceInfo, State) == 56, "TPlxDeviceInfo.State");

typedef struct TPlxDeviceInfoW {
  uint32_t Size; /* sizeof(TPlxDeviceInfoW) */
  uint32_t Reserved;
  const char16_t* Guid;
  const char16_t* Name;
  const char16_t* Address;
  const char16_t* NetworkName;
  const char16_t* Version;
  const char16_t* Pid;
  int32_t State;
  int32_t SpState;
} TPlxDeviceInfoW;
PLXDBI_STATIC_ASSERT(sizeof(TPlxDeviceInfoW) == 64, "TPlxDeviceInfoW size");

/* is_new 1 for a device reported the first time (and for every device of the
 * listing a new registration gets), 0 when a known one announces again. */
typedef void (*TPlxDeviceBrowserCallback)(uintptr_t user, const TPlxDeviceInfo* info, int32_t is_new);
typedef void (*TPlxDeviceBrowserCallbackW)(uintptr_t user, const TPlxDeviceInfoW* info, int32_t is_new);

/* add true registers (callback, user) once, false removes it (an unknown pair
 * is no error). A new registration gets the known devices on the calling
 * thread; later announcements come on the broadcast thread. The first
 * registration announces this library as "PlxDBI", the removal of the last
 * one ends that. A callback must not register or remove. */
PLXDBI_API bool PlxDBI_SetDeviceBrowserCallback(bool add, TPlxDeviceBrowserCallback callback, uintptr_t user);
PLXDBI_API bool PlxDBI_SetDeviceBrowserCallbackW(bool add, TPlxDeviceBrowserCallbackW callback, uintptr_t user);
/* Asks every component to announce itself again; nothing without a registration. */
PLXDBI_API bool PlxDBI_UpdateDeviceBrowser(void);

/* ---- Search jobs ----
 * Times are 8-byte date/time values (UTC milliseconds since 1601 in the low
 * 48 bits, the bias in minutes in the high 16); all zero means no limit.
 * Start exports give the pollable descriptor of the job's done event, or -1
 * when the job runs already or could not start. Item lists come as buffer
 * references: give the pointer back with PlxDBI_ReleaseReference. */

typedef struct TPlxTimeLineScannerItemDesc {
  uint32_t Size;                /* 48 */
  uint32_t Reserved;
  int64_t EventID;
  int64_t EventTypeID;
  uint64_t StartTime;
  uint64_t StopTime;
  uint64_t PrehistTime;
} TPlxTimeLineScannerItemDesc;
PLXDBI_STATIC_ASSERT(sizeof(TPlxTimeLineScannerItemDesc) == 48, "TPlxTimeLineScannerItemDesc size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxTimeLineScannerItemDesc, StartTime) == 24, "TPlxTimeLineScannerItemDesc.StartTime");

typedef struct TPlxMetaDataMOSRect {
  double Left, Top, Right, Bottom;
} TPlxMetaDataMOSRect;

typedef struct TPlxMetaDataMOSItemDesc {
  uint32_t Size;                /* 136 */
  uint32_t Reserved;
  uint64_t StartTime;
  uint64_t EndTime;
  TPlxMetaDataMOSRect FirstRect;
  TPlxMetaDataMOSRect LastRect;
  int64_t Channel;
  uint8_t Reserved2[40];
} TPlxMetaDataMOSItemDesc;
PLXDBI_STATIC_ASSERT(sizeof(TPlxMetaDataMOSItemDesc) == 136, "TPlxMetaDataMOSItemDesc size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSItemDesc, Channel) == 88, "TPlxMetaDataMOSItemDesc.Channel");

/* Like non-zero: a pattern comparison of the entry; zero: a presence test. */
typedef struct TPlxMetaDataFilter {
  const char16_t* Name;
  const char16_t* Value;
  uint8_t Like;
  uint8_t Reserved[7];
} TPlxMetaDataFilter;
PLXDBI_STATIC_ASSERT(sizeof(TPlxMetaDataFilter) == 24, "TPlxMetaDataFilter size");

typedef struct TPlxMetaDataMOSParams {
  uint32_t Size;                /* 152 */
  uint32_t DataClass;           /* 0 .. 21474836 */
  uint64_t From;
  uint64_t To;
  TPlxMetaDataMOSRect Rect;     /* 0, 0, 1, 1: the whole picture */
  const int64_t* Channels;
  int32_t ChannelCount;
  uint8_t Reserved1[4];
  const TPlxMetaDataFilter* Filters;
  int32_t FilterCount;
  int32_t MaxItems;             /* 0: no limit */
  uint8_t Reserved2[8];
  uint8_t Backward;
  uint8_t Reserved3[7];
  int64_t MergeGap;             /* ms */
  int64_t MinDuration;          /* ms */
  double Sensitivity;           /* 0.0 .. 1.0 */
  uint8_t Reserved4[24];
} TPlxMetaDataMOSParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxMetaDataMOSParams) == 152, "TPlxMetaDataMOSParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSParams, Channels) == 56, "TPlxMetaDataMOSParams.Channels");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSParams, Filters) == 72, "TPlxMetaDataMOSParams.Filters");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSParams, MaxItems) == 84, "TPlxMetaDataMOSParams.MaxItems");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSParams, Backward) == 96, "TPlxMetaDataMOSParams.Backward");
PLXDBI_STATIC_ASSERT(offsetof(TPlxMetaDataMOSParams, Sensitivity) == 120, "TPlxMetaDataMOSParams.Sensitivity");

/* The start record of the cached browser: data class, start time, channel
 * and item maximum; the other bytes are kept as given. */
typedef struct TPlxCachedMetaDataMOSParams {
  uint32_t Size;                /* 136 */
  uint32_t DataClass;
  uint64_t Time;
  uint8_t Reserved1[32];
  int64_t Channel;
  uint8_t Reserved2[16];
  int32_t MaxItems;
  uint8_t Reserved3[60];
} TPlxCachedMetaDataMOSParams;
PLXDBI_STATIC_ASSERT(sizeof(TPlxCachedMetaDataMOSParams) == 136, "TPlxCachedMetaDataMOSParams size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxCachedMetaDataMOSParams, Channel) == 48, "TPlxCachedMetaDataMOSParams.Channel");
PLXDBI_STATIC_ASSERT(offsetof(TPlxCachedMetaDataMOSParams, MaxItems) == 72, "TPlxCachedMetaDataMOSParams.MaxItems");

typedef struct TPlxConcurrentSearchItem {
  uint32_t Size;                /* sizeof(TPlxConcurrentSearchItem) */
  uint32_t Reserved;
  uint64_t From;
  uint64_t To;
  int32_t Tag;                  /* copied into the item's result */
  uint32_t Reserved1;
  const int64_t* Channels;
  int32_t ChannelCount;
  uint32_t MediaClassMask;      /* bit numbers; 0 or all ones: any */
  uint32_t DifferentialTypeMask;
  int32_t MaxRecords;           /* 0: 100, else 1 .. 8000 */
  int32_t BlockSize;            /* 0: MaxRecords, else 1 .. MaxRecords */
  uint8_t Backward;
  uint8_t Reserved2[3];
} TPlxConcurrentSearchItem;
PLXDBI_STATIC_ASSERT(sizeof(TPlxConcurrentSearchItem) == 64, "TPlxConcurrentSearchItem size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxConcurrentSearchItem, Channels) == 32, "TPlxConcurrentSearchItem.Channels");
PLXDBI_STATIC_ASSERT(offsetof(TPlxConcurrentSearchItem, Backward) == 60, "TPlxConcurrentSearchItem.Backward");

typedef struct TPlxConcurrentSearchResult {
  uint32_t Size;                /* 72 */
  uint32_t Reserved;
  uint64_t FirstTime;
  uint64_t LastTime;
  int64_t FirstSampleID;
  int64_t LastSampleID;
  int32_t Tag;
  int32_t Reserved1;
  int32_t Index;
  int32_t Count;                /* samples fetched */
  int32_t Status;               /* 2147483647: not finished, stopped or failed */
  uint8_t Backward;
  uint8_t Reserved2[11];
} TPlxConcurrentSearchResult;
PLXDBI_STATIC_ASSERT(sizeof(TPlxConcurrentSearchResult) == 72, "TPlxConcurrentSearchResult size");
PLXDBI_STATIC_ASSERT(offsetof(TPlxConcurrentSearchResult, Index) == 48, "TPlxConcurrentSearchResult.Index");

/* Completion: (user, first item or null, count), the items a buffer reference. */
typedef void (*TPlxTimeLineScannerCallback)(void* user, const TPlxTimeLineScannerItemDesc* items, int32_t count);
typedef void (*TPlxMetaDataMOSCallback)(void* user, const TPlxMetaDataMOSItemDesc* items, int32_t count);
/* Channels valid during the call only. */
typedef void (*TPlxChannelListCallback)(void* user, const int64_t* channels, int32_t count);
typedef void (*TPlxConcurrentResultCallback)(void* user, const TPlxConcurrentSearchResult* result, int32_t zero);

PLXDBI_API bool TimeLineScanner_Create(uint32_t* handle);
PLXDBI_API bool TimeLineScanner_Destroy(uint32_t handle);
PLXDBI_API bool TimeLineScanner_Setup(uint32_t job, uint32_t server, const uint64_t* from, const uint64_t* to,
                                      const int64_t* channels, int32_t channel_count, const int64_t* types,
                                      int32_t type_count, TPlxTimeLineScannerCallback callback, void* user);
PLXDBI_API bool TimeLineScanner_Start(uint32_t job, int32_t* event);
PLXDBI_API bool TimeLineScanner_WaitFor(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool TimeLineScanner_Stop(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool TimeLineScanner_Abort(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool TimeLineScanner_GetItemList(uint32_t job, bool* ready, const TPlxTimeLineScannerItemDesc** items,
                                            int32_t* count, int32_t timeout);

PLXDBI_API bool MetaDataMOS_Create(uint32_t* handle);
PLXDBI_API bool MetaDataMOS_Destroy(uint32_t handle);
PLXDBI_API bool MetaDataMOS_Setup(uint32_t job, uint32_t server, const TPlxMetaDataMOSParams* params,
                                  TPlxMetaDataMOSCallback callback, void* user);
PLXDBI_API bool MetaDataMOS_SetupAvailCheck(uint32_t job, uint32_t server, int32_t data_class, const uint64_t* from,
                                            const uint64_t* to, const int64_t* channels, int32_t channel_count,
                                            TPlxChannelListCallback callback, void* user);
PLXDBI_API bool MetaDataMOS_Start(uint32_t job, int32_t* event);
PLXDBI_API bool MetaDataMOS_WaitFor(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool MetaDataMOS_Stop(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool MetaDataMOS_Abort(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool MetaDataMOS_GetItemList(uint32_t job, bool* ready, const TPlxMetaDataMOSItemDesc** items,
                                        int32_t* count, int32_t timeout);
/* Once finished and with callback and user: null first, then one channel a call. */
PLXDBI_API bool MetaDataMOS_GetAvailCheckResult(uint32_t job, bool* ready, TPlxChannelListCallback callback,
                                                void* user, int32_t timeout);

PLXDBI_API bool CachedMetaDataMOS_Create(uint32_t* handle);
PLXDBI_API bool CachedMetaDataMOS_Destroy(uint32_t handle);
PLXDBI_API bool CachedMetaDataMOS_Setup(uint32_t job, uint32_t server, const TPlxCachedMetaDataMOSParams* params);
PLXDBI_API bool CachedMetaDataMOS_WaitFor(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool CachedMetaDataMOS_Stop(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool CachedMetaDataMOS_Abort(uint32_t job, bool* finished, int32_t timeout);
PLXDBI_API bool CachedMetaDataMOS_StartScan(uint32_t job, int32_t* event, bool forward);
PLXDBI_API bool CachedMetaDataMOS_StartScanByDateTime(uint32_t job, int32_t* event, const uint64_t* time,
                                                      bool forward);
PLXDBI_API bool CachedMetaDataMOS_GetCurrentItem(uint32_t job, bool* ready, TPlxMetaDataMOSItemDesc* item,
                                                 int32_t timeout);
PLXDBI_API bool CachedMetaDataMOS_GetAvailCheckResult(uint32_t job, bool* ready, bool* available, int32_t timeout);

PLXDBI_API bool ConcurrentSearch_Create(uint32_t* handle);
PLXDBI_API bool ConcurrentSearch_Destroy(uint32_t handle);
PLXDBI_API bool ConcurrentSearch_AddSearchItem(uint32_t job, uint32_t server, int32_t* index,
                                               const TPlxConcurrentSearchItem* item);
/* parallel: the complete items that end the search; 0 or above the count: all. */
PLXDBI_API bool ConcurrentSearch_Start(uint32_t job, int32_t* event, int32_t parallel);
PLXDBI_API bool ConcurrentSearch_Abort(uint32_t job);
PLXDBI_API bool ConcurrentSearch_Clear(uint32_t job);
/* Once done and with callback and user: one result a call in index order. */
PLXDBI_API bool ConcurrentSearch_GetResult(uint32_t job, bool* ready, TPlxConcurrentResultCallback callback, void* user,
                                           int32_t timeout);

/* ---- Device filter ----
 * The devices of a remote server, loaded at creation; MAC texts may hold ":"
 * and "-" anywhere and up to 16 hexadecimal digits. Texts go to the callback
 * only when callback and user are both non-null. Server position 0 is the
 * device's primary server. */
PLXDBI_API bool PlxServer_CreateIPCFilter(uint32_t server, uint32_t* filter, uint32_t separator);
PLXDBI_API bool IPCFilter_Destroy(uint32_t filter);
PLXDBI_API bool IPCFilter_Refresh(uint32_t filter);
PLXDBI_API bool IPCFilter_Size(uint32_t filter, int32_t* count);
PLXDBI_API bool IPCFilter_Find(uint32_t filter, int32_t* index, const char16_t* mac);
PLXDBI_API bool IPCFilter_Contains(uint32_t filter, bool* found, const char16_t* mac);
PLXDBI_API bool IPCFilter_GetName(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index);
PLXDBI_API bool IPCFilter_GetMAC(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index);
PLXDBI_API bool IPCFilter_GetIPv4(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index);
PLXDBI_API bool IPCFilter_GetIPv6(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index);
PLXDBI_API bool IPCFilter_GetServerCount(uint32_t filter, int32_t* count, int32_t index);
PLXDBI_API bool IPCFilter_GetServerName(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position);
PLXDBI_API bool IPCFilter_GetServerIPv4(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position);
PLXDBI_API bool IPCFilter_GetServerIPv6(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position);

#ifdef __cplusplus
}
#endif

#endif
