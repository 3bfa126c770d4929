#pragma once

#include <cstddef>
#include <cstdint>

// The stand-in encoder's container. All numbers little-endian.
//   header  "PMPV", uint32 codec, uint32 width, uint32 height, double frame rate   (24 bytes)
//   frame   "PFRM", int64 time, int64 next time, uint32 CRC-32 of the planes      (24 bytes)
//   end     "PEND", uint32 frame count                                            (8 bytes)
// The CRC-32 (zlib's) runs over the three planes taken as I420 of width x
// height: Y width x height, Cb and Cr ((width + 1) / 2) x ((height + 1) / 2).
// A complete container is a header, the frames and an end whose count is
// the number of frames, and nothing after it.
namespace plxmedia::pmpv {

inline constexpr char kHeaderTag[4] = {'P', 'M', 'P', 'V'};
inline constexpr char kFrameTag[4] = {'P', 'F', 'R', 'M'};
inline constexpr char kEndTag[4] = {'P', 'E', 'N', 'D'};
inline constexpr size_t kHeaderSize = 24;
inline constexpr size_t kFrameSize = 24;
inline constexpr size_t kEndSize = 8;

}  // namespace plxmedia::pmpv
