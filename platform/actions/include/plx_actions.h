#ifndef PLX_ACTIONS_H
#define PLX_ACTIONS_H

/* The records that cross the exports of libPlxActions.so: plain C structs in
   their field order with natural x86-64 alignment, texts in UTF-16. Only
   boundary types and export declarations live here. */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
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

/* A text of the event-data record: its length in UTF-16 units and its
   address. A null address, or a negative length, is an absent field. */
typedef struct TPlxEventText {
  int32_t Length;
  const char16_t* Text;
} TPlxEventText;

/* The event-data record through which actions are logged as typed database
   fields and restored. The caller allocates it and sets Size to
   sizeof(TPlxEventData); filling it points every field into the action's own
   values (valid while the action lives unchanged), and a null pointer is an
   absent field. The 16 bytes of Cleared are zeroed by a fill; CallerData is
   never read or written by the library. */
typedef struct TPlxEventData {
  int32_t Size;
  int32_t ActionCode;
  uint8_t Cleared[16];
  uint8_t CallerData[8];
  const int32_t* Int32_A;
  const int32_t* Int32_B;
  const int32_t* Int32_C;
  const int32_t* Int32_D;
  const int64_t* Int64_A;
  const int64_t* Int64_B;
  const int64_t* Int64_C;
  const int64_t* Int64_D;
  const double* Double_A;
  const double* Double_B;
  const TPlxDateTime* Time_A;
  const TPlxDateTime* Time_B;
  TPlxEventText String_A;
  TPlxEventText String_B;
  TPlxEventText String_C;
  TPlxEventText String_D;
  /* The action's binary form, optional: its size in bytes and its address. */
  int32_t BinarySize;
  const void* Binary;
  TPlxEventText FirstUser;
  TPlxEventText SecondUser;
  TPlxEventText WindowsHost;
  TPlxEventText WindowsUser;
} TPlxEventData;

PLX_STATIC_ASSERT(sizeof(TPlxEventText) == 16 && offsetof(TPlxEventText, Text) == 8, "TPlxEventText");
PLX_STATIC_ASSERT(sizeof(TPlxEventData) == 272, "TPlxEventData");
PLX_STATIC_ASSERT(offsetof(TPlxEventData, ActionCode) == 4 && offsetof(TPlxEventData, Cleared) == 8 &&
                      offsetof(TPlxEventData, CallerData) == 24 && offsetof(TPlxEventData, Int32_A) == 32 &&
                      offsetof(TPlxEventData, Int32_D) == 56 && offsetof(TPlxEventData, Int64_A) == 64 &&
                      offsetof(TPlxEventData, Int64_D) == 88 && offsetof(TPlxEventData, Double_A) == 96 &&
                      offsetof(TPlxEventData, Double_B) == 104 && offsetof(TPlxEventData, Time_A) == 112 &&
                      offsetof(TPlxEventData, Time_B) == 120,
                  "TPlxEventData numbers");
PLX_STATIC_ASSERT(offsetof(TPlxEventData, String_A) == 128 && offsetof(TPlxEventData, String_B) == 144 &&
                      offsetof(TPlxEventData, String_C) == 160 && offsetof(TPlxEventData, String_D) == 176 &&
                      offsetof(TPlxEventData, BinarySize) == 192 && offsetof(TPlxEventData, Binary) == 200 &&
                      offsetof(TPlxEventData, FirstUser) == 208 && offsetof(TPlxEventData, SecondUser) == 224 &&
                      offsetof(TPlxEventData, WindowsHost) == 240 && offsetof(TPlxEventData, WindowsUser) == 256,
                  "TPlxEventData texts");

/* Called once per line of an event's description: the caller's value, the
   line's index (0, 1, ... for the action's parameters, -1 for the closing
   line) and two texts that live for the call. */
typedef void (*TPlxEventDescriptionCallback)(void* user, int32_t index, const char16_t* first,
                                             const char16_t* second);

/* Interfaces of action objects (IPlavikMessage, IPlavikAction,
   IPlavikMatchAction): every object carries the 53 slots of PlxActionVtbl in
   this order; the object is passed first. Texts handed out stay owned by the
   object. */
#if defined(__GNUC__)
#define PLX_UNUSED __attribute__((unused))
#else
#define PLX_UNUSED
#endif
static const TPlxGuid IID_IPlavikMessage PLX_UNUSED = {
    0x714596EB, 0x24D2, 0x43BB, {0xA3, 0xE2, 0x1F, 0xA7, 0x8B, 0x5B, 0xEC, 0x09}};
static const TPlxGuid IID_IPlavikAction PLX_UNUSED = {
    0x78148956, 0x4620, 0x4A6F, {0xAB, 0xAD, 0xB5, 0x19, 0xA9, 0x13, 0xD3, 0x0D}};
static const TPlxGuid IID_IPlavikMatchAction PLX_UNUSED = {
    0x7C524938, 0x3D27, 0x4175, {0x93, 0x03, 0xB9, 0x7A, 0x85, 0xE0, 0x13, 0xD4}};

typedef struct PlxAction PlxAction;
typedef struct PlxParameterCallback PlxParameterCallback;

/* The caller's object for EnumerateParameters: its slot 3 receives each
   parameter's name (valid during the call), type and enumeration type code. */
typedef struct PlxParameterCallbackVtbl {
  int32_t (*QueryInterface)(PlxParameterCallback* self, const TPlxGuid* iid, void** out);
  uint32_t (*AddRef)(PlxParameterCallback* self);
  uint32_t (*Release)(PlxParameterCallback* self);
  void (*Parameter)(PlxParameterCallback* self, const char16_t* name, int32_t type, int32_t enum_type);
} PlxParameterCallbackVtbl;

struct PlxParameterCallback {
  const PlxParameterCallbackVtbl* lpVtbl;
};

