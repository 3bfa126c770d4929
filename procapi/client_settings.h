// What a client handle reads about its surroundings: the library's ranged
// registry settings, the servers of a cluster, whether an address names this
// computer, and the computer's and program's names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* PROCAPI_REGISTRY_KEY = "SOFTWARE\\Quandrel\\Halcyra\\TaviProcAPI";
constexpr const char* CLUSTERS_REGISTRY_KEY = "SOFTWARE\\Quandrel\\Halcyra\\Clusters\\";

constexpr int32_t DEFAULT_QUERY_TIMEOUT_MS = 5000;
constexpr int32_t MIN_QUERY_TIMEOUT_MS = 100;
constexpr int32_t MAX_QUERY_TIMEOUT_MS = 10000;
constexpr int32_t DEFAULT_INITIAL_CONNECT_DELAY_MS = 2000;
constexpr int32_t MAX_INITIAL_CONNECT_DELAY_MS = 10000;
constexpr size_t CLUSTER_ENTRY_MAX_LENGTH = 1023;

// A REG_DWORD of the library's key: missing or of another type -> the default,
// written back; below min or above max -> the bound, written back; a stored 0
// is kept when zero_allowed.
int32_t ReadRangedSetting(const char* name, int32_t default_value, int32_t min_value, int32_t max_value,
                          bool zero_allowed);

// The "Entry1", "Entry2", ... strings of a cluster, up to the first missing one.
std::vector<std::string> ReadClusterEntries(const std::string& cluster);

// "localhost" and "127.0.0.1" (any case), or an address of one of this
// computer's interfaces.
bool IsLocalHost(const std::string& address);

// The computer's name, else its first interface address.
std::string LocalHostName();
// The running program's path, cut to 323 characters.
std::string ProgramPath();
// 16 random bytes.
std::array<uint8_t, 16> NewClientId();
