/* The client API of libTaviProcAPI.so: flat C functions over int32 client
 * handles. Every function but TaviAPI_InterfaceVersion and
 * TaviAPI_SetOutputToConsole returns true on success; after false,
 * TaviAPI_GetLastError on the same thread tells why. */
#ifndef TAVI_API_H
#define TAVI_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIAPI_EXPORT __attribute__((visibility("default")))

/* Milliseconds of the day, then days since 0001-01-01 plus one (0: no date). */
typedef struct {
    int32_t Time;
    int32_t Date;
} TaviAPI_TimeStamp;

/* The value of a type 12 notification points to one of these. */
typedef struct {
    const void* Buffer;
    int32_t Size;
} TaviAPI_MessageRecord;

/* Asked about every 100 ms while a connect runs; false stops it. */
typedef bool (*TaviAPI_ProgressCallback)(void* user_data, int32_t phase, int32_t total);
/* 0 setup changed, 10 connection lost, 11 server shutdown (value: int64*),
 * 12 message (value: TaviAPI_MessageRecord*). */
typedef void (*TaviAPI_NotificationCallback)(void* user_data, int32_t type, intptr_t value);

/* UDP discovery records; texts, arrays and records are valid during the call only. */
typedef struct {
    const char* Name;
    int32_t Active;
} TTaviWaitForServerSpecialClientInfo;

typedef struct {
    const char* ServerName;
    uint8_t SessionId[16];
    int32_t Master;
    int32_t Alive;
} TTaviWaitForServerConnectionInfo;

typedef struct {
    const char* ServerName;
    uint8_t SessionId[16];
    int32_t Master;
    int32_t Extended;
    int32_t Lists;
    int32_t VersionA;
    int32_t VersionB;
    int32_t StartTime[2]; /* milliseconds of the day, day number */
    int32_t IOClientCount;
    const TTaviWaitForServerSpecialClientInfo* IOClients;
    int32_t PlatformServerCount;
    const TTaviWaitForServerSpecialClientInfo* PlatformServers;
    int32_t RecordingServerCount;
    const TTaviWaitForServerSpecialClientInfo* RecordingServers;
    int32_t ConnectionCount;
    const TTaviWaitForServerConnectionInfo* Connections;
} TTaviWaitForServerInfo;

typedef struct {
    const char* ServerName;
    uint8_t SessionId[16];
    int32_t Master;
    int32_t Connected;
} TTaviWaitForClientConnectionInfo;

typedef struct {
    const char* ComputerName;
    uint8_t InstanceId[16];
    const char* ProgramName;
    const char* Alias;
    const char* ServerAddress;
    const char* UserName;
    int32_t ConnectionCount;
    const TTaviWaitForClientConnectionInfo* Connections;
} TTaviWaitForClientInfo;

typedef void (*TaviAPI_ServerListCallback)(void* user_data, const char* server, int32_t version_a, int32_t version_b);
typedef void (*TaviAPI_ServerInfoCallback)(void* user_data, const TTaviWaitForServerInfo* info);
typedef void (*TaviAPI_ClientInfoCallback)(void* user_data, const TTaviWaitForClientInfo* info);

