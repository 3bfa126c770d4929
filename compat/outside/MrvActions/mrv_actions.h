// MrvActions: the recording product's action library (stand-in). Actions are
// opaque handles, created from the library's binary or text form and closed with
// MrvAct_CloseHandle. No exception leaves a call.
//
// The catalogue: action classes, actions with typed parameters (MrvParameterType
// codes below) and the values of the enumeration types, enumerated into the
// TMrv...PlainInfo records. Their texts point into the library and stay valid
// while it is loaded; the 8-bit forms are the UTF-8 bytes.
//
// Binary form of an action or a match template (little-endian, no padding):
//   int32 2 (version), int32 action code,
//   the description: a presence byte (0 or 1) and, when 1, a wide text; written
//   only for a match template with a non-empty description,
//   then per parameter of the catalogue, in its order, a presence byte (0 or 1)
//   and, when 1, the value:
//     Int32, enumerations      int32
//     Int64, Int16x4           int64
//     TZantorDateTime          8 bytes
//     String                   int32 N (bytes with the terminating zero; 0 for
//                              a null text), then the N bytes
//     WideString, EntryList    a wide text: int32 N (UTF-16 units with the
//                              terminating zero; 0 for a null text), the units
//     Bool                     one byte 0 or 1
//     GUID                     16 bytes
//     TEventTypeID             int64 id, wide text name
//     TMediaChannelID          int64 id, int32 number, wide text name
//     TResourceID              16-byte GUID, wide text name
//     Double                   8 bytes
//   An absent parameter is an open one of a template, a missing one of an action.
//
// Text form: the action's name and its parameters in parentheses,
// "ViewerConnectLive(12,3)": numbers in decimal, texts in double quotes with ""
// for a quote, Bool 0 or 1, a date and time as the decimal of its 8 bytes read
// as a uint64, a GUID as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; a media channel
// is its number, or number:id:"name" when it has an id or a name ("4:77:\"Cam\"");
// an event type is its id and a resource its GUID, each followed by :"name" when
// it has a name; "*" for an absent parameter.
//
// A match template matches an action of its code whose parameters equal its
// fixed ones (texts without regard to case; a media channel by its number, an
// event type by its id, a resource by its GUID); MrvAct_CreateFromTextBufferA
// with code 2 reads a match template, with any other code an action. Built from
// a trigger, each open parameter comes from the trigger's parameter of the same
// role (video input, video output, contacts, number, text), when it has one.
//
// Handles are reference counted: MrvAct_DuplicateHandle adds a reference,
// MrvAct_CloseHandle releases one.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#if defined(MRVACTIONS_BUILD)
#define MRVACTIONS_API __attribute__((visibility("default")))
#else
#define MRVACTIONS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* MRVACTIONHANDLE;

// A viewer or resource: id, name (UTF-16, may be null) and number.
typedef struct MrvResourceRecord {
    int64_t id;
    const char16_t* name;
    int32_t number;
} MrvResourceRecord;

// Action codes of the actions that the server builds and decodes.
#define MRVACT_CODE_CUSTOM_ACTION 8
#define MRVACT_CODE_GENERIC_ACTION 9
#define MRVACT_CODE_VIEWER_TEXT_OUTPUT 240
#define MRVACT_CODE_EVENT_STARTED 59
#define MRVACT_CODE_EVENT_STOPPED 60
#define MRVACT_CLASS_CAMERA_CONTROL 3

#define MRVACT_CODE_ALL_TYPES 900
#define MRVACT_CLASS_TEST 9

// Parameter types (MrvParameterType); every other code is an enumeration type.
#define MRVPARAM_INT32 0
#define MRVPARAM_INT64 1
#define MRVPARAM_DATE_TIME 2
#define MRVPARAM_STRING 3
#define MRVPARAM_WIDE_STRING 4
#define MRVPARAM_BOOL 5
#define MRVPARAM_GUID 6
#define MRVPARAM_EVENT_TYPE_ID 7
#define MRVPARAM_MEDIA_CHANNEL_ID 8
#define MRVPARAM_RESOURCE_ID 9
#define MRVPARAM_DOUBLE 100
#define MRVPARAM_INT16X4 101
#define MRVPARAM_ENTRY_LIST 102
// MrvAct_GetNumberOfEnumValues and MrvAct_EnumerateEnumValues: every type.
#define MRVPARAM_ALL_TYPES 2147483647

