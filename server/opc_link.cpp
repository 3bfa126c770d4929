// The program's link to the OPC server library: fills the server's OPC calls
// with the library's exports when the program starts.

#include <limits.h>
#include <unistd.h>

#include <string>

#include "opc/include/taviopc.h"
#include "server/opc_calls.h"

namespace {

// The program's own absolute path (the command line COM would start).
std::string ProgramPath(const char* given) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<size_t>(length));
  return given != nullptr ? given : "";
}

bool Register(const char* program_path) {
  OPCRegisterServer(ProgramPath(program_path).c_str());
  return true;
}

bool Unregister(const char* program_path) {
  OPCUnregisterServer(ProgramPath(program_path).c_str());
  return true;
}

void SetVerbosity(int32_t level) { OPCSetVerbosityLevel(static_cast<uint32_t>(level)); }

const bool g_linked = [] {
  g_OPCServerCalls.PrepareConsoleMode = &OPCPrepareConsoleMode;
  g_OPCServerCalls.RegisterServer = &Register;
  g_OPCServerCalls.UnregisterServer = &Unregister;
  g_OPCServerCalls.SetVerbosityLevel = &SetVerbosity;
  g_OPCServerCalls.StartServer = &OPCStartServer;
  g_OPCServerCalls.StopServer = &OPCStopServer;
  g_OPCServerCalls.NewSetupData = &OPCNewSetupData;
  g_OPCServerCalls.NewCommand = &OPCNewCommand;
  return true;
}();

}  // namespace
