// The server's options in the registry (HKLM "SOFTWARE\Quandrel\Halcyra\TaviServer")
// and the process-wide state they drive. The option states are written by the
// housekeeping thread and read by the dispatcher without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr const char kServerOptionsKey[] = "SOFTWARE\\Quandrel\\Halcyra\\TaviServer";
inline constexpr const char kVideoRoutingKey[] = "SOFTWARE\\Quandrel\\Halcyra\\TaviServer\\VideoRouting";

constexpr int32_t MAX_TRANSLATE_DEPTH_DEFAULT = 11;
constexpr int32_t MAX_TRANSLATE_DEPTH_MIN = 10;
constexpr int32_t MAX_TRANSLATE_DEPTH_MAX = 100;
constexpr int32_t MAX_TRANSLATE_AT_ONE_STEP_DEFAULT = 100;
constexpr int32_t MAX_TRANSLATE_AT_ONE_STEP_MIN = 10;
constexpr int32_t MAX_TRANSLATE_AT_ONE_STEP_MAX = 200;

struct TServerOptionState {
  std::atomic<bool> ShowActions{false};      // the dispatcher prints every action
  std::atomic<bool> BackRedirection{true};   // foreign servers' actions pass the redirection tables
  std::atomic<int32_t> MaxTranslateDepth{MAX_TRANSLATE_DEPTH_DEFAULT};
  std::atomic<int32_t> MaxTranslateAtOneStep{MAX_TRANSLATE_AT_ONE_STEP_DEFAULT};
  std::atomic<int32_t> OPCVerbosity{0};
  std::atomic<bool> DisableMdaskCrossSwitchRepeatFilter{false};
  std::atomic<bool> DisableCrossSwitchFilter{false};
  std::atomic<bool> VirtualVSSetArmedOff{true};
  // Housekeeping: tick count of the last busy report; last applied database
  // state (0 none yet, 1 running wanted, 2 stopped wanted).
  std::atomic<uint32_t> LastDatabaseBusyReport{0};
  std::atomic<int32_t> LastAppliedDatabaseState{0};

  // Back to the values at program start.
  void ResetToDefaults();
};

extern TServerOptionState g_ServerOptions;

// Database link state: actions lost while the database was busy, the busy
// marker (set by the engine through its address while its log queue is
// overloaded), and whether the database runs.
extern std::atomic<int32_t> g_DatabaseLostActions;
extern std::atomic<int32_t> g_DatabaseBusy;
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);
extern std::atomic<bool> g_DatabaseRunning;
// Set when a stop of the engine could not write the database back completely
// (or did not end): the program then ends with kExitDatabaseNotClosed.
extern std::atomic<bool> g_DatabaseNotClosedCleanly;
constexpr int kExitDatabaseNotClosed = 1;

// A REG_DWORD under the options key; false when missing or of another type.
bool ReadServerOptionDword(const char* name, uint32_t* value);
bool WriteServerOptionDword(const char* name, uint32_t value);

// "DatabaseFile", the database folder (REG_SZ or REG_EXPAND_SZ, at most 512
// bytes; empty when missing), and "DatabaseSize" in MB (0 when missing).
std::string GetDatabaseFile();
bool SetDatabaseFile(const std::string& path);
uint32_t GetDatabaseSize();
bool SetDatabaseSize(uint32_t size_mb);

// The video routing options and ReadVideoRoutingOptions are the setup model's.
#include "setupmodel/user_settings.h"
