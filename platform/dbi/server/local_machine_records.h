#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/system_time.h"

// The two records a local server fills itself, from the machine it runs on,
// in the field layouts the database interface's callers read (little-endian).
//
// Server information record, 512 bytes:
//   0 uint32 size   12 uint8 flag of the file   32 16-byte identifier of the file
//   48 TSystemInfoRecord   96 TMemoryStatusRecord   160 TOsVersionRecord
//   448 the 52-byte fixed file version record of this library (zero without one)
// Date and time record, at most 464 bytes:
//   0 uint32 size   8 the current TZantorDateTime
//   32 TTimeZoneRecord (sizes below 464) or TDynamicTimeZoneRecord (464)

inline constexpr uint32_t kLocalServerInfoSize = 512;
inline constexpr uint32_t kLocalServerInfoFlagAt = 12;
inline constexpr uint32_t kLocalServerInfoIdentifierAt = 32;
inline constexpr uint32_t kLocalSystemInfoAt = 48;
inline constexpr uint32_t kLocalMemoryStatusAt = 96;
inline constexpr uint32_t kLocalOsVersionAt = 160;
inline constexpr uint32_t kLocalFileVersionAt = 448;
inline constexpr uint32_t kLocalDateTimeInfoSize = 464;
inline constexpr uint32_t kLocalDateTimeAt = 8;
inline constexpr uint32_t kLocalTimeZoneAt = 32;

struct TSystemInfoRecord {
  uint16_t ProcessorArchitecture;  // 9 x86-64, 12 arm64
  uint16_t Reserved;
  uint32_t PageSize;
  uint64_t MinimumApplicationAddress;
  uint64_t MaximumApplicationAddress;
  uint64_t ActiveProcessorMask;
  uint32_t NumberOfProcessors;
  uint32_t ProcessorType;
  uint32_t AllocationGranularity;
  uint16_t ProcessorLevel;
  uint16_t ProcessorRevision;
};
static_assert(sizeof(TSystemInfoRecord) == 48 && offsetof(TSystemInfoRecord, ActiveProcessorMask) == 24 &&
              offsetof(TSystemInfoRecord, ProcessorLevel) == 44);

struct TMemoryStatusRecord {
  uint32_t Length;  // 64
  uint32_t MemoryLoad;  // percent in use
  uint64_t TotalPhysical;
  uint64_t AvailablePhysical;
  uint64_t TotalPageFile;
  uint64_t AvailablePageFile;
  uint64_t TotalVirtual;
  uint64_t AvailableVirtual;
  uint64_t AvailableExtendedVirtual;
};
static_assert(sizeof(TMemoryStatusRecord) == 64);

struct TOsVersionRecord {
  uint32_t Size;  // 284
  uint32_t MajorVersion;
  uint32_t MinorVersion;
  uint32_t BuildNumber;
  uint32_t PlatformId;
  char16_t ServicePack[128];
  uint16_t ServicePackMajor;
  uint16_t ServicePackMinor;
  uint16_t SuiteMask;
  uint8_t ProductType;
  uint8_t Reserved;
};
static_assert(sizeof(TOsVersionRecord) == 284 && offsetof(TOsVersionRecord, ServicePackMajor) == 276);

// Transition dates with the year set are absolute dates of the current year.
struct TTimeZoneRecord {
  int32_t Bias;  // minutes, UTC = local + bias
  char16_t StandardName[32];
  Zantor::SystemTime StandardDate;
  int32_t StandardBias;
  char16_t DaylightName[32];
  Zantor::SystemTime DaylightDate;
  int32_t DaylightBias;
};
static_assert(sizeof(TTimeZoneRecord) == 172 && offsetof(TTimeZoneRecord, DaylightBias) == 168);

struct TDynamicTimeZoneRecord {
  TTimeZoneRecord Zone;
  char16_t KeyName[128];  // the zone's name in the time zone database
  uint8_t DynamicDaylightTimeDisabled;
  uint8_t Reserved[3];
};
static_assert(sizeof(TDynamicTimeZoneRecord) == 432 && offsetof(TDynamicTimeZoneRecord, KeyName) == 172);

TSystemInfoRecord MachineSystemInfo();
TMemoryStatusRecord MachineMemoryStatus();
TOsVersionRecord MachineOsVersion();
// Major, minor and build (patch) of a kernel release text "6.1.12-amd64".
void KernelVersionNumbers(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& build);

// The process's time zone (TZ, else /etc/localtime) for the year of `now`
// (seconds since 1970): biases, abbreviations and the year's transitions.
TDynamicTimeZoneRecord MachineTimeZone(int64_t now);
// The zone's name: TZ without a leading ':' (a path: the part after
// "zoneinfo/"), else the target of /etc/localtime after "zoneinfo/", else
// /etc/timezone, else "UTC".
std::string MachineTimeZoneName();

// The 512-byte record without the file's flag and identifier.
void FillServerInfoRecord(uint8_t (&record)[kLocalServerInfoSize]);
// The record for a caller's size (at most 464 bytes are filled).
void FillDateTimeRecord(uint8_t (&record)[kLocalDateTimeInfoSize], uint32_t size);
