// MrvActions: the recording product's action library (stand-in). Actions are
// opaque handles, created from the library's binary or text form and closed with
// MrvAct_CloseHandle. No exception leaves a call.
//
// Stand-in forms of an action with code c, class k and parameters p1..pn:
//   binary: int32 c, int32 k, int32 n, then n int32 values (little-endian)
//   text:   the action's name and its parameters in parentheses, "ViewerConnectLive(12,3)"
#pragma once

#include <stdbool.h>
#include <stdint.h>

#if defined(MRVACTIONS_BUILD)
#define MRVACTIONS_API __attribute__((visibility("default")))
#else
#define MRVACTIONS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* MRVACTIONHANDLE;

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
// Releases the action; a null handle does nothing. False for a handle that is
// not open.
MRVACTIONS_API bool MrvAct_CloseHandle(MRVACTIONHANDLE action);

// Test hooks.
// An action of the catalogue by code with its parameters in order (count values).
MRVACTIONS_API MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count);
// Number of open handles.
MRVACTIONS_API int32_t MrvActTest_OpenHandles(void);

#ifdef __cplusplus
}
#endif
