// Single switches of media channels and camera channels, the time ranges of
// recording and live streaming entries with their deletion, and the deletion
// of any resource with the links into it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Exercises the setters that change one value, move an entry or delete a node, and checks the
// result through the matching getters and the nodes themselves. Each test starts with one media
// channel and two time ranges made by the constructor. The two entry lists share their tests
// through a table of functions, so permanent recordings and live streams have to behave alike.
// Node counts and pointers taken before a call show that a refused operation left the tree as it
// was.
class SetupSwitchesTest : public SetupTest {
 protected:
  SetupSwitchesTest() {
    channel = NewChannel();
    first_range = NewRecord("/System/TimeRanges/TimeRanges");
    second_range = NewRecord("/System/TimeRanges/TimeRanges");
  }

  // SetMediaChannelSettings takes the placeholder GUID as a request for a new channel and puts the
  // real one in its place. The check is an EXPECT because an ASSERT cannot be used in a function
  // that returns a value.
  Guid NewChannel() {
    Guid guid = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(guid, 1, true, u"c", u""), srOk);
    return guid;
  }

  Guid channel;
  Guid first_range;
  Guid second_range;
};

TEST_F(SetupSwitchesTest, SwitchesWriteTheirValueOnAnyNode) {
  // Each setter has its own answer for a missing node, and its own type for the stored value.
  const struct {
    const char* name;
    std::function<TPlxSetupResult(const Guid&)> set;
    TPlxSetupResult not_found;
    TPlxRegNodeType type;
  } cases[] = {
      {"Address", [&](const Guid& g) { return setup->SetIPCameraAddress(g, u"10.1.1.1"); }, srMissing, ntWideString},
      {"PTZCam", [&](const Guid& g) { return setup->SetIPCameraChannelPTZ(g, true); }, srHardwareChannelNotFound,
       ntBool},
      {"TestPattern", [&](const Guid& g) { return setup->SetAVChannelTestPattern(g, true); }, srMediaChannelNotFound,
       ntBool},
  };
  const int32_t nodes_before = setup->NodeIndex().Count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(TestGuid(9)), c.not_found);
    // The placeholder GUID that makes a new record elsewhere counts as not found here. The
    // unchanged node count confirms that nothing was created.
    EXPECT_EQ(c.set(NewRecordGuid), c.not_found);
    EXPECT_EQ(setup->NodeIndex().Count(), nodes_before);
    // The node is not asked what it is.
    EXPECT_EQ(c.set(first_range), srOk);
    ASSERT_NE(Node(first_range)->FindValue(c.name), nullptr);
    EXPECT_EQ(Node(first_range)->FindValue(c.name)->Type(), c.type);
    // Done for the channel as well, so that the getters after the loop have something to read.
    EXPECT_EQ(c.set(channel), srOk);
  }
  bool flag = false;
  EXPECT_EQ(setup->GetIPCameraChannelPTZ(channel, flag), srOk);
  EXPECT_TRUE(flag);
  // Set back to false, otherwise the true from the getter before would hide one that does nothing.
  flag = false;
  EXPECT_EQ(setup->GetAVChannelTestPattern(channel, flag), srOk);
  EXPECT_TRUE(flag);
  EXPECT_EQ(Node(channel)->ReadWideStringValue("Address"), u"10.1.1.1");
  // A null address throws and leaves the stored one in place.
  EXPECT_THROW(setup->SetIPCameraAddress(channel, nullptr), ZantorException);
  EXPECT_EQ(Node(channel)->ReadWideStringValue("Address"), u"10.1.1.1");
}

