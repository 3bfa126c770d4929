// Time stamps of a message's way through the server, for latency studies.
// Off unless the environment variable HALCYRA_HOP_TRACE names a file; then
// every thread keeps its stamps in memory and the process writes them all at
// its exit to that name followed by "." and its process id, one line per
// stamp: thread, hop, key, nanoseconds of the monotonic clock.
// Off, a stamp costs one load and one branch.
#pragma once

#include <cstdint>

namespace hoptrace {

enum EHop : uint8_t {
  kReceived = 0,    // a session reader hands a message to the dispatcher (key: the message)
  kTaken = 1,       // the dispatcher starts on it
  kHandled = 2,     // the dispatcher is done with it (road, rights, posts)
  kFlushStart = 3,  // the dispatcher's flush of the receivers' wake-ups
  kFlushEnd = 4,
  kEncoded = 5,     // a back channel encodes it (key: the message)
  kWritten = 6,     // a back channel's write of all it encoded went out
  kServe = 7,       // what a flush did with one receiver's queue (key: EServe)
};

// Keys of kServe stamps: the flush's outcome for a queue, then the details the
// back channel adds when it refused or left work.
enum EServe : uintptr_t {
  kServedInline = 1,      // written by the flushing thread
  kFoundEmpty = 2,        // the channel had taken everything already
  kWokenBusyFlush = 10,   // the flushing thread has more input: woken
  kWokenOverLimit = 11,   // the flush served its most already: woken
  kBehindWake = 12,       // appended behind a wake-up on its way
  kNoConsumer = 13,
  kTooMany = 14,          // more queued than a flush writes
  kRefused = 15,          // the channel refused (see 20, 21)
  kLeft = 16,             // the serve left work to the sender thread (see 22, 23)
  kMoreCame = 17,         // messages came during the serve: woken
  kHeld = 20,             // another thread holds the channel
  kNotIdle = 21,          // the channel waits for its socket or an answer
  kTakeRefused = 22,      // a command or too many queued
  kPartialWrite = 23,
  // A queue appended to behind a wake-up, which the idle flush tried to write
  // itself: kBehindWakeBase plus the outcome's key (31, 32, 44-47).
  kBehindWakeBase = 30,
  // A busy flush for few receivers that tried to write one itself instead of
  // waking its sleeping sender thread: kAsleepBase plus the outcome's key.
  kAsleepBase = 60,
};

constexpr EServe BehindWake(EServe outcome) { return static_cast<EServe>(kBehindWakeBase + outcome); }
constexpr EServe Asleep(EServe outcome) { return static_cast<EServe>(kAsleepBase + outcome); }

extern const bool g_enabled;
void StampAlways(EHop hop, const void* key);

inline void Stamp(EHop hop, const void* key = nullptr) {
  if (g_enabled) [[unlikely]]
    StampAlways(hop, key);
}

inline void StampServe(EServe outcome) { Stamp(kServe, reinterpret_cast<const void*>(outcome)); }

}  // namespace hoptrace