/* frame */
TAVIAPI_EXPORT int32_t TaviAPI_InterfaceVersion(void);
TAVIAPI_EXPORT void TaviAPI_SetOutputToConsole(void);
TAVIAPI_EXPORT bool TaviAPI_GetLastError(int32_t* code, int32_t* sub_code1, int32_t* sub_code2, const char** message);
TAVIAPI_EXPORT bool TaviAPI_EncodeString(char* destination, const char* source, int32_t size);
TAVIAPI_EXPORT bool TaviAPI_CheckSocketVersion(bool* ok, int32_t* required, int32_t* available, bool* missing);
TAVIAPI_EXPORT bool TaviAPI_FreePointer(void* block);
TAVIAPI_EXPORT bool TaviAPI_FreeArray(void* block);
TAVIAPI_EXPORT bool TaviAPI_EncodeDateTime(TaviAPI_TimeStamp* stamp, int32_t year, int32_t month, int32_t day,
                                           int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
TAVIAPI_EXPORT bool TaviAPI_DecodeDateTime(int32_t time, int32_t date, int16_t* year, int16_t* month, int16_t* day,
                                           int16_t* hour, int16_t* minute, int16_t* second, int16_t* millisecond);

/* The exports of every family (prefix TaviAPI_Database_, TaviAPI_DeviceClient_,
 * TaviAPI_SetupClient_). */
#define TAVIAPI_COMMON_EXPORTS(P)                                                                          \
    TAVIAPI_EXPORT bool P##Create(int32_t* handle, const char* alias, const char* address, const char* user,   \
                                  const char* password, const char* second_user, const char* second_password);  \
    TAVIAPI_EXPORT bool P##Destroy(int32_t handle);                                                        \
    TAVIAPI_EXPORT bool P##Connect(int32_t handle, int32_t* result, TaviAPI_ProgressCallback callback,      \
                                   void* user_data);                                                       \
    TAVIAPI_EXPORT bool P##Connected(int32_t handle, bool* connected);                                      \
    TAVIAPI_EXPORT bool P##Disconnect(int32_t handle);                                                     \
    TAVIAPI_EXPORT bool P##SetCBNotification(int32_t handle, TaviAPI_NotificationCallback callback,         \
                                             void* user_data);                                             \
    TAVIAPI_EXPORT bool P##GetAliasname(int32_t handle, const char** alias);                                \
    TAVIAPI_EXPORT bool P##GetAddress(int32_t handle, const char** address);                                \
    TAVIAPI_EXPORT bool P##GetUsername(int32_t handle, const char** user, const char** second_user);        \
    TAVIAPI_EXPORT bool P##GetPassword(int32_t handle, const char** password, const char** second_password); \
    TAVIAPI_EXPORT bool P##SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer,       \
                                     int32_t* answer_size, int32_t timeout);                               \
    TAVIAPI_EXPORT bool P##AbortAllQueries(int32_t handle);                                                \
    TAVIAPI_EXPORT bool P##SendPing(int32_t handle);                                                       \
    TAVIAPI_EXPORT bool P##ActivateServerPing(int32_t handle, int32_t interval);                            \
    TAVIAPI_EXPORT bool P##SyncTime(int32_t handle, bool force);                                            \
    TAVIAPI_EXPORT bool P##GetDifferenceToServerTime(int32_t handle, int64_t* difference);

/* Database and device families. */
#define TAVIAPI_MESSAGE_EXPORTS(P)                                                                         \
    TAVIAPI_EXPORT bool P##GetDateTime(int32_t handle, TaviAPI_TimeStamp* utc, TaviAPI_TimeStamp* local);   \
    TAVIAPI_EXPORT bool P##SendMessage(int32_t handle, const void* buffer, int32_t size);                   \
    TAVIAPI_EXPORT bool P##SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size);

TAVIAPI_COMMON_EXPORTS(TaviAPI_Database_)
TAVIAPI_MESSAGE_EXPORTS(TaviAPI_Database_)

TAVIAPI_COMMON_EXPORTS(TaviAPI_DeviceClient_)
TAVIAPI_MESSAGE_EXPORTS(TaviAPI_DeviceClient_)
TAVIAPI_EXPORT bool TaviAPI_DeviceClient_AutoConnect(int32_t handle, int32_t* result);
TAVIAPI_EXPORT bool TaviAPI_DeviceClient_TerminateAutoConnect(int32_t handle);
/* fd: a file descriptor open for writing; the caller closes it. */
TAVIAPI_EXPORT bool TaviAPI_DeviceClient_ReadSetup(int32_t handle, int fd);

TAVIAPI_COMMON_EXPORTS(TaviAPI_SetupClient_)
TAVIAPI_EXPORT bool TaviAPI_SetupClient_ReadSetup(int32_t handle, int fd);
/* fd: a file descriptor open for reading; the caller closes it. */
TAVIAPI_EXPORT bool TaviAPI_SetupClient_WriteSetup(int32_t handle, int fd);

/* UDP discovery */
TAVIAPI_EXPORT bool TaviAPI_GetServerList(TaviAPI_ServerListCallback callback, void* user_data, int32_t wait);
TAVIAPI_EXPORT bool TaviAPI_StartWaitForInfoThread(TaviAPI_ServerInfoCallback server_callback,
                                                   TaviAPI_ClientInfoCallback client_callback, void* user_data);
TAVIAPI_EXPORT bool TaviAPI_StopWaitForInfoThread(void);
TAVIAPI_EXPORT bool TaviAPI_SendGetInfoString(int32_t version_wanted, int32_t lists_wanted, int32_t clients_wanted);
TAVIAPI_EXPORT bool TaviAPI_SetMasterServer(const char* master, const char* user, const char* digest,
                                            const char* unused, bool disconnect_io_clients);
TAVIAPI_EXPORT bool TaviAPI_DisconnectUser(const char* user, const char* admin, const char* admin_digest,
                                           const char* text);
TAVIAPI_EXPORT bool TaviAPI_StartTaviIOUDPThread(int32_t device_handle);
TAVIAPI_EXPORT bool TaviAPI_StopTaviIOUDPThread(void);

#ifdef __cplusplus
}
#endif

#endif
