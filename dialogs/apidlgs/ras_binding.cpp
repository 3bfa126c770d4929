#include "dialogs/apidlgs/ras_binding.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug_out.h"
#include "compat/library_loader.h"
#include "dialogs/apidlgs/dial_up_connection.h"

namespace {

constexpr char kLibraryFile[] = "librasapi32.so";

std::mutex g_bindLock;
TRasApi g_api;
bool g_bound = false;

bool BindAll(void* module, TRasApi& api) {
  return compat::BindSymbol(module, "RasCreatePhonebookEntryA", api.CreatePhonebookEntry) &&
         compat::BindSymbol(module, "RasDialA", api.Dial) &&
         compat::BindSymbol(module, "RasEditPhonebookEntryA", api.EditPhonebookEntry) &&
         compat::BindSymbol(module, "RasEnumConnectionsA", api.EnumConnections) &&
         compat::BindSymbol(module, "RasEnumEntriesA", api.EnumEntries) &&
         compat::BindSymbol(module, "RasGetConnectStatusA", api.GetConnectStatus) &&
         compat::BindSymbol(module, "RasGetEntryDialParamsA", api.GetEntryDialParams) &&
         compat::BindSymbol(module, "RasGetErrorStringA", api.GetErrorString) &&
         compat::BindSymbol(module, "RasHangUpA", api.HangUp) &&
         compat::BindSymbol(module, "RasSetEntryDialParamsA", api.SetEntryDialParams);
}

// The debugger output: standard error, whatever the log levels.
void DebuggerOutput(const char* line) {
  std::fputs(line, stderr);
  std::fflush(stderr);
}

}  // namespace

const TRasApi& Ras() {
  std::lock_guard<std::mutex> guard(g_bindLock);
  if (!g_bound) {
    TRasApi api;
    if (compat::LoadBoundLibrary(kLibraryFile, [&api](void* module) { return BindAll(module, api); }) == nullptr)
      throw ERasNotLoaded(std::string(kLibraryFile) + " cannot be bound");
    g_api = api;
    g_bound = true;
  }
  return g_api;
}

bool TryToLoadRASDll() {
  DebuggerOutput("TryToLoadRASDll\n");
  try {
    Ras().HangUp(nullptr);
  } catch (const ERasNotLoaded&) {
    DebuggerOutput("RASAPI32.DLL CANNOT BE LOADED\n");
    return false;
  }
  DebuggerOutput("RASAPI32.DLL LOADED SUCCESSFULLY\n");
  return true;
}

bool CheckRasAvailable() {
  const bool available = TryToLoadRASDll();
  DebugOutNotice(available ? "Alles klar...\n" : "Shit...\n");
  return available;
}

std::string RasErrorText(uint32_t code, uint32_t characters) {
  std::vector<char> buffer(characters + 1, '\0');
  if (Ras().GetErrorString(code, buffer.data(), characters) != 0) return {};
  return std::string(buffer.data());
}
