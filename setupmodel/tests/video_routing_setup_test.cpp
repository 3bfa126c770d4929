// The video routing model read from and written to its setup node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/server_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace {

// Opens the child node and creates it when missing. The result is dereferenced unchecked, so a
// node must come back.
TQsmRegNode& Sub(TQsmRegNode& node, const std::string& name) { return *node.OpenKey(name, true); }

// Builds a group node in the layout Read expects. An output is not a value but an empty sub-node
// of "VideoOutputs" whose name is the output number. The key only names the group node and need
// not match the ID.
TQsmRegNode& AddGroup(TQsmRegNode& routing, const char* key, int32_t id, const std::string& name,
                      std::vector<const char*> outputs) {
  TQsmRegNode& group = Sub(Sub(routing, "MonitorGroups"), key);
  group.WriteInt("ID", id);
  group.WriteString("Name", name);
  TQsmRegNode& list = Sub(group, "VideoOutputs");
  for (const char* output : outputs) Sub(list, output);
  return group;
}

// Copies the list in its own order into a vector, so that an expectation can compare it whole.
std::vector<int32_t> Outputs(const CVR_MonitorGroup& group) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < group.VideoOutputs.Count(); ++i) out.push_back(group.VideoOutputs.GetAt(i));
  return out;
}

// Flattens each link to the triple Order, IDVO, IDVI. The expected triples in the tests follow
// this sequence.
std::vector<std::vector<int32_t>> Links(const CVR_VideoPath& path) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < path.VideoLinks.Count(); ++i) {
    const CVR_VideoLink& link = path.VideoLinks.GetAt(i);
    out.push_back({link.Order, link.IDVO, link.IDVI});
  }
  return out;
}

// Every group and path with all its fields, flags included.
std::string Describe(const CVR_SetupObject& routing) {
  std::string text;
  // Gives two marks after a blank, Valid first: both set give " VA", Active alone " -A", none "
  // --".
  auto flags = [](const CVR_Resource& r) { return std::string(r.Valid ? " V" : " -") + (r.Active ? "A" : "-"); };
  for (int32_t i = 0; i < routing.MonitorGroups.Count(); ++i) {
    const CVR_MonitorGroup& group = *routing.MonitorGroups.Group(i);
    text += "G" + std::to_string(group.ID) + " " + group.Name + "/" + group.Description + flags(group) + " [";
    for (int32_t output : Outputs(group)) text += " " + std::to_string(output);
    text += " ]\n";
  }
  for (int32_t i = 0; i < routing.VideoPathes.Count(); ++i) {
    const CVR_VideoPath& path = *routing.VideoPathes.Path(i);
    text += "P" + std::to_string(path.ID) + " " + path.Name + "/" + path.Description + flags(path) + " ->" +
            std::to_string(path.IDMG) + " [";
    // A link is printed as order:IDVO>IDVI, so {1, 10, 11} becomes " 1:10>11". The deep copy test
    // compares this text literally, blanks included.
    for (const auto& link : Links(path))
      text += " " + std::to_string(link[0]) + ":" + std::to_string(link[1]) + ">" + std::to_string(link[2]);
    text += " ]\n";
  }
  return text;
}

// Allocates with new because the tests pass the group to Add and do not delete it themselves.
CVR_MonitorGroup* NewGroup(int32_t id, const std::string& name, std::vector<int32_t> outputs) {
  auto* group = new CVR_MonitorGroup;
  group->ID = id;
  group->Name = name;
  for (int32_t output : outputs) group->VideoOutputs.Append(output);
  return group;
}

// Insert places each link by its Order, so callers may list them in any sequence: {2, 20, 21}
// before {1, 10, 11} still ends with order 1 first.
CVR_VideoPath* NewPath(int32_t id, const std::string& name, int32_t group, std::vector<CVR_VideoLink> links) {
  auto* path = new CVR_VideoPath;
  path->ID = id;
  path->Name = name;
  path->IDMG = group;
  for (const CVR_VideoLink& link : links) path->VideoLinks.Insert(link);
  return path;
}

// Each test gets its own fixture object, so no group or path carries over. The reference is bound
// to a part of setup and must stay declared after it.
class VideoRoutingSetup : public ::testing::Test {
 protected:
  TQsmRegistry tree{"VideoRouting"};
  CServerSetupObject setup;
  CVR_SetupObject& model = setup.VideoRouting;
};

