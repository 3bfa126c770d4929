// Changes the server makes to its own setup: a private copy of the setup in
// force is changed and handed over as a new setup, the way a setup written on
// the setup port is; the live setup objects are never edited in place.
#pragma once

#include <functional>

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
// handler. The file stays open. False when the setup was refused.
bool HandOverSetupFile(TaviServerGlobalVarsRef& globals, int fd);
