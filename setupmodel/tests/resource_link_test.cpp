// Links of device interfaces attaching to video inputs and outputs: the PTZ role
// and the sensor place that a later link takes over, and what links save.
#include "setupmodel/resource_link.h"

#include <gtest/gtest.h>

#include <string>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

bool BoolOf(const TQsmRegNode& node, const char* name) {
  bool value = false;
  EXPECT_TRUE(node.ReadBool(name, value)) << name;
  return value;
}

int32_t IntOf(const TQsmRegNode& node, const char* name) {
  int32_t value = 0;
  EXPECT_TRUE(node.ReadInt(name, value)) << name;
  return value;
}

// A setup with one camera (global id 7) of a matrix interface and two keyboards.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matrix = new TTestInterface(100, 9, &setup);
    keyboard1 = new TTestInterface(201, 5, &setup);
    keyboard2 = new TTestInterface(202, 5, &setup);
    camera = new TVideoInput(matrix, 1, 7, "Cam", "", true, false, 0, false, 0);
    ASSERT_TRUE(matrix->Inputs.Add(camera));
    monitor = new TVideoOutput(matrix, 1, 17, "Mon", "", true);
    ASSERT_TRUE(matrix->Outputs.Add(monitor));
  }
  void TearDown() override {
    for (TTestInterface* i : {keyboard1, keyboard2, matrix}) {
      if (i == nullptr) continue;
      i->ReleaseReferences();
      i->Release();
    }
    setup.ReleaseRessources();
  }

  TVideoInputLink* AddInputLink(TTestInterface* keyboard, int32_t localId, int32_t globalId, bool ptz) {
    auto* link = new TVideoInputLink(keyboard, localId, globalId, true, ptz);
    EXPECT_TRUE(keyboard->InputLinks.AddLink(link));
    return link;
  }

  TTestSetup setup;
  TTestInterface* matrix = nullptr;
  TTestInterface* keyboard1 = nullptr;
  TTestInterface* keyboard2 = nullptr;
  TVideoInput* camera = nullptr;
  TVideoOutput* monitor = nullptr;
};

TEST_F(LinkTest, TheLinkResolvedLastTakesThePTZRole) {
  TVideoInputLink* first = AddInputLink(keyboard1, 1, 7, true);
  TVideoInputLink* second = AddInputLink(keyboard2, 1, 7, true);
  keyboard1->ResolveReferences();
  keyboard2->ResolveReferences();

  TVideoInputLink* holder = nullptr;
  ASSERT_TRUE(camera->GetPTZLink(holder));
  EXPECT_EQ(holder, second);
  EXPECT_EQ(camera->LinkCount(), 2);
  EXPECT_EQ(camera->FindLinkOfInterface(201), first);

  TQsmRegNode saved("x");
  first->Save(saved);
  EXPECT_FALSE(BoolOf(saved, "Enabled"));
  EXPECT_TRUE(BoolOf(saved, "- Linked"));
  EXPECT_FALSE(BoolOf(saved, "- PTZ Linked"));
  TQsmRegNode savedSecond("y");
  second->Save(savedSecond);
  EXPECT_TRUE(BoolOf(savedSecond, "Enabled"));
  EXPECT_TRUE(BoolOf(savedSecond, "- PTZ Linked"));
  TQsmRegNode cam("z");
  camera->Save(cam);
  EXPECT_TRUE(BoolOf(cam, "- Has PTZ"));
  EXPECT_EQ(IntOf(cam, "- Count Of MDask Links"), 2);
}

// An edited link lets its old target go and takes the one of its new global
// id; a disabled one holds none.
TEST_F(LinkTest, ReassignMovesTheAttachmentAndThePTZRole) {
  auto* second = new TVideoInput(matrix, 2, 8, "Cam8", "", true, false, 0, false, 0);
  ASSERT_TRUE(matrix->Inputs.Add(second));
  TVideoInputLink* link = AddInputLink(keyboard1, 1, 7, true);
  keyboard1->ResolveReferences();
  ASSERT_EQ(link->GetVideoInput(), camera);
  TVideoInputLink* holder = nullptr;

  link->Reassign(true, true, 8);
  EXPECT_EQ(link->GetVideoInput(), second);
  EXPECT_EQ(camera->LinkCount(), 0);
  EXPECT_FALSE(camera->GetPTZLink(holder));
  ASSERT_TRUE(second->GetPTZLink(holder));
  EXPECT_EQ(holder, link);

  link->Reassign(true, false, 8);
  EXPECT_EQ(link->GetVideoInput(), second);
  EXPECT_FALSE(second->GetPTZLink(holder));

  link->Reassign(false, false, 7);
  EXPECT_EQ(link->GetVideoInput(), nullptr);
  EXPECT_EQ(second->LinkCount(), 0);
  EXPECT_EQ(link->GetGlobalID(), 7);
}

