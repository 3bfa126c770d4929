/*
 * Loads whole setup fixtures into TTestSetup, follows the references between the loaded objects
 * and compares the stream written back. Loading fills the lists first and resolves the references
 * afterwards, so a link has to lead to the same object that the global list returns. The duplicate
 * case checks that refused entries are missing from the lists as well as from the saved stream.
 * Owners are counted because objects that refer to each other stay alive unless the setup releases
 * them.
 */
#include "setupmodel/tests/setup_roundtrip.h"

#include <gtest/gtest.h>

namespace {

// Templates kept as the nodes they were stored in.
TEST(ResourceSetup, WrittenBackByteForByte) { ExpectRoundTrip("resources_setup.set", nullptr); }

TEST(ResourceSetup, ReadValuesAndReferences) {
  TTestSetup setup;
  setup.Load(TreeOf(ReadFixture("resources_setup.set"))->Root());

  EXPECT_EQ(setup.VideoInputs().Count(), 3);
  EXPECT_EQ(setup.VideoOutputs().Count(), 3);
  EXPECT_EQ(setup.InputContacts().Count(), 2);  // one on each interface
  EXPECT_EQ(setup.OutputContacts().Count(), 2);
  EXPECT_EQ(setup.Illuminators().Count(), 1);

  TTestInterface* matrix = setup.Interface("IO-1/A-Matrix");
  TTestInterface* keyboard = setup.Interface("IO-1/B-Keyboard");
  ASSERT_NE(matrix, nullptr);
  ASSERT_NE(keyboard, nullptr);
  // Local id 1 on both interfaces names two contacts.
  EXPECT_EQ(setup.InputContacts().FindByLocalID(100, 1)->GetGlobalID(), 21);
  EXPECT_EQ(setup.InputContacts().FindByLocalID(200, 1)->GetGlobalID(), 31);
  EXPECT_EQ(matrix->InputContacts.Count(), 1);
  EXPECT_EQ(keyboard->InputContacts.Count(), 1);

  TVideoInput* hall = setup.VideoInputs().Find(2);
  TVideoInputLink* ptz = nullptr;
  ASSERT_TRUE(hall->GetPTZLink(ptz));
  EXPECT_EQ(ptz->GetOwnerID(), 200);
  // Interface 200 reaches this input through a link, while interface 100 has no link to it.
  EXPECT_EQ(hall->FindLinkOfInterface(200), ptz);
  EXPECT_EQ(hall->FindLinkOfInterface(100), nullptr);
  CCameraTour* tour = nullptr;
  ASSERT_TRUE(hall->GetStartupTour(tour));
  EXPECT_EQ(tour->GetName(), "Door check");
  TVideoSensor* sensor = nullptr;
  ASSERT_TRUE(setup.VideoInputs().Find(1)->GetSensor(sensor));
  EXPECT_TRUE(sensor->GetMulti());

  TVideoOutput* monitor = setup.VideoOutputs().Find(11);
  TVideoInput* startInput = nullptr;
  ASSERT_TRUE(monitor->GetStartupVideoInput(startInput));
  EXPECT_EQ(startInput, hall);
  EXPECT_EQ(monitor->GetMonitorGroupMark(), 1);

  CMonitorGroup* group = setup.MonitorGroups().Find(1);
  EXPECT_EQ(group->GetNotAckTarget(), group);  // names itself
  // Group 1 refers to another entry of its own list, which is why targets are resolved only after
  // the whole list has been read.
  EXPECT_EQ(group->GetNotPresentedTarget(), setup.MonitorGroups().Find(2));
  EXPECT_FALSE(group->AckByMDask);
  EXPECT_EQ(setup.Alarms().Find(1)->GetMonitorGroup(), group);
  EXPECT_EQ(setup.Alarms().Find(1)->Cameras().Count(), 2);

  CTaviEvent* door = setup.Events().Find(1);
  // The id lies beyond 32 bits; cut to an int32 it would become 0. The int64_t operand is needed
  // because shifting a plain int by 40 is undefined.
  EXPECT_TRUE(door->LivesIn().Contains(int64_t{1} << 40));
  EXPECT_FALSE(door->LivesIn().Contains(int64_t{1} << 41));
  EXPECT_EQ(door->OnStart().Count(), 2);

  CStateProfile* night = setup.StateProfiles().Find(1);
  ASSERT_EQ(night->VideoOutputs().Count(), 3);
  EXPECT_EQ(night->VideoOutputs().Get(0)->GetStateCamera(), hall);
  EXPECT_EQ(night->OutputContacts().Get(1)->State, 9);  // kept as read
}

// Repeated local ids (on one interface), global ids and names (across interfaces
// and in the global lists) are refused; the first one read stays.
TEST(ResourceSetup, RepeatsAreRefused) {
  {
    // The inner block destroys the setup before the owners are counted.
    TTestSetup setup;
    const std::string saved = LoadAndSave(setup, ReadFixture("duplicates_setup.set"));
    EXPECT_TRUE(saved == ReadFixture("duplicates_setup_saved.set"));

    EXPECT_EQ(setup.VideoInputs().Count(), 1);
    EXPECT_EQ(setup.VideoInputs().FindByGlobalID(5), nullptr);
    EXPECT_EQ(setup.InputContacts().Count(), 2);
    EXPECT_EQ(setup.InputContacts().FindByName("door")->GetGlobalID(), 31);
    EXPECT_EQ(setup.InputContacts().FindByName("Window"), nullptr);
    // The interface's own list is checked besides the global one, so that a contact refused by one
    // cannot linger in the other.
    EXPECT_EQ(setup.Interface("IO-1/B-Keyboard")->InputContacts.Count(), 1);
    EXPECT_EQ(setup.CameraTours().Find(1)->GetName(), "Round");
    EXPECT_EQ(setup.ReportTexts().Count(), 1);
  }
  EXPECT_EQ(TTestOwner::Alive(), 0);
}

}  // namespace
