#include "framework/base/command_id.h"

#include <array>

#include "framework/base/exception.h"

namespace Zantor {
namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 8;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
    table[i] = uint16_t(r);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t CommandIdCheckValue(uint32_t id) {
  uint16_t r = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = uint8_t(id >> (8 * i));
    r = uint16_t(((r << 8) | byte) ^ kCrcTable[r >> 8]);
  }
  return r;
}

uint32_t MakeCommandId(uint8_t group, uint32_t command) {
  if (command > 0xFFFFFF) ThrowInvalidParameter("command", "Zantor::MakeCommandId");
  return uint32_t(group) << 24 | command;
}

namespace Client {

void WriteCommandId(Buffer& buffer, uint8_t group, uint32_t command) {
  const uint32_t id = MakeCommandId(group, command);
  uint8_t bytes[kCommandIdSize] = {kCommandIdMarker};
  const uint16_t check = CommandIdCheckValue(id);
  for (int i = 0; i < 4; ++i) bytes[1 + i] = uint8_t(id >> (8 * i));
  bytes[5] = uint8_t(check);
  bytes[6] = uint8_t(check >> 8);
  buffer.Append(bytes, sizeof bytes);
}

bool ReadCommandHeader(Buffer& buffer, uint8_t& group, uint32_t& command) {
  if (buffer.Remaining() < kCommandIdSize) return false;
  const uint8_t* bytes = buffer.Data() + buffer.ReadOffset();
  if (bytes[0] != kCommandIdMarker) return false;
  const uint32_t id = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 |
                      uint32_t(bytes[4]) << 24;
  const uint16_t check = uint16_t(bytes[5] | bytes[6] << 8);
  if (check != CommandIdCheckValue(id)) return false;
  buffer.Skip(kCommandIdSize);
  group = uint8_t(id >> 24);
  command = id & 0xFFFFFF;
  return true;
}

bool ReadCommandId(Buffer& buffer, uint8_t& group, uint32_t& command) {
  if (buffer.ReadRawUInt8() != kCommandIdMarker) return false;
  const uint32_t id = buffer.ReadRawUInt32();
  buffer.ReadRawUInt16();
  group = uint8_t(id >> 24);
  command = id & 0xFFFFFF;
  return true;
}

}  // namespace Client
}  // namespace Zantor
