#pragma once

#include <cstdint>
#include <string>

#include "framework/base/guid.h"
#include "platform/dbi/registry/setup/setup_result.h"

class CPlxCommonRegistry;
class TPlxGuidListReceiver;

// The setup operations of the time range, behavioural rule, quality profile
// and ring buffer record exports that the setup object does not have among
// its members. Each holds the setup lock for its whole run; outputs are
// written only with srOk unless said otherwise.

inline constexpr const char* kTimeRangesPath = "/System/TimeRanges/TimeRanges";

// The time ranges by "Order" (BeginList first) when the list node exists,
// then, in every case, RestOfTimeGuid last. srOk.
TPlxSetupResult GetTimeRanges(CPlxCommonRegistry& setup, TPlxGuidListReceiver& receiver);
// RestOfTimeGuid: the empty name. srTimeRangeNotFound; srMissing without
// "Name"; else its text.
TPlxSetupResult GetTimeRangeName(CPlxCommonRegistry& setup, const Zantor::Guid& time_range, std::u16string& name);

// srRuleNotFound; srMissing unless "Name" and "Order" exist.
TPlxSetupResult GetBehaviouralRuleSettings(CPlxCommonRegistry& setup, const Zantor::Guid& rule, int32_t& order,
                                           std::u16string& name);
// The rule's "Trigger" entries in child order: srRuleNotFound, srMissing
// without "Trigger".
TPlxSetupResult GetBehaviouralRuleTriggers(CPlxCommonRegistry& setup, const Zantor::Guid& rule,
                                           TPlxGuidListReceiver& receiver);

// srProfileNotFound; srMissing unless "Order" and "Name" exist;
// "Description" is empty when absent.
TPlxSetupResult GetQualityProfileSettings(CPlxCommonRegistry& setup, const Zantor::Guid& profile, int32_t& order,
                                          std::u16string& name, std::u16string& description);

// Mode 0 and the pool name "Ring <number + 1>" first; srRingBufferNotFound
// without "/System/RingBuffers/<number>"; else its "RingBufferMode" and
// "PoolName" over those, srOk. Mode and pool name are written in every case.
TPlxSetupResult Get_RingBufferSettings(CPlxCommonRegistry& setup, uint32_t number, int32_t& mode,
                                       std::u16string& pool_name);
