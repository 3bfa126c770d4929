// Ring buffer writes: the pool and mode of a numbered ring buffer, its stages
// in the classic or the thinning ("FLTM") form from the caller's stage array,
// and the suppression of thinning.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/ring_buffer_stages.h"

using Zantor::TPlxRegNode;

namespace {

// Made with its parents when absent; the caller holds the lock.
TPlxRegNode* RingBufferNode(CPlxCommonRegistry& setup, uint32_t number) {
  return setup.GetNode(kRingBuffersPath, true)->GetSubNode(RingBufferName(number).c_str(), true);
}

// The caller's array is taken as count records of the first record's Size.
TPlxSetupResult WriteStages(CPlxCommonRegistry& setup, const TPlxRingBufferForm& form, uint32_t number,
                            const void* stages, uint32_t count) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* ring = RingBufferNode(setup, number);
  const auto* bytes = static_cast<const uint8_t*>(stages);
  if (bytes == nullptr || count == 0) return srOk;
  uint32_t size;
  std::memcpy(&size, bytes, sizeof size);
  if (size < form.minimum_size) return srMissing;
  const uint32_t written = std::min(count, form.most_written);
  for (uint32_t i = 0; i < written; ++i) {
    const uint8_t* stage = bytes + size_t(i) * size;
    uint32_t own_size;
    std::memcpy(&own_size, stage, sizeof own_size);
    // Passed over; the records after it keep their own suffixes.
    if (own_size != size) continue;
    const std::string suffix = form.suffix(i);
    for (size_t v = 0; v < form.value_count; ++v) {
      const TPlxStageValue& value = form.values[v];
      const std::string name = value.name + suffix;
      const int32_t field = LoadStageField(stage, value);
      if (value.flag) {
        ring->WriteBool(name.c_str(), (i == 0 && value.on_at_stage_zero) || field != 0);
      } else {
        ring->WriteInt32(name.c_str(), field);
      }
    }
  }
  return srOk;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::Set_RingBufferSettings(uint32_t number, const char16_t* pool_name,
                                                           int32_t ring_buffer_mode) {
  const TPlxSetting settings[] = {WideSetting("PoolName", pool_name), Int32Setting("RingBufferMode", ring_buffer_mode)};
  RefuseNullTexts(settings, "CPlxCommonRegistry::Set_RingBufferSettings");
  const auto guard = LockSetup();
  WriteSettings(*RingBufferNode(*this, number), settings);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetRingBufferClassicSettings(uint32_t number,
                                                                 const TPlxRingBufferClassicStage* stages,
                                                                 uint32_t count) {
  return WriteStages(*this, kClassicRingBuffer, number, stages, count);
}

TPlxSetupResult CPlxCommonRegistry::SetRingBufferFLTMSettings(uint32_t number, const TPlxRingBufferFLTMStage* stages,
                                                              uint32_t count) {
  return WriteStages(*this, kFLTMRingBuffer, number, stages, count);
}

TPlxSetupResult CPlxCommonRegistry::SetFLTMSuppressingSettings(bool suppress_during_review,
                                                               int32_t review_active_suppress_percent,
                                                               int32_t time_range_suppress_percent) {
  const TPlxSetting settings[] = {BoolSetting("SuppressFLTMDuringReview", suppress_during_review),
                                  Int32Setting("ReviewActiveSuppressPercent", review_active_suppress_percent),
                                  Int32Setting("TimeRangeSuppressPercent", time_range_suppress_percent)};
  const auto guard = LockSetup();
  WriteSettings(*GetNode(kFLTMSuppressingPath, true), settings);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetSuppressedFLTMTimeRange(const Zantor::Guid& time_range, bool suppressed) {
  const auto guard = LockSetup();
  TPlxRegNode* node = GetNode(kFLTMSuppressingPath);
  if (node == nullptr) return srOk;
  return SetHolderCoversTimeRange(*node, time_range, suppressed);
}
