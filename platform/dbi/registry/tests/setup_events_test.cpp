// Event setters: the event record with its type number, default task and
// backup target, time ranges, recording tasks and channels with their
// transcoding, and the action entries; read back through the event readers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

Guid GuidOf(const uint8_t (&bytes)[16]) {
  Guid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  return guid;
}

void SetGuid(uint8_t (&bytes)[16], const Guid& guid) { std::memcpy(bytes, &guid, sizeof bytes); }

TPlxEventSettings Settings(int32_t order) {
  TPlxEventSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.Size = sizeof settings;
  settings.Order = order;
  SetGuid(settings.OnStopBackupTo, NoneGuid);
  return settings;
}

class SetupEventsTest : public SetupTest {
 protected:
  Guid NewEvent(TPlxEventSettings& settings, const char16_t* name = u"Event") {
    Guid event = NewRecordGuid;
    EXPECT_EQ(setup->SetEventSettings(event, settings, name, u"Description", u"Folder", u"Group"), srOk);
    return event;
  }

  void Delete(const Guid& guid) { ASSERT_TRUE(setup->DeleteNode(Node(guid)->PathName().c_str())); }

  // The link's target, or null for a link to nothing.
  TPlxRegNode* LinkOf(const Guid& holder, const char* name, TPlxRegNodeType type) {
    const TPlxRegBase* value = Node(holder)->FindValue(name);
    EXPECT_NE(value, nullptr) << name;
    if (value == nullptr) return nullptr;
    EXPECT_EQ(value->Type(), type) << name;
    return Node(holder)->ReadLink(name);
  }
};

TEST_F(SetupEventsTest, NewEventsTakeTheCounterAndUpdatesKeepIt) {
  TPlxEventSettings first = Settings(-1);
  first.EventTypeID = 77;
  const Guid one = NewEvent(first);
  TPlxEventSettings second = Settings(-1);
  const Guid two = NewEvent(second);
  EXPECT_EQ(first.EventTypeID, 1);
  EXPECT_EQ(second.EventTypeID, 2);
  EXPECT_EQ(first.Order, 0);
  EXPECT_EQ(second.Order, 1);
  EXPECT_EQ(Node(one)->PathName(), "/System/Events/0000");
  EXPECT_EQ(Node(two)->PathName(), "/System/Events/0001");
  for (const auto& [event, type_id] : {std::pair{one, 1}, std::pair{two, 2}}) {
    EXPECT_EQ(Node(event)->FindValue("EventTypeID")->Type(), ntInt64);
    EXPECT_EQ(Node(event)->ReadInt64("EventTypeID"), type_id);
  }
  const TPlxRegNode* events = setup->GetNode("/System/Events");
  EXPECT_EQ(events->FindValue("Counter")->Type(), ntGenerator);
  EXPECT_EQ(events->ReadInt64("Counter"), 3);

  // An update never writes "EventTypeID", nor the record's number back.
  Guid same = one;
  TPlxEventSettings update = Settings(0);
  update.EventTypeID = 99;
  ASSERT_EQ(setup->SetEventSettings(same, update, u"Renamed", u"", u"", u""), srOk);
  EXPECT_EQ(same, one);
  EXPECT_EQ(update.EventTypeID, 99);
  EXPECT_EQ(Node(one)->ReadInt64("EventTypeID"), 1);
  EXPECT_EQ(Node(one)->ReadWideStringValue("Name"), u"Renamed");
  EXPECT_EQ(events->ReadInt64("Counter"), 3);

  // An unknown event gives 28 and writes nothing.
  Guid unknown = TestGuid(9);
  TPlxEventSettings untouched = Settings(-1);
  const int32_t nodes = setup->NodeIndex().Count();
  EXPECT_EQ(setup->SetEventSettings(unknown, untouched, u"x", u"", u"", u""), srEventNotFound);
  EXPECT_EQ(untouched.Order, -1);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  // Null texts are refused before anything is made.
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetEventSettings(fresh, untouched, u"x", u"", nullptr, u""), ZantorException);
  EXPECT_EQ(fresh, NewRecordGuid);
  EXPECT_EQ(events->ReadInt64("Counter"), 3);
}

