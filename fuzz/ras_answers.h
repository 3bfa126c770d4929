// Between the ras_answers target and its remote-access library: the library
// asks the executable for each call's result and for the bytes of its record.
#pragma once

#include <cstdint>

enum class RasCall : int32_t {
  Dial,
  HangUp,
  ErrorString,
  ConnectStatus,
  EntryProperties,
  ProjectionInfo,
};

// The call's result. A size the call reports goes to *size (when given); a
// record the caller says holds `capacity` bytes is filled.
extern "C" uint32_t FuzzRasAnswer(RasCall call, void* record, uint32_t capacity, uint32_t* size);
