#include "server/qsmii/qsm_dbi.h"

#include "compat/library_loader.h"

namespace {
template <typename Fn>
bool Bind(void* module, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(compat::LibrarySymbol(module, name));
  return slot != nullptr;
}
}  // namespace

bool TQsmDBI::Load() {
  void* module = compat::LoadLibrary("libQsmDBI.so");
  if (module == nullptr) return false;
  bool ok = Bind(module, "DBI_CreateRemoteDatabase", CreateRemoteDatabase);
  ok = Bind(module, "Database_SetOptions", SetOptions) && ok;
  ok = Bind(module, "Database_SetCBNotification", SetCBNotification) && ok;
  ok = Bind(module, "Database_Connect", Connect) && ok;
  ok = Bind(module, "Database_GetDatabaseInfo", GetDatabaseInfo) && ok;
  ok = Bind(module, "Database_EnableNotifications", EnableNotifications) && ok;
  ok = Bind(module, "Database_SetEventNotificationList", SetEventNotificationList) && ok;
  ok = Bind(module, "Database_GetDateTime", GetDateTime) && ok;
  ok = Bind(module, "Database_StartQsmEvent", StartQsmEvent) && ok;
  ok = Bind(module, "Database_StopQsmEvent", StopQsmEvent) && ok;
  ok = Bind(module, "Database_Disconnect", Disconnect) && ok;
  ok = Bind(module, "Database_Destroy", Destroy) && ok;
  ok = Bind(module, "DBI_GetLastError", GetLastError) && ok;
  return ok;
}

int32_t QsmResultKind(int32_t result, const QsmDBI_EventInfo& info) {
  if (result != 0) return -result;
  if (info.Flag1 != 0) return 1;
  if (info.Flag2 != 0) return 2;
  if ((info.State == 2 || info.State == 4) && info.Instances > 1) return 3;
  if ((info.State == 3 || info.State == 5) && info.Instances >= 1) return 3;
  return 0;
}
