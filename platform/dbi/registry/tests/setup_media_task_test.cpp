// Media tasks with their quality profile links, and the permanent recording
// and live streaming entries of media channels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// The record as its twelve 32-bit words, so that a mismatch shows which.
std::vector<int32_t> Words(const TPlxMediaTask& task) {
  std::vector<int32_t> words(sizeof task / sizeof(int32_t));
  std::memcpy(words.data(), &task, sizeof task);
  return words;
}

TPlxMediaTask Task(TPlxRecordingTask default_task, TPlxRecordingTask activity_task, int32_t privacy_zones_mode,
                   int32_t media_task_mode) {
  TPlxMediaTask task{};
  task.defaultTask = default_task;
  task.activityTask = activity_task;
  task.privacyZonesMode = privacy_zones_mode;
  task.mediaTaskMode = media_task_mode;
  return task;
}

constexpr TPlxRecordingTask kUnset{-1, -1, -1, 0};

class SetupMediaTaskTest : public SetupTest {
 protected:
  SetupMediaTaskTest() { owner = setup->GetNode("/Owner", true); }

  Guid NewProfile(const Guid& marker, int32_t order) {
    Guid profile = marker;
    EXPECT_EQ(setup->SetQualityProfileSettings(profile, order, u"profile", u""), srOk);
    return profile;
  }

  TPlxRegNode* TaskNode(const char* name) {
    TPlxRegNode* params = owner->FindSubNode("Params");
    return params != nullptr ? params->FindSubNode(name) : nullptr;
  }

  TPlxMediaTask ReadBack() {
    TPlxMediaTask task = Filled<TPlxMediaTask>(0xAB);
    setup->ReadMediaTask(owner, task);
    return task;
  }

  TPlxRegNode* owner;
};

TEST_F(SetupMediaTaskTest, UnsetTaskLeavesOnlyTheProfileLinks) {
  // A task with every value set first, so the second write has to delete them.
  setup->WriteMediaTask(owner, Task({1, 2, 3, 4}, {5, 6, 7, 8}, 9, 10));
  const TPlxMediaTask unset = Task(kUnset, kUnset, 0, 0);
  setup->WriteMediaTask(owner, unset);
  TPlxRegNode* params = owner->FindSubNode("Params");
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->ValueCount(), 0);
  EXPECT_EQ(params->SubNodeCount(), 2);
  for (const char* name : {"defaultTask", "activityTask"}) {
    SCOPED_TRACE(name);
    TPlxRegNode* task = TaskNode(name);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->ValueCount(), 2);
    for (const char* link : {"videoProfileIDLink", "audioProfileIDLink"}) {
      ASSERT_NE(task->FindValue(link), nullptr);
      EXPECT_EQ(task->FindValue(link)->Type(), ntLinkPliStrictIntegrity);
      EXPECT_EQ(task->ReadLink(link), nullptr);
    }
  }
  EXPECT_EQ(Words(ReadBack()), Words(unset));
}

TEST_F(SetupMediaTaskTest, ProfileLinksFollowTheProfilesOrder) {
  // No video profile has 210: the number is stored, the link leads nowhere,
  // and the read gives -1.
  NewProfile(NewVideoProfileGuid, 5);
  TPlxMediaTask task = Task({-1, 210, 40, 0}, kUnset, 0, 0);
  setup->WriteMediaTask(owner, task);
  EXPECT_EQ(TaskNode("defaultTask")->ReadInt32("videoProfileID"), 210);
  EXPECT_EQ(TaskNode("defaultTask")->FindValue("videoProfileID")->Type(), ntInt32);
  EXPECT_EQ(TaskNode("defaultTask")->ReadLink("videoProfileIDLink"), nullptr);
  EXPECT_EQ(ReadBack().defaultTask.videoProfileID, -1);
  EXPECT_EQ(ReadBack().defaultTask.frameDistanceInMilliseconds, 40);

  // With the profiles there, each task links to its own.
  Guid video = NewProfile(NewVideoProfileGuid, 210);
  const Guid audio = NewProfile(NewAudioProfileGuid, 3);
  task = Task({3, 210, 40, 0x80000000u}, {3, 5, -1, 1}, 2, 1);
  setup->WriteMediaTask(owner, task);
  EXPECT_EQ(TaskNode("defaultTask")->ReadLink("videoProfileIDLink"), Node(video));
  EXPECT_EQ(TaskNode("defaultTask")->ReadLink("audioProfileIDLink"), Node(audio));
  EXPECT_EQ(TaskNode("activityTask")->ReadLink("audioProfileIDLink"), Node(audio));
  EXPECT_EQ(TaskNode("activityTask")->ReadLink("videoProfileIDLink")->ReadInt32("Order"), 5);
  EXPECT_EQ(owner->FindSubNode("Params")->ReadInt32("privacyZonesMode"), 2);
  EXPECT_EQ(Words(ReadBack()), Words(task));

  // The link, not the stored number, gives the ID.
  int32_t order = 211;
  ASSERT_EQ(setup->SetQualityProfileSettings(video, order, u"profile", u""), srOk);
  EXPECT_EQ(TaskNode("defaultTask")->ReadInt32("videoProfileID"), 210);
  EXPECT_EQ(ReadBack().defaultTask.videoProfileID, 211);

  // A profile in use cannot be deleted.
  const std::string path = Node(video)->PathName();
  EXPECT_FALSE(setup->DeleteNode(path.c_str()));
  EXPECT_NE(setup->FindNode(video), nullptr);
  // Once the task names another profile, it can.
  task.defaultTask.videoProfileID = 5;
  setup->WriteMediaTask(owner, task);
  EXPECT_TRUE(setup->DeleteNode(path.c_str()));
}

