// Media channels, logical inputs and outputs: records with their mapped ids,
// the search by number, the hardware assignment and the analysis flags.
#include <gtest/gtest.h>

#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Drives the setup object through its calls and checks both the result codes and the registry
// nodes left behind, which are reached by GUID through Node(). The fixture's helpers build the
// starting records: one turns a marker GUID into a stored channel, input or output, the other
// makes a hardware module with one channel entry that a media channel can be linked to. Some
// states are written straight into the nodes, such as a link to a GUID that no node has, which the
// setter refuses. Outputs are often preset so that a missing write or an unwanted one shows.
class SetupChannelsTest : public SetupTest {
 protected:
  Guid NewChannel(const Guid& marker, int32_t number) {
    // The call takes the GUID by reference and replaces the marker with the GUID of the new
    // record, so a copy is passed and returned. The marker also decides which of the three lists
    // the record goes to.
    Guid channel = marker;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, number, true, u"Name", u"Description"), srOk);
    return channel;
  }

  // A module with one channel entry; the entry's GUID.
  Guid NewHardwareChannel(Guid& module) {
    // The module GUID is an output of this helper as well: the marker is replaced during the
    // module call, and the channel entry can only be added under the resulting GUID.
    module = NewRecordGuid;
    setup->SetHardwareModuleSettings(module, "SN", true, u"M", "t", "s");
    Guid channel = NewRecordGuid;
    EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, 0, nullptr), srOk);
    return channel;
  }
};

TEST_F(SetupChannelsTest, NewRecordsTakeTheirMappedIdFromTheListCounter) {
  const Guid channel = NewChannel(NewMediaChannelGuid, 1);
  const Guid input = NewChannel(NewInputGuid, 2);
  const Guid output = NewChannel(NewOutputGuid, 3);
  EXPECT_EQ(Node(channel)->PathName(), "/System/MediaChannels/0000");
  EXPECT_EQ(Node(input)->PathName(), "/System/IO/Inputs/0000");
  EXPECT_EQ(Node(output)->PathName(), "/System/IO/Outputs/0000");
  // The low 32 bits hold the number taken from the list's counter, the high 32 bits tell the lists
  // apart: 0 for media channels, 1 for inputs, 2 for outputs. The first input therefore gets 1 *
  // 4294967296 + 1 = 4294967297, the first output 2 * 4294967296 + 1 = 8589934593.
  EXPECT_EQ(Node(channel)->ReadInt64("MappedID"), 1);
  EXPECT_EQ(Node(input)->ReadInt64("MappedID"), 4294967297);
  EXPECT_EQ(Node(output)->ReadInt64("MappedID"), 8589934593);
  EXPECT_EQ(Node(channel)->FindValue("MappedID")->Type(), ntInt64);
  for (const char* list : {"/System/MediaChannels", "/System/IO/Inputs", "/System/IO/Outputs"}) {
    SCOPED_TRACE(list);
    const TPlxRegBase* counter = setup->GetNode(list)->FindValue("Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Type(), ntGenerator);
    // The counter holds the next number to hand out: the first record took 1 and left 2. Each list
    // counts for itself, otherwise the three would not all stand at 2.
    EXPECT_EQ(setup->GetNode(list)->ReadInt64("Counter"), 2);
  }
  TPlxRegNode* record = Node(channel);
  EXPECT_EQ(record->ReadInt32("GlobalNumber"), 1);
  EXPECT_TRUE(record->ReadBool("Active"));
  EXPECT_EQ(record->ReadWideStringValue("Name"), u"Name");
  EXPECT_EQ(record->FindValue("Description")->Type(), ntWideString);

  // Updating leaves the mapped id and the counter alone.
  Guid same = channel;
  EXPECT_EQ(setup->SetMediaChannelSettings(same, 9, false, u"Other", u""), srOk);
  EXPECT_EQ(same, channel);
  EXPECT_EQ(record->ReadInt64("MappedID"), 1);
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->ReadInt64("Counter"), 2);
  EXPECT_EQ(record->ReadInt32("GlobalNumber"), 9);
  EXPECT_FALSE(record->ReadBool("Active"));
  // An empty description is stored as an empty string, whereas a null one raises an exception, as
  // checked further down.
  EXPECT_EQ(record->ReadWideStringValue("Description"), u"");

  // The next record takes the counter on.
  const Guid next = NewChannel(NewMediaChannelGuid, 2);
  EXPECT_EQ(Node(next)->ReadInt64("MappedID"), 2);
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->ReadInt64("Counter"), 3);

  // Only the marker GUIDs create a record. A GUID that is neither a marker nor known is reported
  // as not found and nothing is added.
  Guid unknown = TestGuid(5);
  EXPECT_EQ(setup->SetMediaChannelSettings(unknown, 1, true, u"x", u"x"), srMediaChannelNotFound);
  Guid fresh = NewMediaChannelGuid;
  EXPECT_THROW(setup->SetMediaChannelSettings(fresh, 1, true, u"x", nullptr), ZantorException);
  // The failed creation has used up no number: the counter is still 3, as the second channel left
  // it.
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->ReadInt64("Counter"), 3);
}

