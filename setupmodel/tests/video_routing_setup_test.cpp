// The video routing model read from and written to its setup node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/server_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace {

TQsmRegNode& Sub(TQsmRegNode& node, const std::string& name) { return *node.OpenKey(name, true); }

TQsmRegNode& AddGroup(TQsmRegNode& routing, const char* key, int32_t id, const std::string& name,
                      std::vector<const char*> outputs) {
  TQsmRegNode& group = Sub(Sub(routing, "MonitorGroups"), key);
  group.WriteInt("ID", id);
  group.WriteString("Name", name);
  TQsmRegNode& list = Sub(group, "VideoOutputs");
  for (const char* output : outputs) Sub(list, output);
  return group;
}

std::vector<int32_t> Outputs(const CVR_MonitorGroup& group) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < group.VideoOutputs.Count(); ++i) out.push_back(group.VideoOutputs.GetAt(i));
  return out;
}

std::vector<std::vector<int32_t>> Links(const CVR_VideoPath& path) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < path.VideoLinks.Count(); ++i) {
    const CVR_VideoLink& link = path.VideoLinks.GetAt(i);
    out.push_back({link.Order, link.IDVO, link.IDVI});
  }
  return out;
}

class VideoRoutingSetup : public ::testing::Test {
 protected:
  TQsmRegistry tree{"VideoRouting"};
  CServerSetupObject setup;
  CVR_SetupObject& model = setup.VideoRouting;
};

TEST_F(VideoRoutingSetup, GroupOutputsAreTheNumberedSubNodesAboveZero) {
  AddGroup(tree.Root(), "1", 1, "RG", {"12", "x", "0", "-3", "7abc"});
  model.Read(tree.Root());
  ASSERT_EQ(model.MonitorGroups.Count(), 1);
  // Sub-nodes come in name order; "7abc" starts with 7.
  EXPECT_EQ(Outputs(*model.MonitorGroups.Group(0)), (std::vector<int32_t>{12, 7}));
}

TEST_F(VideoRoutingSetup, LinksAreSortedByOrderAndALaterEqualOrderIsDropped) {
  TQsmRegNode& path = Sub(Sub(tree.Root(), "VideoPathes"), "1");
  path.WriteString("Name", "P1");
  path.WriteInt("IDMG", 5);
  TQsmRegNode& links = Sub(path, "VideoLinks");
  const int32_t rows[3][3] = {{3, 30, 31}, {1, 10, 11}, {3, 32, 33}};
  for (int i = 0; i < 3; ++i) {
    TQsmRegNode& link = Sub(links, std::to_string(i + 1));
    link.WriteInt("Order", rows[i][0]);
    link.WriteInt("IDVO", rows[i][1]);
    link.WriteInt("IDVI", rows[i][2]);
  }
  model.Read(tree.Root());
  ASSERT_EQ(model.VideoPathes.Count(), 1);
  const CVR_VideoPath& read = *model.VideoPathes.Path(0);
  EXPECT_EQ(read.IDMG, 5);
  EXPECT_EQ(Links(read), (std::vector<std::vector<int32_t>>{{1, 10, 11}, {3, 30, 31}}));
}

TEST_F(VideoRoutingSetup, TextsAreCutAt1023BytesAndAbsentValuesKeepTheirDefaults) {
  const std::string long_name(2000, 'n');
  TQsmRegNode& group = AddGroup(tree.Root(), "1", 9, long_name, {});
  group.DeleteValue("ID");
  model.Read(tree.Root());
  ASSERT_EQ(model.MonitorGroups.Count(), 1);
  const CVR_MonitorGroup& read = *model.MonitorGroups.Group(0);
  EXPECT_EQ(read.Name, long_name.substr(0, 1023));
  EXPECT_EQ(read.ID, 0);
  EXPECT_EQ(read.Description, "");
}

