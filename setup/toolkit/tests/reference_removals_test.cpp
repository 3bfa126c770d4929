// The removals after an agreed check: every reference goes, then the object.
#include "setup/toolkit/reference_removals.h"

#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "reference_fixture.h"

namespace reference_test {
namespace {

class ReferenceRemoval : public testing::Test {
 protected:
  TReferenceSetup s;
  TScriptedDialogServices dialogs;  // a removal asks nothing
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
};

std::vector<int32_t> CameraIds(TCameraList& cameras) {
  std::vector<int32_t> ids;
  cameras.ForEach([&](CCameraListEntry* e) { ids.push_back(e->GetVideoInput()->GetGlobalID()); });
  return ids;
}

TEST_F(ReferenceRemoval, CameraCycleLeavesStateEntriesWithModeOne) {
  CMonitorCycle* cycle = s.Cycle(7);
  CMonitorCycle* other = s.Cycle(8);
  auto* first = new CVideoOutputEntry(s.Monitor(1), false);
  first->State = 4;
  first->SetStateCycle(cycle);
  first->StateAA = 4;
  first->SetStateAACycle(other);
  auto* second = new CVideoOutputEntry(s.Monitor(2), false);
  second->StateAA = 4;
  second->SetStateAACycle(cycle);
  CStateProfile* profile = s.StateProfile(1);
  profile->VideoOutputs().AddEntry(first);
  profile->VideoOutputs().AddEntry(second);

  RemoveCameraCycleReferences(s.setup, cycle);
  EXPECT_EQ(first->State, 1);
  EXPECT_EQ(first->GetStateCycle(), cycle);  // the reference stays
  EXPECT_EQ(first->StateAA, 4);
  EXPECT_EQ(second->State, 1);
  EXPECT_EQ(second->StateAA, 1);
  EXPECT_EQ(second->GetStateAACycle(), cycle);
  EXPECT_EQ(s.setup.MonitorCycles().FindByGlobalID(7), nullptr);
  EXPECT_EQ(s.setup.MonitorCycles().FindByGlobalID(8), other);
}

TEST_F(ReferenceRemoval, CameraTourLeavesPTZEntriesWithModeOneAndNoTour) {
  CCameraTour* tour = s.Tour(3);
  CCameraTour* other = s.Tour(4);
  auto* touring = new CPTZEntry(s.Camera(1));
  touring->State = 3;
  touring->SetTour(tour);
  auto* elsewhere = new CPTZEntry(s.Camera(2));
  elsewhere->State = 3;
  elsewhere->SetTour(other);
  CStateProfile* profile = s.StateProfile(1);
  profile->PTZHeads().AddEntry(touring);
  profile->PTZHeads().AddEntry(elsewhere);

  RemoveCameraTourReferences(s.setup, tour);
  EXPECT_EQ(touring->State, 1);
  EXPECT_EQ(touring->GetTour(), nullptr);
  EXPECT_EQ(elsewhere->State, 3);
  EXPECT_EQ(elsewhere->GetTour(), other);
  EXPECT_EQ(s.setup.CameraTours().FindByGlobalID(3), nullptr);
}

TEST_F(ReferenceRemoval, MonitorGroupLeavesAlarmsDivertsAndMonitors) {
  TVideoOutput* a = s.Monitor(1);
  TVideoOutput* b = s.Monitor(2);
  CMonitorGroup* group = s.Group(5, {a, b});
  CMonitorGroup* other = s.Group(6);
  CMonitorGroup* third = s.Group(7);
  s.Divert(other, group);
  s.Divert(other, third);
  CAlarm* using1 = s.Alarm(1, group);
  CAlarm* using2 = s.Alarm(2, group);
  CAlarm* unrelated = s.Alarm(3, third);

  RemoveMonitorGroupReferences(s.setup, group);
  EXPECT_EQ(using1->GetMonitorGroup(), nullptr);
  EXPECT_EQ(using2->GetMonitorGroup(), nullptr);
  EXPECT_EQ(unrelated->GetMonitorGroup(), third);
  ASSERT_EQ(other->ExchangeGroups().Count(), 1);
  EXPECT_EQ(other->ExchangeGroups().Get(other->ExchangeGroups().First())->GetGroupID(), 7);
  EXPECT_EQ(a->GetMonitorGroupMark(), 0);
  EXPECT_EQ(b->GetMonitorGroupMark(), 0);
  EXPECT_EQ(s.setup.MonitorGroups().FindByGlobalID(5), nullptr);
  // The monitors are free for another group.
  EXPECT_TRUE(third->Monitors().AddUnique(new CMonitorEntry(a, true)));
}

TEST_F(ReferenceRemoval, VideoInputLeavesProfilesCyclesAlarmsAndTaviTel) {
  TVideoInput* one = s.Camera(1);
  TVideoInput* three = s.Camera(3);
  CRightProfile* rp1 = s.RightProfile(1);
  CRightProfile* rp2 = s.RightProfile(2);
  rp1->VideoInputs().AddEntry(new CVideoInputEntry(three));
  rp1->VideoInputs().AddEntry(new CVideoInputEntry(one));
  rp2->VideoInputs().AddEntry(new CVideoInputEntry(three));
  CMonitorCycle* cycle = s.Cycle(1, {three, one, three});
  CAlarm* alarm = s.Alarm(1, nullptr, {one, three});
  s.TelLink(three, 1, false);
  s.TelLink(three, 2, true);
  s.TelLink(one, 3, false);
  three->AddRef();  // to look at it afterwards

  RemoveVideoInputReferences(s.setup, three);
  EXPECT_FALSE(rp1->VideoInputs().Contains(3));
  EXPECT_TRUE(rp1->VideoInputs().Contains(1));
  EXPECT_FALSE(rp2->VideoInputs().Contains(3));
  EXPECT_EQ(CameraIds(cycle->Cameras()), std::vector<int32_t>{1});
  EXPECT_EQ(CameraIds(alarm->Cameras()), std::vector<int32_t>{1});
  ASSERT_EQ(s.tavitel->VideoInputLinks.Count(), 1);
  EXPECT_EQ(s.tavitel->VideoInputLinks.Get(0)->GetLocalID(), 3);
  EXPECT_EQ(three->LinkCount(), 0);
  TVideoInputLink* ptz = nullptr;
  EXPECT_FALSE(three->GetPTZLink(ptz));
  EXPECT_EQ(s.setup.VideoInputs().FindByGlobalID(3), nullptr);
  EXPECT_EQ(s.matrix->VideoInputs.FindByGlobalID(3), nullptr);
  EXPECT_EQ(s.setup.VideoInputs().FindByGlobalID(1), one);
  three->Release();
}

TEST_F(ReferenceRemoval, VideoOutputLeavesProfilesMDaskAndGroups) {
  TVideoOutput* monitor = s.Monitor(2);
  s.RightProfile(1)->VideoOutputs().AddEntry(new CVideoOutputEntry(monitor, true));
  CStateProfile* state = s.StateProfile(1);
  state->VideoOutputs().AddEntry(new CVideoOutputEntry(monitor, false));
  CMonitorGroup* group = s.Group(1, {monitor, s.Monitor(3)});
  s.MDaskLink(monitor, 1);

  RemoveVideoOutputReferences(s.setup, monitor);
  EXPECT_FALSE(s.setup.RightProfiles().Find(1)->VideoOutputs().Contains(2));
  EXPECT_FALSE(state->VideoOutputs().Contains(2));
  EXPECT_EQ(s.tavitel->VideoOutputLinks.Count(), 0);
  EXPECT_EQ(group->Monitors().FindByGlobalID(2), nullptr);
  EXPECT_NE(group->Monitors().FindByGlobalID(3), nullptr);
  EXPECT_EQ(s.setup.VideoOutputs().FindByGlobalID(2), nullptr);
}

TEST_F(ReferenceRemoval, VideoSensorLeavesProfilesAndItsInterface) {
  TVideoInput* camera = s.Camera(1);
  TVideoSensor* sensor = s.Sensor(camera, 11);
  CRightProfile* rp = s.RightProfile(1);
  rp->VideoSensors().AddEntry(new CVideoInputEntry(camera));
  CStateProfile* sp = s.StateProfile(1);
  sp->VideoSensors().AddEntry(new CVSEntry(camera));
  sensor->AddRef();

  RemoveVideoSensorReferences(s.setup, sensor);
  EXPECT_FALSE(rp->VideoSensors().Contains(1));
  EXPECT_FALSE(sp->VideoSensors().Contains(1));
  EXPECT_EQ(s.ql40->Sensors.Count(), 0);
  TVideoSensor* carried = nullptr;
  EXPECT_FALSE(camera->GetSensor(carried));
  EXPECT_EQ(sensor->GetVideoInput(), nullptr);
  sensor->Release();
}

TEST_F(ReferenceRemoval, ClientWithQLTBrillaxAndTaviCom) {
  TReferenceSetup t;
  auto* client = new CTIO_SO_Client(&t.setup, 50, "Second", "", "");
  ASSERT_TRUE(t.setup.Users().AddUser(client, true));
  auto* qlt = new CQLTInterface(client, 51, "QLT", "", "");
  ASSERT_TRUE(AddInterface(client->Interfaces(), qlt));
  auto* matrix = new CBrillaxIIIInterface(client, 52, "Matrix 2", "", "");
  ASSERT_TRUE(AddInterface(client->Interfaces(), matrix));
  auto* taviCom = new CTaviComInterface(client, 53, "Com", "", "");
  ASSERT_TRUE(AddInterface(client->Interfaces(), taviCom));
  auto* input = new TVideoInput(matrix, 1, 40, "Cam 40", "", true, false, 0, false, 0);
  ASSERT_TRUE(matrix->VideoInputs.Add(input));
  auto* output = new TVideoOutput(matrix, 1, 41, "Mon 41", "", true);
  ASSERT_TRUE(matrix->VideoOutputs.Add(output));
  auto* contact = new TInputContact(matrix, 1, 42, "In 42", "", true, true, true, 0);
  ASSERT_TRUE(matrix->InputContacts.Add(contact));
  auto* relay = new TOutputContact(matrix, 1, 43, "Out 43", "", true, 0, 0, 0);
  ASSERT_TRUE(matrix->OutputContacts.Add(relay));
  t.Cycle(1, {input});
  client->AddRef();

  RemoveClientWithInterfaces(t.setup, client);
  EXPECT_EQ(t.setup.VideoInputs().FindByGlobalID(40), nullptr);
  EXPECT_EQ(t.setup.VideoOutputs().FindByGlobalID(41), nullptr);
  EXPECT_EQ(t.setup.InputContacts().FindByGlobalID(42), nullptr);
  EXPECT_EQ(t.setup.OutputContacts().FindByGlobalID(43), nullptr);
  EXPECT_EQ(t.setup.MonitorCycles().Find(1)->Cameras().Count(), 0);
  // Only the QLT interface stays in the client; the client and all its
  // interfaces are out of the user list.
  ASSERT_EQ(client->Interfaces().Count(), 1);
  EXPECT_EQ(client->Interfaces().InterfaceAt(0), qlt);
  for (int64_t id : {50, 51, 52, 53}) EXPECT_EQ(t.setup.Users().FindByID(id), nullptr) << id;
  // The first client is untouched.
  EXPECT_EQ(t.setup.Users().FindByID(10), t.client);
  EXPECT_EQ(t.client->Interfaces().Count(), 3);
  client->Release();
}

TEST_F(ReferenceRemoval, PhoenixAndTaviTelInterfaces) {
  auto* phoenix = s.Interface(new CPhoenixInterface(s.client, 103, "Bus", "", ""));
  auto* segment = new CPhoenixSegment(phoenix);
  segment->SetSegmentNr(1);
  phoenix->Segments().Add(segment);
  auto* relay = new TOutputContact(phoenix, 1, 60, "Out 60", "", true, 0, 0, 0);
  ASSERT_TRUE(segment->Outputs.Add(relay));
  ASSERT_TRUE(segment->Inputs.Add(new TInputContact(phoenix, 1, 61, "In 61", "", true, true, true, 0)));
  s.RightProfile(1)->OutputContacts().AddEntry(new COutputContactEntry(relay, true));
  ASSERT_TRUE(s.tavitel->Contacts.Add(new TInputContact(s.tavitel, 2, 62, "In 62", "", true, true, true, 0)));
  TVideoInput* camera = s.Camera(1);
  s.TelLink(camera, 1, true);

  RemovePhoenixInterface(s.setup, phoenix);
  EXPECT_FALSE(s.setup.RightProfiles().Find(1)->OutputContacts().Contains(60));
  EXPECT_EQ(s.setup.OutputContacts().FindByGlobalID(60), nullptr);
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(61), nullptr);
  EXPECT_EQ(s.setup.Users().FindByID(103), nullptr);

  RemoveTaviTelInterface(s.setup, s.tavitel);
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(62), nullptr);
  EXPECT_EQ(camera->LinkCount(), 0);
  EXPECT_EQ(s.setup.Users().FindByID(101), nullptr);
  EXPECT_EQ(s.client->Interfaces().Count(), 2);
}

}  // namespace
}  // namespace reference_test
