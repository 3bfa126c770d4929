#include "framework/comm/socket_settings.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "compat/socket_errors.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "framework/base/registry.h"
#include "framework/base/text_format.h"

namespace Zantor {

namespace {

SocketSettings g_settings;
std::atomic<int32_t> g_read_count{0};
bool g_tcp_ack_disabled = false;

void Line(const std::string& text) {
  OutputDebugText(text + "\r\n");
}

// A value counts when it is stored in exactly 4 bytes and is not zero.
bool ReadSetting(const TRegKey& key, const char* name, uint32_t& out) {
  std::string data;
  if (key.Query(name, data) == 0 || data.size() != 4) return false;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(data[i]);
  if (value == 0) return false;
  out = value;
  return true;
}

std::string DefaultsText(const char* head) {
  return Text::Format(head, g_settings.keep_alive_timeout_ms, g_settings.keep_alive_retry_timeout_ms,
                      g_settings.force_keep_alive_settings, g_settings.disable_keep_alive);
}

int Seconds(uint32_t milliseconds) {
  const uint64_t seconds = (static_cast<uint64_t>(milliseconds) + 999) / 1000;
  return seconds < 1 ? 1 : seconds > INT32_MAX ? INT32_MAX : static_cast<int>(seconds);
}

// One value of the socket key, read on its own.
bool ReadSocketKeyValue(const char* name, uint32_t& out) {
  const TWindowsRegistry registry(kLocalMachine, std::string_view(ReadSocketConfigFromWindowsRegistry::kKeyPath),
                                  kKeyRead | kKeyWow64_64Key);
  if (!registry.IsOpen()) return false;
  const TRegKey key(registry.Handle(), std::string_view(), registry.Access(), false);
  return ReadSetting(key, name, out);
}

const bool g_ack_read = [] {
  uint32_t value = 0;
  if (ReadSocketKeyValue("DisableTcpAck", value)) {
    Line("TCP ACKNOWLEDGES ON SEND() DISABLED");
    g_tcp_ack_disabled = true;
  }
  return true;
}();

}  // namespace

void ReadSocketConfigFromWindowsRegistry::Read() {
  if (g_read_count.load() > 0) return;
  if (g_read_count.fetch_add(1) + 1 > 1) return;
  try {
    const TWindowsRegistry registry(kLocalMachine, std::string_view(kKeyPath), kKeyRead | kKeyWow64_64Key);
    if (!registry.IsOpen()) return;
    const TRegKey key(registry.Handle(), std::string_view(), registry.Access(), false);
    Line("Opened quandrel zantor key");
    uint32_t value = 0;
    if (ReadSetting(key, "WaitForAsyncOperationsCompleted", value)) {
      g_settings.wait_for_async_operations = value;
      Line("Wait for asynchronous operations activated");
      std::string data;
      const uint32_t type = key.Query("WaitForAsyncOperationsCompletedTimoutInMS", data);
      if (type == 0 || data.size() == 4) {
        Line("Using timeout values for asynchronous operations");
        if (type != 0) {
          uint32_t timeout = 0;
          for (int i = 3; i >= 0; --i) timeout = (timeout << 8) | static_cast<uint8_t>(data[i]);
          g_settings.wait_for_async_operations_timeout_ms = timeout;
        }
      }
    }
    const struct {
      const char* name;
      uint32_t* target;
      const char* text;
    } values[] = {
        {"KeepAliveTimeoutMs", &g_settings.keep_alive_timeout_ms,
         "Zantor keep alive settings changed: KeepAliveTimeoutMs = {0}"},
        {"KeepAliveRetryTimeoutMs", &g_settings.keep_alive_retry_timeout_ms,
         "Zantor keep alive settings changed: KeepAliveRetryTimeout = {0}"},
        {"ForceKeepAliveSettings", &g_settings.force_keep_alive_settings,
         "Zantor keep alive settings changed: ForceKeepAliveSettings = {0}"},
        {"DisableKeepAlive", &g_settings.disable_keep_alive,
         "Zantor keep alive settings changed: DisableKeepAlive = {0}"},
    };
    for (const auto& v : values) {
      uint32_t read = 0;
      if (!ReadSetting(key, v.name, read)) continue;
      *v.target = read;
      Line(Text::Format(v.text, read));
    }
    Line(DefaultsText("Zantor:: keep alive default settings: disabled = {3} timeout = {0}, retry = {1}, force = {2}"));
  } catch (...) {
    Line("Exception in ReadSocketConfigFromWindowsRegistry::Read");
  }
}

const SocketSettings& CurrentSocketSettings() {
  return g_settings;
}

bool TcpAcknowledgeDisabled() {
  return g_tcp_ack_disabled;
}

uint32_t MaxPayloadBytes() {
  static const uint32_t limit = [] {
    uint32_t value = kDefaultMaxPayloadBytes;
    ReadSocketKeyValue("MaxPayloadBytes", value);
    return value;
  }();
  return limit;
}

bool SetConnectionKeepAlive(int socket, bool enable, uint32_t time_ms, uint32_t interval_ms) {
  ReadSocketConfigFromWindowsRegistry::Read();
  if (g_settings.disable_keep_alive != 0) {
    Line("Zantor: KeepAlive disabled by registry");
    enable = false;
  }
  if (enable && g_settings.force_keep_alive_settings != 0) {
    Line(DefaultsText(
        "Zantor: Forcing keep alive default settings: disabled = {3} timeout = {0}, retry = {1}, force = {2}"));
    time_ms = g_settings.keep_alive_timeout_ms;
    interval_ms = g_settings.keep_alive_retry_timeout_ms;
  }
  const int on = enable ? 1 : 0;
  bool ok = setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
  if (ok && enable) {
    const int idle = Seconds(time_ms);
    const int interval = Seconds(interval_ms);
    ok = setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
  }
  if (!ok) {
    std::string text;
    SystemErrorTextA(text, static_cast<uint32_t>(compat::WinsockErrorFromErrno(errno)), "SetConnectionKeepAlive");
    Line(text);
  }
  return ok;
}

int CreateSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  ReadSocketConfigFromWindowsRegistry::Read();
  SetConnectionKeepAlive(fd, true, g_settings.keep_alive_timeout_ms, g_settings.keep_alive_retry_timeout_ms);
  return fd < 0 ? kInvalidSocket : fd;
}

}  // namespace Zantor
