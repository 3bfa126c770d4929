/*
 * Computes the backup checksums, each call covering one complete block from its preset. CRC-32
 * walks a shared table, CRC-32C goes through a function pointer that is chosen at load and can be
 * switched later, and CRC-16 uses a table built at compile time.
 */
#include "platform/dbi/backup/checksums.h"

#include <array>
#include <atomic>

#include "framework/base/crc32.h"
#include "framework/base/processor_dispatch.h"

namespace {

namespace routines = Zantor::ProcessorRoutines;

// Chosen once at load: the processor's instruction when it has SSE4.2, else the table.
const routines::Crc32cRoutine kLoadedCrc32c = [] {
  Zantor::InitProcessorDispatch();  // reads the processor's features first
  return routines::HasSse42() ? routines::Accelerated().crc32c : routines::Portable().crc32c;
}();
// Relaxed access is enough, since the pointer publishes no other data.
std::atomic<routines::Crc32cRoutine> g_crc32c{kLoadedCrc32c};

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 8;
    // For i = 1, seven shifts turn 0x0100 into 0x8000, and the eighth gives 0x10000 ^ 0x1021, cut
    // to 0x1021 on storing.
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1;
    table[i] = uint16_t(value);
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table[1] == 0x1021 && kCrc16Table[2] == 0x2042);

}  // namespace

uint32_t BackupCrc32(const void* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  const auto* p = static_cast<const uint8_t*>(data);
  // Crc32Update takes 32-bit lengths.
  while (length > 0) {
    // The register carries over between chunks of at most 1 GiB, so the split does not change the
    // result.
    const uint32_t chunk = length > 0x40000000u ? 0x40000000u : uint32_t(length);
    crc = Zantor::Crc32Update(p, chunk, crc, Zantor::kCrc32Table.data());
    p += chunk;
    length -= chunk;
  }
  return crc;
}

uint32_t BackupCrc32c(const void* data, size_t length) {
  if (length == 0) return 0xFFFFFFFFu;
  return g_crc32c.load(std::memory_order_relaxed)(data, length, 0xFFFFFFFFu);
}

uint16_t BackupCrc16(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = 0;
  // Bytes enter at the low end of the register: 01 alone gives 0x0001, while 01 00 00 gives
  // 0x1021.
  for (size_t i = 0; i < length; ++i) crc = uint16_t(((crc << 8) | p[i]) ^ kCrc16Table[crc >> 8]);
  return crc;
}

void ForceBackupCrc32cTable(bool table) {
  // False restores the load-time choice, which is itself the table on a processor without SSE4.2.
  g_crc32c.store(table ? routines::Portable().crc32c : kLoadedCrc32c, std::memory_order_relaxed);
}

bool BackupCrc32cUsesSse42() { return g_crc32c.load(std::memory_order_relaxed) != routines::Portable().crc32c; }
