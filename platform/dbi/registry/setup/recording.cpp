// The permanent recording and live streaming entries of a media channel: one
// auto-named entry per time range in the channel's list, linked to its time
// range with pliDeleteNode (no link: the rest of the time), holding the media
// task, "Active" and, for recording, "RingBuffer". An entry moves to another
// time range by its link and is deleted through its list.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kTimeRange = "TimeRange";

struct TPlxMediaTaskList {
  const char* list_name;
  TPlxSetupResult no_entry;
  bool ring_buffer;
};

constexpr TPlxMediaTaskList kPermanentRecording{"PermanentRecording", srPermanentRecordingNotFound, true};
constexpr TPlxMediaTaskList kLiveStreaming{"LiveStreaming", srLiveStreamNotFound, false};

// The caller holds the lock.
TPlxRegNode* FindEntry(CPlxCommonRegistry& setup, const TPlxMediaTaskList& list, const Guid& channel,
                       const Guid& time_range) {
  const TPlxRegNode* record = setup.FindNode(channel);
  const TPlxRegNode* entries = record != nullptr ? record->FindSubNode(list.list_name) : nullptr;
  if (entries == nullptr) return nullptr;
  for (int32_t i = 0; i < entries->SubNodeCount(); ++i) {
    TPlxRegNode* entry = entries->SubNode(i);
    if (entry->FindValue(kTimeRange) == nullptr) {
      if (time_range == RestOfTimeGuid) return entry;
      continue;
    }
    const TPlxRegNode* linked = entry->ReadLink(kTimeRange);
    if (linked != nullptr && linked->NodeGuid() == time_range) return entry;
  }
  return nullptr;
}

TPlxSetupResult GetEntrySettings(CPlxCommonRegistry& setup, const TPlxMediaTaskList& list, const Guid& channel,
                                 const Guid& time_range, TPlxMediaTask& task, bool& active, int32_t* ring_buffer) {
  const auto guard = setup.LockSetup();
  if (channel == DefaultSettingsGuid) {
    task = CPlxCommonRegistry::DefaultMediaTask();
    return srOk;
  }
  const TPlxRegNode* entry = FindEntry(setup, list, channel, time_range);
  if (entry == nullptr) return list.no_entry;
  TPlxMediaTask read;
  setup.ReadMediaTask(entry, read);
  const bool no = false;
  const bool read_active = entry->ReadBool("Active", &no);
  const int32_t none = 0;
  const int32_t read_ring_buffer = ring_buffer != nullptr ? entry->ReadInt32("RingBuffer", &none) : 0;
  task = read;
  active = read_active;
  if (ring_buffer != nullptr) *ring_buffer = read_ring_buffer;
  return srOk;
}

TPlxSetupResult SetEntrySettings(CPlxCommonRegistry& setup, const TPlxMediaTaskList& list, const Guid& channel,
                                 const Guid& time_range, const TPlxMediaTask& task, bool active,
                                 int32_t ring_buffer) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* entry = FindEntry(setup, list, channel, time_range);
  if (entry == nullptr) {
    TPlxRegNode* record = setup.FindNode(channel);
    if (record == nullptr) return srMediaChannelNotFound;
    TPlxRegNode* range = nullptr;
    if (!(time_range == RestOfTimeGuid)) {
      range = setup.FindNode(time_range);
      if (range == nullptr) return srTimeRangeNotFound;
    }
    // A node that cannot be made raises the tree's error.
    entry = record->GetSubNode(list.list_name, true)->CreateSubNodeAutoName();
    // Linked before anything else is written, so that an entry left behind
    // by a failing write still stands for its own time range.
    if (range != nullptr) entry->CreateLink(kTimeRange, range, Zantor::pliDeleteNode);
  }
  setup.WriteMediaTask(entry, task);
  entry->WriteBool("Active", active);
  if (list.ring_buffer) entry->WriteInt32("RingBuffer", ring_buffer);
  return srOk;
}

