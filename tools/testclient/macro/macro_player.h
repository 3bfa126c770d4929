// The test client's macro player: named traces of actions with delays from the
// trace's start, each started and stopped by actions that match its templates,
// and the trace file that holds them.
//
// Trace file: one section per trace, keys in this order: "Name", "StartBy" and
// "StopBy" (actions in text form, empty for none), "Retrigger" ("1" or "0"),
// then "Action1", "Action2", ... ("<delay ms>;<action text>"), read up to the
// first missing or empty number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "base/profile_file.h"
#include "server/match/match_ref.h"

namespace testclient {

// The largest trace file that is read: some 130,000 actions.
inline constexpr size_t kTraceFileMaxBytes = size_t{4} << 20;

// Reads a trace file of at most `limit` bytes (UTF-8, or UTF-16 with its
// byte-order mark) into *file, which then names it; a missing file is an
// empty one. Empty when it was read;
// else the sentence that says why not ("The file is larger than 4 MB.", a line
// with a NUL, text of no known encoding), and *file is left as it was.
std::string ReadTraceFile(const std::string& fileName, TProfileFile& file, size_t limit = kTraceFileMaxBytes);

// The performance counter's ticks per millisecond, taken once at start.
extern const int64_t TicksPerMillisecond;

struct QMakroPlayerAction {
  uint32_t Delay = 0;  // ms after the trace's start
  TMatchRef Action;    // builds the action to send; none: nothing is sent
};

using QMakroPlayerActions = std::vector<QMakroPlayerAction>;

class QMakroPlayerTrace {
 public:
  QMakroPlayerTrace() = default;
  QMakroPlayerTrace(const QMakroPlayerTrace& other) = default;
  QMakroPlayerTrace(QMakroPlayerTrace&& other) noexcept = default;
  // Resets this trace, then copies (or takes) every field of other.
  QMakroPlayerTrace& operator=(const QMakroPlayerTrace& other);
  QMakroPlayerTrace& operator=(QMakroPlayerTrace&& other) noexcept;
  ~QMakroPlayerTrace() { Reset(); }

  // StartTime = the counter now (never 0), NextIndex = 0.
  void Start();
  void Stop() {
    StartTime = 0;
    NextIndex = 0;
  }
  bool IsRunning() const { return StartTime != 0; }
  // Releases every template and empties the actions; stopped. Name and
  // Retrigger stay.
  void Reset();

  std::string Name;
  QMakroPlayerActions Actions;  // ascending by Delay; equal delays keep their order
  int64_t StartTime = 0;        // the counter at the start; 0: stopped
  int32_t NextIndex = 0;        // the next action to play
  TMatchRef StartBy;
  TMatchRef StopBy;
  bool Retrigger = false;  // a start action restarts the running trace
};

// By name, byte-wise.
using QMakroPlayerTraces = std::map<std::string, QMakroPlayerTrace>;

class QMakroPlayer {
 public:
  QMakroPlayer() = default;
  QMakroPlayer(const QMakroPlayer&) = delete;
  QMakroPlayer& operator=(const QMakroPlayer&) = delete;
  ~QMakroPlayer() { Clear(); }

  // Under the lock, removes every trace.
  void Clear();
  // Takes the traces of a trace file: traces whose name has no section in it
  // (without regard to case) go, every section gives a trace, which keeps the
  // start time and next index of a trace of the same name. A failure ends the
  // load where it happened, silently.
  void Load(const TProfileFile& file);
  // ReadTraceFile, then Load; a file that is not read changes nothing.
  void Load(const std::string& fileName);
  // Erases every section of the file and writes every trace, in name order;
  // the file is replaced whole or not at all. A file that is not read as a
  // trace file is replaced by the traces alone. Answers what the user is told
  // of a file that was not written (the file and the cause), empty when it was.
  std::string Save(const std::string& fileName);

  // Taken by Clear, Load, Save and every user of Traces.
  CXCriticalSection Lock;
  QMakroPlayerTraces Traces;
};

// One "Action<n>" value: false without ";". Otherwise Delay is the leading
// decimal number as strtol of a 32-bit long reads it (blanks, sign, digits; 0
// without digits), Action the template of the text after the first ";" (at
// most 1,000 bytes), none when that is no action. Action is released first.
bool ParseActionLine(const std::string& line, QMakroPlayerAction& action);

// The traces of the trace page, and the copy of the one trace being recorded
// or played back; both live from the program's start to its end.
extern QMakroPlayer EditorPlayer;
extern QMakroPlayer RunningPlayer;

}  // namespace testclient
