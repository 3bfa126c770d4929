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

/* ---- Internal switch notifications ---- */

#define PLXDBI_SWITCH_DATA 1          /* data points to a 64-byte record holding length bytes */
#define PLXDBI_SWITCH_NOTIFY_2 2      /* no data */
#define PLXDBI_SWITCH_NOTIFY_3 3      /* no data */
#define PLXDBI_SWITCH_LOST 0x7fffffff /* the channel's connection ended; no call follows */
#define PLXDBI_SWITCH_RECORD_SIZE 64

/* Called on the client's own thread; data is valid during the call only. */
typedef void (*TPlxInternalSwitchCallback)(void* user, int32_t kind, const void* data, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