// The flag alone changes on a link that is not attached; an attached one
// takes or gives up the PTZ role with it.
TEST_F(LinkTest, SetPTZLeavesALooseLinkLooseAndMovesTheRoleOfAnAttachedOne) {
  TVideoInputLink loose(keyboard2, 2, 7, true, false);
  loose.SetPTZ(true);
  EXPECT_TRUE(loose.GetPTZ());
  EXPECT_EQ(loose.GetVideoInput(), nullptr);
  TVideoInputLink* holder = nullptr;
  EXPECT_FALSE(camera->GetPTZLink(holder));

  TVideoInputLink* link = AddInputLink(keyboard1, 1, 7, false);
  keyboard1->ResolveReferences();
  link->SetPTZ(true);
  ASSERT_TRUE(camera->GetPTZLink(holder));
  EXPECT_EQ(holder, link);
  EXPECT_TRUE(link->IsPTZLinked());
  link->SetPTZ(false);
  EXPECT_FALSE(camera->GetPTZLink(holder));
  EXPECT_EQ(link->GetVideoInput(), camera);
}

// An editor's loose copy takes new settings without attaching; an attached
// link is reassigned.
TEST_F(LinkTest, ChangeAttachesNothingThatWasLooseAndReassignsWhatWasAttached) {
  auto* second = new TVideoInput(matrix, 2, 8, "Cam8", "", true, false, 0, false, 0);
  ASSERT_TRUE(matrix->Inputs.Add(second));
  TVideoInputLink* held = AddInputLink(keyboard1, 1, 7, true);
  keyboard1->ResolveReferences();
  TVideoInputLink* holder = nullptr;

  TVideoInputLink copy(keyboard2, 2, 8, false, false);
  copy.Change(true, true, 7);
  EXPECT_EQ(copy.GetVideoInput(), nullptr);
  EXPECT_TRUE(copy.IsEnabled());
  EXPECT_TRUE(copy.GetPTZ());
  EXPECT_EQ(copy.GetGlobalID(), 7);
  ASSERT_TRUE(camera->GetPTZLink(holder));
  EXPECT_EQ(holder, held);
  EXPECT_TRUE(held->IsEnabled());
  EXPECT_EQ(camera->LinkCount(), 1);

  TVideoOutputLink output(keyboard2, 1, 9, false);
  output.Change(true, 17);
  EXPECT_EQ(output.GetTarget(), nullptr);
  EXPECT_EQ(output.GetGlobalID(), 17);
  EXPECT_EQ(monitor->LinkCount(), 0);

  held->Change(true, true, 8);
  EXPECT_EQ(held->GetVideoInput(), second);
  EXPECT_EQ(camera->LinkCount(), 0);
  EXPECT_FALSE(camera->GetPTZLink(holder));
  ASSERT_TRUE(second->GetPTZLink(holder));
  EXPECT_EQ(holder, held);
}

// Every attachment is counted on an interface and dropped again: after the
// setup is released no interface is kept alive.
TEST_F(LinkTest, ReleasingDropsEveryAttachment) {
  AddInputLink(keyboard1, 1, 7, true);
  AddInputLink(keyboard2, 1, 7, true);
  auto* sensor1 = new TVideoSensor(keyboard1, 3, 7, true);
  auto* sensor2 = new TVideoSensor(keyboard2, 3, 7, true);
  ASSERT_TRUE(keyboard1->Sensors.AddLink(sensor1));
  ASSERT_TRUE(keyboard2->Sensors.AddLink(sensor2));
  ASSERT_TRUE(keyboard1->OutputLinks.AddLink(new TVideoOutputLink(keyboard1, 1, 17, true)));
  keyboard1->ResolveReferences();
  keyboard2->ResolveReferences();
  TVideoSensor* attached = nullptr;
  ASSERT_TRUE(camera->GetSensor(attached));
  EXPECT_EQ(attached, sensor2);
  EXPECT_EQ(sensor1->GetTarget(), nullptr);  // detached and disabled
  EXPECT_FALSE(sensor1->IsEnabled());
  EXPECT_EQ(monitor->LinkCount(), 1);
  TearDown();
  matrix = keyboard1 = keyboard2 = nullptr;
  EXPECT_EQ(TTestOwner::Alive(), 1);  // the setup's own interface only
}

