// A setup from the configuration tree's binary form from any bytes, read by
// the event and alarm reads of the record exports on every node: event
// settings (which may add a "DefaultTask"), recording tasks, the child lists,
// the start-by and stop-by texts, alarms, push targets and push connections
// with their password bytes. Each fails only with the tree's or the
// framework's error, hands out texts and byte ranges that lie whole in the
// tree, and never writes past the event settings record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "fuzz/setup_input.h"
#include "platform/dbi/registry/client_setup/event_setup_records.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/hardware_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

namespace {

using Zantor::Guid;

// Enough nodes to reach the records' paths.
constexpr int32_t kMostNodes = 300;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

class CountingReceiver : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++begins; }
  void AddGuid(const Guid&) override { ++guids; }
  int32_t begins = 0;
  int32_t guids = 0;
};

// Every text is read whole; its terminating zero must follow.
void TakeText(void* user, const char16_t* text, int32_t length) {
  Check(text != nullptr && length >= 0 && text[length] == 0);
  std::u16string copy(text, static_cast<size_t>(length));
  *static_cast<size_t*>(user) += copy.size();
}

void TakeBytes(void* user, const uint8_t* first, const uint8_t* end) {
  Check((first == nullptr) == (end == nullptr) && first <= end);
  if (first != nullptr) {
    std::vector<uint8_t> copy(first, end);
    *static_cast<size_t*>(user) += copy.size();
  }
}

void Run(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Zantor::ZantorException&) {
  }
}

// The settings record with guard bytes behind it.
struct GuardedSettings {
  TPlxEventSettings settings;
  uint8_t guard[32];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::ReferencePointer<CPlxSetupBase> setup{new CPlxSetupBase()};
  setup_input::LoadSetupInput(*setup, data, size);
  std::vector<Guid> guids{NoneGuid};
  setup_input::AddNodeGuids(*setup, kMostNodes, guids);
  size_t taken = 0;
  for (const Guid& guid : guids) {
    Run([&] {
      GuardedSettings record;
      std::memset(&record, 0xA5, sizeof record);
      GetEventSettings(*setup, guid, record.settings, TakeText, &taken, &taken, &taken, &taken);
      for (uint8_t byte : record.guard) Check(byte == 0xA5);
    });
    Run([&] {
      int32_t order = 0, mode = 0;
      int64_t run_time = 0;
      GetRecordingTaskSettings(*setup, guid, order, mode, run_time, TakeText, &taken);
    });
    for (auto list : {&GetRecordingChannels, &GetEventStartByActions, &GetEventStopByActions, &GetAlarmPushTargets}) {
      Run([&] {
        CountingReceiver receiver;
        if (list(*setup, guid, receiver) == srOk) Check(receiver.begins == 1);
        Check(receiver.begins <= 1 && receiver.guids <= setup->NodeIndex().Count());
      });
    }
    Run([&] { GetEventStartByActionSettings(*setup, guid, TakeText, &taken); });
    Run([&] { GetEventStopByActionSettings(*setup, guid, TakeText, &taken); });
    Run([&] {
      bool active = false, default_scene = false;
      int32_t priority = 0;
      Guid event;
      GetAlarmSettings(*setup, guid, active, event, default_scene, priority, TakeText, &taken, &taken, &taken);
    });
    Run([&] {
      bool active = false;
      GetAlarmPushTargetSettings(*setup, guid, active, TakeText, &taken);
    });
    Run([&] {
      int32_t port = 0, bandwidth = 0, disconnect = 0, timeout = 0, crypt = 0;
      Guid user;
      GetAlarmPushConnectionSettings(*setup, guid, TakeText, &taken, &taken, port, TakeBytes, &taken, bandwidth, user,
                                     disconnect, timeout, &crypt);
    });
  }
  return 0;
}
