#include "actiondb/db_crc32.h"

#include <zlib.h>

#include <algorithm>

#include "actiondb/db_bytes.h"

namespace tavidb {

uint32_t DB_Crc32(const void* bytes, size_t count, uint32_t crc) {
  // zlib's CRC-32 complements before and after; this one does neither.
  const auto* p = static_cast<const Bytef*>(bytes);
  uLong c = ~crc & 0xFFFFFFFFu;
  while (count > 0) {
    auto n = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
    c = ::crc32(c, p, n);
    p += n;
    count -= n;
  }
  return ~uint32_t(c);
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