TEST_F(VideoRoutingSetup, GroupOutputsAreTheNumberedSubNodesAboveZero) {
  // "x" gives no number, "0" and "-3" are not above zero, so two of the five names remain.
  // Compared as text, "12" comes before "7abc".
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
  // The first and third rows share Order 3. They are stored as nodes "1" and "3", so {3, 30, 31}
  // is read first and stays, while {3, 32, 33} is dropped.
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
  // The helper has stored 9, so reading 0 below shows the default of a value that is absent.
  // "Description" was not written at all.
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
  // The byte 0xe4 must compare as unsigned to come after "b" (0x62). As a signed char it would be
  // negative and sort first.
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
  // ID 3 is absent because its name "b" was already taken by group 1. "A" and "a" differ in their
  // bytes and both stay.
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
  // The model written here has no groups or paths, so the two nodes found afterwards come from
  // Write itself. OpenKey without its second argument only looks a node up, which keeps the checks
  // from creating what they test.
  fresh.VideoRouting.Write(out.Root());
  ASSERT_NE(out.Root().OpenKey("MonitorGroups"), nullptr);
  ASSERT_NE(out.Root().OpenKey("VideoPathes"), nullptr);
  EXPECT_EQ(out.Root().OpenKey("MonitorGroups")->ChildCount(), 0);
  EXPECT_EQ(out.Root().OpenKey("VideoPathes")->ChildCount(), 0);
}

TEST_F(VideoRoutingSetup, WrittenModelReadsBackTheSame) {
  // The keys "7" here and "x" below are deliberately no list positions, so the lookups of "1"
  // after writing show that the nodes are numbered anew.
  AddGroup(tree.Root(), "7", 1, "RG", {"21", "22"});
  TQsmRegNode& path = Sub(Sub(tree.Root(), "VideoPathes"), "x");
  path.WriteInt("ID", 3);
  path.WriteString("Name", "P1");
  path.WriteString("Description", "two hops");
  path.WriteInt("IDMG", 1);
  // All three fields are derived from the order: order 2 gives IDVO 22 and IDVI 12. A swapped
  // field or a link in the wrong place therefore shows in the final comparison.
  for (int order : {2, 3, 1}) {
    TQsmRegNode& link = Sub(Sub(path, "VideoLinks"), "k" + std::to_string(order));
    link.WriteInt("Order", order);
    link.WriteInt("IDVO", 20 + order);
    link.WriteInt("IDVI", 10 + order);
  }
  model.Read(tree.Root());
  TQsmRegistry out("VideoRouting");
  model.Write(out.Root());

  // The path has ID 3 but is the only one in the list, so its node is named "1": the name is the
  // position counted from 1, not the ID.
  const TQsmRegNode* written = out.Root().OpenKey("VideoPathes")->OpenKey("1");
  ASSERT_NE(written, nullptr);
  const TQsmRegNode* links = written->OpenKey("VideoLinks");
  ASSERT_EQ(links->ChildCount(), 3);
  int32_t order = 0;
  ASSERT_TRUE(links->OpenKey("3")->ReadInt("Order", order));
  EXPECT_EQ(order, 3) << "link node i holds the link at position i";
  // Output nodes are the exception to numbering by position. They are named by the output itself,
  // since Read takes the number from the name.
  ASSERT_NE(out.Root().OpenKey("MonitorGroups")->OpenKey("1")->OpenKey("VideoOutputs")->OpenKey("22"), nullptr);

  // Reading into a separate setup keeps values left in the first model from hiding one that was
  // not written.
  CServerSetupObject again;
  again.VideoRouting.Read(out.Root());
  ASSERT_EQ(again.VideoRouting.VideoPathes.Count(), 1);
  const CVR_VideoPath& back = *again.VideoRouting.VideoPathes.Path(0);
  EXPECT_EQ(back.ID, 3);
  EXPECT_EQ(back.Description, "two hops");
  EXPECT_EQ(Links(back), (std::vector<std::vector<int32_t>>{{1, 21, 11}, {2, 22, 12}, {3, 23, 13}}));
  EXPECT_EQ(Outputs(*again.VideoRouting.MonitorGroups.Group(0)), (std::vector<int32_t>{21, 22}));
}

