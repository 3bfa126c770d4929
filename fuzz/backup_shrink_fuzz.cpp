// What a backup session reads of samples: the probe's sample lines through
// the shrink controller, and sample blobs split into media chunks. Byte 0
// picks the part, the rest is its input:
//   0: u8 mode, u32 value, then lines "SampleID BackLink TimeStamp MediaClass
//      MediaSubClass DifferentialType"; every parsed sample goes through the
//      controller, whose timing error must stay within its clamp; a kept
//      predicted picture must refer to the key picture kept last.
//   1: a sample blob; every chunk of the split must lie inside the blob, in
//      order and without overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dbi/backup/media_chunks.h"
#include "platform/dbi/backup/shrink.h"

namespace {

void Lines(const uint8_t* data, size_t size) {
  if (size < 5) return;
  TShrinkController shrink;
  int32_t value = 0;
  std::memcpy(&value, data + 1, sizeof value);
  shrink.ConfigureShrink(data[0] & 1, value, value);
  std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    TShrinkSample sample;
    if (!ParseShrinkLine(line, sample)) continue;
    if (sample.SampleID > kNoSample || sample.BackLink > kNoSample) std::abort();
    const uint64_t last_key = shrink.LastKey;
    const bool again = sample.SampleID == shrink.LastSample;  // a sample passed again is kept as it was
    const bool kept = shrink.ShrinkAccepts(sample);
    const bool predicted = sample.MediaClass == 0 && sample.MediaSubClass < 12 &&
                           (sample.DifferentialType == 1 || sample.DifferentialType == 2);
    if (kept && predicted && !again && shrink.LastSample == sample.SampleID && sample.BackLink != last_key) std::abort();
    if (shrink.Error > shrink.MaxError || shrink.Error < -shrink.MaxError) std::abort();
  }
}

void Blob(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* next = data;
  for (const TMediaPiece& piece : SplitChunks(data, uint32_t(size))) {
    if (piece.Data != next || piece.Length == 0 || piece.Data + piece.Length > end) std::abort();
    next = piece.Data + piece.Length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0) {
    Lines(data + 1, size - 1);
  } else {
    Blob(data + 1, size - 1);
  }
  return 0;
}
