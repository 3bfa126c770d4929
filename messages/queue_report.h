// The lines about queues (a level passed, a queue trashed): while the report
// thread runs, the thread that changed the queue only queues the line's parts,
// and the report thread formats and writes the debug line and the event log
// entry, in the order the lines were queued. Without the thread (before Start,
// after Stop, in a forked child) each line is written by its caller, as it
// would be queued.
#pragma once

#include <cstdint>

enum class EQueueLine : int32_t {
  kOver,     // "queue '%s' is over %d": number is the count
  kBelow,    // "queue '%s' is below %d": number is the threshold
  kTrashed,  // the overflow rule: number trashed now, total since start
};

// Any thread. `name` is copied.
void QueueLine(EQueueLine kind, const char* name, int32_t number, int64_t total = 0);

// Starts the report thread (once; again after StopQueueReports). Lines queued
// and not yet written when the process exits are written then.
void StartQueueReports();
// Writes what is queued and ends the thread; later lines are written by their callers.
void StopQueueReports();
// Returns when every line queued before the call is written.
void FlushQueueReports();
// The lines queued at most; a line that finds the queue full is written by its
// caller after everything queued before it. 0: the default.
void SetQueueReportLimit(int32_t lines);
