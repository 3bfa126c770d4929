#pragma once

#include <cstdint>

#include "framework/base/buffer.h"

// The command id that opens every request buffer (little-endian):
//   0x66, uint32 id = group << 24 | command, uint16 check value of the 4 id bytes.
// The check value is the CRC-16 remainder (polynomial 0x1021, register 0) of
// the id bytes, least significant first, without augmentation.

namespace Zantor {

inline constexpr uint8_t kCommandIdMarker = 0x66;
inline constexpr uint32_t kCommandIdSize = 7;

uint16_t CommandIdCheckValue(uint32_t id);
// group << 24 | command; a command above 24 bits raises the invalid-parameter error.
uint32_t MakeCommandId(uint8_t group, uint32_t command);

namespace Client {

// Appends the 7 id bytes.
void WriteCommandId(Buffer& buffer, uint8_t group, uint32_t command);
// Reads the 7 id bytes at the read position; false (nothing consumed) when
// fewer are left, the marker is not 0x66 or the check value differs.
bool ReadCommandHeader(Buffer& buffer, uint8_t& group, uint32_t& command);
// Reads the marker byte; after 0x66 the id and the check value, which is
// skipped unchecked. False (the marker byte consumed) for another marker;
// fewer bytes raise "read failed - not enough bytes in buffer".
bool ReadCommandId(Buffer& buffer, uint8_t& group, uint32_t& command);

}  // namespace Client
}  // namespace Zantor
