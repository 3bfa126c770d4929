#include "platform/dbi/registry/setup/record_kinds.h"

#include <iterator>

namespace {

constexpr const char* kListPaths[] = {
    "/System/UserList",
    "/Hardware/HardwareModules",
    "/System/MediaChannels",
    "/System/TimeRanges/TimeRanges",
    "/System/BehaviouralRules",
    "/System/QualityProfiles/Video",
    "/System/QualityProfiles/Audio",
    "/System/Events",
    "/System/Alarms",
    "/System/IO/Inputs",
    "/System/IO/Outputs",
    "/Software/Clients/Telecontrol",
    "/System/BlockingFilters",
    "/System/AlarmPushConnections",
    "/System/CenterPLC/Server",
    "/System/CenterPLC/Tour",
    "/System/CenterPLC/Cycle",
    "/System/CenterPLC/Timer",
    "/System/CenterPLC/Filter",
};
static_assert(std::size(kListPaths) == kLastRecordKind - kFirstRecordKind + 1);

}  // namespace

const char* RecordKindListPath(int32_t kind) {
  if (kind < kFirstRecordKind || kind > kLastRecordKind) return nullptr;
  return kListPaths[kind - kFirstRecordKind];
}