// Catalogue records, zero-filled by the caller; the library sets the fields
// named here and leaves the reserved words as they were.
typedef struct TMrvActionClassPlainInfo {
    int32_t ClassCode;
    const char* NameA;
    const char16_t* NameW;
    void* Reserved;
    const char* DisplayNameA;
    const char* DisplayNameUtf8;
    const char16_t* DisplayNameW;
    const char* DescriptionA;
    const char* DescriptionUtf8;
    const char16_t* DescriptionW;
} TMrvActionClassPlainInfo;

typedef struct TMrvActionPlainInfo {
    int32_t ClassCode;
    int32_t ActionCode;
    int32_t ParameterCount;
    int32_t Priority;
    const char* NameA;
    const char16_t* NameW;
    const char* DisplayNameA;
    const char* DisplayNameUtf8;
    const char16_t* DisplayNameW;
    const char* DescriptionA;
    const char* DescriptionUtf8;
    const char16_t* DescriptionW;
} TMrvActionPlainInfo;

// Also the record of the match template's description ("Comment").
typedef struct TMrvParameterPlainInfo {
    int32_t ParameterType;
    int32_t Hint;  // 1: the text is a user name
    int32_t Reserved;
    int32_t EventFieldCount;
    const char* NameA;
    const char16_t* NameW;
    const char* DisplayNameA;
    const char* DisplayNameUtf8;
    const char16_t* DisplayNameW;
    const char* DescriptionA;
    const char* DescriptionUtf8;
    const char16_t* DescriptionW;
} TMrvParameterPlainInfo;

typedef struct TMrvEnumPlainInfo {
    int32_t ParameterType;
    int32_t Value;
    const char* NameA;
    const char16_t* NameW;
    const char* DisplayNameA;
    const char* DisplayNameUtf8;
    const char16_t* DisplayNameW;
    void* Reserved;
} TMrvEnumPlainInfo;

#ifdef __cplusplus
static_assert(sizeof(TMrvActionClassPlainInfo) == 80 && offsetof(TMrvActionClassPlainInfo, NameA) == 8 &&
                  offsetof(TMrvActionClassPlainInfo, Reserved) == 24 &&
                  offsetof(TMrvActionClassPlainInfo, DisplayNameW) == 48 &&
                  offsetof(TMrvActionClassPlainInfo, DescriptionW) == 72,
              "the class record");
static_assert(sizeof(TMrvActionPlainInfo) == 80 && offsetof(TMrvActionPlainInfo, ActionCode) == 4 &&
                  offsetof(TMrvActionPlainInfo, ParameterCount) == 8 && offsetof(TMrvActionPlainInfo, NameA) == 16 &&
                  offsetof(TMrvActionPlainInfo, DisplayNameW) == 48 &&
                  offsetof(TMrvActionPlainInfo, DescriptionW) == 72,
              "the action record");
static_assert(sizeof(TMrvParameterPlainInfo) == 80 && offsetof(TMrvParameterPlainInfo, Hint) == 4 &&
                  offsetof(TMrvParameterPlainInfo, EventFieldCount) == 12 &&
                  offsetof(TMrvParameterPlainInfo, NameA) == 16 &&
                  offsetof(TMrvParameterPlainInfo, DescriptionW) == 72,
              "the parameter record");
static_assert(sizeof(TMrvEnumPlainInfo) == 56 && offsetof(TMrvEnumPlainInfo, NameA) == 8 &&
                  offsetof(TMrvEnumPlainInfo, DisplayNameA) == 24 &&
                  offsetof(TMrvEnumPlainInfo, DisplayNameW) == 40 && offsetof(TMrvEnumPlainInfo, Reserved) == 48,
              "the enumeration record");
#endif

// An event type: its 64-bit id and its name (UTF-16, points into the action).
typedef struct MrvEventTypeRecord {
    int64_t id;
    const char16_t* name;
} MrvEventTypeRecord;

