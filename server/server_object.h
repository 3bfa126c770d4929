// The base of the server's eight sub-objects and their start/stop states.
#pragma once

#include <cstdint>

class TaviServerGlobalVarsRef;

// States written by Start and Stop.
constexpr int32_t SERVER_OBJECT_OK = 0;
constexpr int32_t SERVER_OBJECT_TIMEOUT = 1;
constexpr int32_t SERVER_OBJECT_NOT_STARTED = 2;
constexpr int32_t SERVER_OBJECT_DATABASE_MISSING = 3;
constexpr int32_t SERVER_OBJECT_DATABASE_CORRUPT = 4;
constexpr int32_t SERVER_OBJECT_SETUP_MISSING = 5;
constexpr int32_t SERVER_OBJECT_SETUP_CORRUPT = 6;

// "Ok", "Timeout", ...; "Unknown Value" for any other state.
const char* ServerObjectStateText(int32_t state);

// Status printout positions and their labels.
constexpr int32_t STATUS_WAIT_THREADS = 0;
constexpr int32_t STATUS_SETUP_OBJECT = 1;
constexpr int32_t STATUS_DATABASE_OBJECT = 2;
constexpr int32_t STATUS_DISPATCH_OBJECT = 3;
constexpr int32_t STATUS_EVENT_HANDLER = 4;
constexpr int32_t STATUS_ALARM_HANDLER = 5;
constexpr int32_t STATUS_TIME_SCHEDULER = 6;
constexpr int32_t STATUS_QSMII_CONNECTION = 7;
constexpr int32_t STATUS_COUNT = 8;

// "WaitThreads:    " ...; "Unknown: " for any other position.
const char* ServerStatusLabel(int32_t position);
// One DebugOut line (label, state text) per state that is not 0.
void PrintServerStatus(int32_t count, const int32_t* states);

class CTaviServerBaseObject {
 public:
  explicit CTaviServerBaseObject(TaviServerGlobalVarsRef& globals) : m_globals(globals) {}
  virtual ~CTaviServerBaseObject() = default;
  CTaviServerBaseObject(const CTaviServerBaseObject&) = delete;
  CTaviServerBaseObject& operator=(const CTaviServerBaseObject&) = delete;

  // True on success; the state tells more.
  virtual bool Start(int32_t timeout_ms, int32_t& state) = 0;
  virtual bool Stop(int32_t timeout_ms, int32_t& state) = 0;

  // True while a thread of the object still runs, after a stop that timed out.
  // Such an object is not destroyed (its threads would use it).
  virtual bool HasRunningThreads() const { return false; }

 protected:
  TaviServerGlobalVarsRef& m_globals;
};