TEST_F(LinkTest, ReleasingTheCameraFirstDetachesItsLinks) {
  TVideoInputLink* link = AddInputLink(keyboard1, 1, 7, true);
  keyboard1->ResolveReferences();
  camera->ReleaseReferences();
  EXPECT_EQ(link->GetTarget(), nullptr);
  EXPECT_FALSE(link->IsPTZLinked());
  TVideoInputLink* holder = nullptr;
  EXPECT_FALSE(camera->GetPTZLink(holder));
  EXPECT_EQ(camera->LinkCount(), 0);
}

// A sensor left pointing at a released camera would reach into it again when
// its own interface releases it, by then perhaps freed.
TEST_F(LinkTest, ReleasingTheCameraFirstDetachesItsSensor) {
  auto* sensor = new TVideoSensor(keyboard1, 3, 7, true);
  ASSERT_TRUE(keyboard1->Sensors.AddLink(sensor));
  keyboard1->ResolveReferences();
  ASSERT_EQ(sensor->GetTarget(), camera);
  camera->ReleaseReferences();
  EXPECT_EQ(sensor->GetTarget(), nullptr);
  TVideoSensor* attached = nullptr;
  EXPECT_FALSE(camera->GetSensor(attached));
  TQsmRegNode saved("x");
  sensor->Save(saved);
  EXPECT_FALSE(BoolOf(saved, "- Linked"));
  EXPECT_EQ(IntOf(saved, "GlobalID"), 7);

  // The camera goes with its interface's list; the sensor's own release then
  // touches nothing of it, and no interface is kept alive.
  matrix->Inputs.Remove(camera);
  camera = nullptr;
  TearDown();
  matrix = keyboard1 = keyboard2 = nullptr;
  EXPECT_EQ(TTestOwner::Alive(), 1);
}

TEST_F(LinkTest, AnUnattachedLinkSavesItsOwnGlobalID) {
  TVideoInputLink* missing = AddInputLink(keyboard1, 1, 99, false);
  auto* disabled = new TVideoInputLink(keyboard1, 2, 7, false, false);
  ASSERT_TRUE(keyboard1->InputLinks.AddLink(disabled));
  keyboard1->ResolveReferences();
  EXPECT_EQ(missing->GetTarget(), nullptr);
  EXPECT_EQ(disabled->GetTarget(), nullptr);  // disabled links stay unattached
  TQsmRegNode saved("x");
  missing->Save(saved);
  EXPECT_FALSE(BoolOf(saved, "- Linked"));
  EXPECT_EQ(IntOf(saved, "GlobalID"), 99);
}

TEST_F(LinkTest, AnAttachedLinkSavesTheTargetsCurrentGlobalID) {
  TVideoInputLink* link = AddInputLink(keyboard1, 1, 7, false);
  keyboard1->ResolveReferences();
  camera->SetGlobalID(8);
  TQsmRegNode saved("x");
  link->Save(saved);
  EXPECT_EQ(IntOf(saved, "GlobalID"), 8);
}

TEST_F(LinkTest, LinkListRefusesASecondLocalID) {
  auto* first = new TVideoOutputLink(keyboard1, 5, 17, true);
  auto* second = new TVideoOutputLink(keyboard1, 5, 18, true);
  EXPECT_TRUE(keyboard1->OutputLinks.AddLink(first));
  EXPECT_FALSE(keyboard1->OutputLinks.AddLink(second));
  second->Release();
  EXPECT_EQ(keyboard1->OutputLinks.FindByLocalID(5), first);
  EXPECT_EQ(keyboard1->OutputLinks.FindByLocalID(6), nullptr);
}

TEST(VideoInput, UnknownTourIdsSaveZero) {
  TTestSetup setup;
  TVideoInput* input = new TVideoInput(setup.Context(), 1, 1, "Cam", "", true, false, 0, false, 0);
  input->SetDefaultTourID(5);
  input->SetStartupTourID(6);
  ASSERT_TRUE(setup.VideoInputs().Add(input));
  setup.CameraTours().Add(new CCameraTour(setup.Context(), 6, "T6", "", true, 100));
  setup.ResolveRessources();
  TQsmRegNode saved("x");
  input->Save(saved);
  EXPECT_EQ(IntOf(saved, "DefaultTour"), 0);
  EXPECT_EQ(IntOf(saved, "StartupTour"), 6);
}

}  // namespace
