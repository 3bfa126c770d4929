#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dbi/data/record_number.h"

// The backup file format: every constant and every stored layout. All
// integers are little-endian, GUIDs in their Windows binary form (uint32,
// uint16, uint16, then 8 bytes as they stand), records packed without
// alignment. "Int48" is TDbeInt48 (uint32 low, uint16 high), "DT" the 8-byte
// date-time field, "short" and "long" the two references of variable parts,
// "ref" the older layout's reference (variable_parts.h).
//
// Platform layout:
//
//   0                 file header, 4096 bytes, never encrypted
//   4096              user block (optional), reserved size a multiple of 4096
//   then per session  blob run 0, cluster 0, blob run 1, cluster 1, ...
//   cluster           cluster header (4096), n slot headers (4096 each),
//                     n slot data areas (0x40000 each), n = 1 .. 127
//
// File header (4096)                     | Table directory entry (48, from +2560)
//   +0    16  format GUID                |   +0  uint32   table kind
//   +16   u32 CRC-32 of +20 .. +4095     |   +4  uint32   1
//   +20   u32 4096                       |   +8  uint32   record size
//   +24   u64 creation time (FILETIME)   |   +12 char[36] name, zero-padded
//   +32   16  file identifier            |
//   +48   u32 version: 1000, or 1001 when the flags are not 0 (older: 0 or 1)
//   +52   u32 table directory entries (6)
//   +56   u64 first cluster (0: none)
//   +64   u32 cipher kind: 0 none, 1 RC4, 2 AES, 3 Salsa20
//   +68   u32 flags: bit 0 key from the file identifier, bit 1 reported back
//   +72   u64 reserved size of the user block
//   +80   u64 position of the user block (4096)
//   +88   u32 length of the user block (0: none)
//   +92   u32 CRC-32C of the user block's plain bytes (0xFFFFFFFF: none)
//   +96   16  the caller's identifier of the backup
//   +2560 6 x 48 table directory
//   +4076 u32 CRC-32C of +20 .. +4075 (computed before +16)
//   +4080 16  trailer GUID
//
// Cluster header (4096)                  | Slot header (4096)
//   +0   16  cluster GUID                |   +0  16  slot GUID
//   +16  u32 CRC-32C of +20 .. +4095     |   +16 u32 CRC-32C of +20 .. +4095 (plain)
//   +20  u32 4096                        |   +20 u32 4096
//   +24  16  file identifier             |   +24 16  session descriptor bytes 16 .. 31
//   +40  16  descriptor bytes 16 .. 31   |   +40 16  session descriptor bytes 32 .. 47
//   +56  16  descriptor bytes 32 .. 47   |   +56 16  file identifier
//   +72  u64 own position                |   +72 u32 slot data area size
//   +80  u64 next cluster (0: last)      |   +76 u8  index within the cluster
//   +88  u64 data start                  |   +77 u8  slot type = table kind
//   +96  u64 run base                    |   +78 u16 record size
//   +104 u32 slot data area size 0x40000 |   +80 u32 number of records
//   +108 u16 n                           |   +84 u32 bytes of the variable area in use
//   +112 u32 sequence in the session     |   +96 ..  index record of the slot
//   +120 u64 session start (FILETIME)    |
//
// Data start = own position + (n + 1) x 4096. Slot i lies at data start +
// i x slot size: its records from offset 0 (record j at j x record size),
// its variable parts growing down from the end. A record fits while
// count x size + size + used (+ part length) <= 0x40000. Blobs lie in the
// run before the cluster in 16-byte units: run base + unit index x 16.
//
// Date-time field (8): u32 low, u16 high of UTC milliseconds since
// 1601-01-01, i16 bias in minutes; all zero: no value.
//
// Platform records (a u32 CRC-32C of the bytes after it at +0):
//   Samples (72): +4 SampleID, +10 ChannelID (Int48), +16 i64 TimeStamp,
//     +24 DT Time, +32 u32 blob length, +36 u32 blob unit, +40 u8 MediaClass,
//     MediaSubClass, DifferentialType, MediaFlags, +44 short EventTypeIDs,
//     +48 short EventIDs, +52 PrehistEventTypeID, +58 PrehistEventID,
//     +64 BackLink (Int48), +70 u8 RingNo, +71 u8 bit 7 ring present, 0-6 ArchiveLevel
//   Events (64): +4 EventID, +10 EventTypeID, +16 DT StartTime,
//     +24 DT PrehistTime, +32 DT StopTime, +40 i64 ForeignKey, +48 short
//     MediaChannels, +52 StopHintID, +58 u8 bit 0 ForeignKey present
//   EventData (168): +4 EventDataID, +10 EventID, +16 DT EventDataTime,
//     +24 i32 x 4, +40 i64 x 4, +72 double x 2, +88 DT EventTime_A,
//     +96 DT EventTime_B, +104 short x 8 texts, +136 u32 blob length,
//     +140 u32 blob unit, +144 EventTypeID, +160 i32 EventDataKind,
//     +164 u32 presence (0-3 i32, 4-7 i64, 8-9 doubles, 10-11 times, 12-19 texts)
//   VCAData (96): +4 DataID, +10 ChannelID, +16 DT StartTime, +24 DT EndTime,
//     +32 double x 4 XLeft YTop XRight YBottom, +64 u32 DataKind,
//     +68 u8 presence (0-3 coordinates, 4 Data), +70 long Data (UTF-8)
//   EventTypes (32): +4 EventTypeID, +24 short EventName, +28 short Description
//   MediaChannels (48): +4 ChannelID, +10 long DewarpSettings, +15 long
//     PrivacyMaskingSettings, +20 u32 GlobalNumber, +24 short ChannelName,
//     +28 short Description, +32 u8 bit 0 mode present, +34 u8 PrivacyMaskingMode
//
// Older layout (read only): the same file header without trailer or CRC-32C,
// version 0 or 1; cluster and slot headers of 2048 bytes with CRC-32 of
// +20 .. +2047, slot data areas of 0x10000.
//   Cluster header: +0 GUID, +16 u32 CRC-32, +20 u32 2048, +24 16 file
//     identifier, +72 u64 own position, +80 u64 next, +88 u64 data start,
//     +96 u64 run base, +104 u32 slot size (0x10000), +108 u8 n
//   Slot header: +0 GUID, +16 u32 CRC-32, +20 u32 2048, +56 16 file
//     identifier, +72 u32 slot size, +76 u8 index, +77 u8 type 0 .. 4,
//     +80 u32 records, +88 .. index record
// Older records (a u16 CRC-16 of +2 .. end at +0):
//   Samples (80): +2 u8 flags (bit 1 MediaFlags), +4 SampleID, +10 ChannelID,
//     +16 i64 TimeStamp, +24 DT Time, +32 u8 x 3, +35 u8 MediaFlags,
//     +36 ref EventIDs, +40 u32 blob length, +44 u32 blob unit, +56 BackLink,
//     +62 PrehistEventID, +68 ref EventTypeIDs, +72 PrehistEventTypeID
//   Events (64): +2 u8 flags (bit 0 64-bit ForeignKey), +4 EventID,
//     +10 EventTypeID, +16/+24/+32 DT Start/Prehist/Stop, +40 StopHintID,
//     +46 u32 ForeignKey 0-31, +50 u16 32-47, +52 ref MediaChannels, +62 u16 48-63
//   EventData (144): +2 u16 presence, +6 EventDataID, +12 EventID,
//     +18 EventTypeID, +24 DT, +32 i32 x 4, +48 i64 x 4, +80 double x 2,
//     +96/+104 DT, +112/+116 ref texts, +120 u32 blob length, +124 u32 blob
//     unit, +128 u32 EventDataKind
//   EventTypes (32): +4 EventTypeID, +24 ref EventName, +28 ref Description
//   MediaChannels (32): +2 u8 flags (bit 0 mode), +4 ChannelID, +10 u8 mode,
//     +12 ref Dewarp, +16 ref PrivacyMasking, +20 u32 GlobalNumber,
//     +24 ref ChannelName, +28 ref Description

