// The checks before a removal: which questions come in which order and what
// each answer leads to, over setups built in code.
#include "setup/toolkit/reference_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "dialogs/common/form_types.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "reference_fixture.h"
#include "setup/toolkit/taviset_string.h"

namespace reference_test {
namespace {

using MR = int;
constexpr MR Yes = ModalResult::Yes;
constexpr MR No = ModalResult::No;
constexpr MR Cancel = ModalResult::Cancel;
constexpr MR All = ModalResult::YesToAll;

struct TCheckCase {
  const char* Name;
  // Builds the setup and runs the check.
  std::function<int(TReferenceSetup&)> Run;
  // The questions in order (string id, answer given).
  std::vector<std::pair<uint32_t, int>> Questions;
  int Expected;
};

void PrintTo(const TCheckCase& c, std::ostream* os) { *os << c.Name; }

class ReferenceCheck : public testing::TestWithParam<TCheckCase> {};

TEST_P(ReferenceCheck, AsksInOrderAndAnswers) {
  const TCheckCase& c = GetParam();
  TReferenceSetup s;
  TScriptedDialogServices dialogs;
  for (const auto& [id, answer] : c.Questions) dialogs.ExpectMessage("TaviSet", TaviSetString(id), answer);
  EXPECT_EQ(c.Run(s), c.Expected);
  EXPECT_EQ(dialogs.Problems(), "");
}

// A camera in two right profiles.
int InTwoRightProfiles(TReferenceSetup& s, int by) {
  TVideoInput* camera = s.Camera(3);
  for (int32_t id : {1, 2}) s.RightProfile(id)->VideoInputs().AddEntry(new CVideoInputEntry(camera));
  s.RightProfile(5)->VideoInputs().AddEntry(new CVideoInputEntry(s.Camera(4)));  // another camera
  switch (by) {
    case 0: return CheckVideoInputInRightProfiles(s.setup, camera, nullptr, nullptr);
    case 1: return CheckVideoInputInRightProfiles(s.setup, nullptr, nullptr, s.client);
    default: return CheckVideoInputInRightProfiles(s.setup, nullptr, nullptr, nullptr);
  }
}

// A camera with a sensor and a PTZ head and nothing else.
int SensorAndPTZ(TReferenceSetup& s) {
  TVideoInput* camera = s.Camera(1);
  s.Sensor(camera, 11);
  s.TelLink(camera, 1, true);
  return CheckVideoInputReferences(s.setup, camera);
}

// A camera with every kind of reference.
int EveryReference(TReferenceSetup& s) {
  TVideoInput* camera = s.Camera(1);
  s.TelLink(camera, 1, false);
  s.TelLink(camera, 2, true);
  s.Sensor(camera, 11);
  s.Cycle(1, {camera});
  s.Alarm(1, nullptr, {camera});
  return CheckVideoInputReferences(s.setup, camera);
}

int GroupInTwoAlarms(TReferenceSetup& s) {
  CMonitorGroup* group = s.Group(1);
  s.Alarm(1, group);
  s.Alarm(2, group);
  s.Divert(s.Group(2), group);
  return CheckMonitorGroupReferences(s.setup, group);
}

int ProfileOfThreeUsers(TReferenceSetup& s) {
  CRightProfile* profile = s.RightProfile(4);
  for (int64_t id : {20, 21, 22}) s.User(id, 4);
  return CheckRightProfileInUsers(s.setup, profile);
}

// An event as the left leaf of an AND.
int EventInAnd(TReferenceSetup& s, int answerSoFar, bool used) {
  CTaviEvent* event = s.Event(1);
  CTaviEvent* other = s.Event(2);
  s.Relation(1, std::make_unique<CNOTConditionNode>(std::make_unique<CEventConditionNode>(other, true, 0, false)));
  s.Relation(2, std::make_unique<CANDConditionNode>(std::make_unique<CEventConditionNode>(event, true, 0, false),
                                                    std::make_unique<CTrueConditionNode>()));
  return CheckEventInRelations(s.setup, used ? event : s.Event(3), answerSoFar);
}

int CycleInStateProfiles(TReferenceSetup& s) {
  CMonitorCycle* cycle = s.Cycle(7);
  for (int32_t id : {1, 2, 3}) {
    auto* entry = new CVideoOutputEntry(s.Monitor(id), false);
    if (id == 2) entry->SetStateAACycle(cycle); else entry->SetStateCycle(cycle);
    s.StateProfile(id)->VideoOutputs().AddEntry(entry);
  }
  return CheckCameraCycleInStateProfiles(s.setup, cycle);
}

int OutputInBothProfiles(TReferenceSetup& s) {
  TVideoOutput* monitor = s.Monitor(1);
  s.RightProfile(1)->VideoOutputs().AddEntry(new CVideoOutputEntry(monitor, true));
  s.StateProfile(1)->VideoOutputs().AddEntry(new CVideoOutputEntry(monitor, false));
  return CheckVideoOutputInProfiles(s.setup, nullptr, s.matrix, nullptr);
}

int ClientInProfiles(TReferenceSetup& s) {
  TVideoInput* camera = s.Camera(1);
  TOutputContact* relay = s.Relay(1);
  s.Sensor(camera, 11);
  s.RightProfile(1)->VideoInputs().AddEntry(new CVideoInputEntry(camera));
  s.StateProfile(1)->OutputContacts().AddEntry(new COutputContactEntry(relay, false));
  s.StateProfile(2)->VideoSensors().AddEntry(new CVSEntry(camera));
  return CheckClientInProfiles(s.setup, s.client);
}

int ClientReferences(TReferenceSetup& s) {
  TVideoInput* camera = s.Camera(1);
  TVideoOutput* monitor = s.Monitor(1);
  s.Cycle(1, {camera});
  s.MDaskLink(monitor, 1);
  s.Group(1, {monitor});
  return CheckClientReferences(s.setup, s.client);
}

const TCheckCase kCases[] = {
    {"RightProfilesNoAtFirst", [](auto& s) { return InTwoRightProfiles(s, 0); }, {{10400, No}}, No},
    {"RightProfilesYesTwice", [](auto& s) { return InTwoRightProfiles(s, 0); }, {{10400, Yes}, {10400, Yes}}, Yes},
    {"RightProfilesByClient", [](auto& s) { return InTwoRightProfiles(s, 1); },
     {{10400, Yes}, {10400, Yes}, {10400, Cancel}}, Cancel},
    {"RightProfilesNoneMatchesNothing", [](auto& s) { return InTwoRightProfiles(s, 2); }, {}, Yes},
    {"SensorCancelPTZYes", SensorAndPTZ, {{10404, Cancel}, {10406, Yes}}, Yes},
    {"YesToAllAtTaviTel", EveryReference, {{10402, All}}, All},
    {"EveryReferenceInOrder", EveryReference,
     {{10402, Yes}, {10404, Cancel}, {10406, Yes}, {10408, Cancel}, {10410, Cancel}}, Cancel},
    {"NoAtCycleEnds", EveryReference, {{10402, Yes}, {10404, Yes}, {10406, Yes}, {10408, No}}, No},
    {"GroupInAlarmsNoAtFirst", GroupInTwoAlarms, {{10356, No}}, No},
    {"GroupInAlarmsAndDivert", GroupInTwoAlarms, {{10356, Yes}, {10356, Cancel}, {10358, Yes}}, Yes},
    {"ProfileOfUsersAskedOnce", ProfileOfThreeUsers, {{10508, No}}, No},
    {"EventInRelationShowsBox", [](auto& s) { return EventInAnd(s, Yes, true); }, {{10444, ModalResult::Ok}}, No},
    {"EventInRelationAfterYesToAll", [](auto& s) { return EventInAnd(s, All, true); }, {}, No},
    {"UnusedEventKeepsAnswer", [](auto& s) { return EventInAnd(s, All, false); }, {}, All},
    {"UnusedEventKeepsYes", [](auto& s) { return EventInAnd(s, Yes, false); }, {}, Yes},
    {"CycleStyleBGoesOnAfterCancel", CycleInStateProfiles, {{10460, Cancel}, {10460, Cancel}, {10460, Yes}}, Yes},
    {"OutputRightThenState", OutputInBothProfiles, {{10344, Yes}, {10346, No}}, No},
    {"OutputStateNotAfterCancel", OutputInBothProfiles, {{10344, Cancel}}, Cancel},
    // Interfaces from the last: the QL-40's sensor, then the matrix's camera and relay.
    {"ClientInProfiles", ClientInProfiles, {{10452, Yes}, {10400, Yes}, {10342, Yes}}, Yes},
    {"ClientInProfilesStopsAtNo", ClientInProfiles, {{10452, No}}, No},
    {"ClientReferences", ClientReferences, {{10408, Yes}, {10350, Cancel}, {10348, Yes}}, Yes},
    {"ClientReferencesStopsAtCancel", ClientReferences, {{10408, Cancel}}, Cancel},
};

INSTANTIATE_TEST_SUITE_P(Table, ReferenceCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCheckCase>& info) { return std::string(info.param.Name); });

TEST(ReferenceCheckEmpty, EmptySetupAsksNothing) {
  TReferenceSetup s;
  TScriptedDialogServices dialogs;
  CMonitorGroup* group = s.Group(1);
  TVideoInput* camera = s.Camera(1);
  EXPECT_EQ(CheckVideoInputReferences(s.setup, camera), Yes);
  EXPECT_EQ(CheckMonitorGroupReferences(s.setup, group), Yes);
  EXPECT_EQ(CheckClientInProfiles(s.setup, s.client), Yes);
  EXPECT_EQ(CheckClientReferences(s.setup, s.client), Yes);
  EXPECT_EQ(CheckCameraTourInStateProfiles(s.setup, s.Tour(1)), Yes);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
}  // namespace reference_test
