// The calls the server makes into the in-process OPC server. They are set when
// the OPC server library is part of the program; until then each call does
// nothing (and the registration calls succeed).
#pragma once

#include <cstdint>

#include "opc/include/taviopc.h"

struct TOPCServerCalls {
  void (*PrepareConsoleMode)() = nullptr;
  bool (*RegisterServer)(const char* program_path) = nullptr;
  bool (*UnregisterServer)(const char* program_path) = nullptr;
  void (*SetVerbosityLevel)(int32_t level) = nullptr;
  void (*StartServer)(const OPCServerCallbacks* callbacks) = nullptr;
  void (*StopServer)() = nullptr;
  void (*NewSetupData)(const TTaviOPCSetupPlain* setup) = nullptr;
  void (*NewCommand)(const uint32_t* key, const int32_t* value) = nullptr;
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
inline void CallOPCStartServer(const OPCServerCallbacks* callbacks) {
  if (g_OPCServerCalls.StartServer) g_OPCServerCalls.StartServer(callbacks);
}
inline void CallOPCStopServer() {
  if (g_OPCServerCalls.StopServer) g_OPCServerCalls.StopServer();
}
inline void CallOPCNewSetupData(const TTaviOPCSetupPlain* setup) {
  if (g_OPCServerCalls.NewSetupData) g_OPCServerCalls.NewSetupData(setup);
}
// Key {resource number, item code}, value {value, qualifier}.
inline void CallOPCNewCommand(const uint32_t* key, const int32_t* value) {
  if (g_OPCServerCalls.NewCommand) g_OPCServerCalls.NewCommand(key, value);
}
