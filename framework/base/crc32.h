#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Table-driven reflected CRC-32. Callers start with 0xFFFFFFFF, chain pieces by
// passing the previous result and store the running value without a final
// inversion.

namespace Zantor {

extern const std::array<uint32_t, 256> kCrc32Table;   // polynomial 0xEDB88320
extern const std::array<uint32_t, 256> kCrc32cTable;  // polynomial 0x82F63B78 (Castagnoli)

// The same value as one table step per byte. The two tables above take the
// fast routes: zlib's crc32 for kCrc32Table (its running value is the
// complement of ours), the switched CRC-32C routine for kCrc32cTable; any
// other table takes the byte steps.
uint32_t Crc32Update(const void* data, uint32_t length, uint32_t crc, const uint32_t* table);

// CRC-32C eight bytes per step over eight derived tables (the portable routine
// of the processor dispatch).
uint32_t Crc32cSliced(const void* data, size_t length, uint32_t crc);

}  // namespace Zantor
