// A setup that arrives as the configuration tree's binary form from any bytes:
// every setup operation (hardware, channels, users, blocking lists, quality
// profiles, media tasks, recording entries, event and alarm readers, record
// lists and action entries, rules, events, alarms, alarm push, blocking
// filters, channel switches, telecontrol clients, CenterPLC records and
// failover hosts) runs on every node (getters, lists, lookups, setters and
// deletions; the recording, rule, event, alarm, client and CenterPLC setters
// on the first nodes only), the ring buffer readers and writers, both media
// channel ID patchers over the action texts, the motion detection settings
// (read from every node, written into one), the lookups by name and the I/O
// id carry-over once, resource deletions; each fails only with the
// tree's or the framework's error, and the tree's node index keeps every node.
// The input's last byte picks the family of operations that runs (one per
// input keeps an input short), the tree read from the bytes before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "fuzz/setup_input.h"
#include "platform/dbi/registry/client_setup/failover_records.h"
#include "platform/dbi/registry/patchers/action_patchers.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/hardware_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/typed_record.h"
#include "platform/dbi/registry/setup/vmd_template.h"

namespace {

using Zantor::Guid;

// Enough nodes to reach every operation's paths; big trees only repeat them,
// and every node costs every operation a run.
// A longer setup only makes a bigger tree to load and free.
constexpr size_t kMostInputBytes = 4096;
constexpr int32_t kMostNodes = 12;
// The recording setters grow the tree; a few nodes reach their paths.
constexpr size_t kMostRecordingWrites = 3;
// The alarm and switch setters reach theirs from fewer.
constexpr size_t kMostAlarmWrites = 2;
// The user, blocking and profile records write on every node they run on,
// and the path lookups of every node take long: fewer nodes for these.
constexpr size_t kMostRecordNodes = 4;
constexpr size_t kMostLookupNodes = 8;

struct TFuzzRecord {
  int8_t small;
  int32_t number;
  bool flag;
  double real;
  uint8_t bytes[3];
  int64_t wide;
};
constexpr TPlxRecordField kFields[] = {
    IntegerField("Order", Zantor::ntInt8, PLX_RECORD_MEMBER(TFuzzRecord, small), 3),
    IntegerField("id", Zantor::ntInt32, PLX_RECORD_MEMBER(TFuzzRecord, number), -1, kFieldOmitDefault),
    IntegerField("Active", Zantor::ntBool, PLX_RECORD_MEMBER(TFuzzRecord, flag), 1),
    RealField("real", Zantor::ntDouble, PLX_RECORD_MEMBER(TFuzzRecord, real), 0.5),
    BytesField("bytes", PLX_RECORD_MEMBER(TFuzzRecord, bytes)),
    IntegerField("MappedID", Zantor::ntInt64, PLX_RECORD_MEMBER(TFuzzRecord, wide), 0),
};
constexpr TPlxRecordTable kRecord = RecordTable(kFields, sizeof(TFuzzRecord));

void Run(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Zantor::ZantorException&) {
  }
}