TEST_F(SetupChannelsTest, FindMediaChannelByGlobalIDGoesInNameOrder) {
  TPlxRegNode* found = nullptr;
  EXPECT_EQ(setup->FindMediaChannelByGlobalID(7, found), srMediaChannelNotFound);
  const Guid first = NewChannel(NewMediaChannelGuid, 5);
  NewChannel(NewMediaChannelGuid, 7);  // 0001
  // 0000 is taken again by a channel created last.
  Node(first)->RemoveFromParent();
  // Removing the first record frees the name 0000, and the newest channel takes it. Now 0000 and
  // 0001 both hold number 7, and name order differs from creation order, so the match tells which
  // order the search follows.
  const Guid last = NewChannel(NewMediaChannelGuid, 7);
  ASSERT_STREQ(Node(last)->Name(), "0000");
  EXPECT_EQ(setup->FindMediaChannelByGlobalID(7, found), srOk);
  EXPECT_EQ(found, Node(last));
  EXPECT_EQ(setup->FindMediaChannelByGlobalID(8, found), srMediaChannelNotFound);
  // A search without a match leaves the pointer from the earlier call in place, so callers have to
  // go by the result code and not by the pointer.
  EXPECT_EQ(found, Node(last));

  // Every child before the match must hold the number.
  Node(last)->DeleteValue("GlobalNumber");
  ExpectRegistryError([&] { setup->FindMediaChannelByGlobalID(7, found); }, 12,
                      "Value GlobalNumber does not exist in /System/MediaChannels/0000/");
}

TEST_F(SetupChannelsTest, HardwareAssignment) {
  const Guid channel = NewChannel(NewMediaChannelGuid, 1);
  Guid module = TestGuid(1);
  Guid hardware = TestGuid(2);
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(channel, module, hardware), srHardwareChannelNotFound);
  // The module output is cleared even when there is no assignment, while the hardware output keeps
  // its old value.
  EXPECT_EQ(module, NoneGuid);
  EXPECT_EQ(hardware, TestGuid(2));
  // Clearing an assignment that does not exist counts as success.
  EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, NoneGuid), srOk);

  Guid owner;
  const Guid entry = NewHardwareChannel(owner);
  EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, entry), srOk);
  EXPECT_EQ(Node(channel)->FindValue("HardwareChannel")->Type(), ntLinkPliDeleteLink);
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(channel, module, hardware), srOk);
  // The module is found by going up from the linked entry: its parent is the list node, its
  // grandparent the module.
  EXPECT_EQ(module, owner);
  EXPECT_EQ(hardware, entry);

  // Deleting the hardware channel deletes the link.
  EXPECT_TRUE(Node(entry)->Parent()->DeleteSubNode(Node(entry)->Name()));
  EXPECT_EQ(Node(channel)->FindValue("HardwareChannel"), nullptr);

  // A linked node without "id", or without a grandparent.
  TPlxRegNode* loose = setup->GetNode("/Hardware/HardwareModules/0000/modulechannels/Loose", true);
  setup->SetMediaChannelHardwareAssignment(channel, loose->NodeGuid());
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(channel, module, hardware), srMissing);
  EXPECT_EQ(module, NoneGuid);
  // This node has the "id" that the previous one lacked, but it sits directly below the root, so
  // there is no grandparent to report as the module.
  TPlxRegNode* top = setup->GetNode("/Top", true);
  top->WriteInt32("id", 1);
  setup->SetMediaChannelHardwareAssignment(channel, top->NodeGuid());
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(channel, module, hardware), srMissing);

  // A link to no node, a value that is no link.
  const Guid gone = TestGuid(77);
  // The link is written directly because the setter rejects a GUID without a node, as checked
  // below.
  Node(channel)->WriteLink("HardwareChannel", ntLinkPliDeleteLink, &gone);
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(channel, module, hardware), srHardwareChannelNotFound);
  Node(channel)->WriteInt32("HardwareChannel", 1);
  ExpectRegistryError([&] { setup->GetMediaChannelHardwareAssignment(channel, module, hardware); }, 5,
                      "Cannot cast a value of ntInt32 to ntLink... during read.");

  // Clearing removes the value whatever its type; here it is still the integer written above.
  EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, NoneGuid), srOk);
  EXPECT_EQ(Node(channel)->FindValue("HardwareChannel"), nullptr);
  EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, TestGuid(9)), srHardwareChannelNotFound);
  EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(TestGuid(9), top->NodeGuid()), srMediaChannelNotFound);
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(TestGuid(9), module, hardware), srMediaChannelNotFound);
  // One GUID for the channel and the module output.
  Guid both = channel;
  // The module output is cleared during the call, so with one variable for both arguments the
  // channel must be looked up first. Clearing it too early would lose the GUID, and the answer
  // would no longer be about the hardware channel.
  EXPECT_EQ(setup->GetMediaChannelHardwareAssignment(both, both, hardware), srHardwareChannelNotFound);
}