TEST_F(SetupSwitchesTest, AnalysisFunctions) {
  using Getter = std::function<TPlxSetupResult(const Guid&, bool&)>;
  // Pairs each function's node name with its setter and getter. The lambdas give both families the
  // same shape: the IAS calls take the kind after the GUID, the template calls before it.
  const struct {
    const char* node;
    std::function<TPlxSetupResult(const Guid&, bool)> set;
    Getter get;
  } kinds[] = {
      {"AD", [&](const Guid& g, bool a) { return setup->SetIASChannelActive(g, 0, a); },
       [&](const Guid& g, bool& a) { return setup->GetIASChannelActive(g, 0, a); }},
      {"VMD", [&](const Guid& g, bool a) { return setup->SetIASChannelActive(g, 1, a); },
       [&](const Guid& g, bool& a) { return setup->GetIASChannelActive(g, 1, a); }},
      {"SourcePrivacyMasking", [&](const Guid& g, bool a) { return setup->SetIASChannelActive(g, 2, a); },
       [&](const Guid& g, bool& a) { return setup->GetIASChannelActive(g, 2, a); }},
      {"SV", [&](const Guid& g, bool a) { return setup->SetTemplateChannelActive(0, g, a); },
       [&](const Guid& g, bool& a) { return setup->GetTemplateChannelActive(0, g, a); }},
      {"NPR", [&](const Guid& g, bool a) { return setup->SetTemplateChannelActive(2, g, a); },
       [&](const Guid& g, bool& a) { return setup->GetTemplateChannelActive(2, g, a); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.node);
    EXPECT_EQ(kind.set(TestGuid(9), true), srMediaChannelNotFound);
    // The readers' defaults are true for the IAS kinds and false for the
    // templates; both values are written either way.
    for (const bool active : {false, true}) {
      EXPECT_EQ(kind.set(channel, active), srOk);
      // Starts as the opposite of what was written, so the getter has to set it.
      bool read = !active;
      EXPECT_EQ(kind.get(channel, read), srOk);
      EXPECT_EQ(read, active);
    }
    // Each function has a child node of its own below the channel's "IASSettings", and the switch
    // is stored there as "Active".
    const TPlxRegNode* analysis = Node(channel)->FindSubNode("IASSettings")->FindSubNode(kind.node);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->FindValue("Active")->Type(), ntBool);
  }

  // A kind outside the table answers after "IASSettings" was made.
  const struct {
    const char* label;
    std::function<TPlxSetupResult(const Guid&)> set;
  } others[] = {
      {"IAS kind 3", [&](const Guid& g) { return setup->SetIASChannelActive(g, 3, true); }},
      {"IAS kind -1", [&](const Guid& g) { return setup->SetIASChannelActive(g, -1, true); }},
      {"template kind 1", [&](const Guid& g) { return setup->SetTemplateChannelActive(1, g, true); }},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.label);
    // A new channel is needed for each case: the shared one already has the analysis nodes from
    // the loop above, and the counts of 0 below would fail.
    const Guid fresh = NewChannel();
    EXPECT_EQ(other.set(fresh), srInvalidKind);
    const TPlxRegNode* settings = Node(fresh)->FindSubNode("IASSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SubNodeCount(), 0);
    EXPECT_EQ(settings->ValueCount(), 0);
  }
  // For an unknown channel and an invalid kind together, the channel is reported: it is looked up
  // first, and so nothing is created.
  const int32_t nodes_before = setup->NodeIndex().Count();
  EXPECT_EQ(setup->SetIASChannelActive(TestGuid(9), 3, true), srMediaChannelNotFound);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes_before);
}

// The two entry lists of a media channel with their operations.
struct EntryEditList {
  // Also the name of the channel's child node that holds the entries; the deletion test looks it
  // up by this name.
  const char* name;
  // The answer when the channel is unknown or has no entry for the given time range.
  TPlxSetupResult no_entry;
  std::function<TPlxSetupResult(CPlxCommonRegistry&, const Guid&, const Guid&)> make;
  // Takes the channel, the current time range and then the new one.
  std::function<TPlxSetupResult(CPlxCommonRegistry&, const Guid&, const Guid&, const Guid&)> move;
  std::function<TPlxSetupResult(CPlxCommonRegistry&, const Guid&, const Guid&)> remove;
  // Null when there is no such entry.
  std::function<TPlxRegNode*(CPlxCommonRegistry&, const Guid&, const Guid&)> find;
};

// Both lists use the default media task. The lambdas hide that the permanent recording setter
// takes one argument more than the live stream setter.
const EntryEditList kEditLists[] = {
    {"PermanentRecording", srPermanentRecordingNotFound,
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) {
       return s.SetPermanentRecordingSettings(c, r, CPlxCommonRegistry::DefaultMediaTask(), true, 2);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r, const Guid& n) {
       return s.SetPermanentRecordingTimeRange(c, r, n);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) { return s.DeletePermanentRecording(c, r); },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) { return s.FindPermanentRecording(c, r); }},
    {"LiveStreaming", srLiveStreamNotFound,
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) {
       return s.SetLiveStreamSettings(c, r, CPlxCommonRegistry::DefaultMediaTask(), true);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r, const Guid& n) {
       return s.SetLiveStreamTimeRange(c, r, n);
     },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) { return s.DeleteLiveStream(c, r); },
     [](CPlxCommonRegistry& s, const Guid& c, const Guid& r) { return s.FindLiveStream(c, r); }},
};