typedef struct PlxActionVtbl {
  /* IUnknown */
  int32_t (*QueryInterface)(PlxAction* self, const TPlxGuid* iid, void** out);
  uint32_t (*AddRef)(PlxAction* self);
  uint32_t (*Release)(PlxAction* self);
  /* IPlavikMessage */
  int32_t (*GetMessageClass)(PlxAction* self);
  void (*StoreToTextBufferW)(PlxAction* self, BSTR* text);
  void (*StoreToDisplayTextBuffer)(PlxAction* self, BSTR* text);
  /* A block from CoTaskMemAlloc that the caller frees with CoTaskMemFree. */
  void (*StoreToBinBuffer)(PlxAction* self, void** buffer, int32_t* size);
  /* IPlavikAction */
  int32_t (*GetActionClass)(PlxAction* self);
  const char16_t* (*GetActionClassName)(PlxAction* self);
  int32_t (*GetActionCode)(PlxAction* self);
  const char16_t* (*GetActionName)(PlxAction* self);
  const char16_t* (*GetActionPlainName)(PlxAction* self);
  const char16_t* (*GetActionDescription)(PlxAction* self);
  int32_t (*GetActionPriority)(PlxAction* self);
  int32_t (*GetActionFlags)(PlxAction* self);
  /* A new match template whose reference count is 0. */
  PlxAction* (*CreateMatchAction)(PlxAction* self);
  int32_t (*GetNumberOfParameters)(PlxAction* self);
  void (*EnumerateParameters)(PlxAction* self, PlxParameterCallback* callback);
  bool (*HasParameter)(PlxAction* self, const char16_t* name);
  void (*RemoveParameter)(PlxAction* self, const char16_t* name);
  int32_t (*GetParameterType)(PlxAction* self, const char16_t* name);
  int32_t (*GetParameterEnumType)(PlxAction* self, const char16_t* name);
  bool (*GetBoolParameter)(PlxAction* self, const char16_t* name, bool* value);
  bool (*GetInt32Parameter)(PlxAction* self, const char16_t* name, int32_t* value);
  bool (*GetInt64Parameter)(PlxAction* self, const char16_t* name, int64_t* value);
  bool (*GetDoubleParameter)(PlxAction* self, const char16_t* name, double* value);
  /* A new BSTR that the caller frees. */
  bool (*GetStringParameter)(PlxAction* self, const char16_t* name, BSTR* value);
  bool (*GetDateTimeParameter)(PlxAction* self, const char16_t* name, TPlxDateTime* value);
  bool (*GetGuidParameter)(PlxAction* self, const char16_t* name, TPlxGuid* value);
  bool (*GetEventTypeParameter)(PlxAction* self, const char16_t* name, TEventTypeID* value);
  bool (*GetMediaChannelParameter)(PlxAction* self, const char16_t* name, TMediaChannelID* value);
  bool (*GetResourceParameter)(PlxAction* self, const char16_t* name, TResourceID* value);
  bool (*GetRectParameter)(PlxAction* self, const char16_t* name, TPlcRect* value);
  bool (*GetDataSetParameter)(PlxAction* self, const char16_t* name, const TPlcDataSetRecord** records,
                              int32_t* count);
  void (*SetBoolParameter)(PlxAction* self, const char16_t* name, bool value);
  void (*SetInt32Parameter)(PlxAction* self, const char16_t* name, int32_t value);
  void (*SetInt64Parameter)(PlxAction* self, const char16_t* name, const int64_t* value);
  void (*SetDoubleParameter)(PlxAction* self, const char16_t* name, const double* value);
  /* A null text removes the parameter. */
  void (*SetStringParameter)(PlxAction* self, const char16_t* name, const char16_t* value);
  void (*SetDateTimeParameter)(PlxAction* self, const char16_t* name, const TPlxDateTime* value);
  void (*SetGuidParameter)(PlxAction* self, const char16_t* name, const TPlxGuid* value);
  void (*SetEventTypeParameter)(PlxAction* self, const char16_t* name, const TEventTypeID* value);
  void (*SetMediaChannelParameter)(PlxAction* self, const char16_t* name, const TMediaChannelID* value);
  void (*SetResourceParameter)(PlxAction* self, const char16_t* name, const TResourceID* value);
  void (*SetRectParameter)(PlxAction* self, const char16_t* name, const TPlcRect* value);
  void (*SetDataSetParameter)(PlxAction* self, const char16_t* name, const TPlcDataSetRecord* records,
                              int32_t count);
  void (*SetEnumParameter)(PlxAction* self, const char16_t* name, int32_t value, int32_t enum_type);
  bool (*GetEventData)(PlxAction* self, void* event_data);
  /* IPlavikMatchAction */
  const char16_t* (*MatchReserved1)(PlxAction* self);
  void (*MatchReserved2)(PlxAction* self, void* reserved);
  bool (*Matches)(PlxAction* self, PlxAction* action);
  int32_t (*MatchReserved3)(PlxAction* self, void* reserved);
  /* A new action with one reference. */
  PlxAction* (*CreateActionFromTemplate)(PlxAction* self);
} PlxActionVtbl;

struct PlxAction {
  const PlxActionVtbl* lpVtbl;
};

PLX_STATIC_ASSERT(sizeof(PlxActionVtbl) == 53 * sizeof(void*), "PlxActionVtbl");
PLX_STATIC_ASSERT(offsetof(PlxActionVtbl, GetMessageClass) == 3 * sizeof(void*) &&
                      offsetof(PlxActionVtbl, GetActionClass) == 7 * sizeof(void*) &&
                      offsetof(PlxActionVtbl, GetNumberOfParameters) == 16 * sizeof(void*) &&
                      offsetof(PlxActionVtbl, SetBoolParameter) == 34 * sizeof(void*) &&
                      offsetof(PlxActionVtbl, GetEventData) == 47 * sizeof(void*) &&
                      offsetof(PlxActionVtbl, CreateActionFromTemplate) == 52 * sizeof(void*),
                  "PlxActionVtbl slots");

/* ---- Exports of libPlxActions.so ----
   Two families over the same objects: PlxAct_ and Plavik_Action_. A handle is
   the object's address (a PlxAction*); a created one holds one reference for
   the caller, given back with PlxAct_CloseHandle. Results called "bool" are
   one byte. No export raises: a failed call returns false, null, 0 or E_FAIL
   and leaves the calling thread's last error, which the next successful call
   clears. A null handle fails with class 1008, code 1, "Invalid handle" where
   an export has no rule of its own for it. */

