// The administration pipe's wire records. A request is a 40-byte header and a
// data block of exactly the command's size; an answer is one record. Every
// integer is little-endian int32, texts are NUL-terminated in fixed fields.
//
//   header    0 command code, 4 administrator digest (32 hex characters),
//             36 size of the block that follows
//   result    0 status (0 success, 1 failure), 4 detail (21: administrator
//             check failed, else the database's result code)
#pragma once

#include <cstddef>
#include <cstdint>

namespace pipe_wire {

constexpr int32_t kDigestLength = 32;
constexpr int32_t kPathLength = 512;
constexpr int32_t kNameLength = 256;
constexpr int32_t kCycleCount = 5;
constexpr int32_t kCycleEntries = 64;

// Answers that are a single int32.
constexpr int32_t kAnswerUnknownCommand = -1;
constexpr int32_t kAnswerInvalidCommand = -2;
// Detail code of a refused administrator check.
constexpr int32_t kDetailNotAdministrator = 21;

#pragma pack(push, 1)

struct TPipeHeader {
  int32_t Command;
  char Digest[kDigestLength];
  int32_t Size;
};

struct TResultRecord {
  int32_t Status;
  int32_t Detail;
};

// Command 1.
struct TVersionRecord {
  int32_t Status;
  char ProgramPath[kPathLength];
  char Version[80];
};

// Command 2.
struct TCountsRecord {
  int32_t Status;
  int32_t DeviceClients;
  int32_t UserClients;
  int32_t SetupClients;
};

// Command 3.
struct TDatabaseInfoRecord {
  int32_t Status;
  char Path[kPathLength];
  int32_t SizeMB;
  int32_t Reserved;
  int32_t Started;
  int32_t Usable;
};

// Command 33: the engine's information record passed through.
struct TDatabaseStatisticsRecord {
  int32_t Status;
  int32_t Reserved;
  uint8_t Info[208];
};

// Command 34.
struct TServerStatisticsRecord {
  int32_t Reserved[2];
  int32_t PriorCount;
  int32_t PriorHighest;
  int32_t NormalCount;
  int32_t NormalHighest;
  int32_t AlarmCount;
  int32_t AlarmHighest;
  int32_t EventCount;
  int32_t EventHighest;
  int32_t DispatchAverage;
  int32_t DispatchLongest;
  int32_t EventAverage;
  int32_t EventLongest;
  int32_t AlarmAverage;
  int32_t AlarmLongest;
  uint32_t Counters[9][2];  // low word first
};

// Command 35.
struct TMemoryRecord {
  int32_t Status;
  int32_t StartTime;  // milliseconds since midnight
  int32_t StartDate;  // day number
  int32_t PeakWorkingSet;
  int32_t WorkingSet;
  int32_t AvailablePhysical;
  int32_t MemoryLoad;
  int32_t Reserved;
};

// One monitor cycle: dwell in seconds, camera numbers, monitor numbers (0 ends).
struct TCycleBlock {
  int32_t Dwell;
  int32_t Cameras[kCycleEntries];
  int32_t Monitors[kCycleEntries];
};

// Command 48.
struct TSettingsRecord {
  int32_t Status;
  char MrvUser[kNameLength];
  char MrvPassword[kNameLength];  // never filled
  int32_t KeyboardConnectionType;
  int32_t KeyboardPort;
  char KeyboardHost[kNameLength];
  int32_t KeyboardIpPort;
  TCycleBlock Cycles[kCycleCount];
};

// Data of command 17.
struct TCreateBlock {
  char Path[kPathLength];
  int32_t SizeMB;
  int32_t RingMode;
};

// Data of command 18.
struct TAttachBlock {
  char Path[kPathLength];
};

// Data of command 23.
struct TResetBlock {
  int32_t Flags;
};

// Data of command 49.
struct TCredentialsBlock {
  char User[kNameLength];
  char Password[kNameLength];
};

// Data of command 50.
struct TKeyboardBlock {
  uint32_t ConnectionType;
  uint8_t PortNr;
  uint8_t Unused[3];
  char Host[kNameLength];
  uint32_t IpPort;  // 0 keeps the port
};

// Data of command 51.
struct TCyclesBlock {
  TCycleBlock Cycles[kCycleCount];
};

#pragma pack(pop)

static_assert(sizeof(TPipeHeader) == 40);
static_assert(sizeof(TResultRecord) == 8);
static_assert(sizeof(TVersionRecord) == 596 && offsetof(TVersionRecord, Version) == 516);
static_assert(sizeof(TCountsRecord) == 16);
static_assert(sizeof(TDatabaseInfoRecord) == 532 && offsetof(TDatabaseInfoRecord, SizeMB) == 516);
static_assert(sizeof(TDatabaseStatisticsRecord) == 216);
static_assert(sizeof(TServerStatisticsRecord) == 136 && offsetof(TServerStatisticsRecord, Counters) == 64);
static_assert(sizeof(TMemoryRecord) == 32);
static_assert(sizeof(TCycleBlock) == 516);
static_assert(sizeof(TSettingsRecord) == 3364 && offsetof(TSettingsRecord, KeyboardConnectionType) == 516 &&
              offsetof(TSettingsRecord, KeyboardIpPort) == 780 && offsetof(TSettingsRecord, Cycles) == 784);
static_assert(sizeof(TCreateBlock) == 520);
static_assert(sizeof(TAttachBlock) == 512);
static_assert(sizeof(TResetBlock) == 4);
static_assert(sizeof(TCredentialsBlock) == 512);
static_assert(sizeof(TKeyboardBlock) == 268 && offsetof(TKeyboardBlock, IpPort) == 264);
static_assert(sizeof(TCyclesBlock) == 2580);

}  // namespace pipe_wire
