/*
 * Builds a small registry tree for each test and checks the lookups that walk it: from a mapped ID
 * to a media channel's GUID, and from that GUID over the HardwareChannel link to a hardware node.
 * A linked node marked as an edge recording channel is replaced by its sibling with id 0. A search
 * without a match gives an empty GUID or a nonzero code, whereas a value of the wrong type raises
 * EMrvRegistry.
 */
#include <gtest/gtest.h>

#include "platform/dbi/data/media_channel_lookup.h"
#include "platform/dbi/registry/registry_error.h"

namespace {

using namespace Zantor;

// /System/MediaChannels: MC1 (MappedID 5, on the edge recording channel Ch1),
// MC2 (MappedID 7, on Ch2), MC3 (no link). /Hardware/Cam: Ch1 (edge
// recording), Ch2 (id 1), Ch0 (id 0).
class MediaChannelLookup : public ::testing::Test {
 protected:
  MediaChannelLookup() {
    TPlxRegNode* camera = registry_.GetNode("/Hardware/Cam", true);
    ch1_ = camera->CreateSubNode("Ch1");
    ch1_->WriteBool("EdgeRecordingChannel", true);
    ch2_ = camera->CreateSubNode("Ch2");
    ch2_->WriteInt32("id", 1);
    ch0_ = camera->CreateSubNode("Ch0");
    ch0_->WriteInt32("id", 0);
    TPlxRegNode* channels = registry_.GetNode("/System/MediaChannels", true);
    mc1_ = channels->CreateSubNode("MC1");
    mc1_->WriteInt64("MappedID", 5);
    mc1_->CreateLink("HardwareChannel", ch1_, pliSetLinkNull);
    mc2_ = channels->CreateSubNode("MC2");
    mc2_->WriteInt64("MappedID", 7);
    mc2_->CreateLink("HardwareChannel", ch2_, pliSetLinkNull);
    mc3_ = channels->CreateSubNode("MC3");
  }

  TPlxRegistry registry_;
  TPlxRegNode* ch0_;
  TPlxRegNode* ch1_;
  TPlxRegNode* ch2_;
  TPlxRegNode* mc1_;
  TPlxRegNode* mc2_;
  TPlxRegNode* mc3_;
};

TEST_F(MediaChannelLookup, ByMappedID) {
  EXPECT_EQ(FindMediaChannelByMappedID(registry_, 7), mc2_->NodeGuid());
  EXPECT_EQ(FindMediaChannelByMappedID(registry_, 5), mc1_->NodeGuid());
  EXPECT_EQ(FindMediaChannelByMappedID(registry_, 9), Guid{});
  EXPECT_EQ(FindMediaChannelByMappedID(registry_, -1), mc3_->NodeGuid());  // the default of a child without one
  TPlxRegistry empty;
  EXPECT_EQ(FindMediaChannelByMappedID(empty, 5), Guid{});
}

TEST_F(MediaChannelLookup, HardwareChannelResolvesToTheEdgePartner) {
  TPlxNodeLookup found = ReadHardwareChannelNode(registry_, mc1_->NodeGuid());
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(found.node, ch0_);
  found = ReadHardwareChannelNode(registry_, mc2_->NodeGuid());
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(found.node, ch2_);
  found = ReadHardwareChannelNode(registry_, mc3_->NodeGuid());
  EXPECT_EQ(found.code, 1);
  EXPECT_EQ(found.node, nullptr);
  // A GUID that names no node gives 14, distinct from the 1 of an existing channel without a link.
  Guid unknown{};
  unknown.data1 = 0x1234;
  EXPECT_EQ(ReadHardwareChannelNode(registry_, unknown).code, 14);
}

TEST_F(MediaChannelLookup, EdgeRecordingChannel) {
  EXPECT_EQ(ReadEdgeRecordingChannelNode(*ch1_).node, ch0_);
  EXPECT_EQ(ReadEdgeRecordingChannelNode(*ch2_).code, 12);  // not an edge recording channel
  // Takes away the only sibling with id 0. Ch1 is still marked, but has no partner now; having no
  // id value itself, it is not taken for one.
  ch0_->WriteInt32("id", 3);
  const TPlxNodeLookup none = ReadEdgeRecordingChannelNode(*ch1_);
  EXPECT_EQ(none.code, 12);
  EXPECT_EQ(none.node, nullptr);
}

TEST_F(MediaChannelLookup, WrongValueTypesRaiseTheCastError) {
  // The value exists but is no link, so this raises instead of giving code 1 for a missing one.
  mc3_->WriteInt32("HardwareChannel", 1);
  EXPECT_THROW(ReadHardwareChannelNode(registry_, mc3_->NodeGuid()), EMrvRegistry);
  ch2_->WriteInt32("EdgeRecordingChannel", 1);
  EXPECT_THROW(ReadEdgeRecordingChannelNode(*ch2_), EMrvRegistry);
}

}  // namespace