/* What PlxAct_GetLastError hands out; the texts point into the calling
   thread's record and change with its next failing call. */
typedef struct TPlxActErrorInfo {
  int32_t ErrorClass;
  int32_t ErrorCode;
  const char* ClassName; /* the exception's type name */
  const char* Message;   /* system code page (UTF-8) */
  const char16_t* MessageW;
  const char* Description;
} TPlxActErrorInfo;

PLX_STATIC_ASSERT(sizeof(TPlxActErrorInfo) == 40 && offsetof(TPlxActErrorInfo, ClassName) == 8 &&
                      offsetof(TPlxActErrorInfo, Description) == 32,
                  "TPlxActErrorInfo");

/* The resolvers of PlxAct_UpdateActionInfo: each answers non-zero to accept
   the record, which it may change; a null slot is skipped. Slot 0 is never
   called. The context is the caller's value, passed through. */
typedef struct TPlxActionInfoResolvers {
  void* Reserved;
  uint8_t (*VideoInput)(void* context, TMediaChannelID* channel); /* VideoInput, PTZHead, AudioInput */
  uint8_t (*VideoOutput)(void* context, TMediaChannelID* channel);
  uint8_t (*InputContact)(void* context, TMediaChannelID* channel);
  uint8_t (*OutputContact)(void* context, TMediaChannelID* channel);
  uint8_t (*EventType)(void* context, TEventTypeID* event_type);
  /* TimeRange, ABDestination, ABSchedule, ABSource. */
  uint8_t (*Resource)(void* context, int32_t domain, TResourceID* resource);
  /* An AD, VMD or SV parameter set with the id of the action's camera. */
  uint8_t (*ParameterSet)(void* context, int32_t domain, TResourceID* resource, int64_t* channel_id);
} TPlxActionInfoResolvers;

PLX_STATIC_ASSERT(sizeof(TPlxActionInfoResolvers) == 8 * sizeof(void*), "TPlxActionInfoResolvers");

/* Library: last error, live objects, interface version (122) and date. */
bool PlxAct_GetLastError(TPlxActErrorInfo* info);
bool Plavik_Action_GetLastError(TPlxActErrorInfo* info);
int32_t PlxAct_GetNumberOfOpenHandles(void);
int32_t Plavik_Action_GetNumberOfOpenHandles(void);
int32_t PlxAct_InterfaceVersion(void);
int32_t Plavik_Action_InterfaceVersion(void);
const char* PlxAct_InterfaceDate(void);
const char16_t* Plavik_Action_InterfaceDate(void);

/* Creation and lifetime. Reading kinds: 0 or 0x7fffffff any message, 1 or 3
   actions, 2 or 4 match templates; a length below 0 or 0x7fffffff means the
   text ends at its zero. Consumed counts may be null. */
PlxAction* Plavik_Action_CreateActionByCode(int32_t code);
PlxAction* Plavik_Action_CreateActionByName(const char16_t* name);
PlxAction* PlxAct_CreateFromBinBuffer(const void* buffer, int32_t size, int32_t kind, int32_t* consumed);
PlxAction* Plavik_Action_CreateFromBinBuffer(const void* buffer, int32_t size, int32_t kind, int32_t* consumed);
PlxAction* PlxAct_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t kind, int32_t reserved,
                                        int32_t* consumed);
PlxAction* Plavik_Action_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t kind, int32_t reserved,
                                               int32_t* consumed);
/* encoding: low byte non-zero UTF-8, zero the system code page. */
PlxAction* PlxAct_CreateFromTextBufferA(const char* text, int32_t length, int32_t kind, int32_t encoding,
                                        int32_t* consumed);
PlxAction* Plavik_Action_CreateFromTextBufferA(const char* text, int32_t length, int32_t kind, int32_t encoding,
                                               int32_t* consumed);
/* Any record may be null. */
PlxAction* PlxAct_CreateGenericAction(const TMediaChannelID* video_input, const TMediaChannelID* video_output,
                                      const TMediaChannelID* input_contact, const TMediaChannelID* output_contact,
                                      int32_t value);
bool PlxAct_CloneHandle(PlxAction* action, PlxAction** clone);
bool Plavik_Action_CloneHandle(PlxAction* action, PlxAction** clone);
bool PlxAct_DuplicateHandle(PlxAction* action);
bool Plavik_Action_DuplicateHandle(PlxAction* action);
bool PlxAct_CloseHandle(PlxAction* action);
bool Plavik_Action_CloseHandle(PlxAction* action);

/* Stores: the size needed (with the terminator for texts) goes to `needed`;
   the form is copied only when it fits, else false with 1008/7 "buffer too
   small". Form flag (low byte): 0 the text form, else the display text.
   Options bit 0: leave out the parameters above the priority level. */
bool PlxAct_StoreToBinBuffer(PlxAction* action, void* buffer, int32_t capacity, int32_t* needed);
bool Plavik_Action_StoreToBinBuffer(PlxAction* action, void* buffer, int32_t capacity, int32_t* needed);
bool PlxAct_StoreToTextBufferW(PlxAction* action, char16_t* buffer, int32_t capacity, int32_t form,
                               int32_t reserved, int32_t* needed);
bool Plavik_Action_StoreToTextBufferW(PlxAction* action, char16_t* buffer, int32_t capacity, int32_t form,
                                      int32_t reserved, int32_t* needed);
/* encoding: non-zero UTF-8, zero the system code page. */
bool PlxAct_StoreToTextBufferA(PlxAction* action, char* buffer, int32_t capacity, int32_t form, int32_t encoding,
                               int32_t* needed);
bool Plavik_Action_StoreToTextBufferA(PlxAction* action, char* buffer, int32_t capacity, int32_t form,
                                      int32_t encoding, int32_t* needed);
bool PlxAct_StoreToTextBufferExW(PlxAction* action, char16_t* buffer, int32_t capacity, int32_t form,
                                 int32_t reserved, int32_t options, int32_t* needed);
