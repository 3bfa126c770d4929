// DB_Infos: the 208-byte status record of DB_GetInfos. The server hands it on
// to its pipe clients unchanged, so the layout is fixed (little-endian, bytes
// not named are zero).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct DB_TableStatistics {
  int32_t Pages;
  int32_t RecordsPerPage;     // 0 without pages
  int32_t RecordsInLastPage;  // 0 without pages
  int32_t DeletedInLastPage;  // 0 without pages
};

struct DB_Infos {
  int32_t CreationMs;               // 0   header page +12
  int32_t CreationDay;              // 4   header page +16
  uint32_t Reserved20;              // 8   header page +20
  uint32_t Reserved24;              // 12  header page +24
  int32_t SetupCapacity;            // 16  bytes of one setup slot
  int32_t SetupUsage;               // 20  last setup length / capacity x 100000
  uint32_t FormatVersion;           // 24
  uint8_t RingMode;                 // 28
  uint8_t Zero29[3];                // 29
  int64_t PageAreaOffset;           // 32
  int32_t PageSize;                 // 40
  int32_t TotalPages;               // 44
  int32_t UsablePages;              // 48  total - 3
  int32_t FreePages;                // 52
  int32_t Exploitation;             // 56  thousandths of a percent
  uint8_t Zero60[4];                // 60
  int64_t NextAlarmId;              // 64
  int64_t NextActionId;             // 72
  int32_t PagesInMemory;            // 80
  int32_t PagesInMemoryMax;         // 84
  int32_t Queries;                  // 88
  int32_t QueriesMax;               // 92
  int32_t LogRequests;              // 96
  int32_t LogRequestsMax;           // 100
  int32_t AlarmSpaceRelation;       // 104
  uint8_t Zero108[4];               // 108
  int64_t AlarmRingCounter;         // 112
  int64_t ActionRingCounter;        // 120
  DB_TableStatistics Alarms;        // 128
  DB_TableStatistics AlarmActions;  // 144
  DB_TableStatistics Actions;       // 160
  DB_TableStatistics Descriptions;  // 176
  DB_TableStatistics Data;          // 192
};
}

static_assert(sizeof(DB_Infos) == 208);
static_assert(offsetof(DB_Infos, SetupCapacity) == 16);
static_assert(offsetof(DB_Infos, RingMode) == 28);
static_assert(offsetof(DB_Infos, PageAreaOffset) == 32);
static_assert(offsetof(DB_Infos, Exploitation) == 56);
static_assert(offsetof(DB_Infos, NextAlarmId) == 64);
static_assert(offsetof(DB_Infos, PagesInMemory) == 80);
static_assert(offsetof(DB_Infos, AlarmSpaceRelation) == 104);
static_assert(offsetof(DB_Infos, AlarmRingCounter) == 112);
static_assert(offsetof(DB_Infos, Alarms) == 128);
static_assert(offsetof(DB_Infos, Data) == 192);
