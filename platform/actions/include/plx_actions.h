#ifndef PLX_ACTIONS_H
#define PLX_ACTIONS_H

/* The records that cross the exports of libPlxActions.so: plain C structs in
   their field order with natural x86-64 alignment, texts in UTF-16. Only
   boundary types and export declarations live here. */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define PLX_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define PLX_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* A text allocated by libhalcyra_com.so (SysAllocString), freed by its owner
   with SysFreeString. */
typedef char16_t* BSTR;

/* Value types of action parameters. */
typedef enum TPlxValueType {
  pvtNone = 0,
  pvtBool = 1,
  pvtInt32 = 2,
  pvtInt64 = 3,
  pvtDouble = 4,
  pvtWideString = 5,
  pvtDateTime = 6,
  pvtGuid = 7,
  pvtEventType = 8,
  pvtMediaChannel = 9,
  pvtResource = 10,
  pvtRect = 11,
  pvtDataSet = 12
} TPlxValueType;

/* A GUID in its memory image. */
typedef struct TPlxGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} TPlxGuid;

/* The framework's date and time: UTC milliseconds since 1601-01-01 (48 bits,
   low 32 then high 16) and the bias in minutes (UTC = local + bias). */
typedef struct TPlxDateTime {
  uint32_t Low;
  uint16_t High;
  int16_t Bias;
} TPlxDateTime;

typedef struct TEventTypeID {
  int64_t id;
  const char16_t* name;
} TEventTypeID;

typedef struct TMediaChannelID {
  int64_t id;
  const char16_t* name;
  int32_t number;
} TMediaChannelID;

typedef struct TResourceID {
  TPlxGuid id;
  const char16_t* name;
} TResourceID;

typedef struct TPlcRect {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
} TPlcRect;

/* One record of a DataSet value. The name is owned by the record. */
typedef struct TPlcDataSetRecord {
  int16_t value1;
  int16_t value2;
  int16_t value3;
  int16_t value4;
  int32_t value5;
  BSTR name;
} TPlcDataSetRecord;

/* A whole value in flat form. Type is a TPlxValueType; name pointers in the
   value area point into the value that filled the record and stay valid while
   that value is unchanged. WideString and DataSet texts travel in Text, which
   the record owns: filling a record frees the BSTR it holds before storing a
   new one, so hand over a zeroed record or one whose BSTR you gave to it. */
typedef struct TPlxValueRecord {
  int32_t Type;
  int32_t EnumType;
  union {
    uint8_t Bool; /* 0 or 1 */
    int32_t Int32;
    int64_t Int64;
    double Double;
    TPlxDateTime DateTime;
    TPlxGuid Guid;
    TEventTypeID EventType;
    TMediaChannelID MediaChannel;
    TResourceID Resource;
    TPlcRect Rect;
  } Value;
  BSTR Text;
} TPlxValueRecord;

PLX_STATIC_ASSERT(sizeof(TPlxGuid) == 16, "TPlxGuid");
PLX_STATIC_ASSERT(sizeof(TPlxDateTime) == 8, "TPlxDateTime");
PLX_STATIC_ASSERT(sizeof(TEventTypeID) == 16 && offsetof(TEventTypeID, name) == 8, "TEventTypeID");
PLX_STATIC_ASSERT(sizeof(TMediaChannelID) == 24 && offsetof(TMediaChannelID, name) == 8 &&
                      offsetof(TMediaChannelID, number) == 16,
                  "TMediaChannelID");
PLX_STATIC_ASSERT(sizeof(TResourceID) == 24 && offsetof(TResourceID, name) == 16, "TResourceID");
PLX_STATIC_ASSERT(sizeof(TPlcRect) == 8 && offsetof(TPlcRect, top) == 2 && offsetof(TPlcRect, right) == 4 &&
                      offsetof(TPlcRect, bottom) == 6,
                  "TPlcRect");
PLX_STATIC_ASSERT(sizeof(TPlcDataSetRecord) == 24 && offsetof(TPlcDataSetRecord, value4) == 6 &&
                      offsetof(TPlcDataSetRecord, value5) == 8 && offsetof(TPlcDataSetRecord, name) == 16,
                  "TPlcDataSetRecord");
PLX_STATIC_ASSERT(sizeof(TPlxValueRecord) == 40, "TPlxValueRecord");
PLX_STATIC_ASSERT(offsetof(TPlxValueRecord, EnumType) == 4 && offsetof(TPlxValueRecord, Value) == 8 &&
                      offsetof(TPlxValueRecord, Text) == 32,
                  "TPlxValueRecord");
PLX_STATIC_ASSERT(offsetof(TPlxValueRecord, Value.EventType.name) == 16 &&
                      offsetof(TPlxValueRecord, Value.MediaChannel.name) == 16 &&
                      offsetof(TPlxValueRecord, Value.MediaChannel.number) == 24 &&
                      offsetof(TPlxValueRecord, Value.Resource.name) == 24,
                  "TPlxValueRecord value area");

#ifdef __cplusplus
}
#endif

#endif /* PLX_ACTIONS_H */
