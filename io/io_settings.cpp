#include "io/io_settings.h"

#include <mutex>
#include <new>

#include "base/format_string.h"
#include "base/registry_values.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr const char* kDefaultDevicePassword = "kkttpprrzzwwqqookkttpprrzzwwqqoo";
constexpr int32_t kGroupProgram = 10000;
constexpr int32_t kGroupBus = 11000;
constexpr uint32_t kNameBuffer = 255;

std::mutex g_defaultsLock;
std::string g_defaultServer = "localhost";
std::string g_defaultClient = "TaviIO_01";

void LoadDefault(const char* value, std::string& fallback) {
  const std::string key = ConnectionRegistryKey();
  char buffer[kNameBuffer] = {};
  if (ReadRegistryString(key.c_str(), value, buffer, sizeof buffer)) {
    std::lock_guard<std::mutex> guard(g_defaultsLock);
    fallback = buffer;
    return;
  }
  std::string current;
  {
    std::lock_guard<std::mutex> guard(g_defaultsLock);
    current = fallback;
  }
  DeleteRegistryValue(key.c_str(), value);
  WriteRegistryString(key.c_str(), value, current.c_str());
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

CAction* Report(bool error, int32_t group, int32_t number, const char* format, const char* a, const char* b) {
  char text[2048];
  FormatString(text, sizeof text, format, Text(a), Text(b));
  if (error) return new (std::nothrow) CActSystemError(0, group, number, text);
  return new (std::nothrow) CActSystemWarning(0, group, number, text);
}

}  // namespace

std::string ConnectionRegistryKey() { return std::string(GetProductRegistryRoot()) + "TaviIO\\Connection\\"; }
std::string SettingsRegistryKey() { return std::string(GetProductRegistryRoot()) + "TaviIO\\Settings"; }

std::string DefaultServerName() {
  std::lock_guard<std::mutex> guard(g_defaultsLock);
  return g_defaultServer;
}

std::string DefaultClientName() {
  std::lock_guard<std::mutex> guard(g_defaultsLock);
  return g_defaultClient;
}

void LoadConnectionDefaults() {
  LoadDefault("Servername", g_defaultServer);
  LoadDefault("Devicename", g_defaultClient);
}

std::string DevicePassword() {
  char buffer[kNameBuffer] = {};
  if (ReadRegistryString(ConnectionRegistryKey().c_str(), "DevicePassword", buffer, sizeof buffer)) return buffer;
  return kDefaultDevicePassword;
}

CAction* MakeSetupOpenFileError(const char* client, const char* file) {
  return Report(true, kGroupProgram, 1, "TaviIO '%s' read setup: Could not open temporary file %s", client, file);
}
CAction* MakeSetupReceiveError(const char* client) {
  return Report(true, kGroupProgram, 2, "TaviIO '%s' read setup: Could not receive setup data", client, nullptr);
}
CAction* MakeSetupReadError(const char* client) {
  return Report(true, kGroupProgram, 3, "TaviIO '%s' read setup: Could not read setup data", client, nullptr);
}
CAction* MakeInterfaceStartError(const char* interface, const char* failure) {
  return Report(true, kGroupProgram, 11, "TaviIO: Start of interface '%s' failed with message '%s'", interface,
                failure);
}
CAction* MakeInterfaceLostError(const char* interface) {
  return Report(true, kGroupProgram, 12, "TaviIO: interface '%s' lost", interface, nullptr);
}
CAction* MakeInterfaceReattachedWarning(const char* interface) {
  return Report(false, kGroupProgram, 13, "TaviIO: interface '%s' reattached", interface, nullptr);
}
CAction* MakeQltNotAttachedError(const char* interface) {
  return Report(true, kGroupProgram, 14, "TaviIO: QLT interface '%s' is not connected to video matrix", interface,
                nullptr);
}
CAction* MakeBusInitError(const char* text) { return Report(true, kGroupBus, 1, "Phoenix bus init: %s", text, nullptr); }
CAction* MakeBusSetupError(const char* text) {
  return Report(true, kGroupBus, 2, "Phoenix bus setup: %s", text, nullptr);
}
CAction* MakeBusStartError(const char* text) { return Report(true, kGroupBus, 3, "Phoenix bus start: %s", text, nullptr); }
CAction* MakeBusStoppedError(const char* text) {
  return Report(true, kGroupBus, 6, "Phoenix bus stopped: %s", text, nullptr);
}
