// MrvActions: the recording product's action library (stand-in). Actions are
// opaque handles, created from the library's binary or text form and closed with
// MrvAct_CloseHandle. No exception leaves a call.
//
// Stand-in forms of an action with code c, class k and parameters p1..pn:
//   binary: int32 c, int32 k, int32 n, then per parameter an int32 value, or for
//           a text an int32 byte count and the UTF-8 bytes (little-endian)
//   text:   the action's name and its parameters in parentheses,
//           "ViewerConnectLive(12,3)", texts in double quotes with "" for a quote
//
// A match template is a handle of the same kind whose parameters are fixed or
// open. Its text form writes "*" for an open parameter; MrvAct_CreateFromTextBufferA
// with code 2 reads a match template, with any other code an action. A match
// template matches an action of its code whose parameters equal its fixed ones
// (texts without regard to case); built from a trigger, each open parameter comes
// from the trigger's parameter of the same role (video input, video output,
// contacts, number, text), when it has one.
//
// Handles are reference counted: MrvAct_DuplicateHandle adds a reference,
// MrvAct_CloseHandle releases one.
#pragma once

#include <stdbool.h>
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

// Reads one action at data; *used (may be null) gets its length. Null when the
// bytes hold no action. code: 1 or 2 (both accept every action here).
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t code,
                                                          int32_t* used);
// Writes the binary form; *written (may be null) gets its length. False when it
// does not fit.
MRVACTIONS_API bool MrvAct_StoreToBinBuffer(MRVACTIONHANDLE action, void* data, int32_t available, int32_t* written);
// Reads one action in text form; available above 0x7ffffffe means NUL-terminated.
MRVACTIONS_API MRVACTIONHANDLE MrvAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t code,
                                                            int32_t flag, int32_t* used);
// Writes the text form and a NUL; *written counts the NUL.
MRVACTIONS_API bool MrvAct_StoreToTextBufferA(MRVACTIONHANDLE action, char* buffer, int32_t capacity, int32_t format,
                                              int32_t flag, int32_t* written);
MRVACTIONS_API bool MrvAct_GetActionCode(MRVACTIONHANDLE action, int32_t* code);
MRVACTIONS_API bool MrvAct_GetActionClass(MRVACTIONHANDLE action, int32_t* action_class);
// *record: the parameter record of that role (int32 role, int32 type, int32 0,
// int32 number), or null when the action has none.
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

// Test hooks.
// An action of the catalogue by code with its parameters in order (count values).
MRVACTIONS_API MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count);
// Number of open handles.
MRVACTIONS_API int32_t MrvActTest_OpenHandles(void);

#ifdef __cplusplus
}
#endif