// The user, blocking and profile operations with the node as the user or
// profile and another node as the item.
void RunRecordsOn(CPlxSetupBase& setup, const Guid& guid, const Guid& other) {
  bool flags[8] = {};
  Guid found;
  Run([&] { setup.GetUserAccount(u"Name", found); });
  Run([&] {
    Guid same = guid;
    const int32_t location = 1;
    setup.SetUserAccountSettings(same, u"Name", "pw", 1, &location);
  });
  Run([&] { setup.SetSecondUser(guid, other); });
  Run([&] { setup.DeleteSecondUser(guid, other); });
  for (const char* list : {"MediaChannels", "Alarms", "Outputs"}) {
    Run([&] { setup.FindBlockingEntry(guid, other, list, "MediaChannel", 3); });
    Run([&] { setup.GetBlockedListActive(guid, flags[0], list); });
  }
  Run([&] {
    setup.GetBlockedMediaChannelSettings(guid, other, flags[0], flags[1], flags[2], flags[3], &flags[4], &flags[5],
                                         &flags[6]);
  });
  TPlxBlockedDatabaseSettings settings{sizeof(TPlxBlockedDatabaseSettings), 0, 0, 0, 0};
  Run([&] { setup.GetBlockedMediaChannelSettingsEx(guid, other, flags[7], settings); });
  Run([&] { setup.SetBlockedMediaChannelSettings(guid, other, true, true, false, true, &flags[0], nullptr, nullptr); });
  Run([&] { setup.SetBlockedMediaChannelSettingsEx(guid, other, true, settings); });
  Run([&] { setup.SetBlockedAlarmSettings(guid, other); });
  Run([&] { setup.SetBlockedOutputSettings(guid, other); });
  Run([&] { setup.SetBlockedMediaChannelsActive(guid, true); });
  Run([&] { setup.SetBlockedAlarmsActive(guid, false); });
  Run([&] { setup.DeleteBlockedMediaChannel(guid, other); });
  Run([&] { setup.DeleteBlockedAlarm(guid, other); });
  Run([&] { setup.DeleteBlockedOutput(guid, other); });
  Run([&] {
    Guid same = guid;
    int32_t order = 200;
    setup.SetQualityProfileSettings(same, order, u"n", u"d");
  });
  TProfileJpeg jpeg{};
  TProfilePlugin plugin{};
  TProfileH264 h264{};
  TProfileMrvMpeg mpeg{};
  TProfileMpeg4 mpeg4{};
  TProfileAudio audio{};
  Run([&] {
    setup.GetJpegQualityProfileSettings(guid, jpeg);
    setup.SetJpegQualityProfileSettings(other, jpeg);
  });
  Run([&] {
    setup.GetIPCameraJpegQualityProfileSettings(guid, jpeg);
    setup.SetIPCameraJpegQualityProfileSettings(other, jpeg);
  });
  Run([&] {
    setup.GetPluginQualityProfileSettings(guid, plugin);
    setup.SetPluginQualityProfileSettings(other, plugin);
  });
  Run([&] {
    setup.GetH264QualityProfileSettings(guid, h264);
    setup.SetH264QualityProfileSettings(other, h264);
  });
  Run([&] {
    setup.GetMpegQualityProfileSettings(guid, mpeg);
    setup.SetMpegQualityProfileSettings(other, mpeg);
  });
  Run([&] {
    setup.GetMpeg4QualityProfileSettings(guid, mpeg4);
    setup.SetMpeg4QualityProfileSettings(other, mpeg4);
  });
  Run([&] {
    setup.GetAudioQualityProfileSettings(guid, audio);
    setup.SetAudioQualityProfileSettings(other, audio);
  });
}

// The media task, recording, event and alarm operations with the node as the
// record and another node as the time range or the item.
void RunMediaOn(CPlxSetupBase& setup, const Guid& guid, const Guid& other, bool write) {
  TPlxMediaTask task{};
  bool flag = false;
  int32_t number = 0, second = 0, third = 0;
  int64_t wide = 0;
  bool flags[4] = {};
  Guid found;
  Run([&] { setup.ReadMediaTask(setup.FindNode(guid), task); });
  Run([&] { setup.GetPermanentRecordingSettings(guid, other, task, flag, number); });
  Run([&] { setup.GetLiveStreamSettings(guid, RestOfTimeGuid, task, flag); });
  Run([&] { setup.GetTimeRangeOrder(guid, number); });
  Run([&] { setup.GetEventStopOnLeaveActiveTimeRange(guid, flag); });
  Run([&] { setup.GetEventActiveInTimeRange(guid, other, flag); });
  Run([&] { setup.GetEventActiveInTimeRange(guid, RestOfTimeGuid, flag); });
  Run([&] { setup.GetRecordingChannelSettings(guid, found, number, flag, wide, task); });
  Run([&] { setup.GetEventTranscodingSettings(guid, flags[0], flags[1], number, flags[2], second, third); });
  Run([&] { setup.GetAlarmMediaChannelSettings(guid, found, number, flags[0], flags[1], second); });
  Run([&] { setup.GetAlarmPushDefaultConnectionSettings(guid, found, number); });
  Run([&] { setup.GetAlarmPushAlternateConnectionSettings(guid, found, number, second); });
  Run([&] { setup.GetSuppressedFLTMTimeRange(guid, flag); });
  if (!write) return;
  task.defaultTask = {200, 200, 80, 1};
  task.activityTask = {-1, 0, -1, 0};
  Run([&] { setup.WriteMediaTask(setup.FindNode(other), task); });
  Run([&] { setup.SetPermanentRecordingSettings(guid, other, task, true, 1); });
  Run([&] { setup.SetLiveStreamSettings(guid, RestOfTimeGuid, task, false); });
}

