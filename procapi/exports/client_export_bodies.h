// The handle exports of the three client families, over the engine class
// TExportClient that the including file names. Each looks its handle up in the
// family's list (holding a reference while it runs) and calls the client.
// Included once per library.
#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"

namespace {

// Out arguments must be given.
template <class... T>
void Need(T*... pointers)
{
    if (((pointers == nullptr) || ...))
        throw EException("Invalid parameter: null pointer", 0, 0);
}

using TClientRef = CHandleRef<TExportClient>;

void Create(int32_t family, int32_t* handle, const char* alias, const char* address, const char* user,
            const char* password, const char* second_user, const char* second_password)
{
    Need(handle);
    auto* client = new TExportClient(alias, address, user, password, second_user, second_password, family);
    *handle = client->Handle();
}

void Connect(int32_t family, int32_t handle, int32_t* result, TaviAPI_ProgressCallback callback, void* user_data)
{
    TClientRef client(family, handle);
    Need(result);
    *result = client->Connect(callback, user_data);
}

void Connected(int32_t family, int32_t handle, bool* connected)
{
    Need(connected);
    *connected = false;
    TClientRef client(family, handle);
    *connected = client->IsConnected();
}

void GetUsername(int32_t family, int32_t handle, const char** user, const char** second_user)
{
    TClientRef client(family, handle);
    Need(user, second_user);
    *user = client->UserName();
    *second_user = client->SecondUserName();
}

void GetPassword(int32_t family, int32_t handle, const char** password, const char** second_password)
{
    TClientRef client(family, handle);
    Need(password, second_password);
    *password = client->Password();
    *second_password = client->SecondPassword();
}

void SendQuery(int32_t family, int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answer_size,
               int32_t timeout)
{
    TClientRef client(family, handle);
    Need(answer, answer_size);
    int32_t count = 0;
    uint8_t* bytes = client->SendQuery(static_cast<const uint8_t*>(buffer), size, timeout, count);
    *answer = bytes;
    *answer_size = count;
}

void GetDateTime(int32_t family, int32_t handle, TaviAPI_TimeStamp* utc, TaviAPI_TimeStamp* local)
{
    TClientRef client(family, handle);
    Need(utc, local);
    TQsmNativeDateTime server_utc;
    TQsmNativeDateTime server_local;
    client->GetDateTime(server_utc, server_local);
    *utc = TaviAPI_TimeStamp{server_utc.Time, server_utc.Date};
    *local = TaviAPI_TimeStamp{server_local.Time, server_local.Date};
}

void GetDifference(int32_t family, int32_t handle, int64_t* difference)
{
    TClientRef client(family, handle);
    Need(difference);
    int64_t offset = 0;
    client->GetDifferenceToServerTime(offset);
    *difference = offset;
}

}  // namespace

// One export: the body runs in the wrapper with `family` set.
#define TAVIAPI_BODY(F, ...) \
    {                        \
        const int32_t family = F; \
        return RunExport([&] { __VA_ARGS__; }); \
    }