TEST_F(SetupMediaTaskTest, ReadTakesInt32FieldsAndLetsLinksOverride) {
  // Without "Params" (or without an owner) the preset stays, zeros included.
  const TPlxMediaTask preset = Task(kUnset, kUnset, 0, 0);
  EXPECT_EQ(Words(ReadBack()), Words(preset));
  TPlxMediaTask task = Filled<TPlxMediaTask>(0xAB);
  setup->ReadMediaTask(nullptr, task);
  EXPECT_EQ(Words(task), Words(preset));
  setup->WriteMediaTask(nullptr, task);

  TPlxRegNode* params = owner->GetSubNode("Params", true);
  params->WriteInt16("mediaTaskMode", 4);
  params->WriteInt32("privacyZonesMode", 6);
  TPlxRegNode* defaults = params->CreateSubNode("defaultTask");
  defaults->WriteInt32("videoProfileID", 7);
  defaults->WriteInt64("frameDistanceInMilliseconds", 50);
  defaults->WriteInt32("taskFlags", 9);
  // A value of that name that is no link still overrides, with -1.
  defaults->WriteString("videoProfileIDLink", "x");
  TPlxRegNode* activity = params->CreateSubNode("activityTask");
  activity->WriteInt32("audioProfileID", 8);
  activity->WriteInt32("videoProfileID", 8);
  // Any integrity; a target without "Order" gives -1.
  TPlxRegNode* numbered = setup->GetNode("/Numbered", true);
  numbered->WriteInt8("Order", -3);
  activity->CreateLink("audioProfileIDLink", numbered, pliDeleteNode);
  activity->CreateLink("videoProfileIDLink", setup->GetNode("/Plain", true), pliSetLinkNull);
  EXPECT_EQ(Words(ReadBack()), Words(Task({-1, -1, -1, 9}, {-3, -1, -1, 0}, 6, 0)));

  // A numbered target whose "Order" is no integer raises the cast error.
  numbered->WriteString("Order", "3");
  ExpectRegistryError([&] { ReadBack(); }, 5, "Cannot cast a value of ntString to ntInt32 during read.");
}

