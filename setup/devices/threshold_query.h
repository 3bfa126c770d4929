// What a QLT video signal monitor measured on a video input, asked of the
// running server through the setup connection ("?GetThresholdValue", answered
// with "!ThresholdInfo").
#pragma once

#include <cstdint>
#include <functional>

// The answer's values besides the measured one.
struct TThresholdInfo {
  int32_t Minimum = 0;
  int32_t Average = 0;
  int32_t SecondsOnLine = 0;
  int32_t Measurements = 0;
};

// The measured value: -1 no sync signal on the video input, -2 for every
// failure (no connection, the query not written or not sent, no answer, an
// answer of another kind).
inline constexpr int32_t kNoSyncSignal = -1;
inline constexpr int32_t kConnectionProblem = -2;

// (interface id, local video input id, time-out in ms, the further values):
// the measured value.
using TThresholdQuery = std::function<int32_t(int64_t, int32_t, int32_t, TThresholdInfo&)>;

// Over the setup connection's client handle.
int32_t QueryThresholdInfo(int32_t handle, int64_t interfaceId, int32_t localId, int32_t timeoutMs,
                           TThresholdInfo& info);
// Over the program's current setup connection; -2 while it is not connected.
int32_t QueryThresholdInfo(int64_t interfaceId, int32_t localId, int32_t timeoutMs, TThresholdInfo& info);
// The values of an answer's bytes: the measured value, -2 for anything but
// "!ThresholdInfo".
int32_t ReadThresholdInfo(const uint8_t* bytes, int32_t size, TThresholdInfo& info);
