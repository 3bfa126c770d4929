// libPlxActionsDlgs.so: the platform action dialogs. C exports; none lets an
// exception out, each reports failure by its result.
//
// Dialogs: the platform action selection form, run modally on the calling
// thread, which must be the process's GUI thread (a QApplication is made there
// when the process has none). Match actions are PlxActions' handles: one
// passed in is only read, one handed out is the caller's, who closes it with
// PlxAct_CloseHandle. parent: the program's window (its native id), 0 for
// none. A dialog handle from PlxActDlgs_CreateDialog lives until
// PlxActDlgs_DestroyDialog and keeps the user's choices between runs; one
// that is not live fails the call.
//
// Settings: the priority level up to which actions and parameters are offered
// (5 at load) and the switches of the generic Audit and Center PLC parameters
// (off at load), for the whole process; the form's advanced options change
// them too.
//
// Conversions: date and time texts (written "yyyy/mm/dd hh:mm:ss,uuu
// GMT+hh:mm"), GUID texts, and UTF-16 to and from the system code page
// (UTF-8). Buffer sizes are counted in characters of the buffer's type, the
// terminating zero included.
//
// The library exports thirteen of these calls a second time under the names
// MrvActDlgs_InterfaceVersion, _InterfaceDate, the six _Convert... and
// _ShowDialogTemp, _ShowDialog, _CreateDialog, _ShowModal, _DestroyDialog,
// with the signatures below. libMrvActionsDlgs.so exports the same names with
// its own results: a program that uses both takes these with dlsym on a
// handle of this library (opened RTLD_LOCAL).
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <uchar.h>

#include "platform/actions/include/plx_actions.h"

#if defined(PLXACTIONSDLGS_BUILD)
#define PLXACTDLGS_API __attribute__((visibility("default")))
#else
#define PLXACTDLGS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The interface: 122, of "26.02.2018" (a static text).
PLXACTDLGS_API int32_t PlxActDlgs_InterfaceVersion(void);
PLXACTDLGS_API const char* PlxActDlgs_InterfaceDate(void);

// A null text or length 0: the present moment with the local zone's bias.
// Else the text up to its zero: the date ("/" or "-" between its fields), a
// space or "T" and the time (seconds and "," or "." and milliseconds
// optional), then the zone: "UTC" or "GMT" (optional, any case), an optional
// sign and hh:mm, and nothing but spaces. The date and time are the wall
// clock of that zone.
PLXACTDLGS_API bool PlxActDlgs_ConvertStringToTZantorDateTime(const char16_t* text, int32_t length,
                                                              TPlxDateTime* value);
// The local time and the zone, 33 characters; false for a buffer of fewer than 34.
PLXACTDLGS_API bool PlxActDlgs_ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size,
                                                              const TPlxDateTime* value);
// A null text or length 0: the null GUID. Else the first length units (a
// negative length: up to the zero), with or without braces.
PLXACTDLGS_API bool PlxActDlgs_ConvertStringToGuid(const char16_t* text, int32_t length, TPlxGuid* value);
// 36 lower-case characters without braces, cut to fit (nothing written for a
// size of 0 or less); true but for a failure inside.
PLXACTDLGS_API bool PlxActDlgs_ConvertGuidToString(char16_t* buffer, int32_t size, const TPlxGuid* value);
// The size protocol: true and the text with its zero when it is shorter than
// *size; else false, *size = its length + 1 and the buffer untouched (a null
// buffer counts as size 0). Lengths in bytes and UTF-16 units.
PLXACTDLGS_API bool PlxActDlgs_ConvertWideToAnsiString(char* buffer, uint32_t* size, const char16_t* text);
PLXACTDLGS_API bool PlxActDlgs_ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text);

// The settings; true.
PLXACTDLGS_API bool PlxActDlgs_SetPriorityLevel(int32_t level);
PLXACTDLGS_API bool PlxActDlgs_GetPriorityLevel(int32_t* level);
PLXACTDLGS_API bool PlxActDlgs_SetGenericAudit(bool on);
PLXACTDLGS_API bool PlxActDlgs_SetGenericCenterPLC(bool on);
// Reads the style file "QuandrelStyle.vsf" beside the program again (a Qt
// style sheet for the library's own dialogs); the argument is not used. True
// also without a style file.
PLXACTDLGS_API bool PlxActDlgs_SetStyle(int32_t unused);

// 1 and *new_match_action a new match action of the user's choice; else 0 and
// *new_match_action null (Cancel, no action chosen, a failure, a null output).
// match_action (may be null): its action preselected when it is listed, its
// values, generic parameters and description loaded.
PLXACTDLGS_API int32_t PlxActDlgs_ShowDialog(void* match_action, void** new_match_action, uintptr_t parent);
// The same for no match action and no window; the match action made is closed.
PLXACTDLGS_API int32_t PlxActDlgs_ShowDialogTemp(void);
// A dialog for several runs; null on a failure.
PLXACTDLGS_API void* PlxActDlgs_CreateDialog(uintptr_t parent);
PLXACTDLGS_API int32_t PlxActDlgs_ShowModal(void* dialog, void* match_action, void** new_match_action);
// True, the dialog freed (null is accepted); false for a handle that is not
// live or a failure.
PLXACTDLGS_API bool PlxActDlgs_DestroyDialog(void* dialog);

#ifdef __cplusplus
}
#endif