TEST_F(SetupMediaTaskTest, DefaultTaskForEitherList) {
  // On an empty tree, with the other outputs untouched and nothing created.
  ReferencePointer<CPlxSetupBase> empty{new CPlxSetupBase()};
  const TPlxMediaTask expected = Task({-1, 170, 80, 0}, {-1, 170, 80, 0}, 0, 1);
  EXPECT_EQ(Words(CPlxCommonRegistry::DefaultMediaTask()), Words(expected));
  TPlxMediaTask task = Filled<TPlxMediaTask>(0xAB);
  bool active = true;
  int32_t ring_buffer = 77;
  EXPECT_EQ(empty->GetPermanentRecordingSettings(DefaultSettingsGuid, RestOfTimeGuid, task, active, ring_buffer),
            srOk);
  EXPECT_EQ(Words(task), Words(expected));
  EXPECT_TRUE(active);
  EXPECT_EQ(ring_buffer, 77);
  task = Filled<TPlxMediaTask>(0xAB);
  active = false;
  EXPECT_EQ(empty->GetLiveStreamSettings(DefaultSettingsGuid, TestGuid(3), task, active), srOk);
  EXPECT_EQ(Words(task), Words(expected));
  EXPECT_FALSE(active);
  EXPECT_EQ(empty->Root()->SubNodeCount(), 0);
  // Whatever the tree holds: an entry of the marker's own is not looked at.
  setup->WriteMediaTask(setup->GetNode("/System/MediaChannels/0000/PermanentRecording/0000", true),
                        Task(kUnset, kUnset, 0, 0));
  setup->GetNode("/System/MediaChannels/0000")->SetNodeID(&DefaultSettingsGuid);
  task = Filled<TPlxMediaTask>(0xAB);
  EXPECT_EQ(setup->GetPermanentRecordingSettings(DefaultSettingsGuid, RestOfTimeGuid, task, active, ring_buffer),
            srOk);
  EXPECT_EQ(Words(task), Words(expected));
}

// The two entry lists of a media channel through their operations.
struct EntrySettingsList {
  const char* name;
  TPlxSetupResult no_entry;
  bool ring_buffer;
  TPlxSetupResult (*get)(CPlxCommonRegistry&, const Guid&, const Guid&, TPlxMediaTask&, bool&, int32_t&);
  TPlxSetupResult (*set)(CPlxCommonRegistry&, const Guid&, const Guid&, const TPlxMediaTask&, bool, int32_t);
  TPlxRegNode* (*find)(CPlxCommonRegistry&, const Guid&, const Guid&);
};

const EntrySettingsList kSettingsLists[] = {
    {"PermanentRecording", srPermanentRecordingNotFound, true,
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t, TPlxMediaTask& m, bool& a, int32_t& r) {
       return s.GetPermanentRecordingSettings(c, t, m, a, r);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t, const TPlxMediaTask& m, bool a, int32_t r) {
       return s.SetPermanentRecordingSettings(c, t, m, a, r);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t) { return s.FindPermanentRecording(c, t); }},
    {"LiveStreaming", srLiveStreamNotFound, false,
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t, TPlxMediaTask& m, bool& a, int32_t&) {
       return s.GetLiveStreamSettings(c, t, m, a);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t, const TPlxMediaTask& m, bool a, int32_t) {
       return s.SetLiveStreamSettings(c, t, m, a);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& t) { return s.FindLiveStream(c, t); }},
};

class SetupRecordingTest : public SetupMediaTaskTest {
 protected:
  SetupRecordingTest() {
    channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"c", u""), srOk);
    first_range = NewTimeRange(1);
    second_range = NewTimeRange(2);
    NewProfile(NewVideoProfileGuid, 4);
  }

  Guid NewTimeRange(int32_t order) {
    Guid range = NewRecordGuid;
    setup->OpenRecord(range, "/System/TimeRanges/TimeRanges")->WriteInt32("Order", order);
    return range;
  }

  TPlxRegNode* Entries(const EntrySettingsList& list) { return Node(channel)->FindSubNode(list.name); }

  Guid channel;
  Guid first_range;
  Guid second_range;
};

