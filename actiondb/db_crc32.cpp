#include "actiondb/db_crc32.h"

#include <array>

#include "actiondb/db_bytes.h"

namespace tavidb {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t DB_Crc32(const void* bytes, size_t count, uint32_t crc) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

bool DB_HeaderValid(const uint8_t* header, uint32_t magic) {
  return GetU32(header) == magic && GetI32(header + 4) == 4096 && GetU32(header + 8) == DB_Crc32(header + 12, 4084);
}

void DB_HeaderSeal(uint8_t* header, uint32_t magic) {
  PutU32(header, magic);
  PutI32(header + 4, 4096);
  PutU32(header + 8, DB_Crc32(header + 12, 4084));
}

}  // namespace tavidb
