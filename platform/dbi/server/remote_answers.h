#pragma once

#include <cstdint>
#include <span>

#include "framework/base/buffer.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/item_callback.h"

// The answers of the platform server's commands of group 1, read after their
// status byte. All values raw and little-endian:
//   ping (0)               the request's int32 values, nothing more
//   sized record (1, 103)  uint32 m (at least 4), then m - 4 bytes
//   directory access (8)   int32 x 4
//   file operation (4)     48 bytes, uint32 count, per item: int32, int64 x 3,
//                          16 bytes, uint8 x 4, int32 x 4, four tagged wide texts
//   ring buffers (106, 6)  int32 x 3, int64, uint32 count, count items of 24
//                          bytes (command 106) or 48 bytes (command 6)
//   media channels (10)    int64, uint32 count, count items of 168 bytes
//   record query (7)       uint32 count, per record uint32 s (at least 4) and
//                          s - 4 bytes
//   VCA results (14)       uint32 k, k x int64
// Item counts come from the server: items are read one by one until the
// count is reached, and a short answer raises the framework's buffer error
// "read failed - not enough bytes in buffer" after the items before it.

inline constexpr uint32_t kRecordQueryItemLimit = 1672;
// A VCA item's result is written back only into items of at least this size.
inline constexpr uint32_t kVcaResultItemSize = 120;

enum class RingBufferItems {
  kBasic,     // 24-byte items handed out as they came
  kExtended,  // 48-byte items handed out as they came
  kWidened,   // 24-byte items handed out as 48-byte ones
};

// Exactly the values `count` down to 1, else EDBI 1005 "Data error in ping
// command." with the code `size`.
void CheckPingEcho(Zantor::Buffer& answer, uint32_t count, int32_t size);

// `record` begins with its uint32 size s (above 4). The bytes after it
// become zero, then the size min(s, m) and m's bytes after the size field up
// to it. Nothing changes when the answer is short or m is below 4.
void ReadSizedRecord(Zantor::Buffer& answer, void* record);

// The four results, written only when all of them were read.
void ReadDirectoryResults(Zantor::Buffer& answer, TPlxDirectoryAccess& record);

// The result (when given) and each item; the texts must be wide texts, else
// "ReadString(WStringPtr) failed - type mismatch".
void ReadFileOperationAnswer(Zantor::Buffer& answer, TPlxFileOperationResult* result,
                             const TPlxStatisticsCallback& callback);

// The four values (each out when given), then the items.
void ReadRingBufferAnswer(Zantor::Buffer& answer, int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                          const TPlxStatisticsCallback& callback, RingBufferItems items);
TPlxRingBufferStatisticsEx WidenRingBufferItem(const TPlxRingBufferStatistics& item);
// Bit v for every value 0 <= v < 64 of the list; -1 for an empty or null list.
int64_t RingBufferListMask(int32_t count, const int32_t* list);

void ReadMediaChannelAnswer(Zantor::Buffer& answer, int64_t* out, const TPlxStatisticsCallback& callback);

// Each record cut to kRecordQueryItemLimit bytes, its size field holding its
// size; the bytes beyond are skipped.
void ReadRecordQueryAnswer(Zantor::Buffer& answer, const TPlxStatisticsCallback& callback);

// The first min(k, items) results into the items' Result, in order; items
// below kVcaResultItemSize bytes take their result's place and are not written.
void ReadVcaResults(Zantor::Buffer& answer, std::span<TPlxVCAData* const> items);