TEST_F(SetupSwitchesTest, EntriesMoveBetweenTimeRanges) {
  for (const EntryEditList& list : kEditLists) {
    SCOPED_TRACE(list.name);
    ASSERT_EQ(list.make(*setup, channel, first_range), srOk);
    // Kept over all the moves below: a move has to change the entry in place, so later lookups
    // must return this same pointer.
    TPlxRegNode* entry = list.find(*setup, channel, first_range);
    ASSERT_NE(entry, nullptr);
    // Found by the channel and the current time range only.
    EXPECT_EQ(list.move(*setup, channel, RestOfTimeGuid, second_range), list.no_entry);
    EXPECT_EQ(list.move(*setup, TestGuid(9), first_range, second_range), list.no_entry);
    // An unknown target range is refused with a different result from an unknown entry, and the
    // entry can still be found under its old range.
    EXPECT_EQ(list.move(*setup, channel, first_range, TestGuid(9)), srTimeRangeNotFound);
    EXPECT_EQ(list.find(*setup, channel, first_range), entry);

    EXPECT_EQ(list.move(*setup, channel, first_range, second_range), srOk);
    // The link to the new range has to be of the delete-node type; merely pointing to the right
    // range is not enough.
    EXPECT_EQ(entry->FindValue("TimeRange")->Type(), ntLinkPliDeleteNode);
    EXPECT_EQ(list.find(*setup, channel, second_range), entry);
    EXPECT_EQ(list.find(*setup, channel, first_range), nullptr);

    // To the rest of the time: "TimeRange" goes, and RestOfTimeGuid finds it.
    EXPECT_EQ(list.move(*setup, channel, second_range, RestOfTimeGuid), srOk);
    EXPECT_EQ(entry->FindValue("TimeRange"), nullptr);
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), entry);
  }
}

TEST_F(SetupSwitchesTest, EntriesAreDeletedThroughTheirList) {
  for (const EntryEditList& list : kEditLists) {
    SCOPED_TRACE(list.name);
    ASSERT_EQ(list.make(*setup, channel, first_range), srOk);
    // A second entry in the same list, which shows later that a removal takes only the one asked
    // for.
    ASSERT_EQ(list.make(*setup, channel, RestOfTimeGuid), srOk);
    // This range exists but has no entry in the list, so it gets the same answer as an unknown
    // channel.
    EXPECT_EQ(list.remove(*setup, channel, second_range), list.no_entry);
    EXPECT_EQ(list.remove(*setup, TestGuid(9), RestOfTimeGuid), list.no_entry);

    // A strict link to the entry refuses its deletion.
    TPlxRegNode* entry = list.find(*setup, channel, RestOfTimeGuid);
    ASSERT_NE(entry, nullptr);
    TPlxRegNode* holder = Node(second_range);
    // The link is placed in an unrelated node, the second time range: a strict reference blocks
    // the deletion wherever it comes from.
    holder->CreateLink("Pinned", entry, pliStrictIntegrity);
    EXPECT_EQ(list.remove(*setup, channel, RestOfTimeGuid), srMissing);
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), entry);
    // With the link gone the same call succeeds, so the refusal came from the link alone.
    holder->DeleteValue("Pinned");

    EXPECT_EQ(list.remove(*setup, channel, RestOfTimeGuid), srOk);
    EXPECT_EQ(list.find(*setup, channel, RestOfTimeGuid), nullptr);
    EXPECT_NE(list.find(*setup, channel, first_range), nullptr);
    // The list node stays and still holds the entry of the first time range.
    EXPECT_EQ(Node(channel)->FindSubNode(list.name)->SubNodeCount(), 1);
  }
}