TEST_F(VideoRoutingSetup, NextIdIsOneAboveTheLargestSoOnlyTheLargestIsReused) {
  CVR_ListOfMGs& groups = model.MonitorGroups;
  // An empty list starts the IDs at 1.
  EXPECT_EQ(groups.NextID(), 1);
  CVR_MonitorGroup* five = NewGroup(5, "five", {});
  CVR_MonitorGroup* two = NewGroup(2, "two", {});
  for (CVR_MonitorGroup* group : {NewGroup(1, "one", {}), two, five}) groups.Add(group);
  EXPECT_EQ(groups.NextID(), 6);
  EXPECT_EQ(groups.Remove(five), 0) << "sorted by name: five, one, two";
  // IDs 1 and 2 are left, so the next is 3. With the largest ID gone, the numbers above the new
  // largest are handed out again.
  EXPECT_EQ(groups.NextID(), 3);
  groups.Add(NewGroup(5, "five", {}));
  // The list is five, one, two by name, so the result is position 2. IDs 5 and 1 remain and the
  // next stays 6: the gap at 2 is not filled.
  EXPECT_EQ(groups.Remove(two), 2);
  EXPECT_EQ(groups.NextID(), 6);
  CVR_MonitorGroup stranger;
  // A group that is not in the list gives -1 and leaves the two others in place.
  EXPECT_EQ(groups.Remove(&stranger), -1);
  EXPECT_EQ(groups.Count(), 2);
}

TEST_F(VideoRoutingSetup, LookUpsByIdAndByExactName) {
  // Both entries with ID 4 stay because only names must be unique. In byte order "Path" precedes
  // "path", which decides what FindByID returns.
  model.VideoPathes.Add(NewPath(4, "Path", 1, {}));
  model.VideoPathes.Add(NewPath(4, "path", 1, {}));
  model.VideoPathes.Add(NewPath(9, "P\xe4th", 1, {}));
  EXPECT_EQ(model.VideoPathes.FindByID(4)->Name, "Path") << "the first of that ID in list order";
  EXPECT_EQ(model.VideoPathes.FindPathByID(9)->Name, "P\xe4th");
  EXPECT_EQ(model.VideoPathes.FindByID(5), nullptr);
  EXPECT_EQ(model.VideoPathes.FindByName("path")->ID, 4);
  EXPECT_EQ(model.VideoPathes.FindByName("P\xe4th")->ID, 9);
  // The match is exact in case, unlike TTimeRangeList::FindByName, so "PATH" finds neither
  // spelling.
  EXPECT_EQ(model.VideoPathes.FindByName("PATH"), nullptr);
  EXPECT_EQ(model.VideoPathes.FindByName(""), nullptr);
}

TEST_F(VideoRoutingSetup, FlagsStartClearAndAreNeverStored) {
  CVR_MonitorGroup* group = NewGroup(1, "RG", {3});
  EXPECT_FALSE(group->Valid);
  EXPECT_FALSE(group->Active);
  // Both flags are set before writing, since clear flags could not show whether Write stores them.
  group->Valid = true;
  group->Active = true;
  model.MonitorGroups.Add(group);
  TQsmRegistry out("VideoRouting");
  model.Write(out.Root());
  const TQsmRegNode* written = out.Root().OpenKey("MonitorGroups")->OpenKey("1");
  ASSERT_NE(written, nullptr);
  for (const char* value : {"Valid", "Active", "valid", "active"}) EXPECT_FALSE(written->ValueExists(value)) << value;
  // Confirms that the node really holds the group's values, so the missing flags are not just the
  // sign of an empty node.
  EXPECT_TRUE(written->ValueExists("ID"));
  CServerSetupObject again;
  again.VideoRouting.Read(out.Root());
  EXPECT_FALSE(again.VideoRouting.MonitorGroups.Group(0)->Valid);
  EXPECT_FALSE(again.VideoRouting.MonitorGroups.Group(0)->Active);
}

