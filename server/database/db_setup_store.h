// The setup kept in the engine's registry area: a tree serialised into memory
// before anything is written, and the "Internals" figures exchanged with the
// engine.
#pragma once

#include <cstdint>
#include <string>

#include "actiondb/tavidb_infos.h"

class TQsmRegistry;

// A setup ready to be stored: its .set stream and what "Globals/Internals" says.
struct TStoredSetup {
  std::string Bytes;
  bool HasInternals = false;
  bool HasAlarmRingPercent = false;
  int32_t AlarmRingPercent = 0;
};

// Fills setup from tree; false when the tree cannot be written (the reason is reported).
bool SerialiseSetup(const TQsmRegistry& tree, TStoredSetup& setup);

// The "Internals" figures of an engine information record.
struct TDatabaseFigures {
  int32_t DatabaseSize;  // MB, plus 32
  int32_t DatabaseUsed;
  int32_t RegistrySize;  // MB, plus 1
  int32_t RegistryUsed;
  bool DatabaseInRingMode;
  int32_t AlarmRingPercent;
};
TDatabaseFigures DatabaseFiguresOf(const DB_Infos& info);