class CountingReceiver : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++count; }
  void AddGuid(const Guid& guid) override { count += guid.data1 & 1; }
  int count = 0;
};

void TakeText(void* user, const char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) *static_cast<uint32_t*>(user) += text[i];
}

// The record lists, action entries, rules and events with the node as the
// parent or entry and another node as the item; the setters (which grow the
// tree) only with write.
void RunListsOn(CPlxSetupBase& setup, const Guid& guid, const Guid& other, bool write) {
  using Lister = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, TPlxGuidListReceiver&);
  static constexpr Lister kListers[] = {
      &CPlxCommonRegistry::GetSecondUsers,
      &CPlxCommonRegistry::GetBehaviouralRuleReactions,
      &CPlxCommonRegistry::GetRecordingTasks,
      &CPlxCommonRegistry::GetEventOnStartActions,
      &CPlxCommonRegistry::GetEventOnStopActions,
      &CPlxCommonRegistry::GetAlarmMediaChannels,
      &CPlxCommonRegistry::GetAlarmPushAlternateConnections,
      &CPlxCommonRegistry::GetTCClientCOMPorts,
      &CPlxCommonRegistry::GetTCClientCOMPortChannels,
      &CPlxCommonRegistry::GetBlockingFilterActivateByList,
      &CPlxCommonRegistry::GetBlockingFilterDeactivateByList,
      &CPlxCommonRegistry::GetBlockingFilterFilterActions,
      &CPlxCommonRegistry::GetTourPositionList,
      &CPlxCommonRegistry::GetCycleChannelList,
      &CPlxCommonRegistry::GetTimerMainTickList,
      &CPlxCommonRegistry::GetTimerEmbeddedTickList,
  };
  static constexpr const TPlxRecordList* kEntryLists[] = {
      &kRuleReactions, &kRuleTriggers,  &kRecordingTasks,       &kRecordingChannels, &kEventStartBy,
      &kEventStopBy,   &kEventOnStart,  &kEventOnStop,          &kAlarmChannels,     &kAlarmPushTargets,
      &kPushTargetAlternates, &kFilterActivateBy, &kFilterDeactivateBy, &kFilterActions};
  CountingReceiver receiver;
  for (const Lister list : kListers) Run([&] { (setup.*list)(guid, receiver); });
  for (int32_t kind = 0; kind <= 6; ++kind) Run([&] { setup.GetIASTemplates(guid, kind, receiver); });
  std::vector<Guid> guids;
  for (const TPlxRecordList* list : kEntryLists) Run([&] { setup.CollectRecordsByOrder(*list, guid, guids); });
  uint32_t sum = 0;
  int32_t type = 0, order = 0;
  Run([&] { setup.GetBehaviouralRuleReactionSettings(guid, &type, &order, &TakeText, &sum); });
  Run([&] { setup.GetBehaviouralRuleTriggerSettings(guid, &type, &TakeText, &sum); });
  Run([&] { setup.GetEventOnStopActionSettings(guid, nullptr, &TakeText, &sum); });
  if (!write) return;
  TPlxMediaTask task = CPlxCommonRegistry::DefaultMediaTask();
  Run([&] {
    Guid entry = NewRecordGuid;
    order = -1;
    setup.SetBehaviouralRuleReactionSettings(guid, entry, 1, order, u"reaction");
  });
  Run([&] {
    Guid entry = other;
    setup.SetBehaviouralRuleTriggerSettings(guid, entry, 2, u"trigger");
  });
  Run([&] {
    Guid event = guid;
    TPlxEventSettings settings{};
    settings.Order = -1;
    std::memcpy(settings.OnStopBackupTo, &other, sizeof other);
    setup.SetEventSettings(event, settings, u"n", u"d", u"f", u"g");
  });
  Run([&] { setup.SetEventActiveInTimeRange(guid, other, true); });
  Run([&] { setup.SetEventActiveInTimeRange(guid, other, false); });
  Run([&] { setup.SetEventStopOnLeaveActiveTimeRange(guid, true); });
  Run([&] {
    Guid entry = NewRecordGuid;
    order = -1;
    setup.SetRecordingTaskSettings(guid, entry, order, 1, -1, u"task");
  });
  Run([&] {
    Guid entry = NewRecordGuid;
    setup.SetRecordingChannelSettings(guid, entry, other, 1, true, 2, task);
  });
  Run([&] {
    Guid entry = NewRecordGuid;
    order = -1;
    setup.SetEventOnStartActionSettings(guid, entry, order, u"action");
  });
  Run([&] { setup.SetEventTranscodingSettings(guid, true, true, 1, false, 2, -1); });
}

