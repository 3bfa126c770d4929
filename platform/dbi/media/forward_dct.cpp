#include "platform/dbi/media/forward_dct.h"

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

constexpr int32_t kFix0_298631336 = 2446;
constexpr int32_t kFix0_390180644 = 3196;
constexpr int32_t kFix0_541196100 = 4433;
constexpr int32_t kFix0_765366865 = 6270;
constexpr int32_t kFix0_899976223 = 7373;
constexpr int32_t kFix1_175875602 = 9633;
constexpr int32_t kFix1_501321110 = 12299;
constexpr int32_t kFix1_847759065 = 15137;
constexpr int32_t kFix1_961570560 = 16069;
constexpr int32_t kFix2_053119869 = 16819;
constexpr int32_t kFix2_562915447 = 20995;
constexpr int32_t kFix3_072711026 = 25172;

constexpr int32_t Descale(int32_t x, int n) {
  return (x + (int32_t{1} << (n - 1))) >> n;
}

// One 8-point pass over in[0], in[step], ... into out likewise. The row pass
// keeps kPass1Bits extra bits; the column pass removes them.
void Pass(const int32_t* in, int32_t* out, int step, bool first) {
  const int32_t tmp0 = in[0] + in[7 * step];
  const int32_t tmp7 = in[0] - in[7 * step];
  const int32_t tmp1 = in[step] + in[6 * step];
  const int32_t tmp6 = in[step] - in[6 * step];
  const int32_t tmp2 = in[2 * step] + in[5 * step];
  const int32_t tmp5 = in[2 * step] - in[5 * step];
  const int32_t tmp3 = in[3 * step] + in[4 * step];
  const int32_t tmp4 = in[3 * step] - in[4 * step];

  const int32_t tmp10 = tmp0 + tmp3;
  const int32_t tmp13 = tmp0 - tmp3;
  const int32_t tmp11 = tmp1 + tmp2;
  const int32_t tmp12 = tmp1 - tmp2;
  const int shift = first ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;

  if (first) {
    out[0] = (tmp10 + tmp11) * (1 << kPass1Bits);
    out[4 * step] = (tmp10 - tmp11) * (1 << kPass1Bits);
  } else {
    out[0] = Descale(tmp10 + tmp11, kPass1Bits);
    out[4 * step] = Descale(tmp10 - tmp11, kPass1Bits);
  }
  const int32_t z1 = (tmp12 + tmp13) * kFix0_541196100;
  out[2 * step] = Descale(z1 + tmp13 * kFix0_765366865, shift);
  out[6 * step] = Descale(z1 - tmp12 * kFix1_847759065, shift);

  const int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * kFix1_175875602;
  const int32_t o4 = tmp4 * kFix0_298631336;
  const int32_t o5 = tmp5 * kFix2_053119869;
  const int32_t o6 = tmp6 * kFix3_072711026;
  const int32_t o7 = tmp7 * kFix1_501321110;
  const int32_t m1 = -(tmp4 + tmp7) * kFix0_899976223;
  const int32_t m2 = -(tmp5 + tmp6) * kFix2_562915447;
  const int32_t m3 = -(tmp4 + tmp6) * kFix1_961570560 + z5;
  const int32_t m4 = -(tmp5 + tmp7) * kFix0_390180644 + z5;
  out[7 * step] = Descale(o4 + m1 + m3, shift);
  out[5 * step] = Descale(o5 + m2 + m4, shift);
  out[3 * step] = Descale(o6 + m2 + m3, shift);
  out[step] = Descale(o7 + m1 + m4, shift);
}

}  // namespace

void ForwardDct(int16_t* block) {
  int32_t rows[64];
  int32_t in[64];
  for (int i = 0; i < 64; ++i) in[i] = block[i];
  for (int row = 0; row < 8; ++row) Pass(in + 8 * row, rows + 8 * row, 1, true);
  int32_t columns[64];
  for (int column = 0; column < 8; ++column) Pass(rows + column, columns + column, 8, false);
  for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>((columns[i] + 4) >> 3);
}
