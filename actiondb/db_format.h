// On-disk constants of the action database file "TaviDB.mdb".
//
// File layout (all integers little-endian):
//   0 .. 4095                 header page (below)
//   4096 .. 4096+S-1          setup storage area of S bytes (two slots, see registry_storage.h)
//   page area offset ..       page count x page size bytes of table pages (see tab_page_header.h)
//
// Header page:
//   0  magic "MDB1"            4  header size 4096         8  CRC of bytes 12..4095
//   12 creation ms of day      16 creation day number      20, 24 reserved (0)
//   28 format version          32 page size                36 page count
//   40 setup area offset (i64) 48 setup area size          52 page area offset (i64)
//   60 ring mode (byte)        61..4095 reserved (0)
#pragma once

#include <cstdint>

namespace tavidb {

constexpr int32_t kBlockSize = 4096;
constexpr int32_t kHeaderSize = 4096;

// Header page.
constexpr uint32_t kFileMagic = 0x3142444D;  // "MDB1"
constexpr uint32_t kFormatVersion = 0x00010002;
constexpr int32_t kCreatePageSize = 0x20000;
constexpr int64_t kCreateSetupAreaOffset = 4096;
constexpr int32_t kCreateSetupAreaSize = 0x2000000;
constexpr int64_t kCreatePageAreaOffset = 0x2001000;
constexpr int32_t kCreateMinPages = 16;

constexpr int kHdrMagic = 0;
constexpr int kHdrSize = 4;
constexpr int kHdrCrc = 8;
constexpr int kHdrCrcStart = 12;
constexpr int kHdrCreationMs = 12;
constexpr int kHdrCreationDay = 16;
constexpr int kHdrReserved20 = 20;
constexpr int kHdrReserved24 = 24;
constexpr int kHdrVersion = 28;
constexpr int kHdrPageSize = 32;
constexpr int kHdrPageCount = 36;
constexpr int kHdrSetupOffset = 40;
constexpr int kHdrSetupSize = 48;
constexpr int kHdrPageAreaOffset = 52;
constexpr int kHdrRingMode = 60;

// Table page header.
constexpr uint32_t kPageMagic = 0x31424154;  // "TAB1"
constexpr int kPageKind = 12;
constexpr int kPageRecordSize = 16;
constexpr int kPageRecordCount = 20;
constexpr int kPageBlobEnd = 24;
// Reserved bytes the engine uses: the highest key its table may have handed out
// when the header was written (int64), so that keys are never issued twice
// across a restart.
constexpr int kPageKeyMark = 32;
constexpr int kPageDeletedMarks = 96;
constexpr int kPageDeletedBytes = 2000;
constexpr int32_t kPageDeletedBits = 16000;

// Setup storage slot header.
constexpr uint32_t kSlotMagic = 0x31474552;  // "REG1"
constexpr int kSlotDataLength = 12;
constexpr int kSlotSequence = 16;
// Bytes the format keeps zero; used for a CRC over the slot's data. A slot whose
// flags are zero was written without it and is taken as it is.
constexpr int kSlotFlags = 24;
constexpr int kSlotDataCrc = 28;
constexpr uint32_t kSlotFlagDataCrc = 1;

}  // namespace tavidb

// Table kinds (one byte in each page header and in the page map).
enum DBID_Table : uint8_t {
  DBID_None = 0,
  DBID_Data = 1,
  DBID_Desc = 2,
  DBID_Actions = 3,
  DBID_AlarmActions = 4,
  DBID_Alarm = 5,
};