bool PlxAct_StoreToTextBufferExA(PlxAction* action, char* buffer, int32_t capacity, int32_t form, int32_t encoding,
                                 int32_t options, int32_t* needed);

/* Identity and bookkeeping. Texts stay owned by the object or the catalogue. */
bool PlxAct_GetActionCode(PlxAction* action, int32_t* code);
bool Plavik_Action_GetActionCode(PlxAction* action, int32_t* code);
bool PlxAct_GetActionClass(PlxAction* action, int32_t* action_class);
bool Plavik_Action_GetActionClass(PlxAction* action, int32_t* action_class);
bool PlxAct_GetActionNameW(PlxAction* action, const char16_t** name);
bool Plavik_Action_GetActionNameW(PlxAction* action, const char16_t** name);
bool PlxAct_GetActionNameA(PlxAction* action, const char** name);
bool Plavik_Action_GetActionNameA(PlxAction* action, const char** name);
bool PlxAct_GetActionPlainNameW(PlxAction* action, const char16_t** name);
bool Plavik_Action_GetActionPlainNameW(PlxAction* action, const char16_t** name);
bool PlxAct_GetActionPlainNameA(PlxAction* action, const char** name);
bool Plavik_Action_GetActionPlainNameA(PlxAction* action, const char** name);
bool Plavik_Action_GetActionFlags(PlxAction* action, int32_t* flags);
bool Plavik_Action_GetActionPriority(PlxAction* action, int32_t* priority);
/* PlxAct_: 1 action, 2 match template, 0x7fffffff other; Plavik_Action_: the class itself. */
bool PlxAct_GetMessageClass(PlxAction* action, int32_t* message_class);
bool Plavik_Action_GetMessageClass(PlxAction* action, int32_t* message_class);
bool PlxAct_Equal(PlxAction* action, PlxAction* other, uint8_t* equal);
bool Plavik_Action_Equal(PlxAction* action, PlxAction* other, uint8_t* equal);
bool PlxAct_GetInternalIndex(PlxAction* action, int32_t* index);
bool Plavik_Action_GetInternalIndex(PlxAction* action, int32_t* index);
bool PlxAct_GetReferenceCounter(PlxAction* action, int32_t* count);
bool Plavik_Action_GetReferenceCounter(PlxAction* action, int32_t* count);
bool PlxAct_SetMessageFlags(PlxAction* action, int32_t flags);
bool Plavik_Action_SetMessageFlags(PlxAction* action, int32_t flags);
bool PlxAct_GetMessageFlags(PlxAction* action, int32_t* flags);
bool Plavik_Action_GetMessageFlags(PlxAction* action, int32_t* flags);
bool PlxAct_SetInternalData(PlxAction* action, int32_t data);
bool Plavik_Action_SetInternalData(PlxAction* action, int32_t data);
bool PlxAct_GetInternalData(PlxAction* action, int32_t* data);
bool Plavik_Action_GetInternalData(PlxAction* action, int32_t* data);
/* `resolved` is 0 when a resolver refused. */
bool PlxAct_UpdateActionInfo(PlxAction* action, void* context, const TPlxActionInfoResolvers* resolvers,
                             uint8_t* resolved);
bool Plavik_Action_UpdateActionInfo(PlxAction* action, void* context, const TPlxActionInfoResolvers* resolvers,
                                    uint8_t* resolved);
/* The process-wide priority level (5 at load). */
bool Plavik_Action_SetPriorityLevel(int32_t level);
bool Plavik_Action_GetPriorityLevel(int32_t* level);

/* Parameters. A null name counts as empty. */
bool Plavik_Action_SetParameterByName(PlxAction* action, const char16_t* name, const TPlxValueRecord* value);
/* True when the action holds the parameter (the record is then filled). */
bool Plavik_Action_GetParameterByName(PlxAction* action, const char16_t* name, TPlxValueRecord* value);
bool PlxAct_GetGenericInt32Parameter(PlxAction* action, int32_t* value);
bool PlxAct_GetForeignKey(PlxAction* action, const int64_t** key);
bool Plavik_Action_GetForeignKey(PlxAction* action, const int64_t** key);
/* Resources by the domain of the action's parameters. A getter's record lies
   in the object until its next such call; null when the action has none. The
   PlxAct_ setters fail (1008/2) where the action has no such parameter, the
   Plavik_Action_ ones then change nothing and succeed. */
bool PlxAct_SetOutputContact(PlxAction* action, const TMediaChannelID* channel);
bool Plavik_Action_SetOutputContact(PlxAction* action, const TMediaChannelID* channel);
bool PlxAct_GetOutputContact(PlxAction* action, const TMediaChannelID** channel);
bool Plavik_Action_GetOutputContact(PlxAction* action, const TMediaChannelID** channel);
bool PlxAct_SetInputContact(PlxAction* action, const TMediaChannelID* channel);
bool Plavik_Action_SetInputContact(PlxAction* action, const TMediaChannelID* channel);
bool PlxAct_GetInputContact(PlxAction* action, const TMediaChannelID** channel);
bool Plavik_Action_GetInputContact(PlxAction* action, const TMediaChannelID** channel);
bool PlxAct_SetVideoOutput(PlxAction* action, const TMediaChannelID* channel);
bool Plavik_Action_SetVideoOutput(PlxAction* action, const TMediaChannelID* channel);
bool PlxAct_GetVideoOutput(PlxAction* action, const TMediaChannelID** channel);
bool Plavik_Action_GetVideoOutput(PlxAction* action, const TMediaChannelID** channel);
bool PlxAct_SetVideoInput(PlxAction* action, const TMediaChannelID* channel);
bool Plavik_Action_SetVideoInput(PlxAction* action, const TMediaChannelID* channel);
bool PlxAct_GetVideoInput(PlxAction* action, const TMediaChannelID** channel);
bool Plavik_Action_GetVideoInput(PlxAction* action, const TMediaChannelID** channel);

/* Views: the client information, properties by name and two XML texts. BSTRs
   handed out are the caller's to free with SysFreeString. */
bool PlxAct_GetWindowsClientInfo(PlxAction* action, const char16_t** host, int32_t* client_type,
                                 const char16_t** account);
