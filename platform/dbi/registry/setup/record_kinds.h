#pragma once

#include <cstdint>

// The kinds of setup records: a record of a kind is a direct child of the
// kind's list node.

enum TPlxRecordKind : int32_t {
  rkUser = 1,
  rkHardwareModule = 2,
  rkMediaChannel = 3,
  rkTimeRange = 4,
  rkBehaviouralRule = 5,
  rkVideoProfile = 6,
  rkAudioProfile = 7,
  rkEvent = 8,
  rkAlarm = 9,
  rkInput = 10,
  rkOutput = 11,
  rkTelecontrolClient = 12,
  rkBlockingFilter = 13,
  rkAlarmPushConnection = 14,
  rkCenterPLCServer = 15,
  rkTour = 16,
  rkCycle = 17,
  rkTimer = 18,
  rkFilter = 19,
};

inline constexpr int32_t kFirstRecordKind = rkUser;
inline constexpr int32_t kLastRecordKind = rkFilter;

// The list node's path ("/System/UserList" ...); null outside 1 to 19.
const char* RecordKindListPath(int32_t kind);
