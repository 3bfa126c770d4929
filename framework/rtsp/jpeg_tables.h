#pragma once

#include <array>
#include <cstdint>

// The standard JPEG tables the RTP/JPEG receive side puts into its headers.

namespace Zantor {

// Base quantisation tables in zigzag order (ITU-T T.81 Tables K.1 and K.2).
extern const std::array<uint8_t, 64> kJpegLumaQuantizer;
extern const std::array<uint8_t, 64> kJpegChromaQuantizer;

// Huffman tables of ITU-T T.81 Tables K.3 to K.6: the code counts per length 1..16 and the symbols.
extern const std::array<uint8_t, 16> kJpegLumaDcCounts;
extern const std::array<uint8_t, 12> kJpegLumaDcSymbols;
extern const std::array<uint8_t, 16> kJpegLumaAcCounts;
extern const std::array<uint8_t, 162> kJpegLumaAcSymbols;
extern const std::array<uint8_t, 16> kJpegChromaDcCounts;
extern const std::array<uint8_t, 12> kJpegChromaDcSymbols;
extern const std::array<uint8_t, 16> kJpegChromaAcCounts;
extern const std::array<uint8_t, 162> kJpegChromaAcSymbols;

}  // namespace Zantor
