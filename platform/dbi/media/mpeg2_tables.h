#pragma once

#include <cstdint>

// Code tables of ISO/IEC 13818-2 for the MPEG-2 picture writer. The
// variable-length codes are generated from mpeg2_tables.tsv.

namespace plxdbi::mpeg2 {

// A code of `length` bits, most significant bit first; length 0: no code.
struct VlcCode {
  uint16_t bits;
  uint8_t length;
};

// B-1: index increment - 1 (0 to 32), index 33 macroblock_escape.
extern const VlcCode kMacroblockAddressIncrement[34];
inline constexpr int kMacroblockEscape = 33;
// B-12 and B-13: by dct_dc_size 0 to 11.
extern const VlcCode kDctDcSizeLuminance[12];
extern const VlcCode kDctDcSizeChrominance[12];
// B-15 by run (0 to 31) and level (1 to 40), without the sign bit.
extern const VlcCode kDctCoefficients[32][41];
extern const VlcCode kDctEscape;
extern const VlcCode kDctEndOfBlock;

// Default intra quantiser matrix, natural (row-major) order.
inline constexpr uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,
};

// Zigzag scan (alternate_scan 0): scan position -> natural position.
inline constexpr uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// quantiser_scale_code (q_scale_type 1) -> quantiser scale; code 0 is forbidden.
inline constexpr uint8_t kNonLinearScale[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,  //
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112,
};

}  // namespace plxdbi::mpeg2
