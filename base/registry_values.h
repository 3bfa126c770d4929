// Values below HKLM (the product's keys under "SOFTWARE\Quandrel\Halcyra\"): the
// road by which the programs read and write their registry values; each call
// opens the key, acts and closes it.
#pragma once

#include <cstdint>

// "SOFTWARE\Quandrel\Halcyra\" (with the closing backslash).
const char* GetProductRegistryRoot();

// Value types as the registry numbers them.
constexpr uint32_t REGISTRY_TYPE_SZ = 1;
constexpr uint32_t REGISTRY_TYPE_EXPAND_SZ = 2;
constexpr uint32_t REGISTRY_TYPE_BINARY = 3;
constexpr uint32_t REGISTRY_TYPE_DWORD = 4;

// True when the key opened and the value fitted into size bytes. Strings come
// with their terminating zero byte.
bool ReadRegistryValue(const char* key_path, const char* name, void* data, uint32_t size, uint32_t* type);
// True when the key was created or opened and the value set.
bool WriteRegistryValue(const char* key_path, const char* name, const void* data, uint32_t size, uint32_t type);

// True only for a REG_DWORD.
bool ReadRegistryDWord(const char* key_path, const char* name, int32_t* value);
// True only for a REG_SZ or REG_EXPAND_SZ that fits with its zero into size bytes.
bool ReadRegistryString(const char* key_path, const char* name, char* buffer, uint32_t size);
bool WriteRegistryDWord(const char* key_path, const char* name, int32_t value);
bool WriteRegistryString(const char* key_path, const char* name, const char* text);
// True when the value existed and was deleted.
bool DeleteRegistryValue(const char* key_path, const char* name);
