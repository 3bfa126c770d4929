// The program's event source: its key below the event log's Application key in
// the registry, then the source name of every event log line.
#pragma once

#include <string_view>

// False for an empty name or when the registry refuses the key or a value (the
// former source stays); else the key holds "EventMessageFile" (the program's
// path, expandable) and "TypesSupported" 7, and the name is the source.
bool RegisterEventSourceName(std::string_view name);
