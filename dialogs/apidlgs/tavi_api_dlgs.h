/* The connection dialogs of the client API, libTaviAPIDlgs.so: plain C
 * functions that never let an exception out; false reports a failure or a
 * dialog the user left (the reason of a failed transfer is the client API's
 * TaviAPI_GetLastError on the same thread). Call them on the program's GUI
 * thread: the dialogs are Qt windows of the process's QApplication (made on
 * the first dialog when the program has none). */
#ifndef TAVI_API_DLGS_H
#define TAVI_API_DLGS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIAPIDLGS_EXPORT __attribute__((visibility("default")))

/* Passed by value; only Caption is read. */
typedef struct {
    int32_t Size;          /* 136 */
    char Caption[128];     /* NUL-terminated; empty keeps "Connect..." */
    int32_t OwnerWindow;   /* not read */
} TaviAPIDlgs_ConnectParams;

#ifdef __cplusplus
static_assert(sizeof(TaviAPIDlgs_ConnectParams) == 136, "TaviAPIDlgs_ConnectParams is 136 bytes");
static_assert(offsetof(TaviAPIDlgs_ConnectParams, Caption) == 4, "Caption at 4");
static_assert(offsetof(TaviAPIDlgs_ConnectParams, OwnerWindow) == 132, "OwnerWindow at 132");
#endif

/* The program's window (its native window id, WId; 0 for none) that the
 * dialogs belong to. True. */
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_Initialize(uintptr_t window);

/* The connection list dialog over the user's saved connections for a
 * user-port (database), setup-port or device-port client. True when the user
 * connected one: *handle then holds a connected client of the family, which
 * the caller owns and destroys with the family's TaviAPI_..._Destroy. */
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_Database_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle);
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_SetupPort_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle);
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_DevicePort_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle);

/* Disconnects the client of *handle (it is not destroyed) and forgets the
 * saved connections' connected marks, so the next dialog reads them again.
 * True; false only for a null handle pointer. */
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_Database_Disconnect(int32_t* handle);
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_SetupPort_Disconnect(int32_t* handle);
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_DevicePort_Disconnect(int32_t* handle);

/* The server's whole setup into the open file descriptor at its position,
 * and the file's whole content (from its start) to the servers of the setup
 * client, while the transfer dialog shows; the caller opens and closes the
 * file. The result of TaviAPI_SetupClient_ReadSetup or _WriteSetup. */
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_SetupPort_ReadSetup(int32_t handle, int fd);
TAVIAPIDLGS_EXPORT bool TaviAPIDlgs_SetupPort_WriteSetup(int32_t handle, int fd);

#ifdef __cplusplus
}
#endif

#endif