// The telecontrol, CenterPLC, DLS/DSS and failover host operations with the
// node as the record or entry and another node as the item; the setters
// (which grow the tree) only with write.
void RunClientsOn(CPlxSetupBase& setup, const Guid& guid, const Guid& other, bool write) {
  Guid found[3];
  bool flag = false;
  int32_t first = 0, second = 0, third = 0;
  int64_t wide = 0;
  std::u16string name;
  Run([&] { setup.GetTCClientNetworkCOMPort(guid, found[0]); });
  Run([&] { setup.GetTCClientCOMPortChannelSettings(guid, found[0], first); });
  Run([&] { setup.GetMediaChannelTelecontrolAssignment(guid, found[0], found[1], found[2]); });
  Run([&] { setup.IsTelecontrolCamera(guid); });
  Run([&] { setup.GetTourPositionSettings(guid, first, second); });
  Run([&] { setup.GetCycleChannelSettings(guid, found[0], first); });
  Run([&] { setup.IsFishEyeCam(guid, flag); });
  Run([&] { setup.GetDLSDSSSettings(guid, first, second, third); });
  Run([&] { setup.GetObsilaFailoverHostname(guid, name); });
  Run([&] { setup.GetObsilaFailoverMediaChannel(guid, found[0]); });
  Run([&] { setup.IsObsilaFailoverMediaChannelEnabled(guid, flag); });
  Run([&] { setup.IsObsilaFailoverVCAAlgorithmsEnable(guid, "Motion", flag); });
  Run([&] { setup.GetObsilaFailoverVCAMetaDataSettings(guid, flag, wide); });
  if (!write) return;
  const int64_t id = 3;
  Run([&] {
    Guid same = guid;
    setup.SetTCClientSettings(same, true, u"c", u"");
  });
  Run([&] {
    Guid port = NewRecordGuid;
    setup.SetTCClientCOMPortSettings(guid, port, true, 1, 9600, 8, 0, 1, 2, false, false, u"p");
  });
  Run([&] { setup.SetTCClientNetworkCOMPort(guid, other); });
  Run([&] {
    Guid camera = NewRecordGuid;
    setup.SetTCClientCOMPortChannelSettings(guid, camera, other, 1);
  });
  Run([&] {
    Guid same = guid;
    setup.SetTourSettings(same, u"t", u"", &id, 1, true);
    Guid position = NewRecordGuid;
    int32_t order = -1;
    setup.SetTourPositionSettings(guid, position, order, 2);
  });
  Run([&] {
    Guid entry = NewRecordGuid;
    int32_t order = -1;
    setup.SetCycleChannelSettings(guid, entry, other, order);
  });
  Run([&] {
    Guid tick = NewRecordGuid;
    int32_t order = -1;
    setup.SetTimerEmbeddedTickSettings(guid, tick, u"@A", order);
  });
  Run([&] {
    Guid action = NewRecordGuid;
    setup.SetFilterActionSettings(guid, action, 1, u"a");
  });
  Run([&] {
    Guid same = guid;
    setup.SetCenterPLCServerSettings(same, u"s", u"h", u"l", "p", true, other, NoneGuid);
  });
  Run([&] {
    Guid same = guid;
    int64_t filter_id = 9;
    setup.SetFilterSettings(same, u"f", u"", &filter_id);
  });
  Run([&] {
    Guid same = guid;
    setup.SetDLSDSSSettings(same, 1, 2, 3);
  });
  Run([&] {
    Guid entry;
    setup.AddObsilaFailoverMediaChannelsOnHost(guid, other, true, entry);
  });
  Run([&] { setup.SetObsilaFailoverVCAAlgorithmsEnable(guid, "Motion", true); });
  Run([&] { setup.SetObsilaFailoverVCAMetaDataSettings(guid, true, 5); });
  Run([&] { setup.RemoveObsilaFailoverMediaChannelsOnHost(other); });
}