/* A null host or account removes that parameter. */
bool PlxAct_UpdateWindowsClientInfo(PlxAction* action, const char16_t* host, int32_t client_type,
                                    const char16_t* account);
/* An absent property gives a null text (an empty BSTR from __Q_NEW_Q__). */
bool PlxAct_GetProperty(PlxAction* action, const char16_t* name, const char16_t** value);
bool PlxAct_GetProperty__Q_NEW_Q__(PlxAction* action, const char16_t* name, BSTR* value);
bool PlxAct_SetProperty(PlxAction* action, const char16_t* name, const char16_t* value);
bool PlxAct_GetProperties(PlxAction* action, BSTR* text);
bool PlxAct_GetXML(PlxAction* action, BSTR* text);

/* Event data. The record's Size must be sizeof(TPlxEventData), else the
   call fails with 1008/8 "Wrong structure size". A fill sets *flag to false;
   a restore takes the record's binary form first, else its fields; a
   description calls `callback` once per line of the restored action. */
bool PlxAct_GetActionEventData(PlxAction* action, TPlxEventData* record, uint8_t* flag);
bool Plavik_Action_GetActionEventData(PlxAction* action, TPlxEventData* record, uint8_t* flag);
bool PlxAct_GetActionEventDescription(const TPlxEventData* record, void* user, TPlxEventDescriptionCallback callback,
                                      int32_t reserved);
bool Plavik_Action_GetActionEventDescription(const TPlxEventData* record, void* user,
                                             TPlxEventDescriptionCallback callback, int32_t reserved);
PlxAction* PlxAct_RestoreActionFromEventData(const TPlxEventData* record);
PlxAction* Plavik_Action_RestoreActionFromEventData(const TPlxEventData* record);

/* Match templates: actions of message class 4 whose parameters must match
   and whose missing parameters match anything, with a description. Every
   action export applies to a template handle too. The description,
   matching and action-from-template exports fail with 1008/1 "Invalid
   handle" for an object that is not a template. */
bool PlxAct_CreateMatchActionFromTemplate(PlxAction* action, PlxAction** match_action);
bool Plavik_Action_CreateMatchActionFromTemplate(PlxAction* action, PlxAction** match_action);
/* Null (and the last error cleared) for an unknown code; null for a null name. */
PlxAction* PlavikMatchAct_CreateActionByCode(int32_t code);
PlxAction* PlavikMatchAct_CreateActionByName(const char16_t* name);
/* A new action of the template; a source (may be null) fills what the template leaves open. */
bool PlxMatchAct_CreateActionFromTemplate(PlxAction* match_action, PlxAction* source, PlxAction** action);
bool PlavikMatchAct_CreateActionFromTemplate(PlxAction* match_action, PlxAction* source, PlxAction** action);
bool PlxMatchAct_Matches(PlxAction* match_action, PlxAction* action, uint8_t* matches);
bool PlavikMatchAct_Matches(PlxAction* match_action, PlxAction* action, uint8_t* matches);
/* A null text empties the description. The narrow text is in the system code page (UTF-8). */
bool PlxMatchAct_SetDescriptionW(PlxAction* match_action, const char16_t* text);
bool PlavikMatchAct_SetDescriptionW(PlxAction* match_action, const char16_t* text);
bool PlxMatchAct_SetDescriptionA(PlxAction* match_action, const char* text);
bool PlavikMatchAct_SetDescriptionA(PlxAction* match_action, const char* text);
bool PlxMatchAct_GetDescriptionW(PlxAction* match_action, const char16_t** text);
bool PlavikMatchAct_GetDescriptionW(PlxAction* match_action, const char16_t** text);
bool PlxMatchAct_GetDescriptionA(PlxAction* match_action, const char** text);
bool PlavikMatchAct_GetDescriptionA(PlxAction* match_action, const char** text);
bool PlxMatchAct_HasDescription(PlxAction* match_action, uint8_t* has_description);
bool PlavikMatchAct_HasDescription(PlxAction* match_action, uint8_t* has_description);
bool PlavikMatchAct_SetParameterByName(PlxAction* match_action, const char16_t* name, const TPlxValueRecord* value);
bool PlavikMatchAct_GetParameterByName(PlxAction* match_action, const char16_t* name, TPlxValueRecord* value);
bool PlxMatchAct_GetActionCode(PlxAction* match_action, int32_t* code);
bool PlavikMatchAct_GetActionCode(PlxAction* match_action, int32_t* code);
bool PlxMatchAct_GetActionClass(PlxAction* match_action, int32_t* action_class);
bool PlavikMatchAct_GetActionClass(PlxAction* match_action, int32_t* action_class);
bool PlxMatchAct_GetActionNameW(PlxAction* match_action, const char16_t** name);
bool PlavikMatchAct_GetActionNameW(PlxAction* match_action, const char16_t** name);
bool PlxMatchAct_GetActionNameA(PlxAction* match_action, const char** name);
bool PlavikMatchAct_GetActionNameA(PlxAction* match_action, const char** name);
bool PlxMatchAct_GetActionPlainNameW(PlxAction* match_action, const char16_t** name);
bool PlavikMatchAct_GetActionPlainNameW(PlxAction* match_action, const char16_t** name);
bool PlxMatchAct_GetActionPlainNameA(PlxAction* match_action, const char** name);
bool PlavikMatchAct_GetActionPlainNameA(PlxAction* match_action, const char** name);
bool PlavikMatchAct_GetActionFlags(PlxAction* match_action, int32_t* flags);
bool PlavikMatchAct_GetActionPriority(PlxAction* match_action, int32_t* priority);
bool PlxMatchAct_GetActionEventData(PlxAction* match_action, TPlxEventData* record, uint8_t* flag);
bool PlavikMatchAct_GetActionEventData(PlxAction* match_action, TPlxEventData* record, uint8_t* flag);
PlxAction* PlxMatchAct_RestoreActionFromEventData(const TPlxEventData* record);
PlxAction* PlavikMatchAct_RestoreActionFromEventData(const TPlxEventData* record);