TPlxSetupResult MoveEntry(CPlxCommonRegistry& setup, const TPlxMediaTaskList& list, const Guid& channel,
                          const Guid& time_range, const Guid& new_time_range) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* entry = FindEntry(setup, list, channel, time_range);
  if (entry == nullptr) return list.no_entry;
  if (new_time_range == RestOfTimeGuid) {
    entry->DeleteValue(kTimeRange);
    return srOk;
  }
  TPlxRegNode* range = setup.FindNode(new_time_range);
  if (range == nullptr) return srTimeRangeNotFound;
  entry->CreateLink(kTimeRange, range, Zantor::pliDeleteNode);
  return srOk;
}

TPlxSetupResult DeleteEntry(CPlxCommonRegistry& setup, const TPlxMediaTaskList& list, const Guid& channel,
                            const Guid& time_range) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* entry = FindEntry(setup, list, channel, time_range);
  if (entry == nullptr) return list.no_entry;
  return setup.DeleteNodeThroughParent(entry);
}

}  // namespace

TPlxRegNode* CPlxCommonRegistry::FindPermanentRecording(const Guid& channel, const Guid& time_range) {
  const auto guard = LockSetup();
  return FindEntry(*this, kPermanentRecording, channel, time_range);
}

TPlxRegNode* CPlxCommonRegistry::FindLiveStream(const Guid& channel, const Guid& time_range) {
  const auto guard = LockSetup();
  return FindEntry(*this, kLiveStreaming, channel, time_range);
}

TPlxSetupResult CPlxCommonRegistry::GetPermanentRecordingSettings(const Guid& channel, const Guid& time_range,
                                                                  TPlxMediaTask& task, bool& active,
                                                                  int32_t& ring_buffer) {
  return GetEntrySettings(*this, kPermanentRecording, channel, time_range, task, active, &ring_buffer);
}

TPlxSetupResult CPlxCommonRegistry::SetPermanentRecordingSettings(const Guid& channel, const Guid& time_range,
                                                                  const TPlxMediaTask& task, bool active,
                                                                  int32_t ring_buffer) {
  return SetEntrySettings(*this, kPermanentRecording, channel, time_range, task, active, ring_buffer);
}

TPlxSetupResult CPlxCommonRegistry::GetLiveStreamSettings(const Guid& channel, const Guid& time_range,
                                                          TPlxMediaTask& task, bool& active) {
  return GetEntrySettings(*this, kLiveStreaming, channel, time_range, task, active, nullptr);
}

TPlxSetupResult CPlxCommonRegistry::SetLiveStreamSettings(const Guid& channel, const Guid& time_range,
                                                          const TPlxMediaTask& task, bool active) {
  return SetEntrySettings(*this, kLiveStreaming, channel, time_range, task, active, 0);
}

TPlxSetupResult CPlxCommonRegistry::SetPermanentRecordingTimeRange(const Guid& channel, const Guid& time_range,
                                                                   const Guid& new_time_range) {
  return MoveEntry(*this, kPermanentRecording, channel, time_range, new_time_range);
}

TPlxSetupResult CPlxCommonRegistry::SetLiveStreamTimeRange(const Guid& channel, const Guid& time_range,
                                                           const Guid& new_time_range) {
  return MoveEntry(*this, kLiveStreaming, channel, time_range, new_time_range);
}

TPlxSetupResult CPlxCommonRegistry::DeletePermanentRecording(const Guid& channel, const Guid& time_range) {
  return DeleteEntry(*this, kPermanentRecording, channel, time_range);
}

TPlxSetupResult CPlxCommonRegistry::DeleteLiveStream(const Guid& channel, const Guid& time_range) {
  return DeleteEntry(*this, kLiveStreaming, channel, time_range);
}

TPlxSetupResult CPlxCommonRegistry::GetTimeRangeOrder(const Guid& time_range, int32_t& order) {
  const auto guard = LockSetup();
  if (time_range == RestOfTimeGuid) {
    order = -1;
    return srOk;
  }
  const TPlxRegNode* range = FindNode(time_range);
  if (range == nullptr) return srTimeRangeNotFound;
  if (range->FindValue("Order") == nullptr) return srMissing;
  order = range->ReadInt32("Order");
  return srOk;
}