// The alarm, alarm push, blocking filter, recording entry and channel switch
// setters with the node as the record or parent and another node as the
// item; they grow the tree, so they run on the first few nodes only.
void RunAlarmsOn(CPlxSetupBase& setup, const Guid& guid, const Guid& other) {
  int32_t order = -1;
  auto fresh = [&order] {
    order = -1;
    return NewRecordGuid;
  };
  Run([&] {
    Guid alarm = guid;
    setup.SetAlarmSettings(alarm, true, other, u"n", false, u"s", 200, u"m");
  });
  Run([&] {
    Guid entry = fresh();
    setup.SetAlarmMediaChannelSettings(guid, entry, other, order, true, false, 1);
  });
  Run([&] {
    Guid target = fresh();
    setup.SetAlarmPushTargetSettings(guid, target, true, nullptr);
  });
  Run([&] { setup.SetAlarmPushDefaultConnectionSettings(guid, other, 3); });
  Run([&] {
    Guid alternate = fresh();
    setup.SetAlarmPushAlternateConnectionSettings(guid, alternate, other, 2, order);
  });
  Run([&] {
    Guid connection = guid;
    setup.SetAlarmPushConnectionSettingsEx(connection, u"n", nullptr, 1, "pw", 2, 3, other, 4, 5, 6);
  });
  Run([&] {
    Guid filter = guid;
    order = -1;
    setup.SetBlockingFilterSettings(filter, true, order, u"f");
  });
  using FilterSetter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, Guid&, int32_t, int32_t&,
                                                               const char16_t*);
  for (const FilterSetter set : {&CPlxCommonRegistry::SetBlockingFilterActivateBySettings,
                                 &CPlxCommonRegistry::SetBlockingFilterDeactivateBySettings,
                                 &CPlxCommonRegistry::SetBlockingFilterFilterActionSettings}) {
    Run([&] {
      Guid entry = fresh();
      (setup.*set)(guid, entry, 1, order, u"a");
    });
  }
  Run([&] { setup.SetPermanentRecordingTimeRange(guid, other, RestOfTimeGuid); });
  Run([&] { setup.SetLiveStreamTimeRange(guid, RestOfTimeGuid, other); });
  Run([&] { setup.DeletePermanentRecording(guid, RestOfTimeGuid); });
  Run([&] { setup.DeleteLiveStream(guid, other); });
  Run([&] { setup.SetIPCameraAddress(guid, u"a"); });
  Run([&] { setup.SetIPCameraChannelPTZ(guid, true); });
  Run([&] { setup.SetAVChannelTestPattern(guid, false); });
  for (int32_t kind = 0; kind < 4; ++kind) {
    Run([&] { setup.SetIASChannelActive(guid, kind, true); });
    Run([&] { setup.SetTemplateChannelActive(kind, guid, false); });
  }
  Run([&] { setup.SetSuppressedFLTMTimeRange(guid, true); });
  Run([&] { setup.SetSuppressedFLTMTimeRange(other, false); });
}

