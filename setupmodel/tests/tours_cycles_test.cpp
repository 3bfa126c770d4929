// Camera tours, monitor cycles and the camera and monitor lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

void Entry(TQsmRegNode& list, int n, std::initializer_list<std::pair<const char*, int>> ints, bool enabled = true,
           bool writeEnabled = true) {
  TQsmRegNode& child = *list.OpenKey(std::to_string(n), true);
  for (auto& [name, v] : ints) child.WriteInt(name, v);
  if (writeEnabled) child.WriteBool("Enabled", enabled);
}

void TourValues(TQsmRegNode& node, int32_t id) {
  node.WriteInt("TourID", id);
  node.WriteString("Name", "Tour " + std::to_string(id));
  node.WriteString("Description", "");
  node.WriteInt("WaitingTime", 100);
  node.WriteBool("Enabled", true);
}

void CycleValues(TQsmRegNode& node) {
  node.WriteInt("CycleID", 1);
  node.WriteString("Name", "C");
  node.WriteString("Description", "");
  node.WriteInt("CycleTime", 100);
  node.WriteBool("Enabled", true);
}

std::vector<int32_t> Positions(CCameraTour& tour) {
  std::vector<int32_t> out;
  tour.Positions().ForEach([&](CCameraPositionEntry* e) { out.push_back(e->GetPosition()); });
  return out;
}

class TourCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matrix = new TTestInterface(100, 9, &setup);
    for (int32_t id : {1, 2, 3}) {
      ASSERT_TRUE(matrix->Inputs.Add(
          new TVideoInput(matrix, id, id, "Cam " + std::to_string(id), "", true, false, 0, false, 0)));
      ASSERT_TRUE(matrix->Outputs.Add(new TVideoOutput(matrix, id, 10 + id, "Mon " + std::to_string(id), "", true)));
    }
  }
  void TearDown() override {
    matrix->ReleaseReferences();
    matrix->Release();
  }
  TTestSetup setup;
  TTestInterface* matrix = nullptr;
};

TEST_F(TourCycleTest, PositionsUpToTheFirstGapInOrder) {
  TQsmRegNode node("t");
  TourValues(node, 1);
  TQsmRegNode& list = *node.OpenKey("PositionList", true);
  Entry(list, 1, {{"Position", 70000}});  // an int32 cut to the 16-bit position
  Entry(list, 2, {{"Position", 5}}, false);
  Entry(list, 3, {{"Position", 9}}, true, false);  // no "Enabled": position 0, disabled
  Entry(list, 5, {{"Position", 7}});
  CCameraTour* tour = CCameraTour::CreateFromNode(setup.Context(), &setup, node);
  ASSERT_NE(tour, nullptr);
  EXPECT_EQ(Positions(*tour), (std::vector<int32_t>{4464, 5, 0}));

  TQsmRegNode saved("t");
  tour->Save(saved);
  int32_t position = 0;
  const TQsmRegNode* first = saved.OpenKey("PositionList")->OpenKey("1");
  ASSERT_EQ(first->Child("Position")->TypeCode(), setfile::kTypeInt32);
  EXPECT_TRUE(first->ReadInt("Position", position));
  EXPECT_EQ(position, 4464);
  EXPECT_EQ(saved.OpenKey("PositionList")->OpenKey("4"), nullptr);
  tour->Release();
}

TEST_F(TourCycleTest, TourAndCycleNeedEveryValue) {
  for (const char* missing : {"TourID", "Name", "Description", "WaitingTime", "Enabled"}) {
    TQsmRegNode node("t");
    TourValues(node, 1);
    node.DeleteValue(missing);
    EXPECT_EQ(CCameraTour::CreateFromNode(setup.Context(), &setup, node), nullptr) << missing;
  }
  TQsmRegNode tourNode("t");
  TourValues(tourNode, 4);
  CCameraTour* tour = CCameraTour::CreateFromNode(setup.Context(), &setup, tourNode);
  ASSERT_NE(tour, nullptr);
  EXPECT_EQ(tour->GetLocalID(), 4);
  EXPECT_EQ(tour->GetGlobalID(), 4);
  EXPECT_EQ(tour->Positions().Count(), 0);  // no "PositionList"
  tour->Release();

  for (const char* missing : {"CycleID", "Name", "Description", "CycleTime", "Enabled"}) {
    TQsmRegNode node("c");
    CycleValues(node);
    node.DeleteValue(missing);
    EXPECT_EQ(CMonitorCycle::CreateFromNode(setup.Context(), &setup, node), nullptr) << missing;
  }
}

TEST_F(TourCycleTest, CameraListSkipsUnknownCamerasAndRenumbers) {
  TQsmRegNode node("c");
  CycleValues(node);
  TQsmRegNode& list = *node.OpenKey("CameraList", true);
  Entry(list, 1, {{"VideoInputID", 3}});
  Entry(list, 2, {{"VideoInputID", 99}});              // no such camera
  Entry(list, 3, {{"VideoInputID", 1}}, true, false);  // no "Enabled"
  Entry(list, 4, {{"VideoInputID", 2}}, false);
  Entry(list, 6, {{"VideoInputID", 1}});

  CMonitorCycle* cycle = CMonitorCycle::CreateFromNode(setup.Context(), &setup, node);
  ASSERT_NE(cycle, nullptr);
  std::vector<int32_t> ids;
  cycle->Cameras().ForEach([&](CCameraListEntry* e) { ids.push_back(e->GetVideoInput()->GetGlobalID()); });
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 2}));

  TQsmRegNode saved("c");
  cycle->Save(saved);
  const TQsmRegNode* cameras = saved.OpenKey("CameraList");
  int32_t id = 0;
  bool enabled = true;
  EXPECT_TRUE(cameras->OpenKey("2")->ReadInt("VideoInputID", id));
  EXPECT_TRUE(cameras->OpenKey("2")->ReadBool("Enabled", enabled));
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(cameras->OpenKey("3"), nullptr);

  // Without a setup no camera can be found.
  CMonitorCycle* lone = CMonitorCycle::CreateFromNode(setup.Context(), nullptr, node);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->Cameras().Count(), 0);
  lone->Release();
  cycle->Release();
}

// A monitor belongs to one monitor group: the first list that takes it.
TEST_F(TourCycleTest, MonitorInOneGroupOnly) {
  TQsmRegNode node("m");
  Entry(node, 1, {{"VideoOutputID", 11}});
  Entry(node, 2, {{"VideoOutputID", 12}});
  Entry(node, 3, {{"VideoOutputID", 11}});  // the same monitor again
  TMonitorList first;
  first.LoadFromNode(node, setup);
  EXPECT_EQ(first.Count(), 2);
  TMonitorList second;
  second.LoadFromNode(node, setup);
  EXPECT_EQ(second.Count(), 0);
  EXPECT_NE(first.FindByGlobalID(12), nullptr);
  EXPECT_EQ(first.FindByGlobalID(13), nullptr);

  auto* again = new CMonitorEntry(setup.VideoOutputs().Find(11), true);
  EXPECT_FALSE(first.AddUnique(again));
  again->Release();
}

}  // namespace
