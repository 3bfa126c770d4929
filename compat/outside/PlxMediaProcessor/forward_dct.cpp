// Stand-in of the outside media processor: the forward DCT of ISO/IEC 13818-2
// Annex A in floating point, rounded to the nearest integer, in place on 64
// level-shifted samples in natural order.
//
// Test hook: the calls are counted, and at unload "fdct_mm32 <count>" is
// appended as a line to the control file (control_file.h).
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "control_file.h"

namespace {

std::atomic<uint64_t> dct_calls{0};

struct CosineTable {
  double value[8][8];  // C(u) / 2 * cos((2x + 1) u pi / 16), by u and x
  CosineTable() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        value[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * M_PI / 16.0);
  }
};

const CosineTable cosines;

struct CallReport {
  ~CallReport() { plxmedia::AppendControlLine("fdct_mm32 " + std::to_string(dct_calls.load())); }
};

const CallReport report;

}  // namespace

extern "C" __attribute__((visibility("default"))) void fdct_mm32(int16_t* block) {
  dct_calls.fetch_add(1, std::memory_order_relaxed);
  double rows[8][8];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int x = 0; x < 8; ++x) sum += cosines.value[u][x] * block[8 * y + x];
      rows[y][u] = sum;
    }
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y) sum += cosines.value[v][y] * rows[y][u];
      block[8 * v + u] = static_cast<int16_t>(std::lround(sum));
    }
}
