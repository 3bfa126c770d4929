#pragma once

#include <cstdint>

// Process-wide TCP socket settings from HKLM "Software\Quandrel\Zantor\Socket"
// (read once), keep-alive, and the creation of every framework socket.
// Messages go to the debugger output (standard error).

namespace Zantor {

inline constexpr int kInvalidSocket = -1;

struct SocketSettings {
  uint32_t keep_alive_timeout_ms = 15000;
  uint32_t keep_alive_retry_timeout_ms = 1000;
  uint32_t disable_keep_alive = 0;
  uint32_t force_keep_alive_settings = 0;
  uint32_t wait_for_async_operations = 0;
  uint32_t wait_for_async_operations_timeout_ms = 60000;
};

class ReadSocketConfigFromWindowsRegistry {
 public:
  static constexpr const char* kKeyPath = "Software\\Quandrel\\Zantor\\Socket";
  // Reads the settings once per process.
  static void Read();
};

// The values as they stand (defaults until the first Read).
const SocketSettings& CurrentSocketSettings();
// Read once when the library loads.
bool TcpAcknowledgeDisabled();

// The largest payload a connection accepts: "MaxPayloadBytes" (DWORD, not 0)
// of the socket key, read on first use; else 64 MiB.
inline constexpr uint32_t kDefaultMaxPayloadBytes = 67108864;
uint32_t MaxPayloadBytes();

// Keep-alive on or off for one socket (times in milliseconds, applied in
// whole seconds rounded up, at least 1).
bool SetConnectionKeepAlive(int socket, bool enable, uint32_t time_ms, uint32_t interval_ms);

// A new IPv4 TCP socket with keep-alive on; kInvalidSocket when refused.
int CreateSocket();

}  // namespace Zantor
