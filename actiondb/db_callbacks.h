// What the host hands the engine at start: the action callback through which
// every message goes back to it, and the resolvers that name resources, clients
// and event types for the description table.
#pragma once

#include <cstdint>

// One block of bytes handed to the host.
struct TDB_DataBlock {
  const uint8_t* Data;
  int32_t Size;
};

// answer false: one message in the binary transfer form; true: a query answer.
using TDB_ActionCallback = void (*)(void* context, bool answer, const TDB_DataBlock* block);

// Each fills the zero-terminated name and description (buffers of size bytes,
// handed in empty) and returns false when it cannot.
using TDB_ResourceResolver = bool (*)(void* context, uint8_t kind, int32_t id, char* name, char* description,
                                      int32_t size);
using TDB_ClientResolver = bool (*)(void* context, int32_t id_low, int32_t id_high, char* name, char* description,
                                    int32_t size);
using TDB_EventTypeResolver = bool (*)(void* context, int32_t event_type, char* name, char* description,
                                       int32_t size);

struct TDB_Resolvers {
  void* Context = nullptr;
  TDB_ResourceResolver Resource = nullptr;
  TDB_ClientResolver Client = nullptr;
  TDB_EventTypeResolver EventType = nullptr;
};