TEST_F(SetupEventsTest, EventRecordIsStoredValueByValue) {
  const Guid target = NewRecord("/System/BackupTargets");
  TPlxEventSettings settings = Settings(4);
  settings.OverrideEventRunTime = int64_t(1) << 40;
  settings.EventRunTime = -5;
  settings.RingBuffer = 2;
  settings.ArchiveLevel = 3;
  settings.EventPrehistory = 4000;
  settings.RetriggerMode = 2;
  settings.OverrideEventRunTimeMode = 1;
  settings.Active = 1;
  settings.LinkEventPrehistory = 1;
  settings.OnStopBackupToActive = 1;
  settings.PersistentEvent = 1;
  SetGuid(settings.OnStopBackupTo, target);
  settings.StoreEventStartedNotification = 1;
  settings.StoreEventAdditionalDataNotification = 1;
  settings.SendEventStoppedNotification = 1;
  const Guid event = NewEvent(settings);
  const TPlxRegNode* record = Node(event);

  // "DefaultTask" and its GUID in the record; the five lists made empty.
  const TPlxRegNode* default_task = record->FindSubNode("DefaultTask");
  ASSERT_NE(default_task, nullptr);
  EXPECT_EQ(GuidOf(settings.DefaultTask), default_task->NodeGuid());
  EXPECT_EQ(default_task->ReadInt32("OverrideEventRunTimeMode"), 1);
  EXPECT_EQ(default_task->FindValue("OverrideEventRunTime")->Type(), ntInt64);
  EXPECT_EQ(default_task->ReadInt64("OverrideEventRunTime"), int64_t(1) << 40);
  for (const char* list : {"RecordingTasks", "StartBy", "StopBy", "OnStart", "OnStop"}) {
    ASSERT_NE(record->FindSubNode(list), nullptr) << list;
    EXPECT_EQ(record->FindSubNode(list)->ValueCount() + record->FindSubNode(list)->SubNodeCount(), 0) << list;
  }
  EXPECT_EQ(record->SubNodeCount(), 6);

  const struct {
    const char* name;
    TPlxRegNodeType type;
    int64_t number;
  } numbers[] = {
      {"Order", ntInt32, 4},
      {"Active", ntBool, 1},
      {"RingBuffer", ntInt32, 2},
      {"ArchiveLevel", ntInt32, 3},
      {"EventRunTimeActive", ntBool, 0},
      {"EventRunTime", ntInt64, -5},
      {"EventPrehistory", ntInt32, 4000},
      {"LinkEventPrehistory", ntBool, 1},
      {"OnStopBackupToActive", ntBool, 1},
      {"RetriggerMode", ntInt32, 2},
      {"DontStoreEventToDatabase", ntBool, 0},
      {"PersistentEvent", ntBool, 1},
      {"StoreEventStartedNotification", ntBool, 1},
      {"StoreEventRetriggeredNotification", ntBool, 0},
      {"StoreEventStoppedNotification", ntBool, 0},
      {"StoreEventAdditionalDataNotification", ntBool, 1},
      {"SendEventStartedNotification", ntBool, 0},
      {"SendEventRetriggeredNotification", ntBool, 0},
      {"SendEventStoppedNotification", ntBool, 1},
      {"SendEventAdditionalDataNotification", ntBool, 0},
  };
  for (const auto& number : numbers) {
    SCOPED_TRACE(number.name);
    ASSERT_NE(record->FindValue(number.name), nullptr);
    EXPECT_EQ(record->FindValue(number.name)->Type(), number.type);
    EXPECT_EQ(number.type == ntBool ? int64_t(record->ReadBool(number.name)) : record->ReadInt64(number.name),
              number.number);
  }
  const struct {
    const char* name;
    std::u16string text;
  } texts[] = {{"Name", u"Event"}, {"Description", u"Description"}, {"EventGroup", u"Group"},
               {"BackupToSubFolder", u"Folder"}};
  for (const auto& text : texts) {
    EXPECT_EQ(record->FindValue(text.name)->Type(), ntWideString);
    EXPECT_EQ(record->ReadWideStringValue(text.name), text.text);
  }
  EXPECT_EQ(LinkOf(event, "OnStopBackupTo", ntLinkPliDeleteLink), Node(target));
  // 20 numbers, 4 texts, the type number and the link.
  EXPECT_EQ(record->ValueCount(), 26);

  // A second write finds the same default task and changes nothing.
  setup->Root()->ClearModified();
  Guid same = event;
  const Guid default_guid = GuidOf(settings.DefaultTask);
  std::memset(settings.DefaultTask, 0, sizeof settings.DefaultTask);
  ASSERT_EQ(setup->SetEventSettings(same, settings, u"Event", u"Description", u"Folder", u"Group"), srOk);
  EXPECT_EQ(GuidOf(settings.DefaultTask), default_guid);
  EXPECT_FALSE(setup->Root()->SubNodeModified());

  // Deleting the backup target deletes the link value.
  Delete(target);
  EXPECT_EQ(record->FindValue("OnStopBackupTo"), nullptr);
}