/* Interface pointers: an interface pointer of an object is its handle. The
   conversions touch no last error; the From ones add a reference (null gives
   null), the To ones add none. */
PlxAction* Plavik_Action_ConvertFromIPlxAction(PlxAction* action);
PlxAction* Plavik_Action_ConvertFromIPlxMatchAction(PlxAction* match_action);
PlxAction* Plavik_Action_ConvertFromIPlxMessage(PlxAction* message);
PlxAction* Plavik_Action_ConvertToIPlxAction(PlxAction* handle);
PlxAction* Plavik_Action_ConvertToIPlxMatchAction(PlxAction* handle);
PlxAction* Plavik_Action_ConvertToIPlxMessage(PlxAction* handle);
/* Raw creators: the object comes with reference count 0 (the caller's first
   AddRef holds it), or null. A text length below 0, of 2147483647, or 0 with a
   text: the text ends at its zero. Texts and binary forms are read as
   actions only, templates only or any message, as their names say; the
   template binary creator reads any message. */
PlxAction* Plavik_Action_CreateIPlxActionByName(const char16_t* name);
PlxAction* Plavik_Action_CreateIPlxActionByCode(int32_t code);
PlxAction* Plavik_Action_CreateIPlxActionFromTextBuffer(const char16_t* text, int32_t length);
PlxAction* Plavik_Action_CreateIPlxActionFromBinBuffer(const void* buffer, int32_t size);
PlxAction* Plavik_Action_CreateIPlxActionFromEventData(const TPlxEventData* record);
PlxAction* Plavik_Action_CreateIPlxMatchActionByName(const char16_t* name);
PlxAction* Plavik_Action_CreateIPlxMatchActionByCode(int32_t code);
PlxAction* Plavik_Action_CreateIPlxMatchActionFromTextBuffer(const char16_t* text, int32_t length);
PlxAction* Plavik_Action_CreateIPlxMatchActionFromBinBuffer(const void* buffer, int32_t size);
PlxAction* Plavik_Action_CreateIPlxMatchActionFromEventData(const TPlxEventData* record);
PlxAction* Plavik_Action_CreateIPlxMessageFromTextBuffer(const char16_t* text, int32_t length);
PlxAction* Plavik_Action_CreateIPlxMessageFromBinBuffer(const void* buffer, int32_t size);
/* Pointer creators: as the raw creator of the same name, the object written
   to *out with one reference for the caller. 0 (S_OK); 0x80004003 (E_POINTER)
   for a null out, the object made and given back; 0x80004005 (E_FAIL) when no
   object results or a failure is left in the last error. */
int32_t Plavik_Action_CreateIPlxActionPointerByName(PlxAction** out, const char16_t* name);
int32_t Plavik_Action_CreateIPlxActionPointerByCode(PlxAction** out, int32_t code);
int32_t Plavik_Action_CreateIPlxActionPointerFromTextBuffer(PlxAction** out, const char16_t* text, int32_t length);
int32_t Plavik_Action_CreateIPlxActionPointerFromBinBuffer(PlxAction** out, const void* buffer, int32_t size);
int32_t Plavik_Action_CreateIPlxActionPointerFromEventData(PlxAction** out, const TPlxEventData* record);
int32_t Plavik_Action_CreateIPlxMatchActionPointerByName(PlxAction** out, const char16_t* name);
int32_t Plavik_Action_CreateIPlxMatchActionPointerByCode(PlxAction** out, int32_t code);
int32_t Plavik_Action_CreateIPlxMatchActionPointerFromTextBuffer(PlxAction** out, const char16_t* text,
                                                                 int32_t length);
int32_t Plavik_Action_CreateIPlxMatchActionPointerFromBinBuffer(PlxAction** out, const void* buffer, int32_t size);
int32_t Plavik_Action_CreateIPlxMatchActionPointerFromEventData(PlxAction** out, const TPlxEventData* record);
int32_t Plavik_Action_CreateIPlxMessagePointerFromTextBuffer(PlxAction** out, const char16_t* text, int32_t length);
int32_t Plavik_Action_CreateIPlxMessagePointerFromBinBuffer(PlxAction** out, const void* buffer, int32_t size);

/* Single action texts between the recording product's text form and the
   platform's; the out BSTR is the caller's to free, a null out receives
   nothing (the result is still true). False with "Action doesn't exist in
   PLX" or "Action doesn't exist in MRV" (1008/3) when the text has no
   counterpart. */
bool Plavik_Action_ConvertMrvActionTextToPlxActionText(const char16_t* mrv_text, BSTR* plx_text);
bool Plavik_Action_ConvertPlxActionTextToMrvActionText(BSTR plx_text, BSTR* mrv_text);

/* ---- The catalogue: counts, enumerations, info records, text installers,
   code lookups. These exports neither set nor clear the last error. Texts in
   the records point into the catalogue entry (ANSI and UTF-8 are the same
   bytes here) and stay valid until an installer replaces that text. The
   Plavik_Action_ records carry the catalogue's value types and enumeration
   codes (0x1000 + n), the PlxAct_ records the older PlxTypeNumber. */

