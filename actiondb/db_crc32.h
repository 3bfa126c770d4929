// CRC-32 of the database file's header checks: the reflected CRC-32 (polynomial
// 0xEDB88320) started at 0xFFFFFFFF and not complemented at the end, so it equals
// the complement of the common CRC-32 of the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavidb {

constexpr uint32_t kCrcStart = 0xFFFFFFFF;

// Continues crc over bytes; start with kCrcStart.
uint32_t DB_Crc32(const void* bytes, size_t count, uint32_t crc = kCrcStart);

// The 4096-byte headers of the file (header page, slot headers, table pages)
// share one frame: magic at 0, header size 4096 at 4, CRC of bytes 12..4095 at 8.
bool DB_HeaderValid(const uint8_t* header, uint32_t magic);
// Writes magic, header size and CRC into the frame.
void DB_HeaderSeal(uint8_t* header, uint32_t magic);

}  // namespace tavidb