TEST_F(SetupEventsTest, BackupTargetNamingNoNodeLinksToNothing) {
  for (const Guid& target : {NoneGuid, TestGuid(9)}) {
    TPlxEventSettings settings = Settings(-1);
    SetGuid(settings.OnStopBackupTo, target);
    const Guid event = NewEvent(settings);
    EXPECT_EQ(LinkOf(event, "OnStopBackupTo", ntLinkPliDeleteLink), nullptr);
    EXPECT_EQ(static_cast<const TPlxRegLink*>(Node(event)->FindValue("OnStopBackupTo"))->Target(), NullLinkGuid);
  }
}

TEST_F(SetupEventsTest, ValueNameHeldByASubNodeKeepsWhatCameBefore) {
  TPlxEventSettings settings = Settings(1);
  const Guid event = NewEvent(settings);
  Node(event)->DeleteValue("RingBuffer");
  Node(event)->CreateSubNode("RingBuffer");
  settings.Order = 8;
  settings.Active = 1;
  settings.ArchiveLevel = 5;
  Guid same = event;
  ExpectRegistryError([&] { setup->SetEventSettings(same, settings, u"New", u"", u"", u""); }, 4,
                      "Invalid value name. Node of same name exists.");
  EXPECT_EQ(Node(event)->ReadWideStringValue("Name"), u"New");
  EXPECT_EQ(Node(event)->ReadInt32("Order"), 8);
  EXPECT_TRUE(Node(event)->ReadBool("Active"));
  EXPECT_EQ(Node(event)->ReadInt32("ArchiveLevel"), 0);
}

TEST_F(SetupEventsTest, TimeRanges) {
  TPlxEventSettings settings = Settings(-1);
  const Guid event = NewEvent(settings);
  const Guid other_event = NewEvent(settings);
  const Guid range = NewRecord("/System/TimeRanges/TimeRanges");
  const Guid other_range = NewRecord("/System/TimeRanges/TimeRanges");
  EXPECT_EQ(setup->SetEventActiveInTimeRange(TestGuid(9), range, true), srEventNotFound);
  EXPECT_EQ(setup->SetEventStopOnLeaveActiveTimeRange(TestGuid(9), true), srEventNotFound);

  // An unknown time range gives 19 after "TimeRanges" was made.
  EXPECT_EQ(setup->SetEventActiveInTimeRange(event, TestGuid(9), true), srTimeRangeNotFound);
  const TPlxRegNode* ranges = Node(event)->FindSubNode("TimeRanges");
  ASSERT_NE(ranges, nullptr);
  EXPECT_EQ(ranges->ValueCount(), 0);

  // Active twice: one pliDeleteLink value named like the range's node.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(setup->SetEventActiveInTimeRange(event, range, true), srOk);
  ASSERT_EQ(setup->SetEventActiveInTimeRange(event, other_range, true), srOk);
  ASSERT_EQ(ranges->ValueCount(), 2);
  EXPECT_EQ(ranges->FindValue("0000")->Type(), ntLinkPliDeleteLink);
  EXPECT_EQ(ranges->ReadLink("0000"), Node(range));
  EXPECT_EQ(ranges->ReadLink("0001"), Node(other_range));

  // The rest of the time leaves the links alone.
  ASSERT_EQ(setup->SetEventActiveInTimeRange(event, RestOfTimeGuid, true), srOk);
  ASSERT_EQ(setup->SetEventActiveInTimeRange(event, RestOfTimeGuid, false), srOk);
  EXPECT_EQ(ranges->FindValue("RestOfTime")->Type(), ntBool);
  EXPECT_FALSE(ranges->ReadBool("RestOfTime"));
  EXPECT_EQ(ranges->ValueCount(), 3);
  ASSERT_EQ(setup->SetEventStopOnLeaveActiveTimeRange(event, true), srOk);
  bool flag = false;
  EXPECT_EQ(setup->GetEventStopOnLeaveActiveTimeRange(event, flag), srOk);
  EXPECT_TRUE(flag);

  // Inactive removes every link to the range, under any name.
  Node(event)->FindSubNode("TimeRanges")->CreateLink("elsewhere", Node(range), pliSetLinkNull);
  ASSERT_EQ(setup->SetEventActiveInTimeRange(event, range, false), srOk);
  EXPECT_EQ(ranges->FindValue("0000"), nullptr);
  EXPECT_EQ(ranges->FindValue("elsewhere"), nullptr);
  flag = true;
  EXPECT_EQ(setup->GetEventActiveInTimeRange(event, range, flag), srOk);
  EXPECT_FALSE(flag);
  EXPECT_EQ(setup->GetEventActiveInTimeRange(event, other_range, flag), srOk);
  EXPECT_TRUE(flag);

  // Deleting a range removes its link value from every event.
  ASSERT_EQ(setup->SetEventActiveInTimeRange(other_event, other_range, true), srOk);
  Delete(other_range);
  EXPECT_EQ(ranges->FindValue("0001"), nullptr);
  EXPECT_EQ(Node(other_event)->FindSubNode("TimeRanges")->FindValue("0001"), nullptr);
  EXPECT_NE(setup->FindNode(event), nullptr);
}

