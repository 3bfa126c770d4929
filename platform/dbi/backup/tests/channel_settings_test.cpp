// The channel and user lookups of the client setup object that a backup
// session reads, over a tree loaded from its XML form.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "compat/utf8.h"
#include "platform/dbi/backup/channel_settings.h"
#include "platform/dbi/backup/tests/setup_tree_xml.h"
#include "platform/dbi/data/tests/raised.h"

namespace {

using namespace setup_xml;
using Zantor::Guid;

// gtest builds a new fixture object for each test, so each test loads its own tree and none
// depends on what another did to it.
class ChannelSettings : public ::testing::Test {
 protected:
  // The expected text is the node's own XML from the same tree. The GUID must name a node of that
  // tree, as the result of the search is used without a check.
  std::string TextOf(const Guid& node) { return setup->FindNode(node)->AsMrvXML(); }

  Zantor::ReferencePointer<CPlxClientSetup> setup = Load(BackupTree());
};

// An empty entry GUID leaves the choice of the entry to the lookup. Asked for kEdge or for kMain,
// it has to arrive at the same node, kZone.
TEST_F(ChannelSettings, EdgeChannelTakesTheOrderZeroEntryOfTheMainChannelsMediaChannel) {
  std::string text;
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(kEdge, Guid{}, text), srOk);
  EXPECT_EQ(text, TextOf(kZone));
  EXPECT_NE(text, TextOf(kOwn));
  // Guards the equality above: two empty texts would be equal too.
  EXPECT_NE(text.find("zone"), std::string::npos);
  // The main channel itself: the entry of order 0, not the one listed first.
  text.clear();
  // Both calls expect the same text, so without the clear before this one a call that wrote
  // nothing would still pass.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(kMain, Guid{}, text), srOk);
  EXPECT_EQ(text, TextOf(kZone));
}

TEST_F(ChannelSettings, PrivacyMaskingCodes) {
  struct Case {
    Guid channel;
    Guid entry;
    int32_t code;
  } cases[] = {
      {kOrders, Guid{}, srTemplateNotFound},  // orders 1 and 2 only
      {kIntCam, Guid{}, srAnalysisNodeNotFound},
      {G(99), Guid{}, srMediaChannelNotFound},
      {kOrders, G(98), srTemplateNotFound},   // an unknown entry GUID
      {G(99), kSecond, srOk},                 // a given entry: its text, the channel not looked at
  };
  for (const Case& c : cases) {
    std::string text;
    // The failing channel is printed by its ID, since several cases share a code.
    EXPECT_EQ(setup->GetPrivacyMaskingSettings(c.channel, c.entry, text), c.code) << Id(c.channel);
    if (c.code == srOk) {
      EXPECT_EQ(text, TextOf(c.entry));
    }
  }
}

TEST_F(ChannelSettings, FishEyeSettingsFollowTheEdgePartnerAndCheckTheFlag) {
  std::string text;
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(kEdge, text), srOk);
  EXPECT_EQ(text, TextOf(kFishEyeSettings));
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(kOrders, text), srNoFishEyeCamera);
  // A channel node can exist and still lack a value the lookup needs; that gives srMissing, while
  // an unknown GUID gives srMediaChannelNotFound.
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(kNoNumber, text), srMissing);
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(G(99), text), srMediaChannelNotFound);
  // For this channel the lookup reports by exception and not by code, so callers have to be ready
  // for both.
  const raised_test::Raised raised = raised_test::Catch([&] { setup->GetFishEyeDewarpingSettings(kIntCam, text); });
  EXPECT_NE(raised.message.find("Cannot cast a value of"), std::string::npos) << raised.message;
}

// Kind 6 yields entries here, while its neighbours 5 and 7 are refused as invalid and 0 counts as
// missing.
TEST_F(ChannelSettings, AnalysisEntriesByKind) {
  struct Case {
    Guid channel;
    int32_t kind;
    int32_t code;
    std::vector<Guid> entries;
  } cases[] = {
      {kMain, 6, srOk, {kZone, kLater}},
      {kMain, 0, srMissing, {}},
      {kMain, 5, srInvalidKind, {}},
      {kMain, 7, srInvalidKind, {}},
      {kIntCam, 6, srAnalysisNodeNotFound, {}},
      {G(99), 6, srMediaChannelNotFound, {}},
  };
  for (const Case& c : cases) {
    std::vector<Guid> entries;
    EXPECT_EQ(setup->CollectTemplateIdsByKind(c.channel, c.kind, entries), c.code) << c.kind;
    // The list starts out empty, so the failing cases also show that nothing was added before the
    // error was found.
    EXPECT_EQ(entries, c.entries) << c.kind;
  }
}

