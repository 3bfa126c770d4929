// The .set format: the stream form of a TQsmRegistry tree.
//
// A stream is exactly one entry, the root node; there is no header. All integers
// are little-endian.
//
//   entry   := type:uint8  name_length:uint8  name:byte[name_length]  payload
//   payload := node:    child_count:int32  entry[child_count]
//              bool:    1 byte     int8: 1 byte    int16: 2 bytes   int32: 4 bytes
//              int64:   8 bytes
//              date:    milliseconds_of_day:int32  day_number:int32
//              text:    length:uint16  byte[length]
//              bytes:   length:uint16  byte[length]
//
// The children of a node are written sorted by name without regard to case
// (only a-z fold), and no two children of a node share a name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace setfile {

constexpr uint8_t kTypeNode = 0;
constexpr uint8_t kTypeBool = 1;
constexpr uint8_t kTypeInt8 = 2;
constexpr uint8_t kTypeInt16 = 3;
constexpr uint8_t kTypeInt32 = 4;
constexpr uint8_t kTypeInt64 = 5;
constexpr uint8_t kTypeDateTime = 6;
constexpr uint8_t kTypeText = 7;
constexpr uint8_t kTypeBytes = 8;

constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxValueLength = 65535;

// Nodes nest at most this deep below the root; a deeper stream is refused so that
// a crafted file cannot exhaust the reader's stack.
constexpr int kMaxNodeDepth = 64;

// The smallest entry: type, empty name, one payload byte (bool or int8).
constexpr size_t kMinEntrySize = 3;

// The root node of a setup.
constexpr const char* kSetupRootName = "Halcyra Parameters";

// Error texts of EQsmRegistry.
constexpr const char* kErrorNodeExpected = "Node expected in registry!";
constexpr const char* kErrorInvalidRootName = "Invalid root name in registry!";
constexpr const char* kErrorUnknownType = "Unknown type in registry.";
constexpr const char* kErrorWrite = "Registry stream write error.";
constexpr const char* kErrorRead = "Registry stream read error.";

}  // namespace setfile