// The ring buffer readers and writers on a few numbers and record sizes, each
// array just as long as its records, so an access past it is seen.
void RunRingBuffers(CPlxSetupBase& setup) {
  for (const uint32_t number : {0u, 7u}) {
    for (const uint32_t size : {16u, 17u, 33u}) {
      constexpr uint32_t kCount = 3;
      std::vector<uint8_t> bytes(size_t(kCount) * size);
      std::memcpy(bytes.data(), &size, sizeof size);
      Run([&] {
        setup.GetRingBufferClassicSettings(number, reinterpret_cast<TPlxRingBufferClassicStage*>(bytes.data()),
                                           kCount, 900);
      });
      std::memcpy(bytes.data(), &size, sizeof size);
      Run([&] {
        setup.GetRingBufferFLTMSettings(number, reinterpret_cast<TPlxRingBufferFLTMStage*>(bytes.data()), kCount,
                                        0);
      });
      Run([&] {
        setup.SetRingBufferClassicSettings(
            number + 1, reinterpret_cast<const TPlxRingBufferClassicStage*>(bytes.data()), kCount);
      });
      Run([&] {
        setup.SetRingBufferFLTMSettings(number + 1, reinterpret_cast<const TPlxRingBufferFLTMStage*>(bytes.data()),
                                        kCount);
      });
    }
  }
  bool flag = false;
  int32_t first = 0, second = 0;
  Run([&] { setup.GetFLTMSuppressingSettings(flag, first, second); });
  Run([&] { setup.Set_RingBufferSettings(7, u"pool", 1); });
  Run([&] { setup.SetFLTMSuppressingSettings(true, 50, 60); });
  Run([&] { setup.SetSuppressedFLTMTimeRange(RestOfTimeGuid, true); });
}