// What every camera control decode call hands out besides the values.
typedef struct MrvActionHeader {
    int32_t code;
    int32_t action_class;
    int32_t video_input;
} MrvActionHeader;

// The values of a camera control action: the int32 (0 when it has none) and
// the text (points into the action; null when it has none).
typedef struct MrvCameraControlValues {
    int32_t value;
    const char16_t* text;
} MrvCameraControlValues;

// The camera control actions: X(code, name, shape). shape: 0 no values, 1 one int32
// (speed, position, mode or value), 2 a text, 3 an int32 and a text.
#define MRVACT_CAMERA_CONTROL_ACTIONS(X)                                                     \
    X(101, PanRight, 1) X(102, PanLeft, 1) X(103, PanStop, 0) X(104, TiltUp, 1)                 \
    X(105, TiltDown, 1) X(106, TiltStop, 0) X(107, ZoomIn, 1) X(108, ZoomOut, 1)                \
    X(109, ZoomStop, 0) X(110, FocusNear, 1) X(111, FocusFar, 1) X(112, FocusStop, 0)           \
    X(113, IrisOpen, 0) X(114, IrisClose, 0) X(115, IrisStop, 0) X(116, PrePosCallUp, 1)        \
    X(117, DefaultPosCallUp, 0) X(118, CameraTourStart, 3) X(119, CameraTourStop, 0)            \
    X(120, CameraLightOn, 0) X(121, CameraLightOff, 0) X(122, CameraOn, 0) X(123, CameraOff, 0) \
    X(124, CameraPumpOn, 0) X(125, CameraPumpOff, 0) X(126, FastSpeedOn, 0)                     \
    X(127, FastSpeedOff, 0) X(128, CameraWashOn, 0) X(129, CameraWashOff, 0)                    \
    X(130, CameraSpecFuncUOn, 0) X(131, CameraSpecFuncUOff, 0) X(132, CameraSpecFuncVOn, 0)     \
    X(133, CameraSpecFuncVOff, 0) X(134, CameraSpecFuncXOn, 0) X(135, CameraSpecFuncXOff, 0)    \
    X(136, CameraSpecFuncYOn, 0) X(137, CameraSpecFuncYOff, 0) X(138, CameraStopAll, 0)         \
    X(139, PrePosSave, 1) X(140, DefaultPosSave, 0) X(141, PrePosClear, 1)                      \
    X(142, DefaultPosClear, 0) X(143, SetCameraText, 2) X(144, CameraSelectCharMode, 1)         \
    X(145, CameraClearPrePosText, 1) X(147, CameraRAWOutput, 2) X(148, CameraVersionOn, 0)      \
    X(149, CameraVersionOff, 0) X(150, PanAuto, 1) X(151, AutoFocusOn, 0)                       \
    X(152, AutoFocusOff, 0) X(153, CameraManualIrisOn, 0) X(154, CameraManualIrisOff, 0)        \
    X(155, CameraTextOn, 0) X(156, CameraTextOff, 0)

// What MrvAct_RestoreActionFromEventData reads of an event (112 bytes, every
// byte not named here 0): its size, its action code and the stored action in
// this library's binary form.
typedef struct MrvEventDataRecord {
    int32_t size;
    int32_t action_code;
    uint8_t reserved1[16];
    uint8_t zero[8];
    uint8_t reserved2[64];
    int32_t action_size;
    int32_t reserved3;
    const void* action;
} MrvEventDataRecord;

#define MRVACT_EVENT_DATA_RECORD_SIZE 112

// Reads one action in the binary form at data: kind 1 an action, kind 2 a match
// template. With used null the bytes must hold exactly one; else *used gets its
// length. The bytes may also be the platform's image of a foreign action: the
// kind as an int32, then the binary form (*used counts both). Null when the
// bytes hold no action of the catalogue.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t kind,
                                                          int32_t* used);
// Writes the whole binary form or nothing; *written (may be null) gets its
// length, also when it does not fit (false).
MRVACTIONS_API bool MrvAct_StoreToBinBuffer(MRVACTIONHANDLE action, void* data, int32_t available, int32_t* written);
// Reads one action in text form; available above 0x7ffffffe means NUL-terminated.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t code,
                                                            int32_t flag, int32_t* used);
