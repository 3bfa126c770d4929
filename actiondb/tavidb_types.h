// Records and callbacks that cross the library's exports (C layout).
#pragma once

#include <cstdint>

extern "C" {

// A block of bytes: the request record of DB_HandleQuery and what the action
// callback receives.
struct DB_DataBlock {
  const void* Data;
  int32_t Length;
};

// (server context, answer flag, block): flag true for a query answer with its
// 12-byte prefix, false for one whole message in binary form. The block is
// valid only during the call.
typedef void (*DB_ActionCallback)(void* context, bool answer, const DB_DataBlock* block);

// Resolvers of names and descriptions (buffers of size bytes, preset empty).
typedef bool (*DB_ResolveResource)(void* context, uint8_t kind, int32_t id, char* name, char* description,
                                   int32_t size);
typedef bool (*DB_ResolveClient)(void* context, int32_t id_low, int32_t id_high, char* name, char* description,
                                 int32_t size);
typedef bool (*DB_ResolveEventType)(void* context, int32_t id, char* name, char* description, int32_t size);
}
