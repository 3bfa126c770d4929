// Version texts of the server and the I/O program.
#pragma once

// The version of the service description and the start banner.
inline constexpr const char kServerVersion[] = "6.0.1.5";
// "%u.%u%s (%u.%u) %s" of 6, 0, "", 1, 5 and the release date.
inline constexpr const char kServerVersionText[] = "6.0 (1.5) 25.05.2018";
