// Readers of event and alarm settings: time ranges of events, recording
// channels with their transcoding, alarm media channels and alarm push
// connections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Builds registry entries by hand, reads them back through the setup object and checks the result
// code, the outputs and the errors raised for values of the wrong type. The constructor makes the
// event, the two time ranges and the media channel that the tests link to; the entries holding
// those links are created below their owners and found again by GUID. Much depends on what a
// failed read leaves in the caller's variables, so these are preset to marker values and, where
// needed, reset before the next call. Deleting a linked node is part of several tests, since a
// nulled link is answered differently from an absent one.
class SetupEventReadersTest : public SetupTest {
 protected:
  SetupEventReadersTest() {
    event = NewRecord("/System/Events");
    first_range = NewRecord("/System/TimeRanges/TimeRanges");
    second_range = NewRecord("/System/TimeRanges/TimeRanges");
    channel = NewMediaChannelGuid;
    // A non-fatal check, because the fatal gtest assertions return from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"c", u""), srOk);
  }

  // A fresh entry below the node, not a record of any list.
  TPlxRegNode* NewEntry(const Guid& parent, const char* list) {
    // The list node is created when it is missing, and the entry gets a free name below it. Tests
    // keep the entry's pointer to change values and pass its GUID to the readers.
    return Node(parent)->GetSubNode(list, true)->CreateSubNodeAutoName();
  }

  // Deletes through the setup object by path, so that links to the node react according to their
  // integrity: those made with pliSetLinkNull stay as values but lead nowhere. The fatal assertion
  // ends only this helper, not the calling test.
  void Delete(const Guid& guid) {
    const std::string path = Node(guid)->PathName();
    ASSERT_TRUE(setup->DeleteNode(path.c_str()));
  }

  Guid event;
  Guid first_range;
  Guid second_range;
  Guid channel;
};

TEST_F(SetupEventReadersTest, EventTimeRanges) {
  bool flag = true;
  EXPECT_EQ(setup->GetEventActiveInTimeRange(TestGuid(9), first_range, flag), srEventNotFound);
  EXPECT_EQ(setup->GetEventStopOnLeaveActiveTimeRange(TestGuid(9), flag), srEventNotFound);
  EXPECT_EQ(setup->GetEventActiveInTimeRange(event, first_range, flag), srMissing);
  EXPECT_EQ(setup->GetEventStopOnLeaveActiveTimeRange(event, flag), srMissing);
  EXPECT_TRUE(flag);

  TPlxRegNode* ranges = Node(event)->CreateSubNode("TimeRanges");
  // An empty "TimeRanges" node is still not enough for this reader, which needs the "StopOnLeave"
  // value itself. The other reader needs only the node and answers from then on.
  EXPECT_EQ(setup->GetEventStopOnLeaveActiveTimeRange(event, flag), srMissing);
  EXPECT_TRUE(flag);
  // Without "RestOfTime" the rest of the time is not active.
  EXPECT_EQ(setup->GetEventActiveInTimeRange(event, RestOfTimeGuid, flag), srOk);
  EXPECT_FALSE(flag);
  ranges->WriteBool("RestOfTime", true);
  ranges->WriteBool("StopOnLeave", false);
  flag = true;
  EXPECT_EQ(setup->GetEventStopOnLeaveActiveTimeRange(event, flag), srOk);
  EXPECT_FALSE(flag);

  // Links of any integrity and any name; other values are passed over. The
  // link to the first range is nulled when that range is deleted.
  ranges->WriteString("0000", "not a link");
  ranges->CreateLink("0001", Node(first_range), pliSetLinkNull);
  ranges->CreateLink("0002", Node(second_range), pliStrictIntegrity);
  const Guid deleted = first_range;
  const struct {
    const char* label;
    Guid time_range;
    bool active;
  } before[] = {
      {"rest of the time", RestOfTimeGuid, true},
      {"first", first_range, true},
      {"second", second_range, true},
      {"unknown", TestGuid(9), false},
  };
  for (const auto& c : before) {
    SCOPED_TRACE(c.label);
    // Preset to the opposite of the expectation, so srOk without a written flag is noticed.
    flag = !c.active;
    EXPECT_EQ(setup->GetEventActiveInTimeRange(event, c.time_range, flag), srOk);
    EXPECT_EQ(flag, c.active);
  }
  Delete(first_range);
  // The value outlives the range as a null link, so the reader has to cope with a link without a
  // target while it looks for the old GUID.
  EXPECT_NE(ranges->FindValue("0001"), nullptr);
  flag = true;
  EXPECT_EQ(setup->GetEventActiveInTimeRange(event, deleted, flag), srOk);
  EXPECT_FALSE(flag);

  // A "RestOfTime" of another type raises the cast error, with the flag cleared.
  ranges->WriteInt32("RestOfTime", 1);
  flag = true;
  ExpectRegistryError([&] { setup->GetEventActiveInTimeRange(event, RestOfTimeGuid, flag); }, 5,
                      "Cannot cast a value of ntInt32 to ntBool during read.");
  EXPECT_FALSE(flag);
}

