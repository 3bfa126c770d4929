// A setup from the configuration tree's binary form from any bytes, read by
// the time range, behavioural rule, quality profile and ring buffer reads of
// the record exports: the time range list, and on every node the time range
// name, rule settings and triggers and quality profile settings, then the
// pool and mode of the ring buffers 0 to 9 and of the last number. Each
// fails only with the tree's or the framework's error.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "fuzz/setup_input.h"
#include "platform/dbi/registry/client_setup/media_setup_records.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/hardware_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

namespace {

using Zantor::Guid;

// Enough nodes to reach the records' paths.
constexpr int32_t kMostNodes = 300;

// Counts what it is handed, so a list that goes on forever shows.
class CountingReceiver : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++begins; }
  void AddGuid(const Guid&) override { ++guids; }
  int32_t begins = 0;
  int32_t guids = 0;
};

void Run(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Zantor::ZantorException&) {
  }
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::ReferencePointer<CPlxSetupBase> setup{new CPlxSetupBase()};
  setup_input::LoadSetupInput(*setup, data, size);
  Run([&] {
    CountingReceiver ranges;
    GetTimeRanges(*setup, ranges);
    // One reset at most, and the always-active id after the entries.
    Check(ranges.begins <= 1 && ranges.guids >= 1 && ranges.guids <= setup->NodeIndex().Count() + 1);
  });
  std::vector<Guid> guids{RestOfTimeGuid};
  setup_input::AddNodeGuids(*setup, kMostNodes, guids);
  for (const Guid& guid : guids) {
    int32_t order = 0;
    std::u16string name;
    std::u16string description;
    Run([&] { GetTimeRangeName(*setup, guid, name); });
    Run([&] { GetBehaviouralRuleSettings(*setup, guid, order, name); });
    Run([&] {
      CountingReceiver triggers;
      if (GetBehaviouralRuleTriggers(*setup, guid, triggers) == srOk) Check(triggers.begins == 1);
    });
    Run([&] { GetQualityProfileSettings(*setup, guid, order, name, description); });
  }
  for (const uint32_t ring : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, UINT32_MAX}) {
    int32_t mode = -1;
    std::u16string pool_name;
    Run([&] {
      const TPlxSetupResult result = Get_RingBufferSettings(*setup, ring, mode, pool_name);
      Check(result == srOk || (result == srRingBufferNotFound && mode == 0 && !pool_name.empty()));
    });
  }
  return 0;
}
