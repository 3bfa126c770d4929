#include "io/proc_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "base/debug_out.h"
#include "compat/library_loader.h"

namespace {

constexpr const char* kLibraryName = "libTaviProcAPI.so";

TTaviProcApi g_api;
std::mutex g_loadLock;
bool g_loaded = false;

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, static_cast<size_t>(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

// The hook of a failed load: the program's own folder.
void* LoadFromProgramFolder() {
  DebugOutTrace("im hook ....\n");
  DebugOutTrace("Trying to load TAVIPROCAPI.DLL\n");
  const std::string path = ProgramFolder() + kLibraryName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  DebugOutTrace(module != nullptr ? "TAVIPROCAPI.DLL found\n" : "TAVIPROCAPI.DLL NOT FOUND!\n");
  return module;
}

using compat::BindSymbol;

bool BindAll(void* module, TTaviProcApi& api) {
  return BindSymbol(module, "TaviAPI_InterfaceVersion", api.InterfaceVersion) &&
         BindSymbol(module, "TaviAPI_SetOutputToConsole", api.SetOutputToConsole) &&
         BindSymbol(module, "TaviAPI_FreeArray", api.FreeArray) &&
         BindSymbol(module, "TaviAPI_DeviceClient_Create", api.Create) &&
         BindSymbol(module, "TaviAPI_DeviceClient_Destroy", api.Destroy) &&
         BindSymbol(module, "TaviAPI_DeviceClient_SetCBNotification", api.SetCBNotification) &&
         BindSymbol(module, "TaviAPI_DeviceClient_Connect", api.Connect) &&
         BindSymbol(module, "TaviAPI_DeviceClient_Disconnect", api.Disconnect) &&
         BindSymbol(module, "TaviAPI_DeviceClient_ActivateServerPing", api.ActivateServerPing) &&
         BindSymbol(module, "TaviAPI_DeviceClient_SendPing", api.SendPing) &&
         BindSymbol(module, "TaviAPI_DeviceClient_SendMessage", api.SendMessage) &&
         BindSymbol(module, "TaviAPI_DeviceClient_SendQuery", api.SendQuery) &&
         BindSymbol(module, "TaviAPI_DeviceClient_AbortAllQueries", api.AbortAllQueries) &&
         BindSymbol(module, "TaviAPI_DeviceClient_ReadSetup", api.ReadSetup) &&
         BindSymbol(module, "TaviAPI_DeviceClient_SyncTime", api.SyncTime) &&
         BindSymbol(module, "TaviAPI_StartTaviIOUDPThread", api.StartTaviIOUDPThread) &&
         BindSymbol(module, "TaviAPI_StopTaviIOUDPThread", api.StopTaviIOUDPThread);
}

}  // namespace

const TTaviProcApi& ProcApi() { return g_api; }

bool TryToLoadAPIDll() {
  std::lock_guard<std::mutex> guard(g_loadLock);
  DebugOutTrace("TryToLoadAPIDll\n");
  if (g_loaded) return true;
  void* module = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) module = LoadFromProgramFolder();
  TTaviProcApi api;
  if (module == nullptr || !BindAll(module, api)) {
    DebugOutTrace("TAVIPROCAPI.DLL CANNOT BE LOADED\n");
    return false;
  }
  api.InterfaceVersion();
  g_api = api;
  g_loaded = true;
  DebugOutTrace("TAVIPROCAPI.DLL LOADED SUCCESSFULLY\n");
  return true;
}
