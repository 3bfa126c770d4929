// Changes the server makes to its own setup: a private copy of the setup in
// force is changed and handed over as a new setup, the way a setup written on
// the setup port is; the live setup objects are never edited in place.
#pragma once

#include <cstdint>
#include <functional>
#include <future>

#include "server/sub_objects.h"

class CServerServerSetup;
class TaviServerGlobalVarsRef;

// Changes the copy; false when the change cannot be made (nothing is handed over).
using TSetupChange = std::function<bool(CServerServerSetup& setup)>;

enum class TSetupChangeResult {
  kApplied,
  kNoSetup,     // there is no setup in force
  kPending,     // a new setup still waits to come into force
  kNotChanged,  // the change refused itself
  kRefused,     // the copy could not be built, written or handed over
};

TSetupChangeResult ApplySetupChange(TaviServerGlobalVarsRef& globals, const TSetupChange& change);

// Hands the .set stream in the open file over: to the database (which stores it
// and then puts it into force) when there is a database object, else to the setup
// handler. The file stays open. kInForce only once the setup is in force.
TSetupStore HandOverSetupFile(TaviServerGlobalVarsRef& globals, int fd);

// How long a handed-over setup may take to come into force.
constexpr int32_t kSetupInForceTimeoutMs = 10000;
// Waits for the Applied promise of a handed-over setup: true once it is in force.
bool WaitUntilInForce(std::future<bool>& applied, int32_t timeout_ms = kSetupInForceTimeoutMs);

// The setup port's answer to the close of a setup that did not come into force.
const char* SetupStoreFailureText(TSetupStore outcome);