TEST_F(VideoRoutingSetup, ListsAreSortedByNameBytesAndKeepTheFirstOfOneName) {
  AddGroup(tree.Root(), "1", 1, "b", {"1"});
  AddGroup(tree.Root(), "2", 2, "A", {"2"});
  AddGroup(tree.Root(), "3", 3, "b", {"3"});
  AddGroup(tree.Root(), "4", 4, "\xe4", {"4"});
  AddGroup(tree.Root(), "5", 5, "a", {"5"});
  model.Read(tree.Root());
  std::vector<std::string> names;
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < model.MonitorGroups.Count(); ++i) {
    names.push_back(model.MonitorGroups.Group(i)->Name);
    ids.push_back(model.MonitorGroups.Group(i)->ID);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "\xe4"}));
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 5, 1, 4}));
}

TEST_F(VideoRoutingSetup, MissingNodesLeaveTheModelAndWritingMakesBothNodes) {
  AddGroup(tree.Root(), "1", 1, "RG", {"1"});
  model.Read(tree.Root());
  TQsmRegistry empty("VideoRouting");
  model.Read(empty.Root());
  EXPECT_EQ(model.MonitorGroups.Count(), 1) << "a missing node leaves the list as it is";

  CServerSetupObject fresh;
  TQsmRegistry out("VideoRouting");
  fresh.VideoRouting.Write(out.Root());
  ASSERT_NE(out.Root().OpenKey("MonitorGroups"), nullptr);
  ASSERT_NE(out.Root().OpenKey("VideoPathes"), nullptr);
  EXPECT_EQ(out.Root().OpenKey("MonitorGroups")->ChildCount(), 0);
  EXPECT_EQ(out.Root().OpenKey("VideoPathes")->ChildCount(), 0);
}

TEST_F(VideoRoutingSetup, WrittenModelReadsBackTheSame) {
  AddGroup(tree.Root(), "7", 1, "RG", {"21", "22"});
  TQsmRegNode& path = Sub(Sub(tree.Root(), "VideoPathes"), "x");
  path.WriteInt("ID", 3);
  path.WriteString("Name", "P1");
  path.WriteString("Description", "two hops");
  path.WriteInt("IDMG", 1);
  for (int order : {2, 3, 1}) {
    TQsmRegNode& link = Sub(Sub(path, "VideoLinks"), "k" + std::to_string(order));
    link.WriteInt("Order", order);
    link.WriteInt("IDVO", 20 + order);
    link.WriteInt("IDVI", 10 + order);
  }
  model.Read(tree.Root());
  TQsmRegistry out("VideoRouting");
  model.Write(out.Root());

  const TQsmRegNode* written = out.Root().OpenKey("VideoPathes")->OpenKey("1");
  ASSERT_NE(written, nullptr);
  const TQsmRegNode* links = written->OpenKey("VideoLinks");
  ASSERT_EQ(links->ChildCount(), 3);
  int32_t order = 0;
  ASSERT_TRUE(links->OpenKey("3")->ReadInt("Order", order));
  EXPECT_EQ(order, 3) << "link node i holds the link at position i";
  ASSERT_NE(out.Root().OpenKey("MonitorGroups")->OpenKey("1")->OpenKey("VideoOutputs")->OpenKey("22"), nullptr);

  CServerSetupObject again;
  again.VideoRouting.Read(out.Root());
  ASSERT_EQ(again.VideoRouting.VideoPathes.Count(), 1);
  const CVR_VideoPath& back = *again.VideoRouting.VideoPathes.Path(0);
  EXPECT_EQ(back.ID, 3);
  EXPECT_EQ(back.Description, "two hops");
  EXPECT_EQ(Links(back), (std::vector<std::vector<int32_t>>{{1, 21, 11}, {2, 22, 12}, {3, 23, 13}}));
  EXPECT_EQ(Outputs(*again.VideoRouting.MonitorGroups.Group(0)), (std::vector<int32_t>{21, 22}));
}

}  // namespace
