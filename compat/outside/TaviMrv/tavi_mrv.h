// TaviMrv: the bridge from the server to the recording product's servers
// (stand-in). Each server of the direct list whose host is "address:port" gets
// a TCP connection, tried again every 5 s while it is down. A connection
// carries frames: a uint32 length (little-endian) and that many bytes, one
// action in the binary form of MrvActions.
//
// Callbacks run on the library's connection threads, never while a call of
// the server is inside the library's lock:
//   connection: 2 connected, 1 attempt failed, 0 connection lost; a failed
//               attempt also raises the warning callback (1, "connect to
//               <alias> failed")
//   action:     every received frame, with the server's alias and flag 0
// A null context and callback unregister a callback. Passwords arrive in the
// stored form of TaviMrv_PasswordToStoredForm and are never logged.
// With HALCYRA_TAVIMRV_WAIT_FIRST_ATTEMPT=1 in the environment (a test hook),
// TaviMrv_SetServerList returns only once each server it added has reported
// its first connection attempt.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#if defined(TAVIMRV_BUILD)
#define TAVIMRV_API __attribute__((visibility("default")))
#else
#define TAVIMRV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One server of a list; texts stay valid during the call.
typedef struct TaviMrvServerRecord {
    const char* Alias;
    const char* Host;
    const char* User;
    const char* Password;  // stored form
    int32_t DeactivateLiveCheck;
    int32_t DeactivateEcho;
    int32_t Reserved;
    int32_t DialUpConnection;
    int32_t DialUpBroadcastAware;
    int32_t DialUpKeepAlive;
    int32_t DialUpKeepAliveTime;
    int32_t DialUpKeepAliveRetrigger;
    int32_t DialUpCPATimeSettings;  // bit h = hour h
    int32_t DialUpCPAConnection;
    int32_t DialUpCPAConnectionInterval;
} TaviMrvServerRecord;

typedef struct TaviMrvDialUpSettings {
    const int32_t* Actions;  // null when there are none
    int32_t ActionCount;
    int32_t WorkerThreads;
    int32_t LimitActionCount;
    int32_t LimitTimeDepth;
    int32_t CPAResponseWindow;
    int32_t CPAThreshold;
    int32_t CPADays[7];  // hour masks, Monday first
    int32_t Reserved;
} TaviMrvDialUpSettings;

// One failover entry: entry i is server i of the direct list. PrimaryDVR is its
// alias, PrimaryIP the address of its host, PrimaryChannel i + 1, PrimaryValue
// and Flag 1 while it is connected (else 0); every other value 0 or empty.
typedef struct TaviMrvFailoverRecord {
    int32_t Index;
    char PrimaryDVR[64];
    int64_t PrimaryValue;
    int32_t PrimaryChannel;
    char Text2[64];
    char Text3[64];
    char SecondaryDVR[64];
    int64_t SecondaryValue;
    int32_t SecondaryChannel;
    char Text5[64];
    char Text6[64];
    char PrimaryIP[64];
    int32_t Flag;
} TaviMrvFailoverRecord;

typedef void (*TaviMrvConnectionCallback)(void* context, const char* server, int32_t state);
typedef void (*TaviMrvActionCallback)(void* context, const char* server, const void* buffer, int32_t length,
                                      int32_t flag);
// (a value the library passes through, count, array of event-state records)
typedef void (*TaviMrvEventStateCallback)(void* context, int32_t count, const void* states);
typedef void (*TaviMrvMessageCallback)(void* context, int32_t code, const char* text);

// Sends one frame to the named connected server, or to every connected server
// when the name is empty or null.
TAVIMRV_API void TaviMrv_DistributeAction(const char* server, const void* buffer, int32_t length);
// "M1:" and the base64 form of the password, NUL-terminated, into 64 bytes;
// false (and an empty text) when it does not fit.
TAVIMRV_API bool TaviMrv_PasswordToStoredForm(const char* password, char* stored);
// False when the direct list has no server at that index.
TAVIMRV_API bool TaviMrv_GetFailoverInfo(int32_t index, TaviMrvFailoverRecord* record);
TAVIMRV_API void TaviMrv_SetActionCallback(void* context, TaviMrvActionCallback callback);
TAVIMRV_API void TaviMrv_SetConnectionCallback(void* context, TaviMrvConnectionCallback callback);
// Replaces the direct list: connections of servers that stay unchanged are
// kept, the others closed; a connected server that goes reports 0.
TAVIMRV_API void TaviMrv_SetServerList(const TaviMrvServerRecord* servers, int32_t count);
TAVIMRV_API void TaviMrv_SetDialUpSettings(const TaviMrvDialUpSettings* settings, const TaviMrvServerRecord* servers,
                                           int32_t count);
TAVIMRV_API void TaviMrv_SetErrorCallback(void* context, TaviMrvMessageCallback callback);
TAVIMRV_API void TaviMrv_SetEventStateCallback(void* context, TaviMrvEventStateCallback callback);
TAVIMRV_API void TaviMrv_SetFailoverActive(bool active);
TAVIMRV_API void TaviMrv_SetWarningCallback(void* context, TaviMrvMessageCallback callback);
// Closes every connection and forgets the lists; the library can be set up again.
TAVIMRV_API void TaviMrv_Shutdown(void);

// Test hooks.
// Raise a callback as the library would (a null name stays null).
TAVIMRV_API void TaviMrvTest_RaiseConnection(const char* server, int32_t state);
TAVIMRV_API void TaviMrvTest_RaiseAction(const char* server, const void* buffer, int32_t length, int32_t flag);
TAVIMRV_API void TaviMrvTest_RaiseEventStates(int32_t count, const void* states);
TAVIMRV_API void TaviMrvTest_RaiseWarning(int32_t code, const char* text);
TAVIMRV_API void TaviMrvTest_RaiseError(int32_t code, const char* text);
// The calls made so far, one line each ("SetServerList 1", "SetActionCallback
// set", "SetActionCallback none", "Shutdown", ...), into buffer; the length
// of the whole text. Clear forgets them and the distributed frames.
TAVIMRV_API int32_t TaviMrvTest_Calls(char* buffer, int32_t capacity);
TAVIMRV_API void TaviMrvTest_Clear(void);
// The direct list ("alias|host|user|password|word4|...|word14" per line), the
// dial-up settings ("codes 1,2 | words ..." then the dial-up servers) and the
// failover flag, as text; the length of the whole text.
TAVIMRV_API int32_t TaviMrvTest_Settings(char* buffer, int32_t capacity);
// The distributed frames, oldest first: index -> server name and bytes; the
// frame's length, or -1 when there is none at that index.
TAVIMRV_API int32_t TaviMrvTest_Distributed(int32_t index, char* server, int32_t server_capacity, void* buffer,
                                            int32_t capacity);
// The stored form back to the password; false when it is not a stored form.
TAVIMRV_API bool TaviMrvTest_RevealPassword(const char* stored, char* password, int32_t capacity);

#ifdef __cplusplus
}
#endif
