#pragma once

#include <cstddef>
#include <string>

// User-data SEI NAL units of the signed export stream (signed_stream_format.h).

// The start code before an SEI unit; the unit's hash covers what follows it.
inline constexpr size_t kSeiStartCodeLength = 3;

// One SEI unit, start code first, in `out` (replaced): the H.264 or HEVC
// header, payload type 5, the size of UUID and data, the UUID, the data.
// False and `out` empty for length 0 or a payload above the limit.
bool BuildUserDataSei(bool hevc, const void* data, size_t length, std::string& out);
