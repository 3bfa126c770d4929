#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The stages of a ring buffer as its readers and writers see them: a stage is
// one record of the caller's array, and each of its values is stored in the
// ring buffer's node under the value's name with the stage's suffix (classic
// "", "1", "2" ...; FLTM "A" for stage 0 and "B" for every later stage).

inline constexpr const char* kRingBuffersPath = "/System/RingBuffers";
// Beside the ring buffers: when and how much thinning is suppressed.
inline constexpr const char* kFLTMSuppressingPath = "/System/RingBuffers/FLTMSuppressing";

// A stage value: its name without the suffix and its field in the record.
struct TPlxStageValue {
  const char* name;
  uint32_t offset;
  bool flag;  // an 8-bit ntBool field, else a 32-bit integer
  // Always on at stage 0: never read there, and stored as true.
  bool on_at_stage_zero;
};

struct TPlxRingBufferForm {
  uint32_t minimum_size;
  // The total depth is divided by the count plus this.
  uint32_t extra_divisor;
  // The most stages a write stores.
  uint32_t most_written;
  const TPlxStageValue* values;
  size_t value_count;
  std::string (*suffix)(uint32_t stage);
  // The defaults of the stage as its values (one per entry of values).
  void (*defaults)(uint32_t stage, uint32_t step, int32_t* out);
};

// Defined in ring_buffers.cpp.
extern const TPlxRingBufferForm kClassicRingBuffer;
extern const TPlxRingBufferForm kFLTMRingBuffer;

// The child of kRingBuffersPath that holds the ring buffer: the number in
// unsigned decimal.
inline std::string RingBufferName(uint32_t number) { return std::to_string(number); }

// Stage fields are copied byte-wise: a Size that is no multiple of 4 leaves
// later stages unaligned.
inline int32_t LoadStageField(const uint8_t* stage, const TPlxStageValue& value) {
  if (value.flag) return stage[value.offset] != 0 ? 1 : 0;
  int32_t number;
  std::memcpy(&number, stage + value.offset, sizeof number);
  return number;
}

inline void StoreStageField(uint8_t* stage, const TPlxStageValue& value, int32_t number) {
  if (value.flag) {
    stage[value.offset] = number != 0 ? 1 : 0;
  } else {
    std::memcpy(stage + value.offset, &number, sizeof number);
  }
}