TEST_F(SetupEventsTest, RecordingTasksAndChannels) {
  TPlxEventSettings settings = Settings(-1);
  const Guid event = NewEvent(settings);
  Guid task = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetRecordingTaskSettings(event, task, order, 3, int64_t(1) << 33, u"Task"), srOk);
  EXPECT_EQ(order, 0);
  const TPlxRegNode* task_node = Node(task);
  EXPECT_EQ(task_node->Parent(), Node(event)->FindSubNode("RecordingTasks"));
  EXPECT_EQ(task_node->ReadInt32("OverrideEventRunTimeMode"), 3);
  EXPECT_EQ(task_node->FindValue("OverrideEventRunTime")->Type(), ntInt64);
  EXPECT_EQ(task_node->ReadInt64("OverrideEventRunTime"), int64_t(1) << 33);
  EXPECT_EQ(task_node->ReadWideStringValue("Name"), u"Task");

  Guid media_channel = NewMediaChannelGuid;
  ASSERT_EQ(setup->SetMediaChannelSettings(media_channel, 1, true, u"c", u""), srOk);
  // A media channel naming no node is refused first, whatever the task.
  const int32_t nodes = setup->NodeIndex().Count();
  for (const Guid& some_task : {task, TestGuid(8)}) {
    Guid channel = NewRecordGuid;
    EXPECT_EQ(setup->SetRecordingChannelSettings(some_task, channel, TestGuid(9), 1, true, 5, {}),
              srMediaChannelNotFound);
    EXPECT_EQ(channel, NewRecordGuid);
  }
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);

  TPlxMediaTask media_task = CPlxCommonRegistry::DefaultMediaTask();
  media_task.mediaTaskMode = 2;
  Guid channel = NewRecordGuid;
  ASSERT_EQ(setup->SetRecordingChannelSettings(task, channel, media_channel, 4, true, int64_t(1) << 35, media_task),
            srOk);
  EXPECT_EQ(Node(channel)->Parent(), task_node->FindSubNode("Channels"));
  EXPECT_EQ(LinkOf(channel, "MediaChannel", ntLinkPliDeleteNode), Node(media_channel));
  Guid read_channel;
  int32_t mode = 0;
  bool time_active = false;
  int64_t time = 0;
  TPlxMediaTask read_task{};
  ASSERT_EQ(setup->GetRecordingChannelSettings(channel, read_channel, mode, time_active, time, read_task), srOk);
  EXPECT_EQ(read_channel, media_channel);
  EXPECT_EQ(mode, 4);
  EXPECT_TRUE(time_active);
  EXPECT_EQ(time, int64_t(1) << 35);
  EXPECT_EQ(read_task.mediaTaskMode, 2);
  EXPECT_EQ(read_task.defaultTask.frameDistanceInMilliseconds, media_task.defaultTask.frameDistanceInMilliseconds);

  // Transcoding: a height of -1 is the int64 -1 and reads back as -1.
  EXPECT_EQ(setup->SetEventTranscodingSettings(TestGuid(9), true, true, 1, true, 2, 3), srRecordingChannelNotFound);
  EXPECT_EQ(setup->SetEventTranscodingSettings(NewRecordGuid, true, true, 1, true, 2, 3), srRecordingChannelNotFound);
  ASSERT_EQ(setup->SetEventTranscodingSettings(channel, true, false, 70, true, 640, -1), srOk);
  EXPECT_EQ(Node(channel)->FindValue("TranscodeFixedHeight")->Type(), ntInt64);
  EXPECT_EQ(Node(channel)->ReadInt64("TranscodeFixedHeight"), -1);
  EXPECT_EQ(Node(channel)->FindValue("TranscodeFixedWidth")->Type(), ntInt32);
  bool override_flag = false, active = true, fixed = false;
  int32_t quality = 0, width = 0, height = 0;
  ASSERT_EQ(setup->GetEventTranscodingSettings(channel, override_flag, active, quality, fixed, width, height), srOk);
  EXPECT_TRUE(override_flag);
  EXPECT_FALSE(active);
  EXPECT_EQ(quality, 70);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, -1);

  // Without a media channel the link leads nowhere; the reader gives 14.
  Guid unassigned = NewRecordGuid;
  ASSERT_EQ(setup->SetRecordingChannelSettings(task, unassigned, NoneGuid, 1, false, 0, media_task), srOk);
  EXPECT_EQ(LinkOf(unassigned, "MediaChannel", ntLinkPliDeleteNode), nullptr);
  EXPECT_EQ(setup->GetRecordingChannelSettings(unassigned, read_channel, mode, time_active, time, read_task),
            srMediaChannelNotFound);

  // Deleting the recorded media channel deletes its entry.
  Delete(media_channel);
  EXPECT_EQ(setup->FindNode(channel), nullptr);
  EXPECT_NE(setup->FindNode(unassigned), nullptr);
}