void RunOn(CPlxSetupBase& setup, const Guid& guid, const std::string& path) {
  std::string serial, type, subtype;
  std::u16string name;
  bool flag = false;
  int32_t id = 0;
  Guid module, channel;
  Zantor::TPlxRegNode* node = nullptr;
  std::vector<Guid> guids;
  Run([&] { setup.GetHardwareModuleSettings(guid, serial, flag, name, type, subtype); });
  Run([&] { setup.GetHardwareIOSettings(guid, id); });
  Run([&] { setup.GetIPCameraChannelPTZ(guid, flag); });
  Run([&] { setup.GetFishEyeDewarpingCameraChannel(guid, flag); });
  Run([&] { setup.GetMediaChannelHardwareAssignment(guid, module, channel); });
  Run([&] { setup.GetAVChannelTestPattern(guid, flag); });
  for (int32_t kind = 0; kind < 4; ++kind) {
    Run([&] { setup.GetIASChannelActive(guid, kind, flag); });
    Run([&] { setup.GetTemplateChannelActive(kind, guid, flag); });
  }
  for (int32_t kind = 0; kind <= kLastRecordKind + 1; ++kind) setup.IsNodeOfKind(guid, kind);
  Run([&] { setup.EnumModuleChannels(guid, guids); });
  Run([&] { setup.EnumTourPositions(guid, guids); });
  Run([&] { setup.EnumTimerEmbeddedTicks(guid, guids); });
  Run([&] { setup.CollectSubNodeGuidsByOrder(guids, path.c_str(), "Order"); });
  Run([&] { setup.FirstFreeOrder(guids, "Order", 200); });
  Run([&] { setup.CollectSubNodeGuids(guids, path.c_str()); });
  Run([&] { setup.EnumChildrenByOrder(guids, path.c_str()); });
  Run([&] { setup.FindNodeByOrder(1, path.c_str()); });
  Run([&] { setup.FindSubNodeByText(u"Name", path.c_str(), "Name"); });
  Run([&] {
    TFuzzRecord record;
    TPlxRecordReader reader(setup.FindNode(guid));
    reader.ReadFields(kRecord, &record);
    reader.ReadRecord("Params", kRecord, &record);
  });
  Run([&] { setup.FindMediaChannelByGlobalID(0, node); });
  Run([&] { setup.CollectMediaChannelGuids(guids); });
  // Setters that create below the node or change it.
  Run([&] {
    Guid entry = NewRecordGuid;
    setup.SetHardwareDSPSettings(guid, entry, 1, nullptr);
  });
  Run([&] {
    Guid io = NewInputGuid;
    setup.SetHardwareIOSettings(guid, io, 2);
  });
  Run([&] { setup.SetMediaChannelHardwareAssignment(guid, guid); });
  Run([&] {
    Guid same = guid;
    setup.SetMediaChannelSettings(same, 1, true, u"n", u"d");
  });
  Run([&] {
    TFuzzRecord record{};
    TPlxRecordWriter writer(setup.FindNode(guid));
    if (writer.Node() != nullptr) writer.WriteRecord("Params", kRecord, &record);
  });
}

// Motion detection settings read from every node; written over the first
// node's "Params" that takes them (only then: a write makes 129 nodes), where
// they must read back whole.
void RunVmdTemplates(CPlxSetupBase& setup, const std::vector<Guid>& guids) {
  TVMDParams params{};
  for (const Guid& guid : guids) {
    const Zantor::TPlxRegNode* node = setup.FindNode(guid);
    if (node != nullptr) ReadVMDParams(*node, params);
  }
  for (TVMDField& field : params.VmdSet.Fields) field.Padding = 0;
  for (const Guid& guid : guids) {
    Zantor::TPlxRegNode* node = setup.FindNode(guid);
    if (node == nullptr || node->FindSubNode("Params") == nullptr) continue;
    try {
      WriteVMDParams(*node, params);
    } catch (const Zantor::ZantorException&) {
      continue;
    }
    TVMDParams read{};
    if (!ReadVMDParams(*node, read) || std::memcmp(&read, &params, sizeof read) != 0) abort();
    break;
  }
}

// The action texts of the setup through both patchers.
void RunActionPatches(CPlxSetupBase& setup) {
  Run([&] { setup.PatchMediaChannelIDActionsByOffset(-3); });
  const int64_t old_ids[] = {1, 2, 7};
  const int64_t new_ids[] = {2, 9, 1};
  Run([&] { setup.PatchMediaChannelIDActionsByList(old_ids, new_ids, 3); });
}

// A setup loaded from the bytes as far as they go.
Zantor::ReferencePointer<CPlxSetupBase> LoadSetup(const uint8_t* data, size_t size) {
  Zantor::ReferencePointer<CPlxSetupBase> setup{new CPlxSetupBase()};
  setup_input::LoadSetupInput(*setup, data, size, kMostInputBytes);
  return setup;
}

