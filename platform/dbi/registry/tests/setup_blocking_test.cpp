// A user's blocking lists of media channels, alarms and outputs.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupBlockingTest : public SetupTest {
 protected:
  SetupBlockingTest() {
    user = NewRecordGuid;
    EXPECT_EQ(setup->SetUserAccountSettings(user, u"user", "pw", 1, nullptr), srOk);
    channel = NewChannel(NewMediaChannelGuid);
    output = NewChannel(NewOutputGuid);
    alarm = setup->GetNode("/System/Alarms", true)->CreateSubNodeAutoName()->NodeGuid();
  }

  Guid NewChannel(const Guid& marker) {
    Guid guid = marker;
    EXPECT_EQ(setup->SetMediaChannelSettings(guid, 1, true, u"c", u""), srOk);
    return guid;
  }

  TPlxRegNode* List(const char* name) {
    TPlxRegNode* blocking = Node(user)->FindSubNode("BlockingList");
    return blocking != nullptr ? blocking->FindSubNode(name) : nullptr;
  }

  Guid user;
  Guid channel;
  Guid output;
  Guid alarm;
};

TEST_F(SetupBlockingTest, MediaChannelFlagsAreStoredAndVideoIsReportedFalse) {
  const bool on = true;
  const bool off = false;
  EXPECT_EQ(setup->SetBlockedMediaChannelSettings(user, channel, true, true, false, true, &on, nullptr, &off), srOk);
  TPlxRegNode* list = List("MediaChannels");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->SubNodeCount(), 1);
  TPlxRegNode* entry = list->SubNode(0);
  EXPECT_EQ(entry->PathName(), "/System/UserList/0000/BlockingList/MediaChannels/0000");
  EXPECT_EQ(entry->FindValue("MediaChannel")->Type(), ntLinkPliDeleteNode);
  EXPECT_EQ(entry->ReadLink("MediaChannel"), Node(channel));
  EXPECT_TRUE(entry->ReadBool("BlockVideo"));
  EXPECT_TRUE(entry->ReadBool("BlockTelecontrol"));
  EXPECT_EQ(entry->FindValue("BlockMotionPrivacyZones"), nullptr);
  EXPECT_FALSE(entry->ReadBool("BlockClientPrivacyZones"));

  bool video = true, audio = false, database = true, live = false;
  bool telecontrol = false, motion = true, client = true;
  EXPECT_EQ(setup->GetBlockedMediaChannelSettings(user, channel, video, audio, database, live, &telecontrol, &motion,
                                                  &client),
            srOk);
  EXPECT_FALSE(video);
  EXPECT_TRUE(audio);
  EXPECT_FALSE(database);
  EXPECT_TRUE(live);
  EXPECT_TRUE(telecontrol);
  EXPECT_FALSE(motion);  // absent: the default
  EXPECT_FALSE(client);
  // The optional outputs may be left out.
  EXPECT_EQ(
      setup->GetBlockedMediaChannelSettings(user, channel, video, audio, database, live, nullptr, nullptr, nullptr),
      srOk);

  // A second call finds the entry again and leaves what it does not give.
  EXPECT_EQ(setup->SetBlockedMediaChannelSettings(user, channel, false, false, true, false, nullptr, &on, nullptr),
            srOk);
  ASSERT_EQ(list->SubNodeCount(), 1);
  EXPECT_FALSE(entry->ReadBool("BlockVideo"));
  EXPECT_TRUE(entry->ReadBool("BlockTelecontrol"));
  EXPECT_TRUE(entry->ReadBool("BlockMotionPrivacyZones"));
  // The link is written anew: a link of another kind becomes pliDeleteNode.
  entry->CreateLink("MediaChannel", Node(channel), pliSetLinkNull);
  EXPECT_EQ(setup->SetBlockedMediaChannelSettings(user, channel, false, false, true, false, nullptr, nullptr, nullptr),
            srOk);
  EXPECT_EQ(entry->FindValue("MediaChannel")->Type(), ntLinkPliDeleteNode);

  // A flag of another type is the tree's cast error.
  entry->WriteInt32("BlockAudio", 1);
  ExpectRegistryError(
      [&] {
        setup->GetBlockedMediaChannelSettings(user, channel, video, audio, database, live, nullptr, nullptr, nullptr);
      },
      5, "Cannot cast a value of ntInt32 to ntBool during read.");
}

