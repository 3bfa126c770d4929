// Ring buffer settings: the stages of a numbered ring buffer in the classic
// or the thinning ("FLTM") form, read into the caller's stage array over
// their defaults, and the suppression of thinning.
//
// A ring buffer is the child of "/System/RingBuffers" named by its number in
// decimal. A stage's values carry the stage's suffix: classic "", "1", "2" ...;
// FLTM "A" for stage 0 and "B" for every later stage.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/dbi/registry/setup/common_registry.h"

using Zantor::TPlxRegNode;

namespace {

constexpr const char* kRingBuffers = "/System/RingBuffers";
constexpr const char* kSuppressing = "/System/RingBuffers/FLTMSuppressing";
constexpr uint32_t kDefaultDepthStep = 21600;

// A stage value: its name without the suffix and its field.
struct TPlxStageValue {
  const char* name;
  uint32_t offset;
  bool flag;  // an 8-bit ntBool field, else a 32-bit integer
  bool read_at_stage_zero;
};

constexpr TPlxStageValue kClassicValues[] = {
    {"DepthInMinutes", offsetof(TPlxRingBufferClassicStage, DepthInMinutes), false, true},
    {"Priority", offsetof(TPlxRingBufferClassicStage, Priority), false, true},
    {"AutoDelete", offsetof(TPlxRingBufferClassicStage, AutoDelete), true, true},
};

constexpr TPlxStageValue kFLTMValues[] = {
    {"DepthInMinutes", offsetof(TPlxRingBufferFLTMStage, DepthInMinutes), false, true},
    {"Priority", offsetof(TPlxRingBufferFLTMStage, Priority), false, true},
    {"AutoDelete", offsetof(TPlxRingBufferFLTMStage, AutoDelete), true, true},
    // Always on in stage A.
    {"FLTMEnabled", offsetof(TPlxRingBufferFLTMStage, FLTMEnabled), true, false},
    {"KeepAudio", offsetof(TPlxRingBufferFLTMStage, KeepAudio), true, true},
    {"ShrinkMode", offsetof(TPlxRingBufferFLTMStage, ShrinkMode), false, true},
    {"FrameDistance", offsetof(TPlxRingBufferFLTMStage, FrameDistance), false, true},
    {"NthPicture", offsetof(TPlxRingBufferFLTMStage, NthPicture), false, true},
};

struct TPlxRingBufferForm {
  uint32_t minimum_size;
  // The total depth is divided by the count plus this.
  uint32_t extra_divisor;
  const TPlxStageValue* values;
  size_t value_count;
  std::string (*suffix)(uint32_t stage);
  // The defaults of the stage as its values (one per entry of values).
  void (*defaults)(uint32_t stage, uint32_t step, int32_t* out);
};

std::string ClassicSuffix(uint32_t stage) { return stage == 0 ? std::string() : std::to_string(stage); }

std::string FLTMSuffix(uint32_t stage) { return stage == 0 ? "A" : "B"; }

// Depths wrap as unsigned 32-bit products.
int32_t Depth(uint32_t step, uint32_t factor) { return static_cast<int32_t>(step * factor); }

void ClassicDefaults(uint32_t stage, uint32_t step, int32_t* out) {
  out[0] = Depth(step, stage + 1);
  out[1] = 0;
  out[2] = 0;
}

void FLTMDefaults(uint32_t stage, uint32_t step, int32_t* out) {
  constexpr int32_t kFrameDistance[] = {2000, 20000, 0};
  constexpr int32_t kNthPicture[] = {50, 10, 0};
  const uint32_t column = stage < 2 ? stage : 2;
  out[0] = Depth(step, stage + 2);
  out[1] = 0;
  out[2] = 0;
  out[3] = stage == 0 ? 1 : 0;
  out[4] = 0;
  out[5] = 0;
  out[6] = kFrameDistance[column];
  out[7] = kNthPicture[column];
}

constexpr TPlxRingBufferForm kClassic{sizeof(TPlxRingBufferClassicStage), 0, kClassicValues,
                                      std::size(kClassicValues), ClassicSuffix, ClassicDefaults};
constexpr TPlxRingBufferForm kFLTM{sizeof(TPlxRingBufferFLTMStage), 1, kFLTMValues, std::size(kFLTMValues),
                                   FLTMSuffix, FLTMDefaults};

constexpr size_t kMostValues = std::size(kFLTMValues);

// Stage fields are copied byte-wise: a Size that is no multiple of 4 leaves
// later stages unaligned.
int32_t LoadField(const uint8_t* stage, const TPlxStageValue& value) {
  if (value.flag) return stage[value.offset] != 0 ? 1 : 0;
  int32_t number;
  std::memcpy(&number, stage + value.offset, sizeof number);
  return number;
}

void StoreField(uint8_t* stage, const TPlxStageValue& value, int32_t number) {
  if (value.flag) {
    stage[value.offset] = number != 0 ? 1 : 0;
  } else {
    std::memcpy(stage + value.offset, &number, sizeof number);
  }
}

// The caller holds the lock.
bool ReadRingBuffer(CPlxCommonRegistry& setup, const TPlxRingBufferForm& form, uint32_t number, void* stages,
                    uint32_t count, uint32_t total_depth) {
  auto* bytes = static_cast<uint8_t*>(stages);
  const bool given = bytes != nullptr && count != 0;
  uint32_t size = 0;
  if (given) {
    // In 64 bits, so that no count makes the divisor 0.
    const uint64_t divisor = uint64_t(count) + form.extra_divisor;
    const uint32_t step = total_depth != 0 ? static_cast<uint32_t>(total_depth / divisor) : kDefaultDepthStep;
    std::memcpy(&size, bytes, sizeof size);
    if (size < form.minimum_size) return true;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* stage = bytes + size_t(i) * size;
      int32_t defaults[kMostValues];
      form.defaults(i, step, defaults);
      std::memcpy(stage, &size, sizeof size);
      for (size_t v = 0; v < form.value_count; ++v) StoreField(stage, form.values[v], defaults[v]);
    }
  }
  const TPlxRegNode* rings = setup.GetNode(kRingBuffers);
  const TPlxRegNode* ring = rings != nullptr ? rings->FindSubNode(std::to_string(number).c_str()) : nullptr;
  if (ring == nullptr || !given) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* stage = bytes + size_t(i) * size;
    const std::string suffix = form.suffix(i);
    for (size_t v = 0; v < form.value_count; ++v) {
      const TPlxStageValue& value = form.values[v];
      if (i == 0 && !value.read_at_stage_zero) continue;
      const std::string name = value.name + suffix;
      const int32_t preset = LoadField(stage, value);
      if (value.flag) {
        const bool flag = preset != 0;
        StoreField(stage, value, ring->ReadBool(name.c_str(), &flag) ? 1 : 0);
      } else {
        StoreField(stage, value, ring->ReadInt32(name.c_str(), &preset));
      }
    }
  }
  return false;
}

}  // namespace

