#pragma once

#include <cstdint>

// The built-in forward DCT: the separable integer LL&M method (13-bit
// constants, 2 extra bits after the row pass, rows then columns), then
// (x + 4) >> 3 per output, which gives the DCT of ISO/IEC 13818-2 Annex A
// rounded to integers. In place on 64 level-shifted samples, natural order.
void ForwardDct(int16_t* block);