TEST_F(ChannelSettings, MediaChannelListAndSubNodes) {
  std::vector<Guid> guids;
  EXPECT_EQ(setup->GetMediaChannelList(guids), srOk);
  EXPECT_EQ(guids, (std::vector<Guid>{kEdge, kMain, kOrders, kIntCam}));
  // The vector still holds the four GUIDs of the call before. Ending with exactly five shows that
  // the call replaces the content and does not append. Unlike the list above, this one includes
  // kNoNumber and has kMain ahead of kEdge.
  EXPECT_EQ(setup->CollectSubNodeGuids(guids, "/System/MediaChannels"), 5);
  EXPECT_EQ(guids, (std::vector<Guid>{kMain, kEdge, kOrders, kIntCam, kNoNumber}));
  // A path that leads to no node gives -1, which keeps it apart from a count.
  EXPECT_EQ(setup->CollectSubNodeGuids(guids, "/System/Nothing"), -1);
  const auto empty = Load(Node("System", {}));
  EXPECT_EQ(empty->GetMediaChannelList(guids), srMissing);
}

TEST_F(ChannelSettings, NodeNameAndOrder) {
  std::u16string name;
  // Starts at -1 so that the order 0 expected below must have been written by the call.
  int32_t order = -1;
  EXPECT_EQ(setup->GetNodeNameAndOrder(kUnnamed, name, order), srOk);
  EXPECT_EQ(name, u"default");
  EXPECT_EQ(order, 0);
  EXPECT_EQ(setup->GetNodeNameAndOrder(kLater, name, order), srOk);
  EXPECT_EQ(name, u"later");
  EXPECT_EQ(order, 1);
  // A named node without "Order" reads order 0.
  EXPECT_EQ(setup->GetNodeNameAndOrder(kNoPassword, name, order), srOk);
  EXPECT_EQ(name, u"nopass");
  EXPECT_EQ(order, 0);
  EXPECT_EQ(setup->GetNodeNameAndOrder(G(99), name, order), srTemplateNotFound);
}

TEST_F(ChannelSettings, UserCredentials) {
  std::u16string name = u"untouched";
  std::string password = "untouched";
  int32_t rights = -1;
  // This node has a name, yet the name stays untouched: the missing password is noticed before
  // name or rights are handed out.
  EXPECT_EQ(setup->GetUserCredentials(kNoPassword, name, password, rights), srMissing);
  EXPECT_EQ(name, u"untouched");
  EXPECT_EQ(rights, -1);
  EXPECT_EQ(setup->GetUserCredentials(G(99), name, password, rights), srUserNotFound);
  EXPECT_EQ(setup->GetUserCredentials(kLimited, name, password, rights), srOk);
  EXPECT_EQ(name, u"limited");
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(rights, 6);
  // A lone E9 byte is not valid UTF-8, so a conversion on the way would change or reject this
  // password. The node has no rights value either, and the 6 left from the user before must become
  // 0.
  const auto bare = Load(Node("U", G(50), {Wide("Name", "x"), Narrow("Password", "\xE9t\xE9")}));
  EXPECT_EQ(bare->GetUserCredentials(G(50), name, password, rights), srOk);
  EXPECT_EQ(rights, 0);
  EXPECT_EQ(password, "\xE9t\xE9");  // the stored bytes as they are
}

TEST_F(ChannelSettings, ChannelIdsAndTextsForTheSession) {
  EXPECT_EQ(ChannelSetupGuid(*setup, 5), kMain);
  EXPECT_EQ(ChannelSetupGuid(*setup, 42), Guid{});
  std::u16string dewarp, privacy;
  ReadChannelTexts(*setup, kEdge, dewarp, privacy);
  EXPECT_EQ(dewarp, compat::Utf8ToUtf16(TextOf(kFishEyeSettings)));
  EXPECT_EQ(privacy, compat::Utf8ToUtf16(TextOf(kZone)));
  // Both texts still hold what kEdge gave. The first round therefore shows that failed lookups
  // empty them, and the second that the cast error does not reach the caller.
  for (const Guid& channel : {kOrders, kIntCam}) {  // codes 50 and 18; a cast error and 16
    ReadChannelTexts(*setup, channel, dewarp, privacy);
    EXPECT_EQ(dewarp, u"");
    EXPECT_EQ(privacy, u"");
  }
}

TEST_F(ChannelSettings, LookupsHoldTheSetupLockForTheirWholeRun) {
  // On the thread that holds the lock the lookups re-enter it; another
  // thread's lookup finishes only after the lock was given up.
  std::atomic<bool> done{false};
  // Declared outside the block so that the join comes after the guard is gone. Joining while the
  // guard is held would wait forever for a thread that waits for the lock.
  std::thread other;
  {
    const auto guard = setup->LockSetup();
    std::string text;
    EXPECT_EQ(setup->GetPrivacyMaskingSettings(kEdge, Guid{}, text), srOk);
    other = std::thread([&] {
      std::string seen;
      setup->GetPrivacyMaskingSettings(kEdge, Guid{}, seen);
      done = true;
    });
    // However the threads are scheduled, the other one cannot get past its lookup while the guard
    // lives.
    EXPECT_FALSE(done.load());
  }
  other.join();
  EXPECT_TRUE(done.load());
}

}  // namespace