TEST_F(SetupEventReadersTest, RecordingChannel) {
  TPlxRegNode* entry = NewEntry(event, "RecordingChannels");
  const Guid guid = entry->NodeGuid();
  TPlxMediaTask task;
  // Fills the task with a recognisable pattern, so that an untouched mediaTaskMode reads as
  // 0xABABABAB.
  std::memset(&task, 0xAB, sizeof task);
  // Value-initialised because the later comparison covers all bytes of the structure, including
  // members that are not set here.
  TPlxMediaTask written{};
  written.defaultTask = {-1, -1, 120, 1};
  written.activityTask = {-1, -1, 40, 0};
  written.mediaTaskMode = 2;
  setup->WriteMediaTask(entry, written);
  Guid media_channel = TestGuid(1);
  int32_t mode = 55;
  bool time_active = false;
  int64_t time = 55;
  // Captures by reference: repeated calls write to the same variables, and what one call leaves is
  // still there for the next unless the test resets it.
  auto get = [&] { return setup->GetRecordingChannelSettings(guid, media_channel, mode, time_active, time, task); };

  EXPECT_EQ(setup->GetRecordingChannelSettings(TestGuid(9), media_channel, mode, time_active, time, task),
            srRecordingChannelNotFound);
  // Each of the four values is required.
  const char* required[] = {"MediaChannel", "RecordingMode", "RecordingTimeActive", "RecordingTimeInMilliseconds"};
  for (const char* missing : required) {
    SCOPED_TRACE(missing);
    // All four values are written again in each round before one is removed, so exactly one is
    // missing at a time.
    entry->CreateLink("MediaChannel", Node(channel), pliSetLinkNull);
    entry->WriteInt8("RecordingMode", 3);
    entry->WriteBool("RecordingTimeActive", true);
    entry->WriteInt64("RecordingTimeInMilliseconds", 5000000000);
    entry->DeleteValue(missing);
    EXPECT_EQ(get(), srMissing);
    EXPECT_EQ(task.mediaTaskMode, static_cast<int32_t>(0xABABABAB));
  }
  // The last round removed this value, so it has to be put back before a read can succeed. The
  // number does not fit in 32 bits; cut down to them, 5000000000 would come back as 705032704.
  entry->WriteInt64("RecordingTimeInMilliseconds", 5000000000);
  EXPECT_EQ(get(), srOk);
  EXPECT_EQ(media_channel, channel);
  EXPECT_EQ(mode, 3);
  EXPECT_TRUE(time_active);
  EXPECT_EQ(time, 5000000000);
  EXPECT_EQ(std::memcmp(&task, &written, sizeof task), 0);

  // A channel link that leads nowhere: 14, with the media task already read.
  Delete(channel);
  std::memset(&task, 0xAB, sizeof task);
  media_channel = TestGuid(1);
  mode = 55;
  EXPECT_EQ(get(), srMediaChannelNotFound);
  EXPECT_EQ(std::memcmp(&task, &written, sizeof task), 0);
  // The channel and the mode are not written on this failure although the task is, so a caller
  // must not take a filled task as a sign of success.
  EXPECT_EQ(media_channel, TestGuid(1));
  EXPECT_EQ(mode, 55);

  // Types: the mode any 32-bit integer, the flag only ntBool, the link a link.
  entry->CreateLink("MediaChannel", Node(event), pliSetLinkNull);
  // Only the low 32 bits arrive in the mode: 0x100000004 becomes 4.
  entry->WriteInt64("RecordingMode", 0x100000004);
  EXPECT_EQ(get(), srOk);
  EXPECT_EQ(media_channel, event);
  EXPECT_EQ(mode, 4);
  entry->WriteInt32("RecordingTimeActive", 1);
  ExpectRegistryError(get, 5, "Cannot cast a value of ntInt32 to ntBool during read.");
  // The flag still has the wrong type from the step before, yet the error is now about the link,
  // so the link is read before the flag.
  entry->WriteString("MediaChannel", "x");
  ExpectRegistryError(get, 5, "Cannot cast a value of ntString to ntLink... during read.");
}