// ---- GUIDs ----

using TStoredGuid = std::array<uint8_t, 16>;

// The stored form of {d1-d2-d3-d4}, d4 given as its 16 digits.
constexpr TStoredGuid StoredGuid(uint32_t d1, uint16_t d2, uint16_t d3, uint64_t d4) {
  TStoredGuid g{};
  for (int i = 0; i < 4; ++i) g[i] = uint8_t(d1 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[4 + i] = uint8_t(d2 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[6 + i] = uint8_t(d3 >> (8 * i));
  for (int i = 0; i < 8; ++i) g[8 + i] = uint8_t(d4 >> (8 * (7 - i)));
  return g;
}

inline constexpr TStoredGuid kBackupFormatGuid = StoredGuid(0xABA83526, 0x1363, 0x4188, 0x92BFA48AEC475DEE);
inline constexpr TStoredGuid kBackupTrailerGuid = StoredGuid(0x8A0E10B2, 0x9C00, 0x4A0C, 0x947F2FAF619E4B91);
inline constexpr TStoredGuid kPlxClusterGuid = StoredGuid(0x9C16E534, 0x1669, 0x42E5, 0xA4659D5817BBAFFC);
inline constexpr TStoredGuid kPlxSlotGuid = StoredGuid(0x9A0EED14, 0x3B1E, 0x4638, 0x9FD8A32F53EAB004);
inline constexpr TStoredGuid kCompatClusterGuid = StoredGuid(0x6135280C, 0xA2FC, 0x430E, 0xA2EF34BD99159FCC);
inline constexpr TStoredGuid kCompatSlotGuid = StoredGuid(0xB9816732, 0xDA68, 0x46F3, 0xA25F080F09F62C8F);

// ---- Sizes and limits ----

inline constexpr uint32_t kBackupFileHeaderSize = 4096;
inline constexpr uint32_t kPlxHeaderSize = 4096;     // cluster and slot headers
inline constexpr uint32_t kCompatHeaderSize = 2048;  // older cluster and slot headers
inline constexpr uint32_t kBackupPageSize = 4096;    // clusters and the user block start on pages
inline constexpr uint32_t kSlotDataSize = 0x40000;   // written
inline constexpr uint32_t kCompatSlotDataSize = 0x10000;
inline constexpr std::array<uint32_t, 6> kAcceptedSlotSizes = {0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
inline constexpr uint32_t kMaxSlotsPerCluster = 127;
inline constexpr uint32_t kSlotsBeforeNewCluster = 63;
inline constexpr uint32_t kMaxCompatSlotsPerCluster = 255;
inline constexpr uint32_t kBlobUnitSize = 16;
inline constexpr uint32_t kMaxBlobRunUnits = 0x20000000;
inline constexpr uint32_t kMinSlotRecordSize = 16;
inline constexpr uint32_t kMaxSlotRecordSize = 1024;
inline constexpr uint32_t kMinRecordCheckSize = 8;

inline constexpr uint32_t kBackupVersionPlain = 1000;
inline constexpr uint32_t kBackupVersionFlagged = 1001;
inline constexpr uint32_t kCompatVersionPlain = 0;
inline constexpr uint32_t kCompatVersionFlagged = 1;
inline constexpr uint32_t kBackupFlagKeyFromIdentifier = 1;
inline constexpr uint32_t kBackupFlagReported = 2;
inline constexpr uint32_t kBackupTableCount = 6;
inline constexpr uint64_t kUserBlockPosition = 4096;

inline constexpr uint32_t kBackupCipherNone = 0;
inline constexpr uint32_t kBackupCipherRc4 = 1;
inline constexpr uint32_t kBackupCipherAes = 2;
inline constexpr uint32_t kBackupCipherSalsa20 = 3;

// Encryption units restart the cipher with a 64-bit value (low, high): AES
// takes as chaining value the little-endian words low, high, ~low, ~high.
constexpr std::array<uint8_t, 16> AesRestartVector(uint32_t low, uint32_t high) {
  const uint32_t words[4] = {low, high, ~low, ~high};
  std::array<uint8_t, 16> iv{};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) iv[4 * w + b] = uint8_t(words[w] >> (8 * b));
  }
  return iv;
}

// Index records lie in the slot header from these offsets.
inline constexpr uint32_t kPlxIndexRecordOffset = 96;
inline constexpr uint32_t kCompatIndexRecordOffset = 88;
inline constexpr uint32_t kSamplesIndexRecordSize = 3360;
inline constexpr uint32_t kEventsIndexRecordSize = 2236;
inline constexpr uint32_t kEventDataIndexRecordSize = 3832;
inline constexpr uint32_t kVCADataIndexRecordSize = 1380;
inline constexpr uint32_t kCompatSamplesIndexRecordSize = 1048;
inline constexpr uint32_t kCompatEventsIndexRecordSize = 688;
inline constexpr uint32_t kCompatEventDataIndexRecordSize = 1960;

// Variable parts: maxima of lists and texts.
inline constexpr uint32_t kMaxIdListElements = 256;
inline constexpr uint32_t kMaxTextUnits = 1024;
inline constexpr uint32_t kMaxDewarpSettingsBytes = 16000;
inline constexpr uint32_t kMaxPrivacyMaskingBytes = 65000;
inline constexpr uint32_t kMaxVCADataBytes = 8192;

// Stored times: bias within +-840 minutes, milliseconds up to 2200-01-01 00:00 UTC.
inline constexpr int16_t kMaxStoredBias = 840;
inline constexpr uint64_t kMaxStoredMilliseconds = 18902592000000;

// ---- Tables ----

// Table kinds as slot types and directory entries (the engine's table ids of
// table_schemas.h order them differently).
enum TBackupTableKind : uint8_t {
  kKindSamples = 0,
  kKindEvents = 1,
  kKindEventData = 2,
  kKindEventTypes = 3,
  kKindMediaChannels = 4,
  kKindVCAData = 5,
};

struct TBackupTableDirectoryInfo {
  uint32_t kind;
  const char* name;
  uint32_t record_size;
};

// The directory the writer enters, in this order.
inline constexpr std::array<TBackupTableDirectoryInfo, kBackupTableCount> kBackupTableDirectory = {{
    {kKindSamples, "Samples", 72},
    {kKindEvents, "Events", 64},
    {kKindEventData, "EventData", 168},
    {kKindEventTypes, "EventTypes", 32},
    {kKindMediaChannels, "MediaChannels", 48},
    {kKindVCAData, "VCAData", 96},
}};

// ---- Shared fields ----

struct __attribute__((packed)) TStoredDateTime {
  uint32_t Low = 0;
  uint16_t High = 0;
  int16_t Bias = 0;

  uint64_t Milliseconds() const { return uint64_t(High) << 32 | Low; }
  bool IsZero() const { return Low == 0 && High == 0 && Bias == 0; }
};
static_assert(sizeof(TStoredDateTime) == 8);
static_assert(offsetof(TStoredDateTime, High) == 4 && offsetof(TStoredDateTime, Bias) == 6);

// bits 0-19 length in bytes, bits 20-39 byte offset (variable_parts.h).
struct __attribute__((packed)) TLongReference {
  uint32_t W = 0;
  uint8_t H = 0;
};
static_assert(sizeof(TLongReference) == 5);

// ---- Platform headers ----

struct __attribute__((packed)) TBackupTableEntry {
  uint32_t Kind = 0;
  uint32_t One = 0;
  uint32_t RecordSize = 0;
  char Name[36] = {};
};
static_assert(sizeof(TBackupTableEntry) == 48);
static_assert(offsetof(TBackupTableEntry, One) == 4 && offsetof(TBackupTableEntry, RecordSize) == 8 &&
              offsetof(TBackupTableEntry, Name) == 12);

// Both layouts; the older one leaves the directory, +4076 and the trailer unchecked.
struct __attribute__((packed)) TBackupFileHeader {
  uint8_t Magic[16] = {};
  uint32_t Crc32 = 0;
  uint32_t HeaderSize = 0;
  uint64_t CreationTime = 0;
  uint8_t FileId[16] = {};
  uint32_t Version = 0;
  uint32_t TableCount = 0;
  uint64_t FirstCluster = 0;
  uint32_t CipherKind = 0;
  uint32_t Flags = 0;
  uint64_t UserBlockReserved = 0;
  uint64_t UserBlockPosition = 0;
  uint32_t UserBlockLength = 0;
  uint32_t UserBlockCrc = 0;
  uint8_t BackupId[16] = {};
  uint8_t Zero1[2448] = {};
  TBackupTableEntry Tables[kBackupTableCount] = {};
  uint8_t Zero2[1228] = {};
  uint32_t Crc32c = 0;
  uint8_t Trailer[16] = {};
};
static_assert(sizeof(TBackupFileHeader) == kBackupFileHeaderSize);
static_assert(offsetof(TBackupFileHeader, Crc32) == 16 && offsetof(TBackupFileHeader, HeaderSize) == 20 &&
              offsetof(TBackupFileHeader, CreationTime) == 24 && offsetof(TBackupFileHeader, FileId) == 32 &&
              offsetof(TBackupFileHeader, Version) == 48 && offsetof(TBackupFileHeader, TableCount) == 52 &&
              offsetof(TBackupFileHeader, FirstCluster) == 56 && offsetof(TBackupFileHeader, CipherKind) == 64 &&
              offsetof(TBackupFileHeader, Flags) == 68 && offsetof(TBackupFileHeader, UserBlockReserved) == 72 &&
              offsetof(TBackupFileHeader, UserBlockPosition) == 80 &&
              offsetof(TBackupFileHeader, UserBlockLength) == 88 && offsetof(TBackupFileHeader, UserBlockCrc) == 92 &&
              offsetof(TBackupFileHeader, BackupId) == 96 && offsetof(TBackupFileHeader, Zero1) == 112 &&
              offsetof(TBackupFileHeader, Tables) == 2560 && offsetof(TBackupFileHeader, Zero2) == 2848 &&
              offsetof(TBackupFileHeader, Crc32c) == 4076 && offsetof(TBackupFileHeader, Trailer) == 4080);

struct __attribute__((packed)) TPlxClusterHeader {
  uint8_t Magic[16] = {};
  uint32_t Crc32c = 0;
  uint32_t HeaderSize = 0;
  uint8_t FileId[16] = {};
  uint8_t Source1[16] = {};
  uint8_t Source2[16] = {};
  uint64_t OwnPosition = 0;
  uint64_t NextCluster = 0;
  uint64_t DataStart = 0;
  uint64_t RunBase = 0;
  uint32_t SlotSize = 0;
  uint16_t SlotCount = 0;
  uint16_t Zero1 = 0;
  uint32_t Sequence = 0;
  uint32_t Zero2 = 0;
  uint64_t SessionStart = 0;
  uint8_t Zero3[3968] = {};
};
static_assert(sizeof(TPlxClusterHeader) == kPlxHeaderSize);
static_assert(offsetof(TPlxClusterHeader, Crc32c) == 16 && offsetof(TPlxClusterHeader, HeaderSize) == 20 &&
              offsetof(TPlxClusterHeader, FileId) == 24 && offsetof(TPlxClusterHeader, Source1) == 40 &&
              offsetof(TPlxClusterHeader, Source2) == 56 && offsetof(TPlxClusterHeader, OwnPosition) == 72 &&
              offsetof(TPlxClusterHeader, NextCluster) == 80 && offsetof(TPlxClusterHeader, DataStart) == 88 &&
              offsetof(TPlxClusterHeader, RunBase) == 96 && offsetof(TPlxClusterHeader, SlotSize) == 104 &&
              offsetof(TPlxClusterHeader, SlotCount) == 108 && offsetof(TPlxClusterHeader, Zero1) == 110 &&
              offsetof(TPlxClusterHeader, Sequence) == 112 && offsetof(TPlxClusterHeader, Zero2) == 116 &&
              offsetof(TPlxClusterHeader, SessionStart) == 120 && offsetof(TPlxClusterHeader, Zero3) == 128);

struct __attribute__((packed)) TPlxSlotHeader {
  uint8_t Magic[16] = {};
  uint32_t Crc32c = 0;
  uint32_t HeaderSize = 0;
  uint8_t Source1[16] = {};
  uint8_t Source2[16] = {};
  uint8_t FileId[16] = {};
  uint32_t SlotSize = 0;
  uint8_t Index = 0;
  uint8_t Type = 0;
  uint16_t RecordSize = 0;
  uint32_t RecordCount = 0;
  uint32_t VariableUsed = 0;
  uint32_t Zero1 = 0;
  uint32_t Zero2 = 0;
  uint8_t IndexRecord[kPlxHeaderSize - kPlxIndexRecordOffset] = {};
};
static_assert(sizeof(TPlxSlotHeader) == kPlxHeaderSize);
static_assert(offsetof(TPlxSlotHeader, Crc32c) == 16 && offsetof(TPlxSlotHeader, HeaderSize) == 20 &&
              offsetof(TPlxSlotHeader, Source1) == 24 && offsetof(TPlxSlotHeader, Source2) == 40 &&
              offsetof(TPlxSlotHeader, FileId) == 56 && offsetof(TPlxSlotHeader, SlotSize) == 72 &&
              offsetof(TPlxSlotHeader, Index) == 76 && offsetof(TPlxSlotHeader, Type) == 77 &&
              offsetof(TPlxSlotHeader, RecordSize) == 78 && offsetof(TPlxSlotHeader, RecordCount) == 80 &&
              offsetof(TPlxSlotHeader, VariableUsed) == 84 && offsetof(TPlxSlotHeader, Zero1) == 88 &&
              offsetof(TPlxSlotHeader, Zero2) == 92 && offsetof(TPlxSlotHeader, IndexRecord) == kPlxIndexRecordOffset);

// ---- Platform records ----
// kTimeCheckOffset: the date-time field a record's check tests (-1: none).

struct __attribute__((packed)) TPlxSamplesRecord {
  static constexpr int kTimeCheckOffset = 24;
  uint32_t Crc32c = 0;
  TDbeInt48 SampleID;
  TDbeInt48 ChannelID;
  int64_t TimeStamp = 0;
  TStoredDateTime Time;
  uint32_t SampleDataLength = 0;
  uint32_t SampleDataUnit = 0;
  uint8_t MediaClass = 0;
  uint8_t MediaSubClass = 0;
  uint8_t DifferentialType = 0;
  uint8_t MediaFlags = 0;
  uint32_t EventTypeIDs = 0;  // short
  uint32_t EventIDs = 0;      // short
  TDbeInt48 PrehistEventTypeID;
  TDbeInt48 PrehistEventID;
  TDbeInt48 BackLink;
  uint8_t RingNo = 0;
  uint8_t RingArchiveLevel = 0;  // bit 7: RingNo and ArchiveLevel present; bits 0-6: ArchiveLevel
};
static_assert(sizeof(TPlxSamplesRecord) == 72);
static_assert(offsetof(TPlxSamplesRecord, SampleID) == 4 && offsetof(TPlxSamplesRecord, ChannelID) == 10 &&
              offsetof(TPlxSamplesRecord, TimeStamp) == 16 && offsetof(TPlxSamplesRecord, Time) == 24 &&
              offsetof(TPlxSamplesRecord, SampleDataLength) == 32 &&
              offsetof(TPlxSamplesRecord, SampleDataUnit) == 36 && offsetof(TPlxSamplesRecord, MediaClass) == 40 &&
              offsetof(TPlxSamplesRecord, MediaSubClass) == 41 && offsetof(TPlxSamplesRecord, DifferentialType) == 42 &&
              offsetof(TPlxSamplesRecord, MediaFlags) == 43 && offsetof(TPlxSamplesRecord, EventTypeIDs) == 44 &&
              offsetof(TPlxSamplesRecord, EventIDs) == 48 && offsetof(TPlxSamplesRecord, PrehistEventTypeID) == 52 &&
              offsetof(TPlxSamplesRecord, PrehistEventID) == 58 && offsetof(TPlxSamplesRecord, BackLink) == 64 &&
              offsetof(TPlxSamplesRecord, RingNo) == 70 && offsetof(TPlxSamplesRecord, RingArchiveLevel) == 71);

struct __attribute__((packed)) TPlxEventsRecord {
  static constexpr int kTimeCheckOffset = 16;
  uint32_t Crc32c = 0;
  TDbeInt48 EventID;
  TDbeInt48 EventTypeID;
  TStoredDateTime StartTime;
  TStoredDateTime PrehistTime;
  TStoredDateTime StopTime;
  int64_t ForeignKey = 0;
  uint32_t MediaChannels = 0;  // short
  TDbeInt48 StopHintID;
  uint8_t Flags = 0;  // bit 0: ForeignKey present
  uint8_t Zero[5] = {};
};
static_assert(sizeof(TPlxEventsRecord) == 64);
static_assert(offsetof(TPlxEventsRecord, EventID) == 4 && offsetof(TPlxEventsRecord, EventTypeID) == 10 &&
              offsetof(TPlxEventsRecord, StartTime) == 16 && offsetof(TPlxEventsRecord, PrehistTime) == 24 &&
              offsetof(TPlxEventsRecord, StopTime) == 32 && offsetof(TPlxEventsRecord, ForeignKey) == 40 &&
              offsetof(TPlxEventsRecord, MediaChannels) == 48 && offsetof(TPlxEventsRecord, StopHintID) == 52 &&
              offsetof(TPlxEventsRecord, Flags) == 58);

struct __attribute__((packed)) TPlxEventDataRecord {
  static constexpr int kTimeCheckOffset = 16;
  uint32_t Crc32c = 0;
  TDbeInt48 EventDataID;
  TDbeInt48 EventID;
  TStoredDateTime EventDataTime;
  int32_t EventInt32[4] = {};
  int64_t EventInt64[4] = {};
  double EventDouble[2] = {};
  TStoredDateTime EventTime_A;
  TStoredDateTime EventTime_B;
  // EventString_A .. D, FirstUser, SecondUser, WindowsUser, WindowsHost (short).
  uint32_t Texts[8] = {};
  uint32_t EventDataLength = 0;
  uint32_t EventDataUnit = 0;
  TDbeInt48 EventTypeID;
  uint8_t Zero[10] = {};
  int32_t EventDataKind = 0;
  uint32_t Presence = 0;
};
static_assert(sizeof(TPlxEventDataRecord) == 168);
static_assert(offsetof(TPlxEventDataRecord, EventDataID) == 4 && offsetof(TPlxEventDataRecord, EventID) == 10 &&
              offsetof(TPlxEventDataRecord, EventDataTime) == 16 && offsetof(TPlxEventDataRecord, EventInt32) == 24 &&
              offsetof(TPlxEventDataRecord, EventInt64) == 40 && offsetof(TPlxEventDataRecord, EventDouble) == 72 &&
              offsetof(TPlxEventDataRecord, EventTime_A) == 88 && offsetof(TPlxEventDataRecord, EventTime_B) == 96 &&
              offsetof(TPlxEventDataRecord, Texts) == 104 && offsetof(TPlxEventDataRecord, EventDataLength) == 136 &&
              offsetof(TPlxEventDataRecord, EventDataUnit) == 140 &&
              offsetof(TPlxEventDataRecord, EventTypeID) == 144 &&
              offsetof(TPlxEventDataRecord, EventDataKind) == 160 && offsetof(TPlxEventDataRecord, Presence) == 164);

struct __attribute__((packed)) TPlxVCADataRecord {
  static constexpr int kTimeCheckOffset = -1;
  uint32_t Crc32c = 0;
  TDbeInt48 DataID;
  TDbeInt48 ChannelID;
  TStoredDateTime StartTime;
  TStoredDateTime EndTime;
  double XLeft = 0;
  double YTop = 0;
  double XRight = 0;
  double YBottom = 0;
  uint32_t DataKind = 0;
  uint8_t Presence = 0;  // bits 0-3 the coordinates, bit 4 Data
  uint8_t Zero1 = 0;
  TLongReference Data;
  uint8_t Zero2[21] = {};
};
static_assert(sizeof(TPlxVCADataRecord) == 96);
static_assert(offsetof(TPlxVCADataRecord, DataID) == 4 && offsetof(TPlxVCADataRecord, ChannelID) == 10 &&
              offsetof(TPlxVCADataRecord, StartTime) == 16 && offsetof(TPlxVCADataRecord, EndTime) == 24 &&
              offsetof(TPlxVCADataRecord, XLeft) == 32 && offsetof(TPlxVCADataRecord, YTop) == 40 &&
              offsetof(TPlxVCADataRecord, XRight) == 48 && offsetof(TPlxVCADataRecord, YBottom) == 56 &&
              offsetof(TPlxVCADataRecord, DataKind) == 64 && offsetof(TPlxVCADataRecord, Presence) == 68 &&
              offsetof(TPlxVCADataRecord, Data) == 70);

struct __attribute__((packed)) TPlxEventTypesRecord {
  static constexpr int kTimeCheckOffset = -1;
  uint32_t Crc32c = 0;
  TDbeInt48 EventTypeID;
  uint8_t Zero[14] = {};
  uint32_t EventName = 0;    // short
  uint32_t Description = 0;  // short
};
static_assert(sizeof(TPlxEventTypesRecord) == 32);
static_assert(offsetof(TPlxEventTypesRecord, EventTypeID) == 4 && offsetof(TPlxEventTypesRecord, EventName) == 24 &&
              offsetof(TPlxEventTypesRecord, Description) == 28);

struct __attribute__((packed)) TPlxMediaChannelsRecord {
  static constexpr int kTimeCheckOffset = -1;
  uint32_t Crc32c = 0;
  TDbeInt48 ChannelID;
  TLongReference DewarpSettings;
  TLongReference PrivacyMaskingSettings;
  uint32_t GlobalNumber = 0;
  uint32_t ChannelName = 0;  // short
  uint32_t Description = 0;  // short
  uint8_t Flags = 0;         // bit 0: PrivacyMaskingMode present
  uint8_t Zero1 = 0;
  uint8_t PrivacyMaskingMode = 0;
  uint8_t Zero2[13] = {};
};
static_assert(sizeof(TPlxMediaChannelsRecord) == 48);
static_assert(offsetof(TPlxMediaChannelsRecord, ChannelID) == 4 &&
              offsetof(TPlxMediaChannelsRecord, DewarpSettings) == 10 &&
              offsetof(TPlxMediaChannelsRecord, PrivacyMaskingSettings) == 15 &&
              offsetof(TPlxMediaChannelsRecord, GlobalNumber) == 20 &&
              offsetof(TPlxMediaChannelsRecord, ChannelName) == 24 &&
              offsetof(TPlxMediaChannelsRecord, Description) == 28 && offsetof(TPlxMediaChannelsRecord, Flags) == 32 &&
              offsetof(TPlxMediaChannelsRecord, PrivacyMaskingMode) == 34);

// The record size of a platform table kind (0 for an unknown kind).
constexpr uint32_t PlxRecordSize(uint32_t kind) {
  return kind < kBackupTableCount ? kBackupTableDirectory[kind].record_size : 0;
}
static_assert(PlxRecordSize(kKindSamples) == sizeof(TPlxSamplesRecord) &&
              PlxRecordSize(kKindEvents) == sizeof(TPlxEventsRecord) &&
              PlxRecordSize(kKindEventData) == sizeof(TPlxEventDataRecord) &&
              PlxRecordSize(kKindEventTypes) == sizeof(TPlxEventTypesRecord) &&
              PlxRecordSize(kKindMediaChannels) == sizeof(TPlxMediaChannelsRecord) &&
              PlxRecordSize(kKindVCAData) == sizeof(TPlxVCADataRecord));

// ---- Older layout ----

namespace MirraneCompatibility {

// uint16 count, uint16 offset in 4-byte units (variable_parts.h).
struct __attribute__((packed)) TCompatReference {
  uint16_t Count = 0;
  uint16_t Offset = 0;
};
static_assert(sizeof(TCompatReference) == 4);

struct __attribute__((packed)) TCompatClusterHeader {
  uint8_t Magic[16] = {};
  uint32_t Crc32 = 0;
  uint32_t HeaderSize = 0;
  uint8_t FileId[16] = {};
  uint8_t Unused1[32] = {};
  uint64_t OwnPosition = 0;
  uint64_t NextCluster = 0;
  uint64_t DataStart = 0;
  uint64_t RunBase = 0;
  uint32_t SlotSize = 0;
  uint8_t SlotCount = 0;
  uint8_t Unused2[1939] = {};
};
static_assert(sizeof(TCompatClusterHeader) == kCompatHeaderSize);
static_assert(offsetof(TCompatClusterHeader, Crc32) == 16 && offsetof(TCompatClusterHeader, HeaderSize) == 20 &&
              offsetof(TCompatClusterHeader, FileId) == 24 && offsetof(TCompatClusterHeader, OwnPosition) == 72 &&
              offsetof(TCompatClusterHeader, NextCluster) == 80 && offsetof(TCompatClusterHeader, DataStart) == 88 &&
              offsetof(TCompatClusterHeader, RunBase) == 96 && offsetof(TCompatClusterHeader, SlotSize) == 104 &&
              offsetof(TCompatClusterHeader, SlotCount) == 108);

struct __attribute__((packed)) TCompatSlotHeader {
  uint8_t Magic[16] = {};
  uint32_t Crc32 = 0;
  uint32_t HeaderSize = 0;
  uint8_t Unused1[32] = {};
  uint8_t FileId[16] = {};
  uint32_t SlotSize = 0;
  uint8_t Index = 0;
  uint8_t Type = 0;
  uint8_t Unused2[2] = {};
  uint32_t RecordCount = 0;
  uint8_t Unused3[4] = {};
  uint8_t IndexRecord[kCompatHeaderSize - kCompatIndexRecordOffset] = {};
};
static_assert(sizeof(TCompatSlotHeader) == kCompatHeaderSize);
static_assert(offsetof(TCompatSlotHeader, Crc32) == 16 && offsetof(TCompatSlotHeader, HeaderSize) == 20 &&
              offsetof(TCompatSlotHeader, FileId) == 56 && offsetof(TCompatSlotHeader, SlotSize) == 72 &&
              offsetof(TCompatSlotHeader, Index) == 76 && offsetof(TCompatSlotHeader, Type) == 77 &&
              offsetof(TCompatSlotHeader, RecordCount) == 80 &&
              offsetof(TCompatSlotHeader, IndexRecord) == kCompatIndexRecordOffset);

struct __attribute__((packed)) TCompatSamplesRecord {
  static constexpr int kTimeCheckOffset = 24;
  uint16_t Crc16 = 0;
  uint8_t Flags = 0;  // bit 1: MediaFlags present
  uint8_t Unused1 = 0;
  TDbeInt48 SampleID;
  TDbeInt48 ChannelID;
  int64_t TimeStamp = 0;
  TStoredDateTime Time;
  uint8_t MediaClass = 0;
  uint8_t MediaSubClass = 0;
  uint8_t DifferentialType = 0;
  uint8_t MediaFlags = 0;
  TCompatReference EventIDs;
  uint32_t SampleDataLength = 0;
  uint32_t SampleDataUnit = 0;
  uint8_t Unused2[8] = {};
  TDbeInt48 BackLink;
  TDbeInt48 PrehistEventID;
  TCompatReference EventTypeIDs;
  TDbeInt48 PrehistEventTypeID;
  uint8_t Unused3[2] = {};
};
static_assert(sizeof(TCompatSamplesRecord) == 80);
static_assert(offsetof(TCompatSamplesRecord, Flags) == 2 && offsetof(TCompatSamplesRecord, SampleID) == 4 &&
              offsetof(TCompatSamplesRecord, ChannelID) == 10 && offsetof(TCompatSamplesRecord, TimeStamp) == 16 &&
              offsetof(TCompatSamplesRecord, Time) == 24 && offsetof(TCompatSamplesRecord, MediaClass) == 32 &&
              offsetof(TCompatSamplesRecord, MediaSubClass) == 33 &&
              offsetof(TCompatSamplesRecord, DifferentialType) == 34 &&
              offsetof(TCompatSamplesRecord, MediaFlags) == 35 && offsetof(TCompatSamplesRecord, EventIDs) == 36 &&
              offsetof(TCompatSamplesRecord, SampleDataLength) == 40 &&
              offsetof(TCompatSamplesRecord, SampleDataUnit) == 44 && offsetof(TCompatSamplesRecord, BackLink) == 56 &&
              offsetof(TCompatSamplesRecord, PrehistEventID) == 62 &&
              offsetof(TCompatSamplesRecord, EventTypeIDs) == 68 &&
              offsetof(TCompatSamplesRecord, PrehistEventTypeID) == 72);

struct __attribute__((packed)) TCompatEventsRecord {
  static constexpr int kTimeCheckOffset = 16;
  uint16_t Crc16 = 0;
  uint8_t Flags = 0;  // bit 0: ForeignKey has 64 bits
  uint8_t Unused1 = 0;
  TDbeInt48 EventID;
  TDbeInt48 EventTypeID;
  TStoredDateTime StartTime;
  TStoredDateTime PrehistTime;
  TStoredDateTime StopTime;
  TDbeInt48 StopHintID;
  uint32_t ForeignKeyLow = 0;  // bits 0-31
  uint16_t ForeignKeyMid = 0;  // bits 32-47
  TCompatReference MediaChannels;
  uint8_t Unused2[6] = {};
  uint16_t ForeignKeyHigh = 0;  // bits 48-63, with flags bit 0
};
static_assert(sizeof(TCompatEventsRecord) == 64);
static_assert(offsetof(TCompatEventsRecord, Flags) == 2 && offsetof(TCompatEventsRecord, EventID) == 4 &&
              offsetof(TCompatEventsRecord, EventTypeID) == 10 && offsetof(TCompatEventsRecord, StartTime) == 16 &&
              offsetof(TCompatEventsRecord, PrehistTime) == 24 && offsetof(TCompatEventsRecord, StopTime) == 32 &&
              offsetof(TCompatEventsRecord, StopHintID) == 40 && offsetof(TCompatEventsRecord, ForeignKeyLow) == 46 &&
              offsetof(TCompatEventsRecord, ForeignKeyMid) == 50 &&
              offsetof(TCompatEventsRecord, MediaChannels) == 52 &&
              offsetof(TCompatEventsRecord, ForeignKeyHigh) == 62);

struct __attribute__((packed)) TCompatEventDataRecord {
  static constexpr int kTimeCheckOffset = 24;
  uint16_t Crc16 = 0;
  uint16_t Presence = 0;  // bits 0-3 i32, 4-7 i64, 8-9 doubles, 10-11 times, 12-13 texts
  uint8_t Unused1[2] = {};
  TDbeInt48 EventDataID;
  TDbeInt48 EventID;
  TDbeInt48 EventTypeID;
  TStoredDateTime EventDataTime;
  int32_t EventInt32[4] = {};
  int64_t EventInt64[4] = {};
  double EventDouble[2] = {};
  TStoredDateTime EventTime_A;
  TStoredDateTime EventTime_B;
  TCompatReference EventString_A;
  TCompatReference EventString_B;
  uint32_t EventDataLength = 0;
  uint32_t EventDataUnit = 0;
  uint32_t EventDataKind = 0;
  uint8_t Unused2[12] = {};
};
static_assert(sizeof(TCompatEventDataRecord) == 144);
static_assert(
    offsetof(TCompatEventDataRecord, Presence) == 2 && offsetof(TCompatEventDataRecord, EventDataID) == 6 &&
    offsetof(TCompatEventDataRecord, EventID) == 12 && offsetof(TCompatEventDataRecord, EventTypeID) == 18 &&
    offsetof(TCompatEventDataRecord, EventDataTime) == 24 && offsetof(TCompatEventDataRecord, EventInt32) == 32 &&
    offsetof(TCompatEventDataRecord, EventInt64) == 48 && offsetof(TCompatEventDataRecord, EventDouble) == 80 &&
    offsetof(TCompatEventDataRecord, EventTime_A) == 96 && offsetof(TCompatEventDataRecord, EventTime_B) == 104 &&
    offsetof(TCompatEventDataRecord, EventString_A) == 112 && offsetof(TCompatEventDataRecord, EventString_B) == 116 &&
    offsetof(TCompatEventDataRecord, EventDataLength) == 120 &&
    offsetof(TCompatEventDataRecord, EventDataUnit) == 124 && offsetof(TCompatEventDataRecord, EventDataKind) == 128);

struct __attribute__((packed)) TCompatEventTypesRecord {
  static constexpr int kTimeCheckOffset = -1;
  uint16_t Crc16 = 0;
  uint8_t Unused1[2] = {};
  TDbeInt48 EventTypeID;
  uint8_t Unused2[14] = {};
  TCompatReference EventName;
  TCompatReference Description;
};
static_assert(sizeof(TCompatEventTypesRecord) == 32);
static_assert(offsetof(TCompatEventTypesRecord, EventTypeID) == 4 &&
              offsetof(TCompatEventTypesRecord, EventName) == 24 &&
              offsetof(TCompatEventTypesRecord, Description) == 28);

struct __attribute__((packed)) TCompatMediaChannelsRecord {
  static constexpr int kTimeCheckOffset = -1;
  uint16_t Crc16 = 0;
  uint8_t Flags = 0;  // bit 0: PrivacyMaskingMode present
  uint8_t Unused1 = 0;
  TDbeInt48 ChannelID;
  uint8_t PrivacyMaskingMode = 0;
  uint8_t Unused2 = 0;
  TCompatReference DewarpSettings;
  TCompatReference PrivacyMaskingSettings;
  uint32_t GlobalNumber = 0;
  TCompatReference ChannelName;
  TCompatReference Description;
};
static_assert(sizeof(TCompatMediaChannelsRecord) == 32);
static_assert(offsetof(TCompatMediaChannelsRecord, Flags) == 2 &&
              offsetof(TCompatMediaChannelsRecord, ChannelID) == 4 &&
              offsetof(TCompatMediaChannelsRecord, PrivacyMaskingMode) == 10 &&
              offsetof(TCompatMediaChannelsRecord, DewarpSettings) == 12 &&
              offsetof(TCompatMediaChannelsRecord, PrivacyMaskingSettings) == 16 &&
              offsetof(TCompatMediaChannelsRecord, GlobalNumber) == 20 &&
              offsetof(TCompatMediaChannelsRecord, ChannelName) == 24 &&
              offsetof(TCompatMediaChannelsRecord, Description) == 28);

// The record size of an older slot type (0: unknown; the layout has no VCAData).
constexpr uint32_t CompatRecordSize(uint32_t type) {
  switch (type) {
    case kKindSamples:
      return sizeof(TCompatSamplesRecord);
    case kKindEvents:
      return sizeof(TCompatEventsRecord);
    case kKindEventData:
      return sizeof(TCompatEventDataRecord);
    case kKindEventTypes:
      return sizeof(TCompatEventTypesRecord);
    case kKindMediaChannels:
      return sizeof(TCompatMediaChannelsRecord);
    default:
      return 0;
  }
}

}  // namespace MirraneCompatibility
