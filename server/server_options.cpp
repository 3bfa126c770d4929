#include "server/server_options.h"

#include "server/database/registry_values.h"

TServerOptionState g_ServerOptions;
std::atomic<int32_t> g_DatabaseLostActions{0};
std::atomic<int32_t> g_DatabaseBusy{0};
std::atomic<bool> g_DatabaseRunning{false};
std::atomic<bool> g_DatabaseNotClosedCleanly{false};

void TServerOptionState::ResetToDefaults() {
  ShowActions = false;
  BackRedirection = true;
  MaxTranslateDepth = MAX_TRANSLATE_DEPTH_DEFAULT;
  MaxTranslateAtOneStep = MAX_TRANSLATE_AT_ONE_STEP_DEFAULT;
  OPCVerbosity = 0;
  DisableMdaskCrossSwitchRepeatFilter = false;
  DisableCrossSwitchFilter = false;
  VirtualVSSetArmedOff = true;
  LastDatabaseBusyReport = 0;
  LastAppliedDatabaseState = 0;
}

bool ReadServerOptionDword(const char* name, uint32_t* value) {
  int32_t data = 0;
  if (!ReadRegistryDWord(kServerOptionsKey, name, &data)) return false;
  if (value != nullptr) *value = static_cast<uint32_t>(data);
  return true;
}

bool WriteServerOptionDword(const char* name, uint32_t value) {
  return WriteRegistryDWord(kServerOptionsKey, name, static_cast<int32_t>(value));
}

std::string GetDatabaseFile() {
  char path[512];
  return ReadRegistryString(kServerOptionsKey, "DatabaseFile", path, sizeof path) ? std::string(path) : std::string();
}

bool SetDatabaseFile(const std::string& path) {
  return WriteRegistryString(kServerOptionsKey, "DatabaseFile", path.c_str());
}

uint32_t GetDatabaseSize() {
  uint32_t size = 0;
  return ReadServerOptionDword("DatabaseSize", &size) ? size : 0;
}

bool SetDatabaseSize(uint32_t size_mb) { return WriteServerOptionDword("DatabaseSize", size_mb); }
