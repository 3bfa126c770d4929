// A platform bridge for the tests: records every call and raises the
// registered callbacks on request.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bridge/TaviPlavik.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Connection = TaviPlavikConnectionCallback;
using Action = TaviPlavikActionCallback;
using EventStates = TaviPlavikEventStateCallback;
using Warning = TaviPlavikWarningCallback;
using Error = TaviPlavikErrorCallback;

std::mutex g_lock;
std::vector<std::string> g_calls;
void* g_contexts[5] = {};
Connection g_connection = nullptr;
Action g_action = nullptr;
EventStates g_eventStates = nullptr;
Warning g_warning = nullptr;
Error g_error = nullptr;

template <class Fn>
void Register(int slot, const char* what, Fn& target, void* context, Fn callback) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_contexts[slot] = context;
  target = callback;
  g_calls.push_back(std::string(what) + (callback != nullptr ? " set" : " none"));
}

template <class Fn>
Fn Registered(int slot, Fn& target, void*& context) {
  std::lock_guard<std::mutex> lock(g_lock);
  context = g_contexts[slot];
  return target;
}

}  // namespace

EXPORT bool TaviPlavikDistributeAction(const char* server, const void* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.push_back("DistributeAction " + std::string(server != nullptr ? server : "(null)") + " " +
                    std::to_string(buffer != nullptr ? length : -1));
  return true;
}

EXPORT bool TaviPlavikSetConnectionList(const TTaviPlavikServer* servers, int32_t count) {
  std::string call = "SetConnectionList " + std::string(servers == nullptr ? "null" : "list") + " " +
                     std::to_string(count);
  for (int32_t i = 0; servers != nullptr && i < count; ++i) {
    const TTaviPlavikServer& r = servers[i];
    call += std::string(" ") + r.Alias + "|" + r.Host + "|" + r.User + "|" + r.Password;
    for (int32_t w : {r.DeactivateLiveCheck, r.DeactivateEcho, r.Reserved1, r.Reserved2}) call += "|" + std::to_string(w);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.push_back(call);
  return true;
}

EXPORT bool TaviPlavikSetConnectionCallback(void* context, Connection callback) {
  Register(0, "SetConnectionCallback", g_connection, context, callback);
  return true;
}
EXPORT bool TaviPlavikSetActionCallback(void* context, Action callback) {
  Register(1, "SetActionCallback", g_action, context, callback);
  return true;
}
EXPORT bool TaviPlavikSetEventStateCallback(void* context, EventStates callback) {
  Register(2, "SetEventStateCallback", g_eventStates, context, callback);
  return true;
}
EXPORT bool TaviPlavikSetWarningCallback(void* context, Warning callback) {
  Register(3, "SetWarningCallback", g_warning, context, callback);
  return true;
}
EXPORT bool TaviPlavikSetErrorCallback(void* context, Error callback) {
  Register(4, "SetErrorCallback", g_error, context, callback);
  return true;
}

// Test hooks.
EXPORT int32_t FakePlavik_Calls(char* buffer, int32_t capacity) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const std::string& call : g_calls) text += call + "\n";
  }
  if (buffer != nullptr && capacity > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

EXPORT void FakePlavik_Clear() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.clear();
}

EXPORT void FakePlavik_RaiseConnection(const char* server, int32_t state) {
  void* context;
  if (Connection fn = Registered(0, g_connection, context)) fn(context, server, state);
}
EXPORT void FakePlavik_RaiseAction(const char* server, const void* buffer, int32_t length, int32_t flag) {
  void* context;
  if (Action fn = Registered(1, g_action, context)) fn(context, server, buffer, length, flag);
}
EXPORT void FakePlavik_RaiseEventStates(int32_t count, const void* states) {
  void* context;
  if (EventStates fn = Registered(2, g_eventStates, context)) {
    fn(context, count, static_cast<const TTaviPlavikEventState*>(states));
  }
}
EXPORT void FakePlavik_RaiseWarning(int32_t code, const char* text) {
  void* context;
  if (Warning fn = Registered(3, g_warning, context)) fn(context, code, text);
}
EXPORT void FakePlavik_RaiseError(int32_t code, const char* text) {
  void* context;
  if (Error fn = Registered(4, g_error, context)) fn(context, code, text);
}
