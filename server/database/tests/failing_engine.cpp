// A stand-in engine for the database thread's tests of the engine's failures:
// it keeps one setup in memory, and its tests decide whether the commit of a
// written setup and the stop succeed (a failed stop sets errno, as the real
// engine's does).
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "actiondb/db_callbacks.h"
#include "actiondb/tavidb_infos.h"

#define FAILING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_stored;
std::string g_written;
bool g_stored_present = false;
bool g_open = false;
bool g_writing = false;
size_t g_read_at = 0;
bool g_commit_ok = true;
int g_stop_error = 0;
int32_t g_alarm_space = -1;
}  // namespace

FAILING_EXPORT int32_t DB_GetVersion_Interface(void) { return 0x00010001; }

FAILING_EXPORT bool DB_Start(void*, TDB_ActionCallback, void*, TDB_ResourceResolver, TDB_ClientResolver,
                             TDB_EventTypeResolver, const char*, int32_t* err) {
  if (err != nullptr) *err = 0;
  return true;
}

FAILING_EXPORT bool DB_Stop(void) {
  g_open = false;
  if (g_stop_error == 0) return true;
  errno = g_stop_error;
  return false;
}

FAILING_EXPORT bool DB_SetBusyMarker(int32_t*) { return true; }

FAILING_EXPORT bool DB_GetInfos(DB_Infos* infos, int32_t* err) {
  std::memset(infos, 0, sizeof *infos);
  infos->SetupCapacity = 1 << 20;
  if (err != nullptr) *err = 0;
  return true;
}

FAILING_EXPORT bool DB_SetAlarmSpaceRelation(int32_t relation) {
  g_alarm_space = relation;
  return true;
}

FAILING_EXPORT bool DB_OpenRegistry(void) {
  if (g_open || !g_stored_present) return false;
  g_open = true;
  g_writing = false;
  g_read_at = 0;
  return true;
}

FAILING_EXPORT bool DB_RewriteRegistry(void) {
  if (g_open) return false;
  g_open = true;
  g_writing = true;
  g_written.clear();
  return true;
}

FAILING_EXPORT bool DB_RegWrite(const void* bytes, int32_t count) {
  if (!g_open || !g_writing || count < 0) return false;
  g_written.append(static_cast<const char*>(bytes), size_t(count));
  return true;
}

FAILING_EXPORT bool DB_RegRead(void* bytes, int32_t count) {
  if (!g_open || g_writing || count < 0 || g_read_at + size_t(count) > g_stored.size()) return false;
  std::memcpy(bytes, g_stored.data() + g_read_at, size_t(count));
  g_read_at += size_t(count);
  return true;
}

FAILING_EXPORT bool DB_CloseRegistry(void) {
  if (!g_open) return false;
  g_open = false;
  if (!g_writing) return true;
  if (!g_commit_ok) return false;
  g_stored = g_written;
  g_stored_present = true;
  return true;
}

// Test hooks.
FAILING_EXPORT void Failing_Reset(void) {
  g_stored.clear();
  g_written.clear();
  g_stored_present = g_open = g_writing = false;
  g_read_at = 0;
  g_commit_ok = true;
  g_stop_error = 0;
  g_alarm_space = -1;
}
FAILING_EXPORT void Failing_Set(bool commit_ok, int stop_error) {
  g_commit_ok = commit_ok;
  g_stop_error = stop_error;
}
FAILING_EXPORT const char* Failing_Stored(void) { return g_stored_present ? g_stored.c_str() : nullptr; }
FAILING_EXPORT int32_t Failing_StoredSize(void) { return int32_t(g_stored.size()); }
FAILING_EXPORT int32_t Failing_AlarmSpace(void) { return g_alarm_space; }
