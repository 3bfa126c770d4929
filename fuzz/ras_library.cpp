// The remote-access library of the ras_answers target: every call's result,
// reported size and record come from the fuzz executable (FuzzRasAnswer,
// exported by it). Texts the caller passes are read to their end.
#include <cstddef>
#include <cstdint>

#include "compat/outside/rasapi32/rasapi32.h"
#include "fuzz/ras_answers.h"

#define RAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Reads the whole text, as the library would.
size_t TextLength(const char16_t* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (text[length] != u'\0') ++length;
  }
  return length;
}

}  // namespace

RAS_EXPORT uint32_t RasDialW(RASDIALEXTENSIONS*, const char16_t* phone_book, RASDIALPARAMSW*, uint32_t, void*,
                             RasConnectionHandle* handle) {
  TextLength(phone_book);
  if (handle != nullptr) *handle = reinterpret_cast<RasConnectionHandle>(uintptr_t{1});
  return FuzzRasAnswer(RasCall::Dial, nullptr, 0, nullptr);
}

RAS_EXPORT uint32_t RasHangUpW(RasConnectionHandle) {
  return FuzzRasAnswer(RasCall::HangUp, nullptr, 0, nullptr);
}

RAS_EXPORT uint32_t RasGetErrorStringW(uint32_t, char16_t* buffer, uint32_t characters) {
  return FuzzRasAnswer(RasCall::ErrorString, buffer, buffer ? characters * 2 : 0, nullptr);
}

RAS_EXPORT uint32_t RasGetConnectStatusW(RasConnectionHandle, RASCONNSTATUSW* status) {
  return FuzzRasAnswer(RasCall::ConnectStatus, status, status ? status->dwSize : 0, nullptr);
}

RAS_EXPORT uint32_t RasGetEntryPropertiesW(const char16_t* phone_book, const char16_t* entry, RASENTRYW* record,
                                           uint32_t* entry_size, uint8_t*, uint32_t*) {
  TextLength(phone_book);
  TextLength(entry);
  const uint32_t capacity = record != nullptr && entry_size != nullptr ? *entry_size : 0;
  return FuzzRasAnswer(RasCall::EntryProperties, record, capacity, entry_size);
}

RAS_EXPORT uint32_t RasGetProjectionInfoW(RasConnectionHandle, uint32_t, void* buffer, uint32_t* size) {
  const uint32_t capacity = buffer != nullptr && size != nullptr ? *size : 0;
  return FuzzRasAnswer(RasCall::ProjectionInfo, buffer, capacity, size);
}