TEST_F(SetupBlockingTest, MediaChannelAnswersLeaveTheOutputs) {
  const Guid other = NewChannel(NewMediaChannelGuid);
  const bool on = true;
  EXPECT_EQ(setup->SetBlockedMediaChannelSettings(user, channel, true, true, true, true, &on, &on, &on), srOk);
  const struct {
    const char* what;
    Guid user;
    Guid channel;
    TPlxSetupResult result;
  } cases[] = {
      {"unknown user", TestGuid(7), channel, srUserNotFound},
      {"unknown channel", user, TestGuid(7), srMediaChannelNotFound},
      {"no entry", user, other, srMissing},
      {"a record of another kind", user, output, srMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool flags[7] = {true, false, false, false, false, false, false};
    EXPECT_EQ(setup->GetBlockedMediaChannelSettings(c.user, c.channel, flags[0], flags[1], flags[2], flags[3],
                                                    &flags[4], &flags[5], &flags[6]),
              c.result);
    EXPECT_TRUE(flags[0]);
    for (int i = 1; i < 7; ++i) EXPECT_FALSE(flags[i]) << i;
    bool block_export = false;
    TPlxBlockedDatabaseSettings settings{sizeof(TPlxBlockedDatabaseSettings), 7, 7, 7, 7};
    EXPECT_EQ(setup->GetBlockedMediaChannelSettingsEx(c.user, c.channel, block_export, settings), c.result);
    EXPECT_FALSE(block_export);
    EXPECT_EQ(settings.BlockedDatabaseMode, 7);
    EXPECT_EQ(settings.BlockDatabaseDaysBefore, 7);
  }
  // The setters answer the same for a missing user or channel and make nothing.
  const int32_t nodes = setup->NodeIndex().Count();
  EXPECT_EQ(
      setup->SetBlockedMediaChannelSettings(TestGuid(7), channel, true, true, true, true, nullptr, nullptr, nullptr),
      srUserNotFound);
  const TPlxBlockedDatabaseSettings settings{sizeof(TPlxBlockedDatabaseSettings), 1, 2, 3, 4};
  EXPECT_EQ(setup->SetBlockedMediaChannelSettingsEx(user, TestGuid(7), true, settings), srMediaChannelNotFound);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupBlockingTest, ExtendedSettings) {
  // An entry without values gives the defaults.
  setup->GetNode("/System/UserList/0000/BlockingList/MediaChannels", true)
      ->CreateSubNodeAutoName()
      ->CreateLink("MediaChannel", Node(channel), pliDeleteNode);
  bool block_export = false;
  TPlxBlockedDatabaseSettings settings{sizeof(TPlxBlockedDatabaseSettings), 9, 9, 9, 9};
  EXPECT_EQ(setup->GetBlockedMediaChannelSettingsEx(user, channel, block_export, settings), srOk);
  EXPECT_TRUE(block_export);
  EXPECT_EQ(settings.Size, 20u);
  EXPECT_EQ(settings.BlockedDatabaseMode, 1);
  EXPECT_EQ(settings.BlockDatabaseOlderThan, 0);
  EXPECT_EQ(settings.BlockDatabaseTimeBefore, 0);
  EXPECT_EQ(settings.BlockDatabaseDaysBefore, 0);

  // A record too small is refused first, even for an unknown user.
  TPlxBlockedDatabaseSettings small{16, 5, 5, 5, 5};
  block_export = false;
  for (const Guid& who : {user, TestGuid(7)}) {
    EXPECT_EQ(setup->GetBlockedMediaChannelSettingsEx(who, channel, block_export, small), srMissing);
    EXPECT_FALSE(block_export);
    EXPECT_EQ(small.Size, 16u);
    EXPECT_EQ(small.BlockedDatabaseMode, 5);
    EXPECT_EQ(small.BlockDatabaseDaysBefore, 5);
  }
  const TPlxRegNode* entry = List("MediaChannels")->SubNode(0);
  EXPECT_EQ(setup->SetBlockedMediaChannelSettingsEx(user, channel, false, small), srMissing);
  EXPECT_EQ(entry->ValueCount(), 1);

  // Written and read back; a larger Size is accepted.
  const TPlxBlockedDatabaseSettings written{24, 3, -4, 5, 6};
  EXPECT_EQ(setup->SetBlockedMediaChannelSettingsEx(user, channel, false, written), srOk);
  EXPECT_EQ(entry->FindValue("BlockExport")->Type(), ntBool);
  for (const char* name :
       {"BlockedDatabaseMode", "BlockDatabaseOlderThan", "BlockDatabaseTimeBefore", "BlockDatabaseDaysBefore"}) {
    EXPECT_EQ(entry->FindValue(name)->Type(), ntInt32) << name;
  }
  EXPECT_EQ(entry->FindValue("BlockVideo"), nullptr);
  block_export = true;
  EXPECT_EQ(setup->GetBlockedMediaChannelSettingsEx(user, channel, block_export, settings), srOk);
  EXPECT_FALSE(block_export);
  EXPECT_EQ(settings.Size, 20u);
  EXPECT_EQ(settings.BlockedDatabaseMode, 3);
  EXPECT_EQ(settings.BlockDatabaseOlderThan, -4);
  EXPECT_EQ(settings.BlockDatabaseTimeBefore, 5);
  EXPECT_EQ(settings.BlockDatabaseDaysBefore, 6);
  EXPECT_EQ(List("MediaChannels")->SubNodeCount(), 1);
}

TEST_F(SetupBlockingTest, FindBlockingEntry) {
  TPlxRegNode* list = setup->GetNode("/System/UserList/0000/BlockingList/MediaChannels", true);
  // An entry without the link, one to another channel, one to an output.
  TPlxRegNode* bare = list->CreateSubNodeAutoName();
  list->CreateSubNodeAutoName()->CreateLink("MediaChannel", Node(NewChannel(NewMediaChannelGuid)), pliDeleteNode);
  list->CreateSubNodeAutoName()->CreateLink("MediaChannel", Node(output), pliDeleteNode);
  TPlxRegNode* wanted = list->CreateSubNodeAutoName();
  wanted->CreateLink("MediaChannel", Node(channel), pliSetLinkNull);

  EXPECT_EQ(setup->FindBlockingEntry(user, channel, "MediaChannels", "MediaChannel", rkMediaChannel), wanted);
  EXPECT_EQ(setup->FindBlockingEntry(user, output, "MediaChannels", "MediaChannel", rkOutput), list->SubNode(2));
  EXPECT_EQ(setup->FindBlockingEntry(user, output, "MediaChannels", "MediaChannel", rkMediaChannel), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(user, channel, "MediaChannels", "MediaChannel", rkAlarm), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(user, channel, nullptr, "MediaChannel", rkMediaChannel), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(user, channel, "MediaChannels", nullptr, rkMediaChannel), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(user, channel, "Alarms", "MediaChannel", rkMediaChannel), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(TestGuid(7), channel, "MediaChannels", "MediaChannel", rkMediaChannel), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(channel, channel, "MediaChannels", "MediaChannel", rkMediaChannel), nullptr);

  bare->WriteString("MediaChannel", "0000");
  ExpectRegistryError([&] { setup->FindBlockingEntry(user, channel, "MediaChannels", "MediaChannel", rkMediaChannel); },
                      5, "Cannot cast a value of ntString to ntLink... during read.");
}

TEST_F(SetupBlockingTest, DeletingAnItemDeletesItsEntries) {
  Guid second = NewRecordGuid;
  ASSERT_EQ(setup->SetUserAccountSettings(second, u"second", "", 1, nullptr), srOk);
  const Guid kept = NewChannel(NewMediaChannelGuid);
  for (const Guid& who : {user, second}) {
    EXPECT_EQ(setup->SetBlockedMediaChannelSettings(who, channel, true, true, true, true, nullptr, nullptr, nullptr),
              srOk);
    EXPECT_EQ(setup->SetBlockedMediaChannelSettings(who, kept, true, true, true, true, nullptr, nullptr, nullptr),
              srOk);
    EXPECT_EQ(setup->SetBlockedAlarmSettings(who, alarm), srOk);
  }
  EXPECT_TRUE(setup->DeleteNode(Node(channel)->PathName().c_str()));
  EXPECT_TRUE(setup->DeleteNode("/System/Alarms/0000"));
  for (const Guid& who : {user, second}) {
    const TPlxRegNode* blocking = Node(who)->FindSubNode("BlockingList");
    const TPlxRegNode* channels = blocking->FindSubNode("MediaChannels");
    ASSERT_EQ(channels->SubNodeCount(), 1);
    EXPECT_EQ(channels->SubNode(0)->ReadLink("MediaChannel"), Node(kept));
    EXPECT_EQ(blocking->FindSubNode("Alarms")->SubNodeCount(), 0);
  }
}

TEST_F(SetupBlockingTest, AlarmAndOutputEntries) {
  EXPECT_EQ(setup->SetBlockedAlarmSettings(TestGuid(7), alarm), srUserNotFound);
  EXPECT_EQ(setup->SetBlockedAlarmSettings(user, TestGuid(7)), srAlarmNotFound);
  EXPECT_EQ(setup->SetBlockedOutputSettings(TestGuid(7), output), srUserNotFound);
  EXPECT_EQ(setup->SetBlockedOutputSettings(user, TestGuid(7)), srMissing);
  EXPECT_EQ(Node(user)->FindSubNode("BlockingList"), nullptr);

  const struct {
    const char* list;
    const char* link;
    Guid item;
    TPlxSetupResult (CPlxCommonRegistry::*set)(const Guid&, const Guid&);
    TPlxSetupResult (CPlxCommonRegistry::*remove)(const Guid&, const Guid&);
  } cases[] = {
      {"Alarms", "Alarm", alarm, &CPlxCommonRegistry::SetBlockedAlarmSettings, &CPlxCommonRegistry::DeleteBlockedAlarm},
      {"Outputs", "Output", output, &CPlxCommonRegistry::SetBlockedOutputSettings,
       &CPlxCommonRegistry::DeleteBlockedOutput},
      // Set through its own setter below.
      {"MediaChannels", "MediaChannel", channel, nullptr, &CPlxCommonRegistry::DeleteBlockedMediaChannel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    if (c.set != nullptr) {
      EXPECT_EQ((setup.Get()->*c.set)(user, c.item), srOk);
      EXPECT_EQ((setup.Get()->*c.set)(user, c.item), srOk);
    } else {
      EXPECT_EQ(setup->SetBlockedMediaChannelSettings(user, c.item, true, true, true, true, nullptr, nullptr, nullptr),
                srOk);
    }
    TPlxRegNode* list = List(c.list);
    ASSERT_EQ(list->SubNodeCount(), 1);
    EXPECT_EQ(list->SubNode(0)->FindValue(c.link)->Type(), ntLinkPliDeleteNode);
    EXPECT_EQ(list->SubNode(0)->ReadLink(c.link), Node(c.item));
    EXPECT_EQ((setup.Get()->*c.remove)(TestGuid(7), c.item), srMissing);
    EXPECT_EQ((setup.Get()->*c.remove)(user, c.item), srOk);
    EXPECT_EQ(list->SubNodeCount(), 0);
    EXPECT_EQ((setup.Get()->*c.remove)(user, c.item), srMissing);
  }

  // The setter takes any node; the lookup only a record of the kind, so the
  // entry is neither found again nor deleted.
  const Guid stray = setup->GetNode("/Elsewhere", true)->NodeGuid();
  EXPECT_EQ(setup->SetBlockedAlarmSettings(user, stray), srOk);
  EXPECT_EQ(setup->SetBlockedAlarmSettings(user, stray), srOk);
  EXPECT_EQ(List("Alarms")->SubNodeCount(), 2);
  EXPECT_EQ(setup->DeleteBlockedAlarm(user, stray), srMissing);
}

TEST_F(SetupBlockingTest, ListsActive) {
  const struct {
    const char* list;
    TPlxSetupResult (CPlxCommonRegistry::*set)(const Guid&, bool);
  } cases[] = {
      {"MediaChannels", &CPlxCommonRegistry::SetBlockedMediaChannelsActive},
      {"Alarms", &CPlxCommonRegistry::SetBlockedAlarmsActive},
      {"Outputs", &CPlxCommonRegistry::SetBlockedOutputsActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    bool active = true;
    EXPECT_EQ(setup->GetBlockedListActive(TestGuid(7), active, c.list), srMissing);
    EXPECT_EQ(setup->GetBlockedListActive(user, active, c.list), srMissing);
    EXPECT_TRUE(active);
    EXPECT_EQ((setup.Get()->*c.set)(TestGuid(7), false), srUserNotFound);
    EXPECT_EQ((setup.Get()->*c.set)(user, false), srOk);
    EXPECT_EQ(List(c.list)->FindValue("Active")->Type(), ntBool);
    EXPECT_EQ(setup->GetBlockedListActive(user, active, c.list), srOk);
    EXPECT_FALSE(active);
    EXPECT_EQ((setup.Get()->*c.set)(user, true), srOk);
    EXPECT_EQ(setup->GetBlockedListActive(user, active, c.list), srOk);
    EXPECT_TRUE(active);
  }
  // A list without "Active".
  Node(user)->FindSubNode("BlockingList")->CreateSubNode("Other");
  bool active = false;
  EXPECT_EQ(setup->GetBlockedListActive(user, active, "Other"), srMissing);
  EXPECT_FALSE(active);
}

}  // namespace
}  // namespace Zantor
