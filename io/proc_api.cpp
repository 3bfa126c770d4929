#include "io/proc_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "base/debug_out.h"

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

template <class Fn>
bool Bind(void* module, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(module, name));
  return fn != nullptr;
}

bool BindAll(void* module, TTaviProcApi& api) {
  return Bind(module, api.InterfaceVersion, "TaviAPI_InterfaceVersion") &&
         Bind(module, api.SetOutputToConsole, "TaviAPI_SetOutputToConsole") &&
         Bind(module, api.FreeArray, "TaviAPI_FreeArray") && Bind(module, api.Create, "TaviAPI_DeviceClient_Create") &&
         Bind(module, api.Destroy, "TaviAPI_DeviceClient_Destroy") &&
         Bind(module, api.SetCBNotification, "TaviAPI_DeviceClient_SetCBNotification") &&
         Bind(module, api.Connect, "TaviAPI_DeviceClient_Connect") &&
         Bind(module, api.Disconnect, "TaviAPI_DeviceClient_Disconnect") &&
         Bind(module, api.ActivateServerPing, "TaviAPI_DeviceClient_ActivateServerPing") &&
         Bind(module, api.SendPing, "TaviAPI_DeviceClient_SendPing") &&
         Bind(module, api.SendMessage, "TaviAPI_DeviceClient_SendMessage") &&
         Bind(module, api.SendQuery, "TaviAPI_DeviceClient_SendQuery") &&
         Bind(module, api.AbortAllQueries, "TaviAPI_DeviceClient_AbortAllQueries") &&
         Bind(module, api.ReadSetup, "TaviAPI_DeviceClient_ReadSetup") &&
         Bind(module, api.SyncTime, "TaviAPI_DeviceClient_SyncTime") &&
         Bind(module, api.StartTaviIOUDPThread, "TaviAPI_StartTaviIOUDPThread") &&
         Bind(module, api.StopTaviIOUDPThread, "TaviAPI_StopTaviIOUDPThread");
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
