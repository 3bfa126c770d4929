// Version texts of the server and the I/O program: the system's version.
#pragma once

#include "halcyra_version.h"

// The version of the service description and the start banner ("6.0.1.5").
inline constexpr const char kServerVersion[] = HALCYRA_VERSION;
// "%u.%u%s (%u.%u) %s" of 6, 0, "", 1, 5 and the release date.
inline constexpr const char kServerVersionText[] = HALCYRA_VERSION_BANNER;
