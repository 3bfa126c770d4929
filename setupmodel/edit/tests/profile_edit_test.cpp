#include "setupmodel/edit/profile_edit.h"

#include <gtest/gtest.h>

#include "setupmodel/server_setup.h"

namespace {

// A copy of a state profile's lists keeps every entry's states and the objects
// they name, each copy with its own references, which clearing it gives back.
TEST(ProfileListCopy, KeepsStatesAndTakesItsOwnReferences) {
  CServerSetupObject setup;
  CServerInterface& owner = setup.ServerInterface();
  auto* camera = new TVideoInput(&owner, 1, 11, "Gate", "", true, false, 0, false, 0);
  auto* monitor = new TVideoOutput(&owner, 1, 21, "Mon", "", true);
  auto* tour = new CCameraTour(&owner, 31, "Round", "", true, 5);
  auto* cycle = new CMonitorCycle(&owner, 41, "Loop", "", true, 5);

  CProfileVideoOutputList outputs(false), outputsCopy(false);
  auto* output = new CVideoOutputEntry(monitor, false);
  output->State = 3;
  output->SetStateCamera(camera);
  output->StateAA = 4;
  output->SetStateAACycle(cycle);
  ASSERT_TRUE(outputs.AddEntry(output));
  CProfilePTZList heads(false), headsCopy(false);
  auto* head = new CPTZEntry(camera);
  head->State = 3;
  head->Position = 7;
  head->SetTour(tour);
  ASSERT_TRUE(heads.AddEntry(head));
  CProfileVSList sensors(false), sensorsCopy(false);
  auto* sensor = new CVSEntry(camera);
  sensor->State = 2;
  ASSERT_TRUE(sensors.AddEntry(sensor));

  const int cameraRefs = camera->RefCount();
  const int tourRefs = tour->RefCount();
  const int cycleRefs = cycle->RefCount();
  TProfileEdit::CopyList(outputs, outputsCopy);
  TProfileEdit::CopyList(heads, headsCopy);
  TProfileEdit::CopyList(sensors, sensorsCopy);
  ASSERT_EQ(outputsCopy.Count(), 1);
  const CVideoOutputEntry* copied = outputsCopy.Get(0);
  EXPECT_NE(copied, output);
  EXPECT_EQ(copied->State, 3);
  EXPECT_EQ(copied->GetStateCamera(), camera);
  EXPECT_EQ(copied->StateAA, 4);
  EXPECT_EQ(copied->GetStateAACycle(), cycle);
  EXPECT_EQ(headsCopy.Get(0)->State, 3);
  EXPECT_EQ(headsCopy.Get(0)->Position, 7);
  EXPECT_EQ(headsCopy.Get(0)->GetTour(), tour);
  EXPECT_EQ(sensorsCopy.Get(0)->State, 2);
  // The camera: the copied output's state camera, the head's and the sensor's input.
  EXPECT_EQ(camera->RefCount(), cameraRefs + 3);
  EXPECT_EQ(tour->RefCount(), tourRefs + 1);
  EXPECT_EQ(cycle->RefCount(), cycleRefs + 1);
  outputsCopy.Clear();
  headsCopy.Clear();
  sensorsCopy.Clear();
  EXPECT_EQ(camera->RefCount(), cameraRefs);
  EXPECT_EQ(tour->RefCount(), tourRefs);
  EXPECT_EQ(cycle->RefCount(), cycleRefs);

  outputs.Clear();
  heads.Clear();
  sensors.Clear();
  for (TRessource* resource : std::initializer_list<TRessource*>{camera, monitor, tour, cycle}) resource->Release();
}

// A profile dialog copies a profile's list to its working copy as it opens
// and back on OK: each copy takes both lists together, so the two directions
// take no pair of locks in two orders (ThreadSanitizer reports a pair taken
// one after the other both ways).
TEST(ProfileListCopy, GoesBackAndForthBetweenAProfileAndItsWorkingCopy) {
  CServerSetupObject setup;
  CServerInterface& owner = setup.ServerInterface();
  auto* gate = new TVideoInput(&owner, 1, 11, "Gate", "", true, false, 0, false, 0);
  auto* yard = new TVideoInput(&owner, 2, 12, "Yard", "", true, false, 0, false, 0);
  CProfileVideoInputList profile(true), work(true);
  ASSERT_TRUE(profile.AddEntry(new CVideoInputEntry(gate)));
  profile.Allowed = false;
  TProfileEdit::CopyList(profile, work);
  ASSERT_EQ(work.Count(), 1);
  EXPECT_FALSE(work.Allowed);
  ASSERT_TRUE(work.AddEntry(new CVideoInputEntry(yard)));
  work.Allowed = true;
  TProfileEdit::CopyList(work, profile);
  ASSERT_EQ(profile.Count(), 2);
  EXPECT_EQ(profile.Get(0)->GetVideoInput(), gate);
  EXPECT_EQ(profile.Get(1)->GetVideoInput(), yard);
  EXPECT_TRUE(profile.Allowed);
  work.Clear();
  profile.Clear();
  gate->Release();
  yard->Release();
}

}  // namespace