/* Parameters, event fields and the match-template description. */
typedef struct TPlavikParameterPlainInfo {
  int32_t ValueType;
  int32_t Domain;
  int32_t PriorityLevel;
  int32_t EnumType;
  int32_t EventFields;
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlavikParameterPlainInfo;

/* Actions and the event description (GeneralEventInfo). */
typedef struct TPlavikActionPlainInfo {
  int32_t ClassCode;
  int32_t ActionCode;
  int32_t Priority;
  int32_t Flags;
  int32_t ParameterCount;
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlavikActionPlainInfo;

typedef struct TPlavikActionClassPlainInfo {
  int32_t Code;
  int32_t Priority;
  int32_t Flags;
  const char* NameA;
  const char16_t* NameW;
  const void* Reserved; /* always null */
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlavikActionClassPlainInfo;

typedef struct TPlavikEnumPlainInfo {
  int32_t EnumType;
  int32_t Value;
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlavikEnumPlainInfo;

typedef struct TPlxParameterPlainInfo {
  int32_t TypeNumber; /* PlxTypeNumber */
  int32_t Domain;
  int32_t Reserved;   /* always 0 */
  int32_t Unwritten;  /* left as the caller had it */
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlxParameterPlainInfo;

typedef struct TPlxActionPlainInfo {
  int32_t ClassCode;
  int32_t ActionCode;
  int32_t Flags; /* 0 for GeneralEventInfo */
  int32_t ParameterCount;
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlxActionPlainInfo;

typedef struct TPlxActionClassPlainInfo {
  int32_t Code;
  const char* NameA;
  const char16_t* NameW;
  const void* Reserved; /* always null */
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const char* DescriptionA;
  const char* DescriptionUtf8;
  const char16_t* DescriptionW;
} TPlxActionClassPlainInfo;

typedef struct TPlxEnumPlainInfo {
  int32_t TypeNumber; /* PlxTypeNumber of the value's enumeration */
  int32_t Value;
  const char* NameA;
  const char16_t* NameW;
  const char* DisplayNameA;
  const char* DisplayNameUtf8;
  const char16_t* DisplayNameW;
  const void* Unwritten; /* left as the caller had it */
} TPlxEnumPlainInfo;

PLX_STATIC_ASSERT(sizeof(TPlavikParameterPlainInfo) == 88 && offsetof(TPlavikParameterPlainInfo, EventFields) == 16 &&
                      offsetof(TPlavikParameterPlainInfo, NameA) == 24 &&
                      offsetof(TPlavikParameterPlainInfo, DescriptionW) == 80,
                  "TPlavikParameterPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlavikActionPlainInfo) == 88 && offsetof(TPlavikActionPlainInfo, ParameterCount) == 16 &&
                      offsetof(TPlavikActionPlainInfo, NameA) == 24,
                  "TPlavikActionPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlavikActionClassPlainInfo) == 88 && offsetof(TPlavikActionClassPlainInfo, NameA) == 16 &&
                      offsetof(TPlavikActionClassPlainInfo, NameW) == 24 &&
                      offsetof(TPlavikActionClassPlainInfo, Reserved) == 32 &&
                      offsetof(TPlavikActionClassPlainInfo, DisplayNameA) == 40,
                  "TPlavikActionClassPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlavikEnumPlainInfo) == 72 && offsetof(TPlavikEnumPlainInfo, NameA) == 8,
                  "TPlavikEnumPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlxParameterPlainInfo) == 80 && offsetof(TPlxParameterPlainInfo, Unwritten) == 12 &&
                      offsetof(TPlxParameterPlainInfo, NameA) == 16,
                  "TPlxParameterPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlxActionPlainInfo) == 80 && offsetof(TPlxActionPlainInfo, ActionCode) == 4 &&
                      offsetof(TPlxActionPlainInfo, NameA) == 16,
                  "TPlxActionPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlxActionClassPlainInfo) == 80 && offsetof(TPlxActionClassPlainInfo, NameA) == 8 &&
                      offsetof(TPlxActionClassPlainInfo, Reserved) == 24 &&
                      offsetof(TPlxActionClassPlainInfo, DisplayNameA) == 32,
                  "TPlxActionClassPlainInfo");
PLX_STATIC_ASSERT(sizeof(TPlxEnumPlainInfo) == 56 && offsetof(TPlxEnumPlainInfo, NameA) == 8 &&
                      offsetof(TPlxEnumPlainInfo, Unwritten) == 48,
                  "TPlxEnumPlainInfo");

/* The caller's object of the Interface enumerations: slot 3 of its table is
   called once per item with the object and a record on the export's stack
   (valid during the call only); the record's type depends on the export. */
typedef struct PlxCatalogueCallback PlxCatalogueCallback;
typedef struct PlxCatalogueCallbackVtbl {
  void* Slot0;
  void* Slot1;
  void* Slot2;
  void (*Item)(PlxCatalogueCallback* self, const void* record);
} PlxCatalogueCallbackVtbl;
struct PlxCatalogueCallback {
  const PlxCatalogueCallbackVtbl* lpVtbl;
};

/* Counts and enumerations into caller arrays: the number of records written,
   at most `capacity`. Classes, actions and enumeration values in the order of
   their keys; parameters and event fields in list order. Plavik_Action_ with
   action code 0: the generic parameters in registration order; PlxAct_ treats
   0 as unknown. Enumeration filters: Plavik_Action_ value type 0 all, 1 the
   Bool values, else the enumeration code given; PlxAct_ 2147483647 all, else
   the values of that PlxTypeNumber. */
int32_t PlxAct_GetNumberOfActionClasses(void);
int32_t Plavik_Action_GetNumberOfActionClasses(void);
int32_t PlxAct_EnumerateActionClasses(TPlxActionClassPlainInfo* records, int32_t capacity);
int32_t Plavik_Action_EnumerateActionClasses(TPlavikActionClassPlainInfo* records, int32_t capacity);
int32_t PlxAct_GetNumberOfActions(void);
int32_t Plavik_Action_GetNumberOfActions(void);
int32_t PlxAct_EnumerateActions(TPlxActionPlainInfo* records, int32_t capacity);
int32_t Plavik_Action_EnumerateActions(TPlavikActionPlainInfo* records, int32_t capacity);
int32_t PlxAct_GetNumberOfActionParameters(int32_t action_code);
int32_t Plavik_Action_GetNumberOfActionParameters(int32_t action_code);
int32_t PlxAct_EnumerateActionParameters(TPlxParameterPlainInfo* records, int32_t capacity, int32_t action_code);
int32_t Plavik_Action_EnumerateActionParameters(TPlavikParameterPlainInfo* records, int32_t capacity,
                                                int32_t action_code);
int32_t PlxAct_GetNumberOfEnumValues(int32_t type_number);
int32_t Plavik_Action_GetNumberOfEnumValues(int32_t value_type, int32_t enum_type);
int32_t PlxAct_EnumerateEnumValues(TPlxEnumPlainInfo* records, int32_t capacity, int32_t type_number);
int32_t Plavik_Action_EnumerateEnumValues(TPlavikEnumPlainInfo* records, int32_t capacity, int32_t value_type,
                                          int32_t enum_type);
int32_t PlxAct_EnumerateEventFields(TPlxParameterPlainInfo* records, int32_t capacity);
int32_t Plavik_Action_EnumerateEventFields(TPlavikParameterPlainInfo* records, int32_t capacity);

/* Through the caller's object: false for a null object (or, for parameters,
   an unknown action code), else true. */
bool Plavik_Action_EnumerateActionClassesInterface(PlxCatalogueCallback* callback);
bool Plavik_Action_EnumerateActionsInterface(PlxCatalogueCallback* callback);
bool Plavik_Action_EnumerateActionParametersInterface(PlxCatalogueCallback* callback, int32_t action_code);
bool Plavik_Action_EnumerateEnumValuesInterface(PlxCatalogueCallback* callback, int32_t value_type,
                                                int32_t enum_type);

/* Single records: true when the entry exists; otherwise the record is
   untouched. The event description is GeneralEventInfo in the action layout,
   the match-template description the generic parameter "Comment". */
bool PlxAct_GetActionClassInfo(TPlxActionClassPlainInfo* record, int32_t class_code);
bool Plavik_Action_GetActionClassInfo(TPlavikActionClassPlainInfo* record, int32_t class_code);
bool PlxAct_GetActionInfo(TPlxActionPlainInfo* record, int32_t action_code);
bool Plavik_Action_GetActionInfo(TPlavikActionPlainInfo* record, int32_t action_code);
bool PlxAct_GetActionParameterInfo(TPlxParameterPlainInfo* record, int32_t action_code, int32_t index);
bool Plavik_Action_GetActionParameterInfo(TPlavikParameterPlainInfo* record, int32_t action_code, int32_t index);
bool PlxAct_GetEnumValueInfo(TPlxEnumPlainInfo* record, int32_t type_number, int32_t value);
bool Plavik_Action_GetEnumValueInfo(TPlavikEnumPlainInfo* record, int32_t value_type, int32_t enum_type,
                                    int32_t value);
bool PlxAct_GetEventFieldInfo(TPlxParameterPlainInfo* record, int32_t index);
bool Plavik_Action_GetEventFieldInfo(TPlavikParameterPlainInfo* record, int32_t index);
bool PlxAct_GetEventDescriptionInfo(TPlxActionPlainInfo* record);
bool Plavik_Action_GetEventDescriptionInfo(TPlavikActionPlainInfo* record);
bool PlxAct_GetMatchActionDescriptionInfo(TPlxParameterPlainInfo* record);
bool Plavik_Action_GetMatchActionDescriptionInfo(TPlavikParameterPlainInfo* record);

/* Text installers: the display name from the record's UTF-16 display name
   into the slot the native-translation switch selects, the description from
   its UTF-16 description (enumeration values: from the UTF-16 name); an empty
   or null text leaves the old one. True when the entry was found. */
bool PlxAct_SetActionClassPlainInfo(const TPlxActionClassPlainInfo* record);
bool Plavik_Action_SetActionClassPlainInfo(const TPlavikActionClassPlainInfo* record);
bool PlxAct_SetActionPlainInfo(const TPlxActionPlainInfo* record);
bool Plavik_Action_SetActionPlainInfo(const TPlavikActionPlainInfo* record);
bool PlxAct_SetActionParameterPlainInfo(const TPlxParameterPlainInfo* record, int32_t action_code, int32_t index);
bool Plavik_Action_SetActionParameterPlainInfo(const TPlavikParameterPlainInfo* record, int32_t action_code,
                                               int32_t index);
bool PlxAct_SetEnumValuePlainInfo(const TPlxEnumPlainInfo* record);
bool Plavik_Action_SetEnumValuePlainInfo(const TPlavikEnumPlainInfo* record);
bool PlxAct_SetEventFieldPlainInfo(const TPlxParameterPlainInfo* record, int32_t index);
bool Plavik_Action_SetEventFieldPlainInfo(const TPlavikParameterPlainInfo* record, int32_t index);
bool PlxAct_SetEventDescriptionPlainInfo(const TPlxActionPlainInfo* record);
bool Plavik_Action_SetEventDescriptionPlainInfo(const TPlavikActionPlainInfo* record);
bool PlxAct_SetMatchActionDescriptionPlainInfo(const TPlxParameterPlainInfo* record);
bool Plavik_Action_SetMatchActionDescriptionPlainInfo(const TPlavikParameterPlainInfo* record);

/* The native-translation switch (1 at load) and the code lookups: 0 for an
   unknown index, code or name and for a null name; names match without
   regard to case. */
bool PlxAct_SetNativeTranslation(uint8_t native);
bool Plavik_Action_SetNativeTranslation(uint8_t native);
bool PlxAct_GetNativeTranslation(uint8_t* native);
bool Plavik_Action_GetNativeTranslation(uint8_t* native);
int32_t PlxAct_GetActionCodeByIndex(int32_t internal_index);
int32_t Plavik_Action_GetActionCodeByIndex(int32_t internal_index);
int32_t PlxAct_GetInternalIndexByCode(int32_t action_code);
int32_t Plavik_Action_GetInternalIndexByCode(int32_t action_code);
int32_t PlxAct_GetActionCodeByNameW(const char16_t* name);
int32_t Plavik_Action_GetActionCodeByNameW(const char16_t* name);
int32_t PlxAct_GetActionCodeByNameA(const char* name);
int32_t Plavik_Action_GetActionCodeByNameA(const char* name);
int32_t PlxAct_GetActionClassByNameW(const char16_t* name);
int32_t Plavik_Action_GetActionClassByNameW(const char16_t* name);
int32_t PlxAct_GetActionClassByNameA(const char* name);
int32_t Plavik_Action_GetActionClassByNameA(const char* name);

#ifdef __cplusplus
}
#endif

/* The per-action exports PlxAct_Create<Member> and PlxAct_Decode<Member>,
   generated from the member tables into the build tree. */
#include "platform/actions/codecs/plx_action_codecs.h"

#endif /* PLX_ACTIONS_H */