TEST_F(SetupChannelsTest, TestPattern) {
  const Guid channel = NewChannel(NewMediaChannelGuid, 1);
  // Starts as the opposite of the value stored later, so the test can tell an untouched output
  // from a written one.
  bool pattern = true;
  EXPECT_EQ(setup->GetAVChannelTestPattern(TestGuid(1), pattern), srMediaChannelNotFound);
  EXPECT_EQ(setup->GetAVChannelTestPattern(channel, pattern), srMissing);
  EXPECT_TRUE(pattern);
  Node(channel)->WriteBool("TestPattern", false);
  EXPECT_EQ(setup->GetAVChannelTestPattern(channel, pattern), srOk);
  EXPECT_FALSE(pattern);
}

TEST_F(SetupChannelsTest, AnalysisFlags) {
  const Guid bare = NewChannel(NewMediaChannelGuid, 1);
  const Guid channel = NewChannel(NewMediaChannelGuid, 2);
  TPlxRegNode* settings = Node(channel)->CreateSubNode("IASSettings");
  settings->CreateSubNode("SourcePrivacyMasking");
  // The only child stored as inactive. The first getter defaults to true when "Active" is absent,
  // so its false for kind 1 has to come from here.
  settings->CreateSubNode("VMD")->WriteBool("Active", false);
  settings->CreateSubNode("SV");
  settings->CreateSubNode("NPR")->WriteBool("Active", true);
  settings->CreateSubNode("Extra")->WriteBool("Active", true);

  // The two getters number their kinds differently, have opposite defaults and take the channel
  // and the kind in opposite order, so the loop needs to know which one a row is for.
  enum Getter { kIAS, kTemplate };
  struct Case {
    Getter getter;
    Guid channel;
    int32_t kind;
    TPlxSetupResult result;
    bool active;  // when the result is srOk
  };
  const Case cases[] = {
      {kIAS, TestGuid(3), 0, srMediaChannelNotFound, false},
      {kIAS, bare, 0, srAnalysisNodeNotFound, false},
      {kIAS, bare, 3, srAnalysisNodeNotFound, false},  // "IASSettings" is looked at first
      {kIAS, channel, 3, srInvalidKind, false},
      {kIAS, channel, -1, srInvalidKind, false},
      {kIAS, channel, 0, srAnalysisNodeNotFound, false},  // no "AD"
      {kIAS, channel, 1, srOk, false},
      {kIAS, channel, 2, srOk, true},  // no "Active": true
      {kTemplate, TestGuid(3), 0, srMediaChannelNotFound, false},
      {kTemplate, bare, 0, srAnalysisNodeNotFound, false},
      {kTemplate, channel, 0, srOk, false},  // no "Active": false
      {kTemplate, channel, 1, srInvalidKind, false},
      {kTemplate, channel, 3, srInvalidKind, false},
      {kTemplate, channel, 2, srOk, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.getter == kIAS ? "IAS" : "template") << " kind " << c.kind);
    // Preset to the opposite of the expected flag, so a getter that returns srOk without writing
    // the output fails the check.
    bool active = !c.active;
    const TPlxSetupResult result = c.getter == kIAS ? setup->GetIASChannelActive(c.channel, c.kind, active)
                                                    : setup->GetTemplateChannelActive(c.kind, c.channel, active);
    EXPECT_EQ(result, c.result);
    if (c.result == srOk) {
      EXPECT_EQ(active, c.active);
    }
  }
  // With "AD" present, kind 0 gets past the not-found answer and reads the flag. An integer 1 is
  // not converted to true; the read raises.
  settings->CreateSubNode("AD")->WriteInt32("Active", 1);
  bool active = false;
  EXPECT_THROW(setup->GetIASChannelActive(channel, 0, active), EMrvRegistry);
}

}  // namespace
}  // namespace Zantor