TEST_F(SetupEventReadersTest, Transcoding) {
  TPlxRegNode* entry = NewEntry(event, "RecordingChannels");
  const Guid guid = entry->NodeGuid();
  // The flags for activity and fixed resolution start as true and the numbers as 55, so the
  // defaults false and 0 can only come from the reader.
  bool override_transcoding = false, active = true, fixed = true;
  int32_t quality = 55, width = 55, height = 55;
  auto get = [&] {
    return setup->GetEventTranscodingSettings(guid, override_transcoding, active, quality, fixed, width, height);
  };
  EXPECT_EQ(setup->GetEventTranscodingSettings(TestGuid(9), override_transcoding, active, quality, fixed, width,
                                               height),
            srRecordingChannelNotFound);
  // "OverrideTranscoding" is the value that decides whether the entry has settings at all. Another
  // transcoding value without it gives srMissing and leaves the outputs alone.
  entry->WriteBool("TranscodingActive", true);
  EXPECT_EQ(get(), srMissing);
  EXPECT_FALSE(override_transcoding);
  EXPECT_EQ(quality, 55);

  // Only the override flag present: every other output its default.
  entry->DeleteValue("TranscodingActive");
  entry->WriteBool("OverrideTranscoding", true);
  EXPECT_EQ(get(), srOk);
  EXPECT_TRUE(override_transcoding);
  EXPECT_FALSE(active);
  EXPECT_EQ(quality, 0);
  EXPECT_FALSE(fixed);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  // The height through the 32-bit read: the low 32 bits of a 64-bit value.
  entry->WriteBool("TranscodingActive", true);
  entry->WriteInt16("TranscodeQuality", 75);
  entry->WriteBool("TranscodeFixedResolution", true);
  entry->WriteInt32("TranscodeFixedWidth", 1280);
  // The low 32 bits of 0x1000002D0 are 0x2D0, which is 720.
  entry->WriteInt64("TranscodeFixedHeight", 0x1000002D0);
  EXPECT_EQ(get(), srOk);
  EXPECT_TRUE(active);
  EXPECT_EQ(quality, 75);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);

  // A flag of another type raises before any output changes.
  entry->WriteInt32("TranscodeFixedResolution", 0);
  width = 55;
  ExpectRegistryError(get, 5, "Cannot cast a value of ntInt32 to ntBool during read.");
  // The stored width is 1280, so 55 shows that the error came before the outputs were assigned.
  EXPECT_EQ(width, 55);
}