TEST_F(SetupRecordingTest, EntriesPerTimeRange) {
  for (const EntrySettingsList& list : kSettingsLists) {
    SCOPED_TRACE(list.name);
    // No entry yet, also for an absent channel; the outputs stay.
    TPlxMediaTask task = Filled<TPlxMediaTask>(0xAB);
    bool active = true;
    int32_t ring_buffer = 77;
    EXPECT_EQ(list.get(*setup, channel, RestOfTimeGuid, task, active, ring_buffer), list.no_entry);
    EXPECT_EQ(list.get(*setup, TestGuid(9), RestOfTimeGuid, task, active, ring_buffer), list.no_entry);
    EXPECT_EQ(Words(task), Words(Filled<TPlxMediaTask>(0xAB)));
    EXPECT_TRUE(active);

    // Refused entries make nothing.
    const TPlxMediaTask rest = Task({-1, 4, 100, 0}, kUnset, 0, 1);
    EXPECT_EQ(list.set(*setup, TestGuid(9), RestOfTimeGuid, rest, true, 3), srMediaChannelNotFound);
    EXPECT_EQ(list.set(*setup, channel, TestGuid(9), rest, true, 3), srTimeRangeNotFound);
    EXPECT_EQ(Entries(list), nullptr);

    // The rest-of-time entry, set twice: one entry, updated.
    EXPECT_EQ(list.set(*setup, channel, RestOfTimeGuid, Task(kUnset, kUnset, 0, 0), false, 1), srOk);
    EXPECT_EQ(list.set(*setup, channel, RestOfTimeGuid, rest, true, 3), srOk);
    ASSERT_NE(Entries(list), nullptr);
    ASSERT_EQ(Entries(list)->SubNodeCount(), 1);
    TPlxRegNode* rest_entry = Entries(list)->SubNode(0);
    EXPECT_EQ(rest_entry->FindValue("TimeRange"), nullptr);
    EXPECT_TRUE(rest_entry->ReadBool("Active"));
    EXPECT_EQ(rest_entry->FindValue("RingBuffer") != nullptr, list.ring_buffer);
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), rest_entry);

    // A time range gets an entry of its own, linked with pliDeleteNode.
    const TPlxMediaTask ranged = Task({-1, -1, 200, 2}, {-1, -1, 50, 0}, 1, 0);
    EXPECT_EQ(list.set(*setup, channel, first_range, ranged, false, 5), srOk);
    ASSERT_EQ(Entries(list)->SubNodeCount(), 2);
    TPlxRegNode* range_entry = list.find(*setup, channel, first_range);
    ASSERT_NE(range_entry, nullptr);
    EXPECT_NE(range_entry, rest_entry);
    EXPECT_EQ(range_entry->FindValue("TimeRange")->Type(), ntLinkPliDeleteNode);
    EXPECT_EQ(range_entry->ReadLink("TimeRange"), Node(first_range));
    EXPECT_EQ(list.find(*setup, channel, second_range), nullptr);

    // Each reads back its own settings.
    EXPECT_EQ(list.get(*setup, channel, RestOfTimeGuid, task, active, ring_buffer), srOk);
    EXPECT_EQ(Words(task), Words(rest));
    EXPECT_TRUE(active);
    EXPECT_EQ(ring_buffer, list.ring_buffer ? 3 : 77);
    EXPECT_EQ(list.get(*setup, channel, first_range, task, active, ring_buffer), srOk);
    EXPECT_EQ(Words(task), Words(ranged));
    EXPECT_FALSE(active);
    EXPECT_EQ(ring_buffer, list.ring_buffer ? 5 : 77);

    // An update leaves the entry's "TimeRange" as it is.
    range_entry->CreateLink("TimeRange", Node(first_range), pliSetLinkNull);
    EXPECT_EQ(list.set(*setup, channel, first_range, rest, true, 6), srOk);
    EXPECT_EQ(Entries(list)->SubNodeCount(), 2);
    EXPECT_EQ(range_entry->FindValue("TimeRange")->Type(), ntLinkPliSetLinkNull);
    range_entry->CreateLink("TimeRange", Node(first_range), pliDeleteNode);

    // Deleting the time range deletes its entry; the other stays.
    const std::string path = Node(first_range)->PathName();
    EXPECT_TRUE(setup->DeleteNode(path.c_str()));
    EXPECT_EQ(Entries(list)->SubNodeCount(), 1);
    EXPECT_EQ(Entries(list)->SubNode(0), rest_entry);
    EXPECT_EQ(list.get(*setup, channel, first_range, task, active, ring_buffer), list.no_entry);
    first_range = NewTimeRange(1);
  }
}

TEST_F(SetupRecordingTest, EntriesAreMatchedByWhatTheirLinkLeadsTo) {
  for (const EntrySettingsList& list : kSettingsLists) {
    SCOPED_TRACE(list.name);
    TPlxRegNode* entries = Node(channel)->GetSubNode(list.name, true);
    // In list order: an entry whose link leads nowhere matches nothing, not
    // even the rest of the time; a link of any integrity counts.
    TPlxRegNode* dangling = entries->CreateSubNode("0000");
    dangling->CreateLink("TimeRange", static_cast<const Guid*>(nullptr), pliDeleteNode);
    TPlxRegNode* linked = entries->CreateSubNode("0001");
    linked->CreateLink("TimeRange", Node(first_range), pliStrictIntegrity);
    TPlxRegNode* rest = entries->CreateSubNode("0002");
    TPlxRegNode* later = entries->CreateSubNode("0003");
    later->CreateLink("TimeRange", Node(first_range), pliDeleteNode);
    EXPECT_EQ(list.find(*setup, channel, first_range), linked);
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), rest);
    EXPECT_EQ(list.find(*setup, channel, second_range), nullptr);
    EXPECT_EQ(list.find(*setup, TestGuid(9), RestOfTimeGuid), nullptr);

    // A "TimeRange" that is no link raises, also when looking for another range.
    dangling->WriteInt32("TimeRange", 1);
    ExpectRegistryError([&] { list.find(*setup, channel, second_range); }, 5,
                        "Cannot cast a value of ntInt32 to ntLink... during read.");
    EXPECT_TRUE(entries->Parent()->DeleteSubNode(list.name));
  }
}