TEST_F(SetupSwitchesTest, DeleteResourceRefusedDeletesNothing) {
  EXPECT_EQ(setup->DeleteResource(TestGuid(9)), srMissing);
  // The root exists, but it is refused with the same answer as an unknown GUID, and its children
  // are still there.
  EXPECT_EQ(setup->DeleteResource(setup->Root()->NodeGuid()), srMissing);
  EXPECT_NE(setup->GetNode("/System/MediaChannels"), nullptr);

  const Guid user = NewRecord("/System/UserList");
  const Guid second = NewRecord("/System/UserList");
  // While it is registered as second user, this record cannot be deleted; DeleteSecondUser further
  // down lifts that.
  ASSERT_EQ(setup->SetSecondUser(user, second), srOk);
  // Another entry that would go with the user.
  Guid alarm = NewRecordGuid;
  ASSERT_EQ(setup->SetAlarmSettings(alarm, true, NoneGuid, u"a", false, u"", 1, u""), srOk);
  Guid entry = NewRecordGuid;
  int32_t order = -1;
  // The user's GUID is passed where a channel is expected, which gives the alarm an entry that
  // refers to the user and is removed along with it.
  ASSERT_EQ(setup->SetAlarmMediaChannelSettings(alarm, entry, second, order, true, true, 1), srOk);
  const int32_t nodes_before = setup->NodeIndex().Count();
  // The refusal has to come before the first removal. If dependent entries were deleted on the
  // way, the alarm's entry would be gone and the node count lower although the user is still
  // there.
  EXPECT_EQ(setup->DeleteResource(second), srMissing);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes_before);
  EXPECT_NE(setup->FindNode(second), nullptr);
  EXPECT_NE(setup->FindNode(entry), nullptr);
  ASSERT_EQ(setup->DeleteSecondUser(user, second), srOk);
  EXPECT_EQ(setup->DeleteResource(second), srOk);
  // Once nothing blocks the deletion, the alarm's entry goes together with the user it refers to.
  EXPECT_EQ(setup->FindNode(entry), nullptr);
}

TEST_F(SetupSwitchesTest, DeleteResourceOfAMediaChannel) {
  // A second channel with the same kinds of references, to show that only those to the deleted one
  // are removed.
  const Guid other = NewChannel();
  ASSERT_EQ(setup->SetPermanentRecordingSettings(channel, first_range, CPlxCommonRegistry::DefaultMediaTask(), true, 1),
            srOk);
  ASSERT_EQ(setup->SetIASChannelActive(channel, 1, true), srOk);
  // The GUIDs of the channel's own child nodes are noted now, because after the deletion there is
  // no path left to reach them.
  const Guid recording = setup->FindPermanentRecording(channel, first_range)->NodeGuid();
  const Guid analysis = Node(channel)->FindSubNode("IASSettings")->NodeGuid();

  Guid alarm = NewRecordGuid;
  ASSERT_EQ(setup->SetAlarmSettings(alarm, true, NoneGuid, u"a", false, u"", 1, u""), srOk);
  Guid shown = NewRecordGuid;
  Guid shown_other = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetAlarmMediaChannelSettings(alarm, shown, channel, order, true, true, 1), srOk);
  // Reset, so that both calls start from the same value.
  order = -1;
  ASSERT_EQ(setup->SetAlarmMediaChannelSettings(alarm, shown_other, other, order, true, true, 1), srOk);
  const Guid user = NewRecord("/System/UserList");
  ASSERT_EQ(setup->SetBlockedMediaChannelSettings(user, channel, true, true, true, true, nullptr, nullptr, nullptr),
            srOk);
  ASSERT_EQ(setup->SetBlockedMediaChannelSettings(user, other, true, true, true, true, nullptr, nullptr, nullptr),
            srOk);

  EXPECT_EQ(setup->DeleteResource(channel), srOk);
  // The recording and the analysis settings lie below the channel and go with it. The alarm's
  // entry lies elsewhere and goes because it refers to the channel.
  for (const Guid& gone : {channel, recording, analysis, shown}) EXPECT_EQ(setup->FindNode(gone), nullptr);
  EXPECT_NE(setup->FindNode(shown_other), nullptr);
  EXPECT_EQ(setup->FindBlockingEntry(user, channel, "MediaChannels", "MediaChannel", 3), nullptr);
  EXPECT_NE(setup->FindBlockingEntry(user, other, "MediaChannels", "MediaChannel", 3), nullptr);
  // The blocking entry itself has been removed, not just its link to the channel: of the two
  // entries only the one for the other channel is left.
  EXPECT_EQ(Node(user)->FindSubNode("BlockingList")->FindSubNode("MediaChannels")->SubNodeCount(), 1);
  // A second deletion finds nothing and is answered like an unknown GUID.
  EXPECT_EQ(setup->DeleteResource(channel), srMissing);
}

}  // namespace
}  // namespace Zantor
