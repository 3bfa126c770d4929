// libMrvActionsDlgs.so: the recording product's action dialogs. C exports;
// none lets an exception out, each reports failure by its result.
//
// Message buffers: one action of the recording product as bytes (the layout is
// in message_buffer.h). A handle comes from MrvActDlgs_CreateReadBuffer or
// MrvActDlgs_CreateWriteBuffer and is freed only by MrvActDlgs_DestroyBuffer;
// a handle that no create call made, or one already destroyed, is refused.
// Read calls take (handle, bool* present, outputs...) and write calls (handle,
// bool present, inputs...); both return the buffer's valid flag afterwards,
// which the first read past the end clears for good; *present is false after
// a failed read. Value outputs are written only for a present value read
// whole. Text outputs point into the buffer's bytes (not necessarily aligned
// for their type) until the next write to it or its destruction, or to a
// static empty text (a count of 0, an absent String or WideString, a failed
// read that reached the text); they are never null, except the comment of an
// action without one.
//
// Conversions: date and time texts "yyyy/mm/dd hh:mm:ss,uuu GMT+hh:mm", GUID
// texts, and UTF-16 to and from the system code page (UTF-8). Buffer sizes are
// counted in characters of the buffer's type, the terminating zero included.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#if defined(MRVACTIONSDLGS_BUILD)
#define MRVACTDLGS_API __attribute__((visibility("default")))
#else
#define MRVACTDLGS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A point in time: UTC milliseconds since 1601-01-01 in 48 bits (the low 32,
// then the high 16), then the zone's bias in minutes (local time = UTC - bias).
typedef struct TZantorDateTimeRecord {
    uint32_t UTCLow;
    uint16_t UTCHigh;
    int16_t Bias;
} TZantorDateTimeRecord;

typedef struct MrvGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} MrvGuid;

#ifdef __cplusplus
static_assert(sizeof(TZantorDateTimeRecord) == 8 && offsetof(TZantorDateTimeRecord, UTCHigh) == 4 &&
                  offsetof(TZantorDateTimeRecord, Bias) == 6,
              "the date and time record");
static_assert(sizeof(MrvGuid) == 16 && offsetof(MrvGuid, Data2) == 4 && offsetof(MrvGuid, Data4) == 8,
              "the GUID record");
#endif

typedef void* MRVDLGSBUFFER;

// The code that MrvActDlgs_ReadActionInfo gives for a buffer without an action.
#define MRVACTDLGS_NO_ACTION_CODE 2147483647

// Life cycle. A read buffer holds a copy of size bytes at data.
MRVACTDLGS_API MRVDLGSBUFFER MrvActDlgs_CreateReadBuffer(const void* data, int32_t size);
MRVACTDLGS_API MRVDLGSBUFFER MrvActDlgs_CreateWriteBuffer(void);
// *data: the first byte (null for an empty buffer), valid until the next write or destruction.
MRVACTDLGS_API bool MrvActDlgs_GetWriteBuffer(MRVDLGSBUFFER buffer, const void** data, int32_t* size);
MRVACTDLGS_API bool MrvActDlgs_IsValidBuffer(MRVDLGSBUFFER buffer, bool* valid);
// True for a null handle; false for one that is not live.
MRVACTDLGS_API bool MrvActDlgs_DestroyBuffer(MRVDLGSBUFFER buffer);

// The action header: version 2, the action code and the optional comment. The
// comment is stored only with withComment and a text that is not empty.
MRVACTDLGS_API bool MrvActDlgs_WriteActionInfo(MRVDLGSBUFFER buffer, int32_t action_code, bool with_comment,
                                               const char16_t* comment);
// *action_code: MRVACTDLGS_NO_ACTION_CODE for another version (which clears the
// valid flag) or a buffer that ran out. *comment: null without a comment.
// False only for a handle that is not live or an internal failure.
MRVACTDLGS_API bool MrvActDlgs_ReadActionInfo(MRVDLGSBUFFER buffer, int32_t* action_code, bool* comment_present,
                                              const char16_t** comment);

