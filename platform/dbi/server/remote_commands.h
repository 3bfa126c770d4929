#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/base/buffer.h"
#include "platform/dbi/include/PlxDBI.h"

// The platform server's commands of group 1, which the remote server sends
// on its logged-in connection. Requests are raw little-endian values and
// tagged texts; remote_answers.h states the answers.

inline constexpr uint8_t kServerCommandGroup = 1;

enum ServerCommand : uint32_t {
  kPingCommand = 0,
  kDateTimeInfoCommand = 1,
  kDbeFileOperationCommand = 4,
  kRingBufferStatisticsExCommand = 6,
  kRecordQueryCommand = 7,
  kDirectoryAccessCommand = 8,
  kArchiveLevelCommand = 9,
  kMediaChannelStatisticsCommand = 10,
  kLocalMachineInfoCommand = 11,
  kLocalMachineDataCommand = 12,
  kStoreVcaDataCommand = 14,
  kServerInfoCommand = 103,
  kRingBufferStatisticsCommand = 106,
  kTransferOpenCommand = 900,
  kTransferCloseCommand = 901,
  kTransferDigestCommand = 902,
  kTransferBlockCommand = 903,
  kFileGroupOperationCommand = 904,
};

// Servers from this command version on have the extended ring-buffer
// statistics and the VCA data store.
inline constexpr int32_t kCommandVersion304 = 304;

inline constexpr int32_t kPingLimit = 4194304;
inline constexpr int32_t kLocalMachineDataLimit = 262144;

// A batch of the VCA data store: `count` items from item `first`, its
// request sized for 256 bytes per item.
struct VcaBatch {
  size_t first;
  size_t count;
  uint32_t capacity;
};
inline constexpr size_t kVcaBatchLimit = 128;
inline constexpr uint32_t kVcaBytesPerItem = 256;
std::vector<VcaBatch> VcaBatches(size_t count);

// Item of a VCA batch request: int32 x 3 (at 4), int64 DataTime, int64
// ChannelID, int64 x 2 (at 32), 32 bytes (at 48), int64 x 4 (at 80), four
// int64 zeros, uint8 1 and a tagged ANSI text when the item has a text (else
// uint8 0). The text: encoding 0 the item's 8-bit text, 1 its UTF-16 text
// as UTF-8, any other the empty text.
void WriteVcaItem(Zantor::Buffer& request, const TPlxVCAData& item, uint8_t text_encoding);

// The copy of an archive level item that goes to the server: with the flag
// the level byte becomes 255; else a level value of 0 takes the level byte;
// else a level byte of 0 takes the level value's low byte.
TDbeSetArchiveLevelDesc AdjustedArchiveLevel(const TDbeSetArchiveLevelDesc& item);
