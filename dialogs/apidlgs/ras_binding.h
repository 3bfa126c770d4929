// The remote-access library ("librasapi32.so" in HALCYRA_LIB_DIR, else beside
// the program), bound at its first use: the ten calls of the dial-up links.
// While it cannot be bound, every use throws ERasNotLoaded and the next use
// tries again.
#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "compat/outside/rasapi32/rasapi32.h"

class ERasNotLoaded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TRasApi {
  decltype(&::RasCreatePhonebookEntryA) CreatePhonebookEntry = nullptr;
  decltype(&::RasDialA) Dial = nullptr;
  decltype(&::RasEditPhonebookEntryA) EditPhonebookEntry = nullptr;
  decltype(&::RasEnumConnectionsA) EnumConnections = nullptr;
  decltype(&::RasEnumEntriesA) EnumEntries = nullptr;
  decltype(&::RasGetConnectStatusA) GetConnectStatus = nullptr;
  decltype(&::RasGetEntryDialParamsA) GetEntryDialParams = nullptr;
  decltype(&::RasGetErrorStringA) GetErrorString = nullptr;
  decltype(&::RasHangUpA) HangUp = nullptr;
  decltype(&::RasSetEntryDialParamsA) SetEntryDialParams = nullptr;
};

// The bound calls; throws ERasNotLoaded when the library or one of them is missing.
const TRasApi& Ras();

// Binds the library by a hang-up of no link; writes "TryToLoadRASDll" and the
// outcome to the debugger output (standard error).
bool TryToLoadRASDll();

// RAS's text for an error code in a buffer of that many characters; empty
// when it has none.
std::string RasErrorText(uint32_t code, uint32_t characters);

// A record's text field up to its end or terminating zero.
template <size_t N>
std::string RasFieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Sets a record's text field, cut to fit with its terminating zero.
template <size_t N>
void SetRasField(char (&field)[N], const std::string& text) {
  const size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}