TEST_F(SetupRecordingTest, GetterReadsEverythingBeforeItWrites) {
  for (const EntrySettingsList& list : kSettingsLists) {
    SCOPED_TRACE(list.name);
    ASSERT_EQ(list.set(*setup, channel, RestOfTimeGuid, Task({1, 2, 3, 4}, kUnset, 0, 0), true, 3), srOk);
    TPlxRegNode* entry = list.find(*setup, channel, RestOfTimeGuid);
    entry->WriteString("Active", "yes");
    TPlxMediaTask task = Filled<TPlxMediaTask>(0xAB);
    bool active = false;
    int32_t ring_buffer = 77;
    ExpectRegistryError([&] { list.get(*setup, channel, RestOfTimeGuid, task, active, ring_buffer); }, 5,
                        "Cannot cast a value of ntString to ntBool during read.");
    EXPECT_EQ(Words(task), Words(Filled<TPlxMediaTask>(0xAB)));
    // Absent: false, and ring buffer 0.
    entry->DeleteValue("Active");
    entry->DeleteValue("RingBuffer");
    active = true;
    EXPECT_EQ(list.get(*setup, channel, RestOfTimeGuid, task, active, ring_buffer), srOk);
    EXPECT_FALSE(active);
    EXPECT_EQ(ring_buffer, list.ring_buffer ? 0 : 77);
  }
}

TEST_F(SetupRecordingTest, FailedWriteLeavesTheNewEntryOnItsTimeRange) {
  // A video profile whose "Order" is no integer makes the profile lookup raise.
  setup->GetNode("/System/QualityProfiles/Video/0000", true)->WriteString("Order", "1");
  for (const EntrySettingsList& list : kSettingsLists) {
    SCOPED_TRACE(list.name);
    ExpectRegistryError([&] { list.set(*setup, channel, first_range, Task({-1, 1, 80, 0}, kUnset, 0, 0), true, 1); },
                        5, "Cannot cast a value of ntString to ntInt64 during read.");
    // The entry left behind belongs to its time range, not to the rest of the time.
    ASSERT_NE(Entries(list), nullptr);
    ASSERT_EQ(Entries(list)->SubNodeCount(), 1);
    EXPECT_EQ(Entries(list)->SubNode(0)->ReadLink("TimeRange"), Node(first_range));
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), nullptr);
  }
}

TEST_F(SetupRecordingTest, TimeRangeOrder) {
  TPlxRegNode* range = Node(second_range);
  range->DeleteValue("Order");
  TPlxRegNode* small = Node(first_range);
  small->WriteInt16("Order", -7);
  const struct {
    Guid time_range;
    TPlxSetupResult result;
    int32_t order;
  } cases[] = {
      {RestOfTimeGuid, srOk, -1},
      {first_range, srOk, -7},
      {second_range, srMissing, 55},
      {TestGuid(9), srTimeRangeNotFound, 55},
  };
  for (const auto& c : cases) {
    int32_t order = 55;
    EXPECT_EQ(setup->GetTimeRangeOrder(c.time_range, order), c.result);
    EXPECT_EQ(order, c.order);
  }
  // Even in an empty tree.
  ReferencePointer<CPlxSetupBase> empty{new CPlxSetupBase()};
  int32_t order = 0;
  EXPECT_EQ(empty->GetTimeRangeOrder(RestOfTimeGuid, order), srOk);
  EXPECT_EQ(order, -1);
  EXPECT_EQ(empty->Root()->SubNodeCount(), 0);
  range->WriteString("Order", "1");
  ExpectRegistryError([&] { setup->GetTimeRangeOrder(second_range, order); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
}

}  // namespace
}  // namespace Zantor
