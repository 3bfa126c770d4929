// Reads of time ranges, behavioural rules, quality profiles and ring buffers
// for their record exports.
#include "platform/dbi/registry/client_setup/media_setup_records.h"

#include "framework/base/text_convert.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/ring_buffer_stages.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

bool HasValues(const TPlxRegNode& node, const char* first, const char* second) {
  return node.FindValue(first) != nullptr && node.FindValue(second) != nullptr;
}

}  // namespace

TPlxSetupResult GetTimeRanges(CPlxCommonRegistry& setup, TPlxGuidListReceiver& receiver) {
  const auto guard = setup.LockSetup();
  if (setup.GetNode(kTimeRangesPath) != nullptr) setup.HandOutSubNodeGuidsByValue(receiver, kTimeRangesPath, "Order");
  receiver.AddGuid(RestOfTimeGuid);
  return srOk;
}

TPlxSetupResult GetTimeRangeName(CPlxCommonRegistry& setup, const Guid& time_range, std::u16string& name) {
  const auto guard = setup.LockSetup();
  if (time_range == RestOfTimeGuid) {
    name.clear();
    return srOk;
  }
  const TPlxRegNode* range = setup.FindNode(time_range);
  if (range == nullptr) return srTimeRangeNotFound;
  if (range->FindValue("Name") == nullptr) return srMissing;
  name = range->ReadWideStringValue("Name");
  return srOk;
}

TPlxSetupResult GetBehaviouralRuleSettings(CPlxCommonRegistry& setup, const Guid& rule, int32_t& order,
                                           std::u16string& name) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(rule);
  if (record == nullptr) return srRuleNotFound;
  if (!HasValues(*record, "Name", "Order")) return srMissing;
  const int32_t read_order = record->ReadInt32("Order");
  name = record->ReadWideStringValue("Name");
  order = read_order;
  return srOk;
}

TPlxSetupResult GetBehaviouralRuleTriggers(CPlxCommonRegistry& setup, const Guid& rule,
                                           TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srRuleNotFound, rule, "Trigger", receiver, nullptr, false);
}

TPlxSetupResult GetQualityProfileSettings(CPlxCommonRegistry& setup, const Guid& profile, int32_t& order,
                                          std::u16string& name, std::u16string& description) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(profile);
  if (record == nullptr) return srProfileNotFound;
  if (!HasValues(*record, "Order", "Name")) return srMissing;
  const int32_t read_order = record->ReadInt32("Order");
  const std::u16string none;
  std::u16string read_name = record->ReadWideStringValue("Name");
  description = record->ReadWideStringValue("Description", &none);
  name = std::move(read_name);
  order = read_order;
  return srOk;
}

TPlxSetupResult Get_RingBufferSettings(CPlxCommonRegistry& setup, uint32_t number, int32_t& mode,
                                       std::u16string& pool_name) {
  // The pool's number is counted in 64 bits: the last ring is "Ring 4294967296".
  mode = 0;
  pool_name = Zantor::Utf8ToWide("Ring " + std::to_string(uint64_t{number} + 1));
  const auto guard = setup.LockSetup();
  const TPlxRegNode* rings = setup.GetNode(kRingBuffersPath);
  const TPlxRegNode* ring = rings != nullptr ? rings->FindSubNode(RingBufferName(number).c_str()) : nullptr;
  if (ring == nullptr) return srRingBufferNotFound;
  const int32_t classic = 0;
  mode = ring->ReadInt32("RingBufferMode", &classic);
  pool_name = ring->ReadWideStringValue("PoolName", &pool_name);
  return srOk;
}
