#pragma once

#include <string>

// The identifier of this computer: a GUID made once and kept in the registry.

namespace Zantor {

inline constexpr const char* kSystemIdKey = "CLSID\\{5F7CB820-F612-4b8c-B793-8EE248B26696}";
inline constexpr const char* kSystemIdValue = "SID";

// The identifier as GUID text. Never fails: an identifier that cannot be
// stored is kept for the rest of the process (and stored by a later call when
// it can be), so a process never gives two.
std::string GetSystemId();

}  // namespace Zantor