bool CPlxCommonRegistry::GetRingBufferClassicSettings(uint32_t number, TPlxRingBufferClassicStage* stages,
                                                      uint32_t count, uint32_t total_depth_in_minutes) {
  const auto guard = LockSetup();
  return ReadRingBuffer(*this, kClassic, number, stages, count, total_depth_in_minutes);
}

bool CPlxCommonRegistry::GetRingBufferFLTMSettings(uint32_t number, TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                   uint32_t total_depth_in_minutes) {
  const auto guard = LockSetup();
  return ReadRingBuffer(*this, kFLTM, number, stages, count, total_depth_in_minutes);
}

TPlxSetupResult CPlxCommonRegistry::GetFLTMSuppressingSettings(bool& suppress_during_review,
                                                               int32_t& review_active_suppress_percent,
                                                               int32_t& time_range_suppress_percent) {
  const auto guard = LockSetup();
  suppress_during_review = true;
  review_active_suppress_percent = 100;
  time_range_suppress_percent = 100;
  const TPlxRegNode* node = GetNode(kSuppressing);
  if (node == nullptr) return srOk;
  suppress_during_review = node->ReadBool("SuppressFLTMDuringReview", &suppress_during_review);
  review_active_suppress_percent = node->ReadInt32("ReviewActiveSuppressPercent", &review_active_suppress_percent);
  time_range_suppress_percent = node->ReadInt32("TimeRangeSuppressPercent", &time_range_suppress_percent);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetSuppressedFLTMTimeRange(const Zantor::Guid& time_range, bool& suppressed) {
  const auto guard = LockSetup();
  // Cleared first: a failing read leaves it false.
  suppressed = false;
  const TPlxRegNode* node = GetNode(kSuppressing);
  if (node != nullptr) suppressed = HolderCoversTimeRange(*node, time_range);
  return srOk;
}
