#include "framework/base/crc32.h"

#include <endian.h>
#include <zlib.h>

#include <cstring>

#include "framework/base/processor_dispatch.h"

namespace Zantor {

namespace {

constexpr std::array<uint32_t, 256> MakeTable(uint32_t polynomial) {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ polynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

// slices[k][i]: the running value after byte i followed by k zero bytes.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeSlices(const std::array<uint32_t, 256>& base) {
  SliceTables slices{};
  slices[0] = base;
  for (size_t k = 1; k < 8; ++k) {
    for (size_t i = 0; i < 256; ++i) slices[k][i] = (slices[k - 1][i] >> 8) ^ base[slices[k - 1][i] & 0xFF];
  }
  return slices;
}

uint32_t ByteSteps(const uint8_t* p, size_t length, uint32_t crc, const uint32_t* table) {
  while (length-- > 0) crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  return crc;
}

}  // namespace

constexpr std::array<uint32_t, 256> kCrc32Table = MakeTable(0xEDB88320u);
constexpr std::array<uint32_t, 256> kCrc32cTable = MakeTable(0x82F63B78u);

namespace {

constexpr SliceTables kCrc32cSlices = MakeSlices(kCrc32cTable);

}  // namespace

uint32_t Crc32Update(const void* data, uint32_t length, uint32_t crc, const uint32_t* table) {
  if (length == 0) return crc;  // zlib answers a null pointer with its start value
  if (table == kCrc32Table.data()) {
    return ~uint32_t(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
  }
  if (table == kCrc32cTable.data()) return Crc32c(data, length, crc);
  return ByteSteps(static_cast<const uint8_t*>(data), length, crc, table);
}

uint32_t Crc32cSliced(const void* data, size_t length, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  const SliceTables& t = kCrc32cSlices;
  for (; length >= 8; length -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    word = le64toh(word) ^ crc;
    crc = t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^ t[4][(word >> 24) & 0xFF] ^
          t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^ t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56];
  }
  return ByteSteps(p, length, crc, kCrc32cTable.data());
}

}  // namespace Zantor