#define TAVIAPI_COMMON_BODIES(P, F)                                                                                \
    bool P##Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password, \
                   const char* second_user, const char* second_password)                                            \
        TAVIAPI_BODY(F, Create(family, handle, alias, address, user, password, second_user, second_password))       \
    bool P##Destroy(int32_t handle) TAVIAPI_BODY(F, DestroyHandle(family, handle))                                  \
    bool P##Connect(int32_t handle, int32_t* result, TaviAPI_ProgressCallback callback, void* user_data)            \
        TAVIAPI_BODY(F, Connect(family, handle, result, callback, user_data))                                       \
    bool P##Connected(int32_t handle, bool* connected) TAVIAPI_BODY(F, Connected(family, handle, connected))        \
    bool P##Disconnect(int32_t handle) TAVIAPI_BODY(F, TClientRef(family, handle)->Disconnect())                    \
    bool P##SetCBNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* user_data)               \
        TAVIAPI_BODY(F, TClientRef(family, handle)->SetNotification(callback, user_data))                           \
    bool P##GetAliasname(int32_t handle, const char** alias)                                                        \
        TAVIAPI_BODY(F, Need(alias); *alias = TClientRef(family, handle)->AliasName())                                           \
    bool P##GetAddress(int32_t handle, const char** address)                                                        \
        TAVIAPI_BODY(F, Need(address); *address = TClientRef(family, handle)->Address())                                           \
    bool P##GetUsername(int32_t handle, const char** user, const char** second_user)                                \
        TAVIAPI_BODY(F, GetUsername(family, handle, user, second_user))                                             \
    bool P##GetPassword(int32_t handle, const char** password, const char** second_password)                        \
        TAVIAPI_BODY(F, GetPassword(family, handle, password, second_password))                                     \
    bool P##SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer, int32_t* answer_size,        \
                      int32_t timeout)                                                                              \
        TAVIAPI_BODY(F, SendQuery(family, handle, buffer, size, answer, answer_size, timeout))                      \
    bool P##AbortAllQueries(int32_t handle) TAVIAPI_BODY(F, TClientRef(family, handle)->AbortAllQueries())          \
    bool P##SendPing(int32_t handle) TAVIAPI_BODY(F, TClientRef(family, handle)->SendPing())                        \
    bool P##ActivateServerPing(int32_t handle, int32_t interval)                                                    \
        TAVIAPI_BODY(F, TClientRef(family, handle)->ActivateServerPing(interval))                                   \
    bool P##SyncTime(int32_t handle, bool force) TAVIAPI_BODY(F, TClientRef(family, handle)->SyncTime(force))       \
    bool P##GetDifferenceToServerTime(int32_t handle, int64_t* difference)                                          \
        TAVIAPI_BODY(F, GetDifference(family, handle, difference))

#define TAVIAPI_MESSAGE_BODIES(P, F)                                                                               \
    bool P##GetDateTime(int32_t handle, TaviAPI_TimeStamp* utc, TaviAPI_TimeStamp* local)                           \
        TAVIAPI_BODY(F, GetDateTime(family, handle, utc, local))                                                    \
    bool P##SendMessage(int32_t handle, const void* buffer, int32_t size)                                           \
        TAVIAPI_BODY(F, TClientRef(family, handle)->SendMessage(static_cast<const uint8_t*>(buffer), size))         \
    bool P##SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size)                  \
        TAVIAPI_BODY(F, TClientRef(family, handle)                                                                  \
                            ->SendToMessage(recipient, static_cast<const uint8_t*>(buffer), size))

extern "C" {

TAVIAPI_COMMON_BODIES(TaviAPI_Database_, CLIENT_FAMILY_DATABASE)
TAVIAPI_MESSAGE_BODIES(TaviAPI_Database_, CLIENT_FAMILY_DATABASE)

TAVIAPI_COMMON_BODIES(TaviAPI_DeviceClient_, CLIENT_FAMILY_DEVICE)
TAVIAPI_MESSAGE_BODIES(TaviAPI_DeviceClient_, CLIENT_FAMILY_DEVICE)

bool TaviAPI_DeviceClient_AutoConnect(int32_t handle, int32_t* result)
    TAVIAPI_BODY(CLIENT_FAMILY_DEVICE, Need(result); *result = TClientRef(family, handle)->AutoConnect())
bool TaviAPI_DeviceClient_TerminateAutoConnect(int32_t handle)
    TAVIAPI_BODY(CLIENT_FAMILY_DEVICE, TClientRef(family, handle)->TerminateAutoConnect())
bool TaviAPI_DeviceClient_ReadSetup(int32_t handle, int fd)
    TAVIAPI_BODY(CLIENT_FAMILY_DEVICE, TClientRef(family, handle)->ReadSetup(fd))

TAVIAPI_COMMON_BODIES(TaviAPI_SetupClient_, CLIENT_FAMILY_SETUP)
bool TaviAPI_SetupClient_ReadSetup(int32_t handle, int fd)
    TAVIAPI_BODY(CLIENT_FAMILY_SETUP, TClientRef(family, handle)->ReadSetup(fd))
bool TaviAPI_SetupClient_WriteSetup(int32_t handle, int fd)
    TAVIAPI_BODY(CLIENT_FAMILY_SETUP, TClientRef(family, handle)->WriteSetup(fd))

}  // extern "C"