// The fixed places: new records, lookups by name, the lists at fixed paths,
// the profiles and the carry-over of I/O ids.
void RunFixedPlaces(CPlxSetupBase& setup, const uint8_t* data, size_t size) {
  Run([&] { setup.CarryOverHardwareIOIds(LoadSetup(data, size).Get()); });
  Run([&] {
    Guid channel = NewMediaChannelGuid;
    setup.SetMediaChannelSettings(channel, 1, true, u"n", u"d");
  });
  Run([&] {
    Guid event = NewRecordGuid;
    TPlxEventSettings settings{};
    settings.Order = -1;
    setup.SetEventSettings(event, settings, u"n", u"", u"", u"");
    Guid rule = NewRecordGuid;
    int32_t order = -1;
    setup.SetBehaviouralRuleSettings(rule, order, u"r");
  });
  Guid found;
  for (const char16_t* name : {u"Tour1", u"host-a", u"S"}) {
    Run([&] { setup.GetTour(name, found); });
    Run([&] { setup.GetCycle(name, found); });
    Run([&] { setup.GetTimer(name, found); });
    Run([&] { setup.GetFilter(name, found); });
    Run([&] { setup.GetCenterPLCServer(name, found); });
    Run([&] { FindObsilaFailoverHost(setup, name, found); });
  }
  Run([&] { AddObsilaFailoverHost(setup, u"Host-B", found); });
  Run([&] {
    Guid filter = NewFilterGuid;
    int64_t filter_id = 0;
    setup.SetFilterSettings(filter, u"f", u"", &filter_id);
  });
  Run([&] {
    Guid node = NewRecordGuid;
    setup.SetDLSDSSSettings(node, 1, 2, 3);
  });
  Run([&] { setup.CarryOverHardwareIOIds(&setup); });
  std::vector<Guid> listed;
  for (const TPlxRecordList* list :
       {&kBehaviouralRules, &kEvents, &kAlarms, &kAlarmPushConnections, &kBlockingFilters}) {
    Run([&] { setup.CollectRecordsByOrder(*list, kNoParent, listed); });
  }
  CountingReceiver receiver;
  Run([&] { setup.GetVideoQualityProfiles(receiver); });
  Run([&] { setup.GetAudioQualityProfiles(receiver); });
}

}  // namespace

// The real action library of the main build, unless one is named.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HALCYRA_LIB_DIR", FUZZ_PLX_ACTIONS_DIR, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t family = data[size - 1] % 10;
  --size;
  Zantor::ReferencePointer<CPlxSetupBase> setup = LoadSetup(data, size);
  std::vector<Guid> guids;
  setup_input::AddNodeGuids(*setup, kMostNodes, guids);
  for (size_t i = 0; i < guids.size(); ++i) {
    const Guid& other = guids[(i + 1) % guids.size()];
    const bool writes = i < kMostRecordingWrites;
    if (family == 0 && i < kMostLookupNodes) {
      const Zantor::TPlxRegNode* node = setup->FindNode(guids[i]);
      if (node != nullptr) RunOn(*setup, guids[i], node->GetPathName());
    } else if (family == 1 && i < kMostRecordNodes) {
      RunRecordsOn(*setup, guids[i], other);
    } else if (family == 2) {
      RunMediaOn(*setup, guids[i], other, writes);
    } else if (family == 3) {
      RunListsOn(*setup, guids[i], other, writes);
    } else if (family == 4) {
      RunClientsOn(*setup, guids[i], other, writes);
    } else if (family == 5 && i < kMostAlarmWrites) {
      RunAlarmsOn(*setup, guids[i], other);
    }
  }
  if (family == 6) {
    RunRingBuffers(*setup);
    RunActionPatches(*setup);
  } else if (family == 7) {
    RunVmdTemplates(*setup, guids);
  } else if (family == 8) {
    RunFixedPlaces(*setup, data, size);
  }
  // Deletions, with the links into what goes.
  for (size_t i = 0; family == 9 && i < guids.size() && i < kMostRecordingWrites; ++i) {
    Run([&] { setup->DeleteResource(guids[guids.size() - 1 - i]); });
  }
  for (int32_t i = 0; i < setup->NodeIndex().Count(); ++i) {
    const auto* node = static_cast<Zantor::TPlxRegNode*>(setup->NodeIndex().Get(i));
    if (setup->FindNode(node->NodeGuid()) != node) abort();
  }
  return 0;
}
