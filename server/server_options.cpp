#include "server/server_options.h"

#include "compat/registry.h"

TServerOptionState g_ServerOptions;
std::atomic<int32_t> g_DatabaseLostActions{0};
std::atomic<bool> g_DatabaseBusy{false};
std::atomic<bool> g_DatabaseRunning{false};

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

namespace {

bool ReadDword(const char* key_path, const char* name, uint32_t* value) {
  compat::RegistryKey key;
  return compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, key_path, &key) == compat::RegistryStatus::kOk &&
         key.ReadDword(name, value) == compat::RegistryStatus::kOk;
}

compat::RegistryStatus CreateOptionsKey(compat::RegistryKey* key) {
  return compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kServerOptionsKey, key);
}

}  // namespace

bool ReadServerOptionDword(const char* name, uint32_t* value) { return ReadDword(kServerOptionsKey, name, value); }

bool WriteServerOptionDword(const char* name, uint32_t value) {
  compat::RegistryKey key;
  return CreateOptionsKey(&key) == compat::RegistryStatus::kOk &&
         key.WriteDword(name, value) == compat::RegistryStatus::kOk;
}

std::string GetDatabaseFile() {
  compat::RegistryKey key;
  std::string path;
  if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kServerOptionsKey, &key) !=
          compat::RegistryStatus::kOk ||
      key.ReadString("DatabaseFile", &path) != compat::RegistryStatus::kOk || path.size() >= 512) {
    return std::string();
  }
  return path;
}

bool SetDatabaseFile(const std::string& path) {
  compat::RegistryKey key;
  return CreateOptionsKey(&key) == compat::RegistryStatus::kOk &&
         key.WriteString("DatabaseFile", path) == compat::RegistryStatus::kOk;
}

uint32_t GetDatabaseSize() {
  uint32_t size = 0;
  return ReadServerOptionDword("DatabaseSize", &size) ? size : 0;
}

bool SetDatabaseSize(uint32_t size_mb) { return WriteServerOptionDword("DatabaseSize", size_mb); }

