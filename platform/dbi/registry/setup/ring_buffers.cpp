// Ring buffer settings: the stages of a numbered ring buffer in the classic
// or the thinning ("FLTM") form, read into the caller's stage array over
// their defaults, and the suppression of thinning.
//
// The stages and their values are described in ring_buffer_stages.h.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/ring_buffer_stages.h"

using Zantor::TPlxRegNode;

namespace {

constexpr uint32_t kDefaultDepthStep = 21600;

constexpr TPlxStageValue kClassicValues[] = {
    {"DepthInMinutes", offsetof(TPlxRingBufferClassicStage, DepthInMinutes), false, false},
    {"Priority", offsetof(TPlxRingBufferClassicStage, Priority), false, false},
    {"AutoDelete", offsetof(TPlxRingBufferClassicStage, AutoDelete), true, false},
};

constexpr TPlxStageValue kFLTMValues[] = {
    {"DepthInMinutes", offsetof(TPlxRingBufferFLTMStage, DepthInMinutes), false, false},
    {"Priority", offsetof(TPlxRingBufferFLTMStage, Priority), false, false},
    {"AutoDelete", offsetof(TPlxRingBufferFLTMStage, AutoDelete), true, false},
    {"FLTMEnabled", offsetof(TPlxRingBufferFLTMStage, FLTMEnabled), true, true},
    {"KeepAudio", offsetof(TPlxRingBufferFLTMStage, KeepAudio), true, false},
    {"ShrinkMode", offsetof(TPlxRingBufferFLTMStage, ShrinkMode), false, false},
    {"FrameDistance", offsetof(TPlxRingBufferFLTMStage, FrameDistance), false, false},
    {"NthPicture", offsetof(TPlxRingBufferFLTMStage, NthPicture), false, false},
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

constexpr size_t kMostValues = std::size(kFLTMValues);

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
      for (size_t v = 0; v < form.value_count; ++v) StoreStageField(stage, form.values[v], defaults[v]);
    }
  }
  const TPlxRegNode* rings = setup.GetNode(kRingBuffersPath);
  const TPlxRegNode* ring = rings != nullptr ? rings->FindSubNode(RingBufferName(number).c_str()) : nullptr;
  if (ring == nullptr || !given) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* stage = bytes + size_t(i) * size;
    const std::string suffix = form.suffix(i);
    for (size_t v = 0; v < form.value_count; ++v) {
      const TPlxStageValue& value = form.values[v];
      if (i == 0 && value.on_at_stage_zero) continue;
      const std::string name = value.name + suffix;
      const int32_t preset = LoadStageField(stage, value);
      if (value.flag) {
        const bool flag = preset != 0;
        StoreStageField(stage, value, ring->ReadBool(name.c_str(), &flag) ? 1 : 0);
      } else {
        StoreStageField(stage, value, ring->ReadInt32(name.c_str(), &preset));
      }
    }
  }
  return false;
}

}  // namespace

const TPlxRingBufferForm kClassicRingBuffer{sizeof(TPlxRingBufferClassicStage), 0, UINT32_MAX, kClassicValues,
                                            std::size(kClassicValues), ClassicSuffix, ClassicDefaults};
const TPlxRingBufferForm kFLTMRingBuffer{sizeof(TPlxRingBufferFLTMStage), 1, 2, kFLTMValues, std::size(kFLTMValues),
                                         FLTMSuffix, FLTMDefaults};

bool CPlxCommonRegistry::GetRingBufferClassicSettings(uint32_t number, TPlxRingBufferClassicStage* stages,
                                                      uint32_t count, uint32_t total_depth_in_minutes) {
  const auto guard = LockSetup();
  return ReadRingBuffer(*this, kClassicRingBuffer, number, stages, count, total_depth_in_minutes);
}

bool CPlxCommonRegistry::GetRingBufferFLTMSettings(uint32_t number, TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                   uint32_t total_depth_in_minutes) {
  const auto guard = LockSetup();
  return ReadRingBuffer(*this, kFLTMRingBuffer, number, stages, count, total_depth_in_minutes);
}

TPlxSetupResult CPlxCommonRegistry::GetFLTMSuppressingSettings(bool& suppress_during_review,
                                                               int32_t& review_active_suppress_percent,
                                                               int32_t& time_range_suppress_percent) {
  const auto guard = LockSetup();
  suppress_during_review = true;
  review_active_suppress_percent = 100;
  time_range_suppress_percent = 100;
  const TPlxRegNode* node = GetNode(kFLTMSuppressingPath);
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
  const TPlxRegNode* node = GetNode(kFLTMSuppressingPath);
  if (node != nullptr) suppressed = HolderCoversTimeRange(*node, time_range);
  return srOk;
}