TEST_F(SetupEventsTest, ActionEntriesGoIntoTheirLists) {
  TPlxEventSettings settings = Settings(-1);
  const Guid event = NewEvent(settings);
  struct Case {
    const char* list;
    std::function<TPlxSetupResult(Guid&, int32_t&)> set;
    bool ordered;
  };
  const Case cases[] = {
      {"StartBy", [&](Guid& g, int32_t&) { return setup->SetEventStartByActionSettings(event, g, u"start"); },
       false},
      {"StopBy", [&](Guid& g, int32_t&) { return setup->SetEventStopByActionSettings(event, g, u"start"); }, false},
      {"OnStart", [&](Guid& g, int32_t& o) { return setup->SetEventOnStartActionSettings(event, g, o, u"start"); },
       true},
      {"OnStop", [&](Guid& g, int32_t& o) { return setup->SetEventOnStopActionSettings(event, g, o, u"start"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Guid entry = NewRecordGuid;
    int32_t order = 7;
    ASSERT_EQ(c.set(entry, order), srOk);
    const TPlxRegNode* node = Node(entry);
    EXPECT_EQ(node->Parent(), Node(event)->FindSubNode(c.list));
    EXPECT_EQ(node->ReadWideStringValue("Value"), u"start");
    EXPECT_EQ(node->FindValue("Value")->Type(), ntWideString);
    EXPECT_EQ(node->ValueCount(), c.ordered ? 2 : 1);
    if (c.ordered) {
      EXPECT_EQ(node->ReadInt32("Order"), 7);
    }
  }
  // The on-start entry reads back through its reader.
  Guid entry = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetEventOnStartActionSettings(event, entry, order, u"later"), srOk);
  EXPECT_EQ(order, 0);
  int32_t read_order = -1;
  std::u16string text;
  const auto take = [](void* user, const char16_t* chars, int32_t length) {
    static_cast<std::u16string*>(user)->assign(chars, static_cast<size_t>(length));
  };
  ASSERT_EQ(setup->GetEventOnStartActionSettings(entry, &read_order, take, &text), srOk);
  EXPECT_EQ(read_order, 0);
  EXPECT_EQ(text, u"later");
}

}  // namespace
}  // namespace Zantor
