#pragma once

#include <cstdint>
#include <string>

// The loop guard of a connection with DeactivateEcho: what this host sends
// carries its name in the action property "HalcyraServer", and what comes
// back with that name is its own echo. Both read and change actions only
// through the action library, and neither raises.

namespace Plx {

struct PlatformCalls;

// The largest stamped action that can be sent.
inline constexpr int32_t kStampBufferSize = 4096;

// Writes the action with the property set to host into stamp; the stamped
// copy's size, or 0 when there is none (not decodable, or larger than the
// buffer once stamped).
int32_t StampAction(const PlatformCalls& calls, const std::u16string& host, const void* buffer, int32_t size,
                    unsigned char (&stamp)[kStampBufferSize]);

// Whether the action's property equals host without regard to case. An
// action that cannot be decoded, or has no such property, does not.
bool CarriesStampOf(const PlatformCalls& calls, const std::u16string& host, const void* buffer, int32_t size);

}  // namespace Plx
