// Setup tree queries: hardware I/O ids carried over from a reference setup,
// tour positions, cycle channels, fish-eye cameras and the failover hosts.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupTreeQueriesTest : public SetupTest {
 protected:
  // A module of the setup with the serial number (none: no "serialnumber")
  // and I/O entries named and numbered as given.
  static TPlxRegNode* AddModule(CPlxCommonRegistry& tree, const char* serialnumber,
                                const std::vector<std::pair<const char*, int32_t>>& inputs,
                                const std::vector<std::pair<const char*, int32_t>>& outputs = {}) {
    TPlxRegNode* module = tree.GetNode("/Hardware/HardwareModules", true)->CreateSubNodeAutoName();
    if (serialnumber != nullptr) module->WriteString("serialnumber", serialnumber);
    for (const auto& [list, entries] : {std::pair{"Inputs", &inputs}, std::pair{"Outputs", &outputs}}) {
      if (entries->empty()) continue;
      TPlxRegNode* node = module->GetSubNode(list, true);
      for (const auto& [name, id] : *entries) node->GetSubNode(name, true)->WriteInt32("id", id);
    }
    return module;
  }

  static int32_t Id(TPlxRegNode* module, const char* list, const char* entry) {
    return module->FindSubNode(list)->FindSubNode(entry)->ReadInt32("id");
  }

  Guid NewMediaChannel() {
    Guid channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"C", u""), srOk);
    return channel;
  }

  // A failover host as the client setup adds one: an entry of the hosts'
  // list holding "Hostname".
  Guid NewFailoverHost(const char16_t* hostname) {
    TPlxRegNode* host = setup->GetNode("/Software/Clients/Obsila", true)->CreateSubNodeAutoName();
    host->WriteWideString("Hostname", hostname);
    return host->NodeGuid();
  }

  Guid NewFailoverEntry(const Guid& channel) {
    const Guid host = NewFailoverHost(u"Host");
    Guid entry;
    EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, channel, true, entry), qrOk);
    return entry;
  }

  ReferencePointer<CPlxSetupBase> reference{new CPlxSetupBase()};
};

TEST_F(SetupTreeQueriesTest, CarryOverNeedsModulesOnBothSidesWithSerialNumbers) {
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
  AddModule(*reference, "S1", {{"0000", 7}});
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
  // Target modules without "serialnumber" take nothing.
  TPlxRegNode* target = AddModule(*setup, nullptr, {{"0000", 3}});
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(nullptr));
  EXPECT_EQ(Id(target, "Inputs", "0000"), 3);
  // Serial numbers compare exactly.
  AddModule(*setup, "s1", {{"0000", 3}});
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
  // No reference modules list: false.
  reference->Clear();
  AddModule(*setup, "S1", {});
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
}

TEST_F(SetupTreeQueriesTest, CarryOverWritesTheReferenceIdsAndMakesMissingEntries) {
  AddModule(*reference, "S0", {{"0000", 100}});
  AddModule(*reference, "S1", {{"0000", 7}, {"0001", 9}, {"0002", 5}}, {{"0000", 11}});
  TPlxRegNode* other = AddModule(*setup, "S2", {{"0000", 1}});
  TPlxRegNode* target = AddModule(*setup, "S1", {{"0000", 3}, {"0002", 5}, {"0003", 8}});
  TPlxRegNode* twin = AddModule(*setup, "S1", {});
  setup->Root()->ClearModified();
  TPlxRegNode* changed = target->FindSubNode("Inputs")->FindSubNode("0000");
  TPlxRegNode* equal = target->FindSubNode("Inputs")->FindSubNode("0002");

  EXPECT_TRUE(setup->CarryOverHardwareIOIds(reference.Get()));
  EXPECT_EQ(Id(target, "Inputs", "0000"), 7);
  EXPECT_TRUE(changed->Modified());
  EXPECT_EQ(Id(target, "Inputs", "0002"), 5);
  EXPECT_FALSE(equal->Modified());
  // An entry the reference does not have stays as it is.
  EXPECT_EQ(Id(target, "Inputs", "0003"), 8);
  EXPECT_EQ(Id(target, "Inputs", "0001"), 9);
  EXPECT_TRUE(target->FindSubNode("Inputs")->FindSubNode("0001")->Modified());
  EXPECT_EQ(target->FindSubNode("Inputs")->FindSubNode("0001")->FindValue("id")->Type(), ntInt32);
  EXPECT_EQ(Id(target, "Outputs", "0000"), 11);
  // Every target module of the serial number takes the ids.
  EXPECT_EQ(Id(twin, "Inputs", "0001"), 9);
  EXPECT_EQ(Id(twin, "Outputs", "0000"), 11);
  EXPECT_EQ(Id(other, "Inputs", "0000"), 1);
  EXPECT_FALSE(other->SubNodeModified());
  // The reference is only read.
  EXPECT_EQ(reference->GetNode("/Hardware/HardwareModules")->SubNodeCount(), 2);

  // Equal ids count as carried over and mark nothing.
  setup->Root()->ClearModified();
  EXPECT_TRUE(setup->CarryOverHardwareIOIds(reference.Get()));
  EXPECT_FALSE(setup->Root()->SubNodeModified());

  // Entries without "id" are not carried; a reference with none gives false.
  reference->Clear();
  TPlxRegNode* bare = AddModule(*reference, "S1", {});
  bare->GetSubNode("Inputs", true)->GetSubNode("0005", true);
  EXPECT_FALSE(setup->CarryOverHardwareIOIds(reference.Get()));
  EXPECT_EQ(target->FindSubNode("Inputs")->FindSubNode("0005"), nullptr);
}

