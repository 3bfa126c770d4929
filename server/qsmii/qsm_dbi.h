// The calls of the older matrix product's database interface library, bound
// at run time, and the result kind of a start, stop or notification.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qsmdbi.h"

struct TQsmDBI {
  PFN_DBI_CreateRemoteDatabase CreateRemoteDatabase = nullptr;
  PFN_Database_SetOptions SetOptions = nullptr;
  PFN_Database_SetCBNotification SetCBNotification = nullptr;
  PFN_Database_Connect Connect = nullptr;
  PFN_Database_GetDatabaseInfo GetDatabaseInfo = nullptr;
  PFN_Database_EnableNotifications EnableNotifications = nullptr;
  PFN_Database_SetEventNotificationList SetEventNotificationList = nullptr;
  PFN_Database_GetDateTime GetDateTime = nullptr;
  PFN_Database_StartQsmEvent StartQsmEvent = nullptr;
  PFN_Database_StopQsmEvent StopQsmEvent = nullptr;
  PFN_Database_Disconnect Disconnect = nullptr;
  PFN_Database_Destroy Destroy = nullptr;
  PFN_DBI_GetLastError GetLastError = nullptr;

  // Loads "libQsmDBI.so" through the run-time loader (never unloaded); false
  // when the file or one of the calls is missing.
  bool Load();
};

// Kinds the server object adds of its own.
constexpr int32_t QSM_KIND_NAME_TOO_LONG = 258;
constexpr int32_t QSM_KIND_NOT_CONNECTED = 259;
// The longest event name handed to the library.
constexpr size_t QSM_EVENT_NAME_MAX = 32;

// From the library's result code and the record: -r, 1 and 2 for the flags, 3
// for a start beside other running instances or a stop that leaves some, else 0.
int32_t QsmResultKind(int32_t result, const QsmDBI_EventInfo& info);
inline bool QsmKindIsSuccess(int32_t kind) { return kind >= 0 && kind <= 3; }