// Writes the text form and a NUL; *written counts the NUL.
MRVACTIONS_API bool MrvAct_StoreToTextBufferA(MRVACTIONHANDLE action, char* buffer, int32_t capacity, int32_t format,
                                              int32_t flag, int32_t* written);
// The text form in UTF-16: *length (may be null) gets its length in
// characters, also without a buffer; true when it fitted with its NUL into
// room characters.
MRVACTIONS_API bool MrvAct_StoreToTextBufferW(MRVACTIONHANDLE action, char16_t* buffer, int32_t room, int32_t format,
                                              int32_t flag, int32_t* length);
// Reads one action in UTF-16 text form (length in characters; above 0x7ffffffe
// or below 0: NUL-terminated); code 2 reads a match template, any other code an
// action. *used (may be null) gets the characters read.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t code,
                                                            int32_t flag, int32_t* used);
// The action stored in an event record; null for a record of another size or
// without a stored action this library reads. (A second build of the library,
// for tests of its binding, lacks this call.)
MRVACTIONS_API MRVACTIONHANDLE MrvAct_RestoreActionFromEventData(const MrvEventDataRecord* record);
MRVACTIONS_API bool MrvAct_GetActionCode(MRVACTIONHANDLE action, int32_t* code);
MRVACTIONS_API bool MrvAct_GetActionClass(MRVACTIONHANDLE action, int32_t* action_class);
// *record: the parameter record of that role (int32 role, int32 parameter type,
// int32 0, int32 number; the channel number of a video input or output), or
// null when the action has none or it is missing. A number changed there is the
// action's.
MRVACTIONS_API bool MrvAct_GetVideoInput(MRVACTIONHANDLE action, void** record);
MRVACTIONS_API bool MrvAct_GetVideoOutput(MRVACTIONHANDLE action, void** record);
MRVACTIONS_API bool MrvAct_GetOutputContact(MRVACTIONHANDLE action, void** record);
MRVACTIONS_API bool MrvAct_GetInputContact(MRVACTIONHANDLE action, void** record);
// The first generic int32 parameter; 0 when the action has none.
MRVACTIONS_API bool MrvAct_GetGenericInt32Parameter(MRVACTIONHANDLE action, int32_t* value);
// Releases one reference; the last one frees the action. A null handle does
// nothing. False for a handle that is not open.
MRVACTIONS_API bool MrvAct_CloseHandle(MRVACTIONHANDLE action);
// Adds one reference; false for a null or closed handle.
MRVACTIONS_API bool MrvAct_DuplicateHandle(MRVACTIONHANDLE action);

// Match templates.
MRVACTIONS_API bool MrvMatchAct_GetActionCode(MRVACTIONHANDLE match, int32_t* code);
// *text: the template's own description (empty when it has none), valid while
// the template is open and unchanged; false for a handle that is no open template.
MRVACTIONS_API bool MrvMatchAct_GetDescriptionW(MRVACTIONHANDLE match, const char16_t** text);
MRVACTIONS_API bool MrvMatchAct_GetActionClass(MRVACTIONHANDLE match, int32_t* action_class);
MRVACTIONS_API bool MrvMatchAct_Matches(MRVACTIONHANDLE match, MRVACTIONHANDLE action, bool* matches);
// *action: a new action (the caller's) from the template and the trigger (may be null).
MRVACTIONS_API bool MrvMatchAct_CreateActionFromTemplate(MRVACTIONHANDLE match, MRVACTIONHANDLE trigger,
                                                         MRVACTIONHANDLE* action);
// *match: a new template with every parameter of the action fixed.
MRVACTIONS_API bool MrvAct_CreateMatchActionFromTemplate(MRVACTIONHANDLE action, MRVACTIONHANDLE* match);

// Actions the server builds: the custom action (number, text), the viewer text
// output (viewer number, text) and the generic action (video input, video output,
// input contact, output contact, number). Null on failure.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateCustomAction(const int64_t* value, const char16_t* text);
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateViewerTextOutput(const MrvResourceRecord* viewer, const char16_t* text);
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateGenericAction(const MrvResourceRecord* video_input,
                                                          const MrvResourceRecord* video_output,
                                                          const MrvResourceRecord* input_contact,
                                                          const MrvResourceRecord* output_contact, int32_t value);