// Values, one read and one write call per kind.
MRVACTDLGS_API bool MrvActDlgs_ReadInt32(MRVDLGSBUFFER buffer, bool* present, int32_t* value);
MRVACTDLGS_API bool MrvActDlgs_WriteInt32(MRVDLGSBUFFER buffer, bool present, int32_t value);
MRVACTDLGS_API bool MrvActDlgs_ReadInt64(MRVDLGSBUFFER buffer, bool* present, int64_t* value);
MRVACTDLGS_API bool MrvActDlgs_WriteInt64(MRVDLGSBUFFER buffer, bool present, const int64_t* value);
MRVACTDLGS_API bool MrvActDlgs_ReadDouble(MRVDLGSBUFFER buffer, bool* present, double* value);
MRVACTDLGS_API bool MrvActDlgs_WriteDouble(MRVDLGSBUFFER buffer, bool present, const double* value);
MRVACTDLGS_API bool MrvActDlgs_ReadTZantorDateTime(MRVDLGSBUFFER buffer, bool* present, TZantorDateTimeRecord* value);
MRVACTDLGS_API bool MrvActDlgs_WriteTZantorDateTime(MRVDLGSBUFFER buffer, bool present,
                                                    const TZantorDateTimeRecord* value);
MRVACTDLGS_API bool MrvActDlgs_ReadGUID(MRVDLGSBUFFER buffer, bool* present, MrvGuid* value);
MRVACTDLGS_API bool MrvActDlgs_WriteGUID(MRVDLGSBUFFER buffer, bool present, const MrvGuid* value);
// 8-bit text (UTF-8 bytes, stored as they are).
MRVACTDLGS_API bool MrvActDlgs_ReadString(MRVDLGSBUFFER buffer, bool* present, const char** value);
MRVACTDLGS_API bool MrvActDlgs_WriteString(MRVDLGSBUFFER buffer, bool present, const char* value);
MRVACTDLGS_API bool MrvActDlgs_ReadWideString(MRVDLGSBUFFER buffer, bool* present, const char16_t** value);
MRVACTDLGS_API bool MrvActDlgs_WriteWideString(MRVDLGSBUFFER buffer, bool present, const char16_t* value);
MRVACTDLGS_API bool MrvActDlgs_ReadBool(MRVDLGSBUFFER buffer, bool* present, bool* value);
MRVACTDLGS_API bool MrvActDlgs_WriteBool(MRVDLGSBUFFER buffer, bool present, bool value);
MRVACTDLGS_API bool MrvActDlgs_ReadTMediaChannelID(MRVDLGSBUFFER buffer, bool* present, int64_t* id, int32_t* number,
                                                   const char16_t** name);
MRVACTDLGS_API bool MrvActDlgs_WriteTMediaChannelID(MRVDLGSBUFFER buffer, bool present, const int64_t* id,
                                                    int32_t number, const char16_t* name);
MRVACTDLGS_API bool MrvActDlgs_ReadTResourceID(MRVDLGSBUFFER buffer, bool* present, MrvGuid* id,
                                               const char16_t** name);
MRVACTDLGS_API bool MrvActDlgs_WriteTResourceID(MRVDLGSBUFFER buffer, bool present, const MrvGuid* id,
                                                const char16_t* name);
MRVACTDLGS_API bool MrvActDlgs_ReadTEventTypeID(MRVDLGSBUFFER buffer, bool* present, int64_t* id,
                                                const char16_t** name);
MRVACTDLGS_API bool MrvActDlgs_WriteTEventTypeID(MRVDLGSBUFFER buffer, bool present, const int64_t* id,
                                                 const char16_t* name);

// Conversions.
// A null text or length 0: the present moment with the local zone's bias. Else
// the text up to its zero: date, time and a zone ("UTC" or "GMT", the offset).
MRVACTDLGS_API bool MrvActDlgs_ConvertStringToTZantorDateTime(const char16_t* text, int32_t length,
                                                              TZantorDateTimeRecord* value);
// The local time and the zone, 33 characters; false for a buffer of fewer than 34.
MRVACTDLGS_API bool MrvActDlgs_ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size,
                                                              const TZantorDateTimeRecord* value);
// A null text or length 0: the null GUID. Else the first length units (a
// negative length: up to the zero), with or without braces.
MRVACTDLGS_API bool MrvActDlgs_ConvertStringToGuid(const char16_t* text, int32_t length, MrvGuid* value);
// 36 lower-case characters without braces, cut to fit; 1, or 0 on an internal failure.
MRVACTDLGS_API int32_t MrvActDlgs_ConvertGuidToString(char16_t* buffer, int32_t size, const MrvGuid* value);
// The size protocol: 1 and the text with its zero when it is shorter than
// *size; else 0, *size = its length + 1 and the buffer untouched (a null
// buffer counts as size 0). Lengths in bytes and UTF-16 units.
MRVACTDLGS_API int32_t MrvActDlgs_ConvertWideToAnsiString(char* buffer, int32_t* size, const char16_t* text);
MRVACTDLGS_API int32_t MrvActDlgs_ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text);

#ifdef __cplusplus
}
#endif