TEST_F(VideoRoutingSetup, DeepCopyIsIndependentAndAssignBringsItBack) {
  CVR_MonitorGroup* wall = NewGroup(1, "Wall", {3, 4});
  wall->Description = "control room";
  wall->Valid = true;
  model.MonitorGroups.Add(wall);
  CVR_MonitorGroup* desk = NewGroup(2, "Desk", {5});
  desk->Valid = true;
  desk->Active = true;
  model.MonitorGroups.Add(desk);
  CVR_VideoPath* path = NewPath(7, "P1", 2, {{2, 20, 21}, {1, 10, 11}});
  path->Description = "two hops";
  path->Active = true;
  model.VideoPathes.Add(path);
  // Taken before the copy is made. Comparing with this text later shows whether a change to the
  // copy reached the model, flags and links included.
  const std::string original = Describe(model);
  EXPECT_EQ(original,
            "G2 Desk/ VA [ 5 ]\n"
            "G1 Wall/control room V- [ 3 4 ]\n"
            "P7 P1/two hops -A ->2 [ 1:10>11 2:20>21 ]\n");

  CVR_SetupObject copy(model);
  EXPECT_EQ(Describe(copy), original);
  // The copy shares the input and output lists with the model but must point to its own groups.
  // Otherwise its paths would look up groups in the model it was copied from.
  EXPECT_EQ(&copy.VideoInputs(), &model.VideoInputs());
  EXPECT_EQ(&copy.VideoOutputs(), &model.VideoOutputs());
  EXPECT_EQ(&copy.VideoPathes.MonitorGroups(), &copy.MonitorGroups);
  EXPECT_EQ(&copy.MonitorGroups.VideoOutputs(), &model.VideoOutputs());
  ASSERT_NE(copy.MonitorGroups.Group(0), desk);

  // The edits below touch each level: plain fields, nested lists, a flag and the lists themselves.
  // A pointer shared at one of these levels would alter the model's text.
  CVR_MonitorGroup& copied = *copy.MonitorGroups.Group(1);
  copied.Description = "changed";
  copied.VideoOutputs.Append(6);
  copied.Active = true;
  copy.VideoPathes.Path(0)->VideoLinks.Insert({3, 30, 31});
  copy.VideoPathes.Path(0)->IDMG = 1;
  copy.MonitorGroups.Remove(copy.MonitorGroups.Group(0));
  copy.VideoPathes.Add(NewPath(8, "P2", 1, {}));
  EXPECT_EQ(Describe(model), original);

  // Assign replaces the content and does not merge it: the model had two groups and ends with the
  // single one left in the copy.
  model.Assign(copy);
  EXPECT_EQ(Describe(model), Describe(copy));
  EXPECT_EQ(model.MonitorGroups.Count(), 1);
  ASSERT_NE(model.MonitorGroups.Group(0), copy.MonitorGroups.Group(0));
  const std::string assigned = Describe(model);
  // Assigning an object to itself must keep its content. Clearing the target before copying would
  // empty the source as well.
  model.Assign(model);
  model.MonitorGroups.Assign(model.MonitorGroups);
  model.VideoPathes.Assign(model.VideoPathes);
  EXPECT_EQ(Describe(model), assigned);
}

TEST_F(VideoRoutingSetup, SmallListsCopyInTheirOwnOrder) {
  CVR_ListOfVOs outputs;
  for (int32_t output : {9, 3, 9, 5}) outputs.Append(output);
  CVR_ListOfVOs copied(outputs);
  CVR_ListOfVOs assigned;
  // The entry 1 is there to be replaced. If Assign only appended, the list would begin with it.
  assigned.Append(1);
  assigned.Assign(outputs);
  for (const CVR_ListOfVOs* list : {&copied, &assigned}) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list->Count(); ++i) ids.push_back(list->GetAt(i));
    EXPECT_EQ(ids, (std::vector<int32_t>{9, 3, 9, 5})) << "in order of entry, repeats kept";
  }
  outputs.Assign(outputs);
  EXPECT_EQ(outputs.Count(), 4);

  CVR_VideoPath path;
  // Links, unlike outputs, are sorted on entry: 4, 1, 2 becomes 1, 2, 4, and order 4 carries the
  // IDs 40 and 41.
  for (int32_t order : {4, 1, 2}) path.VideoLinks.Insert({order, order * 10, order * 10 + 1});
  CVR_VideoPath copy(path);
  EXPECT_EQ(Links(copy), (std::vector<std::vector<int32_t>>{{1, 10, 11}, {2, 20, 21}, {4, 40, 41}}));
  copy.VideoLinks.Assign(path.VideoLinks);
  EXPECT_EQ(Links(copy), Links(path));
  path.VideoLinks.Assign(path.VideoLinks);
  EXPECT_EQ(path.VideoLinks.Count(), 3);
}

}  // namespace