TEST_F(SetupTreeQueriesTest, CarryOverBetweenTwoSetupsBothWays) {
  AddModule(*reference, "S1", {{"0000", 7}});
  AddModule(*setup, "S1", {{"0000", 3}});
  // Two threads carry over in opposite directions at once; neither waits
  // for the other for ever.
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i) reference->CarryOverHardwareIOIds(setup.Get());
  });
  for (int i = 0; i < 2000; ++i) setup->CarryOverHardwareIOIds(reference.Get());
  other.join();
  const int32_t target_id = setup->GetNode("/Hardware/HardwareModules/0000/Inputs/0000")->ReadInt32("id");
  const int32_t reference_id = reference->GetNode("/Hardware/HardwareModules/0000/Inputs/0000")->ReadInt32("id");
  EXPECT_EQ(target_id, reference_id);
}

TEST_F(SetupTreeQueriesTest, TourPositionAndCycleChannel) {
  Guid tour = NewRecordGuid;
  const int64_t id = 1;
  ASSERT_EQ(setup->SetTourSettings(tour, u"T", u"", &id, 1, true), srOk);
  Guid position = NewRecordGuid;
  int32_t order = 6;
  ASSERT_EQ(setup->SetTourPositionSettings(tour, position, order, 21), srOk);
  int32_t got_order = 0, got_position = 0;
  EXPECT_EQ(setup->GetTourPositionSettings(position, got_order, got_position), qrOk);
  EXPECT_EQ(got_order, 6);
  EXPECT_EQ(got_position, 21);
  // Any integer type; int64 by its low 32 bits.
  Node(position)->WriteInt8("Order", -2);
  Node(position)->WriteInt64("Position", 0x100000005);
  EXPECT_EQ(setup->GetTourPositionSettings(position, got_order, got_position), qrOk);
  EXPECT_EQ(got_order, -2);
  EXPECT_EQ(got_position, 5);

  // A string "Position" raises after the order was written.
  Node(position)->WriteInt32("Order", 8);
  Node(position)->WriteString("Position", "x");
  got_order = got_position = 0;
  ExpectRegistryError([&] { setup->GetTourPositionSettings(position, got_order, got_position); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
  EXPECT_EQ(got_order, 8);
  EXPECT_EQ(got_position, 0);
  Node(position)->DeleteValue("Order");
  ExpectRegistryError([&] { setup->GetTourPositionSettings(position, got_order, got_position); }, 12,
                      "Value Order does not exist in " + Node(position)->PathName(true));
  EXPECT_EQ(setup->GetTourPositionSettings(TestGuid(1), got_order, got_position), qrTourPositionNotFound);

  Guid cycle = NewRecordGuid;
  ASSERT_EQ(setup->SetCycleSettings(cycle, u"C", u"", &id, 1, true), srOk);
  const Guid channel = NewMediaChannel();
  Guid entry = NewRecordGuid;
  order = 3;
  ASSERT_EQ(setup->SetCycleChannelSettings(cycle, entry, channel, order), srOk);
  Guid got_channel;
  got_order = 0;
  EXPECT_EQ(setup->GetCycleChannelSettings(entry, got_channel, got_order), qrOk);
  EXPECT_EQ(got_channel, channel);
  EXPECT_EQ(got_order, 3);
  EXPECT_EQ(setup->GetCycleChannelSettings(TestGuid(2), got_channel, got_order), qrCycleChannelNotFound);
  Node(entry)->CreateLink("MediaChannel", static_cast<TPlxRegNode*>(nullptr), pliDeleteNode);
  got_channel = TestGuid(3);
  EXPECT_EQ(setup->GetCycleChannelSettings(entry, got_channel, got_order), qrMissing);
  EXPECT_EQ(got_channel, TestGuid(3));
  Node(entry)->WriteInt32("MediaChannel", 1);
  ExpectRegistryError([&] { setup->GetCycleChannelSettings(entry, got_channel, got_order); }, 5,
                      "Cannot cast a value of ntInt32 to ntLink... during read.");
  Node(entry)->DeleteValue("MediaChannel");
  ExpectRegistryError([&] { setup->GetCycleChannelSettings(entry, got_channel, got_order); }, 12,
                      "Value MediaChannel does not exist in " + Node(entry)->PathName(true));
}

TEST_F(SetupTreeQueriesTest, FishEyeFlagOfTheResolvedHardwareChannel) {
  const Guid channel = NewMediaChannel();
  bool fish_eye = true;
  EXPECT_EQ(setup->IsFishEyeCam(TestGuid(1), fish_eye), qrMediaChannelNotFound);
  EXPECT_EQ(setup->IsFishEyeCam(channel, fish_eye), qrMissing);
  EXPECT_TRUE(fish_eye);

  Guid module = NewRecordGuid;
  setup->SetHardwareModuleSettings(module, "SN", true, u"M", "t", "s");
  Guid edge = NewRecordGuid;
  setup->SetHardwareDSPSettings(module, edge, 3, nullptr);
  Guid partner = NewRecordGuid;
  setup->SetHardwareDSPSettings(module, partner, 0, nullptr);
  ASSERT_EQ(setup->SetMediaChannelHardwareAssignment(channel, edge), srOk);
  EXPECT_EQ(setup->IsFishEyeCam(channel, fish_eye), qrOk);
  EXPECT_FALSE(fish_eye);
  Node(edge)->WriteBool("FishEyeCam", true);
  EXPECT_EQ(setup->IsFishEyeCam(channel, fish_eye), qrOk);
  EXPECT_TRUE(fish_eye);

  // An edge recording channel stands for its partner with id 0.
  Node(edge)->WriteBool("EdgeRecordingChannel", true);
  EXPECT_EQ(setup->IsFishEyeCam(channel, fish_eye), qrOk);
  EXPECT_FALSE(fish_eye);
  Node(partner)->WriteInt32("FishEyeCam", 1);
  ExpectRegistryError([&] { setup->IsFishEyeCam(channel, fish_eye); }, 5,
                      "Cannot cast a value of ntInt32 to ntBool during read.");

  // A link to a deleted node is no hardware channel.
  ASSERT_TRUE(setup->DeleteNode(Node(module)->PathName().c_str()));
  Node(channel)->CreateLink("HardwareChannel", static_cast<TPlxRegNode*>(nullptr), pliDeleteLink);
  EXPECT_EQ(setup->IsFishEyeCam(channel, fish_eye), qrMissing);
}

TEST_F(SetupTreeQueriesTest, FailoverHostnameOfAHost) {
  const Guid host = NewFailoverHost(u"HOST-B");
  std::u16string name;
  EXPECT_EQ(setup->GetObsilaFailoverHostname(host, name), qrOk);
  EXPECT_EQ(name, u"HOST-B");
  const Guid nameless = setup->GetNode("/Software/Clients/Obsila")->CreateSubNodeAutoName()->NodeGuid();
  EXPECT_EQ(setup->GetObsilaFailoverHostname(nameless, name), qrMissing);
  EXPECT_EQ(setup->GetObsilaFailoverHostname(TestGuid(2), name), qrMissing);
}

TEST_F(SetupTreeQueriesTest, FailoverEntriesOfAHost) {
  const Guid channel = NewMediaChannel();
  const Guid host = NewFailoverHost(u"Host");
  Guid entry = TestGuid(1);
  EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(TestGuid(2), TestGuid(3), true, entry),
            qrMediaChannelNotFound);
  EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(TestGuid(2), channel, true, entry), qrMissing);
  EXPECT_EQ(entry, TestGuid(1));
  EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, channel, true, entry), qrOk);
  EXPECT_EQ(Node(entry)->PathName(), "/Software/Clients/Obsila/0000/MediaChannels/0000");
  EXPECT_EQ(Node(entry)->FindValue("MediaChannel")->Type(), ntLinkPliDeleteNode);
  Guid again;
  EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, channel, false, again), qrOk);
  EXPECT_EQ(Node(again)->PathName(), "/Software/Clients/Obsila/0000/MediaChannels/0001");

  Guid got_channel;
  EXPECT_EQ(setup->GetObsilaFailoverMediaChannel(entry, got_channel), qrOk);
  EXPECT_EQ(got_channel, channel);
  bool flag = false;
  EXPECT_EQ(setup->IsObsilaFailoverMediaChannelEnabled(entry, flag), qrOk);
  EXPECT_TRUE(flag);
  EXPECT_EQ(setup->SetObsilaFailoverMediaChannelEnabled(entry, false), qrOk);
  EXPECT_EQ(setup->IsObsilaFailoverMediaChannelEnabled(entry, flag), qrOk);
  EXPECT_FALSE(flag);

  // Algorithm flags are named after the algorithm.
  flag = true;
  EXPECT_EQ(setup->IsObsilaFailoverVCAAlgorithmsEnable(entry, "Motion", flag), qrOk);
  EXPECT_FALSE(flag);
  EXPECT_EQ(setup->SetObsilaFailoverVCAAlgorithmsEnable(entry, "Motion", true), qrOk);
  EXPECT_EQ(Node(entry)->FindValue("MotionEnable")->Type(), ntBool);
  EXPECT_EQ(setup->IsObsilaFailoverVCAAlgorithmsEnable(entry, "Motion", flag), qrOk);
  EXPECT_TRUE(flag);

  // A fresh entry: false and 1296000000.
  int64_t depth = 0;
  flag = true;
  EXPECT_EQ(setup->GetObsilaFailoverVCAMetaDataSettings(again, flag, depth), qrOk);
  EXPECT_FALSE(flag);
  EXPECT_EQ(depth, 1296000000);
  EXPECT_EQ(setup->SetObsilaFailoverVCAMetaDataSettings(again, true, 0x200000000), qrOk);
  EXPECT_EQ(Node(again)->FindValue("MetaDataDepth")->Type(), ntInt64);
  EXPECT_EQ(setup->GetObsilaFailoverVCAMetaDataSettings(again, flag, depth), qrOk);
  EXPECT_TRUE(flag);
  EXPECT_EQ(depth, 0x200000000);

  // Unknown entries give 1 with the outputs untouched.
  const Guid unknown = TestGuid(4);
  flag = true;
  depth = 5;
  EXPECT_EQ(setup->GetObsilaFailoverMediaChannel(unknown, got_channel), qrMissing);
  EXPECT_EQ(setup->IsObsilaFailoverMediaChannelEnabled(unknown, flag), qrMissing);
  EXPECT_EQ(setup->SetObsilaFailoverMediaChannelEnabled(unknown, false), qrMissing);
  EXPECT_EQ(setup->IsObsilaFailoverVCAAlgorithmsEnable(unknown, "Motion", flag), qrMissing);
  EXPECT_EQ(setup->SetObsilaFailoverVCAAlgorithmsEnable(unknown, "Motion", false), qrMissing);
  EXPECT_EQ(setup->GetObsilaFailoverVCAMetaDataSettings(unknown, flag, depth), qrMissing);
  EXPECT_EQ(setup->SetObsilaFailoverVCAMetaDataSettings(unknown, false, 1), qrMissing);
  EXPECT_TRUE(flag);
  EXPECT_EQ(depth, 5);
  EXPECT_EQ(got_channel, channel);
  EXPECT_THROW(setup->SetObsilaFailoverVCAAlgorithmsEnable(entry, nullptr, true), ZantorException);

  // Removing an unknown GUID changes nothing; a known entry goes.
  const int32_t nodes = setup->NodeIndex().Count();
  EXPECT_EQ(setup->RemoveObsilaFailoverMediaChannelsOnHost(unknown), qrMediaChannelNotFound);
  EXPECT_EQ(setup->RemoveObsilaFailoverMediaChannelsOnHost(setup->Root()->NodeGuid()), qrMediaChannelNotFound);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  // An entry a strict link holds stays, and that is no success.
  TPlxRegNode* pin = setup->GetNode("/Pin", true);
  pin->CreateLink("Entry", Node(again), pliStrictIntegrity);
  EXPECT_EQ(setup->RemoveObsilaFailoverMediaChannelsOnHost(again), qrMediaChannelNotFound);
  EXPECT_NE(setup->FindNode(again), nullptr);
  setup->DeleteNode("/Pin");
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  EXPECT_EQ(setup->RemoveObsilaFailoverMediaChannelsOnHost(again), qrOk);
  EXPECT_EQ(setup->FindNode(again), nullptr);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes - 1);

  // Deleting the media channel deletes its entries; a nulled link gives 1.
  Guid kept;
  const Guid other_channel = NewMediaChannel();
  EXPECT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, other_channel, true, kept), qrOk);
  ASSERT_TRUE(setup->DeleteNode(Node(channel)->PathName().c_str()));
  EXPECT_EQ(setup->FindNode(entry), nullptr);
  Node(kept)->CreateLink("MediaChannel", static_cast<TPlxRegNode*>(nullptr), pliDeleteNode);
  got_channel = TestGuid(5);
  EXPECT_EQ(setup->GetObsilaFailoverMediaChannel(kept, got_channel), qrMissing);
  EXPECT_EQ(got_channel, TestGuid(5));
  Node(kept)->DeleteValue("MediaChannel");
  ExpectRegistryError([&] { setup->GetObsilaFailoverMediaChannel(kept, got_channel); }, 12,
                      "Value MediaChannel does not exist in " + Node(kept)->PathName(true));
}

}  // namespace
}  // namespace Zantor