TEST_F(SetupEventReadersTest, AlarmMediaChannel) {
  const Guid alarm = NewRecord("/System/Alarms");
  // Inputs are created with the same call as media channels, and only the marker differs. The
  // input serves below as a link target that is a proper record but not a media channel.
  Guid input = NewInputGuid;
  ASSERT_EQ(setup->SetMediaChannelSettings(input, 2, true, u"i", u""), srOk);
  TPlxRegNode* entry = NewEntry(alarm, "MediaChannels");
  const Guid guid = entry->NodeGuid();
  Guid target = TestGuid(1);
  int32_t order = 55, play_mode = 55;
  bool audio = true, pre_history = true;
  auto get = [&] { return setup->GetAlarmMediaChannelSettings(guid, target, order, audio, pre_history, play_mode); };

  EXPECT_EQ(setup->GetAlarmMediaChannelSettings(TestGuid(9), target, order, audio, pre_history, play_mode),
            srAlarmMediaChannelNotFound);
  // Both values required, and a link that leads somewhere; the outputs stay.
  entry->CreateLink("MediaChannel", Node(channel), pliDeleteNode);
  EXPECT_EQ(get(), srMissing);
  entry->DeleteValue("MediaChannel");
  entry->WriteInt8("Order", 4);
  EXPECT_EQ(get(), srMissing);
  // The cast selects the overload that takes a GUID pointer. With "Order" present and the link
  // null, the answer is srMissing, whereas the recording channel reader reports a null link as
  // srMediaChannelNotFound.
  entry->CreateLink("MediaChannel", static_cast<const Guid*>(nullptr), pliDeleteNode);
  EXPECT_EQ(get(), srMissing);
  EXPECT_EQ(target, TestGuid(1));
  EXPECT_EQ(order, 55);
  EXPECT_TRUE(audio);

  // A media channel: 0 and play mode 1; another record: 14, every output
  // written, play mode 0.
  const struct {
    const char* label;
    Guid linked;
    TPlxSetupResult result;
    int32_t play_mode;
  } cases[] = {
      {"media channel", channel, srOk, 1},
      {"input", input, srMediaChannelNotFound, 0},
      {"event", event, srMediaChannelNotFound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    entry->CreateLink("MediaChannel", Node(c.linked), pliDeleteNode);
    target = TestGuid(1);
    // Reset in each round, so that results of the previous target cannot satisfy the checks. The
    // flags start as true because their default without a stored value is false.
    order = play_mode = 55;
    audio = pre_history = true;
    EXPECT_EQ(get(), c.result);
    EXPECT_EQ(target, c.linked);
    EXPECT_EQ(order, 4);
    EXPECT_FALSE(audio);
    EXPECT_FALSE(pre_history);
    EXPECT_EQ(play_mode, c.play_mode);
  }
  entry->WriteBool("PlayAudio", true);
  entry->WriteBool("IncludePreHistory", true);
  entry->WriteInt16("PlayMode", 2);
  // The link still leads to the event, the last target of the loop, so the result stays the same.
  // The stored play mode 2 takes the place of the default 0, which means the default depends on
  // the target only while "PlayMode" is absent.
  EXPECT_EQ(get(), srMediaChannelNotFound);
  EXPECT_TRUE(audio);
  EXPECT_TRUE(pre_history);
  EXPECT_EQ(play_mode, 2);
  entry->WriteString("MediaChannel", "x");
  ExpectRegistryError(get, 5, "Cannot cast a value of ntString to ntLink... during read.");
}

TEST_F(SetupEventReadersTest, AlarmPushConnections) {
  const Guid connection = NewRecord("/System/AlarmPushConnections");
  TPlxRegNode* push_target = setup->GetNode("/System/AlarmPushTargets", true)->CreateSubNodeAutoName();
  const Guid target_guid = push_target->NodeGuid();
  Guid found = TestGuid(1);
  int32_t retries = 55, order = 55;

  // Without the entry or its "Default": true, outputs untouched.
  EXPECT_TRUE(setup->GetAlarmPushDefaultConnectionSettings(TestGuid(9), found, retries));
  EXPECT_TRUE(setup->GetAlarmPushDefaultConnectionSettings(target_guid, found, retries));
  EXPECT_EQ(found, TestGuid(1));
  EXPECT_EQ(retries, 55);
  // An empty "Default": NoneGuid and 3.
  TPlxRegNode* settings = push_target->CreateSubNode("Default");
  EXPECT_FALSE(setup->GetAlarmPushDefaultConnectionSettings(target_guid, found, retries));
  EXPECT_EQ(found, NoneGuid);
  EXPECT_EQ(retries, 3);
  settings->CreateLink("Connection", Node(connection), pliSetLinkNull);
  settings->WriteInt8("Retries", 7);
  EXPECT_FALSE(setup->GetAlarmPushDefaultConnectionSettings(target_guid, found, retries));
  EXPECT_EQ(found, connection);
  EXPECT_EQ(retries, 7);
  // A null link gives the same NoneGuid as an absent one and is no failure in the default form.
  settings->CreateLink("Connection", static_cast<const Guid*>(nullptr), pliSetLinkNull);
  EXPECT_FALSE(setup->GetAlarmPushDefaultConnectionSettings(target_guid, found, retries));
  EXPECT_EQ(found, NoneGuid);
  settings->WriteInt32("Connection", 1);
  ExpectRegistryError([&] { setup->GetAlarmPushDefaultConnectionSettings(target_guid, found, retries); }, 5,
                      "Cannot cast a value of ntInt32 to ntLink... during read.");

  // The alternate form needs "Order" (else true) and "Connection" (else the
  // tree's missing-value error).
  TPlxRegNode* alternate = push_target->GetSubNode("Alternates", true)->CreateSubNodeAutoName();
  const Guid alternate_guid = alternate->NodeGuid();
  found = TestGuid(1);
  EXPECT_TRUE(setup->GetAlarmPushAlternateConnectionSettings(TestGuid(9), found, retries, order));
  alternate->CreateLink("Connection", Node(connection), pliSetLinkNull);
  // "Order" is checked before "Connection" is used, so the call returns true with the GUID
  // unchanged although the link is valid.
  EXPECT_TRUE(setup->GetAlarmPushAlternateConnectionSettings(alternate_guid, found, retries, order));
  EXPECT_EQ(found, TestGuid(1));
  // Now the opposite case: with "Order" present, an absent "Connection" raises error 12. The
  // default form answers NoneGuid for the same gap.
  alternate->DeleteValue("Connection");
  alternate->WriteInt32("Order", 2);
  const std::string path = alternate->PathName(true);
  ExpectRegistryError([&] { setup->GetAlarmPushAlternateConnectionSettings(alternate_guid, found, retries, order); },
                      12, "Value Connection does not exist in " + path);
  alternate->CreateLink("Connection", Node(connection), pliSetLinkNull);
  EXPECT_FALSE(setup->GetAlarmPushAlternateConnectionSettings(alternate_guid, found, retries, order));
  EXPECT_EQ(found, connection);
  // The variable still held 7 from the default form, so 3 is the default written for an entry
  // without "Retries".
  EXPECT_EQ(retries, 3);
  EXPECT_EQ(order, 2);
  // Deleting the connection nulls the link: NoneGuid.
  Delete(connection);
  EXPECT_FALSE(setup->GetAlarmPushAlternateConnectionSettings(alternate_guid, found, retries, order));
  EXPECT_EQ(found, NoneGuid);
}

}  // namespace
}  // namespace Zantor
