// The database interface library of the older matrix product: the records it
// exchanges with its callers and the calls the server binds at run time.
// Records keep their field order with native sizes; every record starts with
// its own size, which the caller sets to sizeof the record.
#pragma once

#include <cstdint>

extern "C" {

using QsmDBI_Handle = void*;

constexpr int32_t QSMDBI_VALUE_INT64 = 5;
constexpr int32_t QSMDBI_VALUE_DATA = 13;

struct QsmDBI_EventParameter {
  int32_t Size;
  QsmDBI_EventParameter* Next;
  char Name[33];
  uint8_t Reserved[2];
  uint8_t Present;
  int32_t ValueType;
  union {
    int64_t Int64;
    struct {
      int32_t Length;  // terminating zero included
      const char* Data;
    } Block;
  } Value;
};

struct QsmDBI_StartEventRequest {
  int32_t Size;
  int32_t Version;  // 1
  uint8_t Reserved1[8];
  const char* EventName;
  int32_t StartKind;
  int32_t Flags;  // 0x00100000
  uint8_t Reserved2[20];
  QsmDBI_EventParameter* Parameters;
};

struct QsmDBI_StopEventRequest {
  int32_t Size;
  int32_t Version;  // 1
  uint8_t Reserved1[16];
  const char* EventName;
  uint8_t Reserved2[5];
  uint8_t IgnoreRefs;
  uint8_t Reserved3[6];
};

constexpr int32_t QSMDBI_EVENT_NAME_FIELD = 128;

struct QsmDBI_EventInfo {
  int32_t Size;
  int32_t State;  // 2 started, 3 stopped, 4 and 5 further forms of them
  uint8_t Reserved1[4];
  uint32_t Instances;
  uint8_t Flag1;
  uint8_t Reserved2;
  uint8_t Flag2;
  uint8_t Reserved3[5];
  int64_t EventID;
  int32_t EventTypeID;
  uint8_t Reserved4[4];
  char EventName[QSMDBI_EVENT_NAME_FIELD];  // zero-terminated within the field
  uint8_t Reserved5[52];
};

struct QsmDBI_DatabaseInfo {
  int32_t Size;
  uint8_t Reserved1[264];
  uint8_t Guid[16];
  uint8_t Reserved2[36];
};

struct QsmDBI_EventNotificationFilter {
  int32_t Size;
  int32_t Reserved1;  // 0
  int32_t Mask;       // 0x0003000C
  int32_t Reserved2;  // 0
  uint8_t Reserved3[12];
};
static_assert(sizeof(QsmDBI_EventNotificationFilter) == 28);

// Notification codes.
constexpr int32_t QSMDBI_NOTIFY_SETUP_MODIFIED = 0;
constexpr int32_t QSMDBI_NOTIFY_EVENT = 2;
constexpr int32_t QSMDBI_NOTIFY_SHUTDOWN = 32;

// Called on the library's own threads; the record lives for the call only.
using QsmDBI_NotificationCallback = bool (*)(void* user, int32_t code, const QsmDBI_EventInfo* info);

using PFN_DBI_CreateRemoteDatabase = bool (*)(QsmDBI_Handle* handle, const char* server, const char* server2,
                                              const char* user, const char* password, int32_t, int32_t, int32_t);
using PFN_Database_SetOptions = bool (*)(QsmDBI_Handle handle, uint32_t options);
using PFN_Database_SetCBNotification = bool (*)(QsmDBI_Handle handle, QsmDBI_NotificationCallback callback,
                                                void* user);
using PFN_Database_Connect = bool (*)(QsmDBI_Handle handle, int32_t* result, int32_t, int32_t, int32_t, int32_t,
                                      int32_t);
using PFN_Database_GetDatabaseInfo = bool (*)(QsmDBI_Handle handle, QsmDBI_DatabaseInfo* info);
using PFN_Database_EnableNotifications = bool (*)(QsmDBI_Handle handle, int32_t kinds);
using PFN_Database_SetEventNotificationList = bool (*)(QsmDBI_Handle handle,
                                                       const QsmDBI_EventNotificationFilter* filters, int32_t count);
using PFN_Database_GetDateTime = bool (*)(QsmDBI_Handle handle, int64_t* first, int64_t* second);
using PFN_Database_StartQsmEvent = bool (*)(QsmDBI_Handle handle, const QsmDBI_StartEventRequest* request,
                                            int32_t* result, QsmDBI_EventInfo* info);
using PFN_Database_StopQsmEvent = bool (*)(QsmDBI_Handle handle, const QsmDBI_StopEventRequest* request,
                                           int32_t* result, QsmDBI_EventInfo* info);
using PFN_Database_Disconnect = bool (*)(QsmDBI_Handle handle);
using PFN_Database_Destroy = bool (*)(QsmDBI_Handle handle);
// The fourth value holds on entry a pointer to a text of the caller.
using PFN_DBI_GetLastError = bool (*)(int32_t* code, int32_t* subcode, int32_t* extra, const char** text);

}  // extern "C"
