// The calls the server makes into the in-process OPC server. They are set when
// the OPC server library is part of the program; until then each call does
// nothing (and the registration calls succeed).
#pragma once

#include <cstdint>

struct TOPCServerCalls {
  void (*PrepareConsoleMode)() = nullptr;
  bool (*RegisterServer)(const char* program_path) = nullptr;
  bool (*UnregisterServer)(const char* program_path) = nullptr;
  void (*SetVerbosityLevel)(int32_t level) = nullptr;
};

extern TOPCServerCalls g_OPCServerCalls;

inline void CallOPCPrepareConsoleMode() {
  if (g_OPCServerCalls.PrepareConsoleMode) g_OPCServerCalls.PrepareConsoleMode();
}
inline bool CallOPCRegisterServer(const char* program_path) {
  return g_OPCServerCalls.RegisterServer ? g_OPCServerCalls.RegisterServer(program_path) : true;
}
inline bool CallOPCUnregisterServer(const char* program_path) {
  return g_OPCServerCalls.UnregisterServer ? g_OPCServerCalls.UnregisterServer(program_path) : true;
}
inline void CallOPCSetVerbosityLevel(int32_t level) {
  if (g_OPCServerCalls.SetVerbosityLevel) g_OPCServerCalls.SetVerbosityLevel(level);
}
