// Media tasks: how a media channel is recorded or streamed, stored as a typed
// record under its owner's "Params" with strict links to the quality profiles
// its IDs name, so a profile in use cannot be deleted.
#include <cstring>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/typed_record.h"

using Zantor::ntInt32;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kParams = "Params";
constexpr int32_t kNoProfile = -1;

constexpr TPlxRecordField kRecordingTaskFields[] = {
    IntegerField("audioProfileID", ntInt32, PLX_RECORD_MEMBER(TPlxRecordingTask, audioProfileID), kNoProfile,
                 kFieldOmitDefault),
    IntegerField("videoProfileID", ntInt32, PLX_RECORD_MEMBER(TPlxRecordingTask, videoProfileID), kNoProfile,
                 kFieldOmitDefault),
    IntegerField("frameDistanceInMilliseconds", ntInt32,
                 PLX_RECORD_MEMBER(TPlxRecordingTask, frameDistanceInMilliseconds), -1, kFieldOmitDefault),
    IntegerField("taskFlags", ntInt32, PLX_RECORD_MEMBER(TPlxRecordingTask, taskFlags), 0, kFieldOmitDefault),
};
constexpr TPlxRecordTable kRecordingTask = RecordTable(kRecordingTaskFields, sizeof(TPlxRecordingTask));
static_assert(IsValidRecordTable(kRecordingTask));

// Reserved0 is no field: it is neither stored nor read.
constexpr TPlxRecordField kMediaTaskFields[] = {
    IntegerField("privacyZonesMode", ntInt32, PLX_RECORD_MEMBER(TPlxMediaTask, privacyZonesMode), 0,
                 kFieldOmitDefault),
    IntegerField("mediaTaskMode", ntInt32, PLX_RECORD_MEMBER(TPlxMediaTask, mediaTaskMode), 0, kFieldOmitDefault),
    NestedField("defaultTask", PLX_RECORD_MEMBER(TPlxMediaTask, defaultTask), kRecordingTask),
    NestedField("activityTask", PLX_RECORD_MEMBER(TPlxMediaTask, activityTask), kRecordingTask),
};
constexpr TPlxRecordTable kMediaTask = RecordTable(kMediaTaskFields, sizeof(TPlxMediaTask));
static_assert(IsValidRecordTable(kMediaTask));

// A task's link to a quality profile and the ID it stands for.
struct TPlxProfileLink {
  const char* link_name;
  const char* list_path;
  int32_t TPlxRecordingTask::*id;
};

// Video first, then audio, in writing and in reading.
constexpr TPlxProfileLink kProfileLinks[] = {
    {"videoProfileIDLink", "/System/QualityProfiles/Video", &TPlxRecordingTask::videoProfileID},
    {"audioProfileIDLink", "/System/QualityProfiles/Audio", &TPlxRecordingTask::audioProfileID},
};

struct TPlxTaskNode {
  const char* name;
  TPlxRecordingTask TPlxMediaTask::*task;
};

constexpr TPlxTaskNode kWriteOrder[] = {{"defaultTask", &TPlxMediaTask::defaultTask},
                                        {"activityTask", &TPlxMediaTask::activityTask}};
constexpr TPlxTaskNode kReadOrder[] = {{"activityTask", &TPlxMediaTask::activityTask},
                                       {"defaultTask", &TPlxMediaTask::defaultTask}};

// The ID a present link stands for: the linked node's "Order", else none.
int32_t LinkedProfileID(const TPlxRegNode& task_node, const Zantor::TPlxRegBase& value) {
  if (!Zantor::IsLinkType(value.Type())) return kNoProfile;
  const TPlxRegNode* profile = task_node.ResolveLinkByGuid(static_cast<const Zantor::TPlxRegLink*>(&value));
  if (profile == nullptr || profile->FindValue("Order") == nullptr) return kNoProfile;
  return profile->ReadInt32("Order");
}

}  // namespace

TPlxMediaTask CPlxCommonRegistry::DefaultMediaTask() {
  TPlxMediaTask task{};
  task.defaultTask = {kNoProfile, 170, 80, 0};
  task.activityTask = task.defaultTask;
  task.mediaTaskMode = 1;
  return task;
}

void CPlxCommonRegistry::WriteMediaTask(TPlxRegNode* owner, const TPlxMediaTask& task) {
  const auto guard = LockSetup();
  if (owner == nullptr) return;
  TPlxRecordWriter writer(owner);
  writer.WriteRecord(kParams, kMediaTask, &task);
  TPlxRegNode* params = owner->FindSubNode(kParams);
  for (const TPlxTaskNode& node : kWriteOrder) {
    TPlxRegNode* task_node = params->FindSubNode(node.name);
    const TPlxRecordingTask& recording = task.*node.task;
    for (const TPlxProfileLink& link : kProfileLinks) {
      const int32_t id = recording.*link.id;
      TPlxRegNode* profile = id >= 0 ? FindNodeByOrder(id, link.list_path) : nullptr;
      task_node->CreateLink(link.link_name, profile, Zantor::pliStrictIntegrity);
    }
  }
}

void CPlxCommonRegistry::ReadMediaTask(const TPlxRegNode* owner, TPlxMediaTask& task) {
  const auto guard = LockSetup();
  std::memset(task.Reserved0, 0, sizeof task.Reserved0);
  SetRecordDefaults(kMediaTask, &task);
  if (owner == nullptr) return;
  TPlxRecordReader reader(owner);
  if (!reader.Enter(kParams)) return;
  reader.ReadFields(kMediaTask, &task);
  for (const TPlxTaskNode& node : kReadOrder) {
    const TPlxRegNode* task_node = reader.Node()->FindSubNode(node.name);
    if (task_node == nullptr) continue;
    for (const TPlxProfileLink& link : kProfileLinks) {
      const Zantor::TPlxRegBase* value = task_node->FindValue(link.link_name);
      if (value != nullptr) (task.*node.task).*link.id = LinkedProfileID(*task_node, *value);
    }
  }
}
