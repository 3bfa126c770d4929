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
};

extern const bool g_enabled;
void StampAlways(EHop hop, const void* key);

inline void Stamp(EHop hop, const void* key = nullptr) {
  if (g_enabled) [[unlikely]]
    StampAlways(hop, key);
}

}  // namespace hoptrace
