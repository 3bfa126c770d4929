// Server settings that the user model reads: the preset password digests of the
// built-in administrator and of new device clients, and the video routing options.
// All live under HKLM "SOFTWARE\Quandrel\Halcyra\TaviServer".
#pragma once

#include <atomic>
#include <string>

// The server's registry key below HKLM.
constexpr const char* SERVER_REGISTRY_KEY = "SOFTWARE\\Quandrel\\Halcyra\\TaviServer";

// Value names and presets of the built-in passwords (each a 32-character text).
constexpr const char* SETTING_SYSADMIN_DIGEST = "DefaultSysAdminPassword";
constexpr const char* PRESET_SYSADMIN_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14";
constexpr const char* SETTING_IO_CLIENT_PASSWORD = "DefaultIOClientPassword";
constexpr const char* PRESET_IO_CLIENT_PASSWORD = "kkttpprrzzwwqqookkttpprrzzwwqqoo";
constexpr const char* SETTING_KEY_CLIENT_PASSWORD = "DefaultKeyboardClientPassword";
constexpr const char* PRESET_KEY_CLIENT_PASSWORD = "eerrttuuiiooppwweerrttuuiiooppww";

// The text value of the server key, or the preset when the value is missing,
// empty or not a text.
std::string ReadServerSecretSetting(const char* name, const char* preset);

inline std::string DefaultSysAdminDigest() {
  return ReadServerSecretSetting(SETTING_SYSADMIN_DIGEST, PRESET_SYSADMIN_DIGEST);
}

// The video routing options, process-wide; written by ReadVideoRoutingOptions,
// read by the dispatcher.
extern std::atomic<bool> AllowPartialSiwtch;
extern std::atomic<bool> AllowUseVideoInputs;
extern std::atomic<bool> AllowUseVideoOutputs;

// Reads the three REG_DWORD values of "TaviServer\VideoRouting"; each flag is true
// when its value exists as a REG_DWORD other than 0. Returns the last flag.
bool ReadVideoRoutingOptions();