// The viewer number and the text of a viewer text output; *text points into the
// action. False for another action.
MRVACTIONS_API bool MrvAct_DecodeViewerTextOutput(MRVACTIONHANDLE action, MrvResourceRecord* viewer,
                                                  const char16_t** text);
// The number and the text of a custom action; *text points into the action.
// False for another action.
MRVACTIONS_API bool MrvAct_DecodeCustomAction(MRVACTIONHANDLE action, int32_t* value, const char16_t** text);

// The catalogue. Each enumeration fills at most capacity records in catalogue
// order and returns how many it filled: 0 for a null array or an unknown code.
MRVACTIONS_API int32_t MrvAct_GetNumberOfActionClasses(void);
MRVACTIONS_API int32_t MrvAct_EnumerateActionClasses(TMrvActionClassPlainInfo* records, uint32_t capacity);
MRVACTIONS_API int32_t MrvAct_GetNumberOfActions(void);
MRVACTIONS_API int32_t MrvAct_EnumerateActions(TMrvActionPlainInfo* records, uint32_t capacity);
// An action's parameters, in the order of their values in the binary form.
MRVACTIONS_API int32_t MrvAct_GetNumberOfActionParameters(int32_t action_code);
MRVACTIONS_API int32_t MrvAct_EnumerateActionParameters(TMrvParameterPlainInfo* records, uint32_t capacity,
                                                        int32_t action_code);
// The values of one enumeration type (5: Bool), or of all with MRVPARAM_ALL_TYPES.
MRVACTIONS_API int32_t MrvAct_GetNumberOfEnumValues(int32_t type);
MRVACTIONS_API int32_t MrvAct_EnumerateEnumValues(TMrvEnumPlainInfo* records, uint32_t capacity, int32_t type);
// The description of a match template: a WideString named "Comment".
MRVACTIONS_API bool MrvAct_GetMatchActionDescriptionInfo(TMrvParameterPlainInfo* record);
// The record of one action; false, with the record untouched, for an unknown code.
MRVACTIONS_API bool MrvAct_GetActionInfo(TMrvActionPlainInfo* record, int32_t action_code);
// The data of an event: its description (EventFieldCount: 16) and its fields
// 0 to 15; false for another index.
MRVACTIONS_API bool MrvAct_GetEventDescriptionInfo(TMrvParameterPlainInfo* record);
MRVACTIONS_API bool MrvAct_GetEventFieldInfo(TMrvParameterPlainInfo* record, int32_t index);

// Catalogue texts. Every class, action, parameter, enumeration value, the
// template's description, the event description and its fields have a native
// and a translated display name and description, both at first the library's
// own; the records hand out those of the mode in force, which starts native.
MRVACTIONS_API void MrvAct_SetNativeTranslation(bool translated);
// Each Set call copies the record's DisplayNameW and DescriptionW (null: the
// empty text) into the entry's texts of the mode in force, and is false for an
// entry the catalogue lacks: a class by its code, an action by its code, a
// parameter by action code and index, an enumeration value (display name only)
// as the first value of its type and value, an event field by its index. Only
// the entry's key is read of the record besides the two texts.
MRVACTIONS_API bool MrvAct_SetActionClassPlainInfo(const TMrvActionClassPlainInfo* record);
MRVACTIONS_API bool MrvAct_SetActionPlainInfo(const TMrvActionPlainInfo* record);
MRVACTIONS_API bool MrvAct_SetActionParameterPlainInfo(const TMrvParameterPlainInfo* record, int32_t action_code,
                                                       int32_t index);
MRVACTIONS_API bool MrvAct_SetEnumValuePlainInfo(const TMrvEnumPlainInfo* record);
MRVACTIONS_API bool MrvAct_SetMatchActionDescriptionPlainInfo(const TMrvParameterPlainInfo* record);
MRVACTIONS_API bool MrvAct_SetEventDescriptionPlainInfo(const TMrvParameterPlainInfo* record);
MRVACTIONS_API bool MrvAct_SetEventFieldPlainInfo(const TMrvParameterPlainInfo* record, int32_t index);

// Event actions: the event id, the event type and, for a start, the foreign key.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateEventStartedEx(int64_t event_id, const MrvEventTypeRecord* type,
                                                          int64_t foreign_key);
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateEventStopped(int64_t event_id, const MrvEventTypeRecord* type);
// False for another action. type->name points into the action.
MRVACTIONS_API bool MrvAct_DecodeEventStartedEx(MRVACTIONHANDLE action, int64_t* event_id, MrvEventTypeRecord* type,
                                                int64_t* foreign_key);
MRVACTIONS_API bool MrvAct_DecodeEventStopped(MRVACTIONHANDLE action, int64_t* event_id, MrvEventTypeRecord* type);

// One create and one decode call per camera control action: MrvAct_Create<name>
// (video input, value, text; what the action has no place for is ignored) and
// MrvAct_Decode<name> (false for an action of another code).
#define MRVACT_DECLARE_CAMERA_CONTROL(code, name, shape)                                               \
    MRVACTIONS_API MRVACTIONHANDLE MrvAct_Create##name(const MrvResourceRecord* video_input, int32_t value, \
                                                       const char16_t* text);                            \
    MRVACTIONS_API bool MrvAct_Decode##name(MRVACTIONHANDLE action, MrvActionHeader* header,               \
                                            MrvCameraControlValues* values);
MRVACT_CAMERA_CONTROL_ACTIONS(MRVACT_DECLARE_CAMERA_CONTROL)
#undef MRVACT_DECLARE_CAMERA_CONTROL

// Test hooks.
// Makes MrvAct_GetNumberOfActions report count; a negative count restores the
// catalogue's own.
MRVACTIONS_API void MrvActTest_SetNumberOfActions(int32_t count);
// An action of the catalogue by code with its parameters in order (count
// values): each value is the parameter's number (an Int32, enumeration or
// channel number), its int64 (Int64, Int16x4, an event type's id), its Bool
// (not 0) or its Double; texts, dates and GUIDs stay null.
MRVACTIONS_API MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count);
// Number of open handles.
MRVACTIONS_API int32_t MrvActTest_OpenHandles(void);
// Makes MrvAct_StoreToTextBufferW report length instead of the text's own
// length and never fit; INT32_MIN restores the text's own. Either way the
// record of its calls starts anew.
MRVACTIONS_API void MrvActTest_SetReportedTextLength(int32_t length);
// The room argument of each MrvAct_StoreToTextBufferW call since then (-1 for
// a call without buffer), up to capacity of the first 16; returns their number.
MRVACTIONS_API int32_t MrvActTest_TextRooms(int32_t* rooms, int32_t capacity);
// The available argument of each MrvAct_StoreToBinBuffer call (-1 for a call
// without buffer) since MrvActTest_ClearBinRooms, up to capacity of the first
// 16; returns their number.
MRVACTIONS_API void MrvActTest_ClearBinRooms(void);
MRVACTIONS_API int32_t MrvActTest_BinRooms(int32_t* rooms, int32_t capacity);
// The record of catalogue calls (the enumerations and counts, the info calls,
// MrvAct_SetNativeTranslation, the Set calls, MrvMatchAct_GetDescriptionW),
// one line each: the call's name and its integer arguments in decimal
// ("MrvAct_EnumerateActionParameters 2 25": capacity, action code; a Set call
// gives its entry's key: class or action code, code and index, type and value,
// an event field's index). The text lasts until the next MrvActTest_CallLog.
// The record keeps the last 65536 lines.
MRVACTIONS_API const char* MrvActTest_CallLog(void);
MRVACTIONS_API void MrvActTest_ClearCallLog(void);
// Adds a line of the caller's to the record (a test marks its own steps).
MRVACTIONS_API void MrvActTest_AddCallLogLine(const char* line);
// True while the translated texts are in force.
MRVACTIONS_API bool MrvActTest_NativeTranslation(void);
// Forgets every installed text and makes the native mode the one in force
// (texts handed out before stay readable).
MRVACTIONS_API void MrvActTest_ResetTexts(void);

#ifdef __cplusplus
}
#endif
