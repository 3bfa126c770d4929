// Right profiles with the right check, and state profiles with their states.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

// Gives each test a setup with cameras, monitors and output contacts 5 and 6, camera tour 1 and
// monitor cycle 2. Other ids in the tests, such as 7, 9 or 99, stand for things that do not exist,
// so adding objects here can change what those cases mean.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created before the first assertion. A fatal failure in SetUp skips the test body, but
    // TearDown still runs and uses this pointer.
    matrix = new TTestInterface(100, 9, &setup);
    for (int32_t id : {5, 6}) {
      const std::string n = std::to_string(id);
      ASSERT_TRUE(matrix->Inputs.Add(new TVideoInput(matrix, id, id, "Cam " + n, "", true, false, 0, false, 0)));
      ASSERT_TRUE(matrix->Outputs.Add(new TVideoOutput(matrix, id, id, "Mon " + n, "", true)));
      ASSERT_TRUE(matrix->OutputContacts.Add(new TOutputContact(matrix, id, id, "Out " + n, "", true, 0, 0, 0)));
    }
    ASSERT_TRUE(setup.CameraTours().Add(new CCameraTour(setup.Context(), 1, "Tour", "", true, 100)));
    ASSERT_TRUE(setup.MonitorCycles().Add(new CMonitorCycle(setup.Context(), 2, "Cycle", "", true, 100)));
  }
  // Runs while the setup member is still alive, since members are destroyed only after TearDown.
  // References are dropped first, then the fixture's own hold on the matrix.
  void TearDown() override {
    matrix->ReleaseReferences();
    matrix->Release();
  }

  // The defaults describe a list that is switched on and allows what it holds, so an empty spec is
  // an allowed list that admits no ids.
  struct ListSpec {
    bool enabled = true;
    bool allowed = true;
    std::vector<int32_t> ids;
  };

  // A right profile read from a node with these lists (the rest: empty allowed lists).
  std::unique_ptr<CRightProfile, void (*)(CRightProfile*)> Profile(bool enabled,
                                                                   std::map<std::string, ListSpec> lists) {
    TQsmRegNode node("p");
    node.WriteInt("GlobalID", 1);
    node.WriteString("Name", "P");
    node.WriteString("Description", "");
    node.WriteBool("Enabled", enabled);
    for (auto& [name, expected] : lists) {
      TQsmRegNode& list = *node.OpenKey(name, true);
      list.WriteBool("Enabled", expected.enabled);
      list.WriteBool("Allowed", expected.allowed);
      // Entries of the PTZ and sensor lists are keyed by camera, so they take the same
      // "VideoInputID" as the camera list. Only monitors and contacts have a key of their own.
      const char* key = name == "VideoOutputList"     ? "VideoOutputID"
                        : name == "OutputContactList" ? "OutputContactID"
                                                      : "VideoInputID";
      int n = 0;
      // Children are numbered from 1 without gaps, because reading a list stops at the first
      // missing number.
      for (int32_t id : expected.ids) list.OpenKey(std::to_string(++n), true)->WriteInt(key, id);
    }
    // The profile is given back with Release, not delete, so the pointer carries its own deleter.
    // A unique_ptr does not call its deleter for a null pointer.
    return {CRightProfile::CreateFromNode(setup.Context(), &setup, node), [](CRightProfile* p) { p->Release(); }};
  }

  TTestSetup setup;
  TTestInterface* matrix = nullptr;
};

TEST_F(ProfileTest, RightCheck) {
  const auto emptyAllowed = Profile(true, {});
  const auto disabled = Profile(false, {});
  // One profile covers several kinds of list: cameras allow 5, monitors are switched off, contacts
  // block 5, PTZ blocks nothing and sensors allow 6. Each kind can then be checked without the
  // others deciding the result.
  const auto lists = Profile(true, {{"VideoInputList", {true, true, {5}}},
                                    {"VideoOutputList", {false, true, {}}},
                                    {"OutputContactList", {true, false, {5}}},
                                    {"PanTildHeadList", {true, false, {}}},
                                    {"VideoSensorList", {true, true, {6}}}});
  // Camera 5 is in both lists with opposite meaning, so a check that looked in the wrong list
  // would give the wrong answer in one of the last two cases.
  const auto blockingPTZ =
      Profile(true, {{"VideoInputList", {true, true, {5}}}, {"PanTildHeadList", {true, false, {5}}}});
  using K = TRightKind;
  // The cases fix these rules: no profile, a profile switched off, a list switched off or id 0
  // lets the request pass, and so do -1 and -2 for cameras only. Otherwise an allowed list admits
  // its members and a blocking list admits all but its members. With contacts blocking {5}, 5 is
  // refused and 6 passes.
  struct Case {
    const char* what;
    const CRightProfile* profile;
    K kind;
    int32_t id;
    bool allowed;
  } cases[] = {
      {"no profile", nullptr, K::VideoInput, 5, true},
      {"no profile, monitor", nullptr, K::VideoOutput, 6, true},
      {"id 0, camera", emptyAllowed.get(), K::VideoInput, 0, true},
      {"id 0, monitor", emptyAllowed.get(), K::VideoOutput, 0, true},
      {"id 0, contact", emptyAllowed.get(), K::OutputContact, 0, true},
      {"id 0, PTZ", emptyAllowed.get(), K::PTZ, 0, true},
      {"id 0, sensor", emptyAllowed.get(), K::VideoSensor, 0, true},
      {"empty allowed list, camera", emptyAllowed.get(), K::VideoInput, 5, false},
      {"empty allowed list, monitor", emptyAllowed.get(), K::VideoOutput, 5, false},
      {"empty allowed list, contact", emptyAllowed.get(), K::OutputContact, 5, false},
      {"empty allowed list, PTZ", emptyAllowed.get(), K::PTZ, 5, false},
      {"empty allowed list, sensor", emptyAllowed.get(), K::VideoSensor, 5, false},
      {"camera -1 always passes", emptyAllowed.get(), K::VideoInput, -1, true},
      {"camera -2 always passes", emptyAllowed.get(), K::VideoInput, -2, true},
      {"monitor -1 does not", emptyAllowed.get(), K::VideoOutput, -1, false},
      {"PTZ -2 does not", emptyAllowed.get(), K::PTZ, -2, false},
      {"sensor -1 does not", emptyAllowed.get(), K::VideoSensor, -1, false},
      {"profile switched off", disabled.get(), K::VideoInput, 5, true},
      {"profile switched off, contact", disabled.get(), K::OutputContact, 6, true},
      {"allowed list holds it", lists.get(), K::VideoInput, 5, true},
      {"allowed list lacks it", lists.get(), K::VideoInput, 6, false},
      {"list switched off", lists.get(), K::VideoOutput, 5, true},
      {"blocking list holds it", lists.get(), K::OutputContact, 5, false},
      {"blocking list lacks it", lists.get(), K::OutputContact, 6, true},
      {"empty blocking list", lists.get(), K::PTZ, 5, true},
      {"sensor list is its own", lists.get(), K::VideoSensor, 5, false},
      {"sensor list holds the camera", lists.get(), K::VideoSensor, 6, true},
      {"PTZ list apart from cameras", blockingPTZ.get(), K::PTZ, 5, false},
      {"camera list apart from PTZ", blockingPTZ.get(), K::VideoInput, 5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(RightProfileAllows(c.profile, c.kind, c.id), c.allowed) << c.what;
}

TEST_F(ProfileTest, RightProfileListsReadUpToTheFirstGapOnce) {
  TQsmRegNode node("p");
  node.WriteInt("GlobalID", 3);
  node.WriteString("Name", "P");
  node.WriteString("Description", "");
  node.WriteBool("Enabled", true);
  TQsmRegNode& list = *node.OpenKey("VideoInputList", true);  // no flags: they stay true
  list.OpenKey("1", true)->WriteInt("VideoInputID", 6);
  list.OpenKey("2", true)->WriteInt("VideoInputID", 99);  // no such camera: skipped
  list.OpenKey("3", true)->WriteInt("VideoInputID", 6);   // the same camera again
  list.OpenKey("4", true)->WriteInt("VideoInputID", 5);
  list.OpenKey("6", true)->WriteInt("VideoInputID", 5);
  CRightProfile* profile = CRightProfile::CreateFromNode(setup.Context(), &setup, node);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->GetLocalID(), 3);
  CProfileVideoInputList& inputs = profile->VideoInputs();
  // Children 1 to 4 give 6, 99, 6 and 5. The unknown 99 and the second 6 drop out, which leaves
  // two cameras.
  ASSERT_EQ(inputs.Count(), 2);
  EXPECT_EQ(inputs.Get(0)->GetGlobalID(), 5);  // sorted by global id
  EXPECT_TRUE(inputs.Enabled);
  EXPECT_TRUE(inputs.Allowed);

  TQsmRegNode saved("p");
  profile->Save(saved);
  // The lists have different types, hence the generic lambda. A failed ASSERT inside it leaves
  // only the lambda, so the remaining lists are still checked.
  profile->ForEachList([&](const char* name, auto&) {
    const TQsmRegNode* written = saved.OpenKey(name);
    ASSERT_NE(written, nullptr) << name;
    EXPECT_TRUE(written->ValueExists("Enabled")) << name;
    EXPECT_TRUE(written->ValueExists("Allowed")) << name;
  });
  const TQsmRegNode* first = saved.OpenKey("VideoInputList")->OpenKey("1");
  EXPECT_EQ(first->ChildCount(), 1);  // the camera only, no state
  profile->Release();

  // The copies are made from the node that was read successfully above, so the one deleted value
  // is the only reason for a null profile.
  for (const char* missing : {"GlobalID", "Name", "Description", "Enabled"}) {
    TQsmRegNode bad("p");
    CopyRegNodeEntries(node, bad);
    bad.DeleteValue(missing);
    EXPECT_EQ(CRightProfile::CreateFromNode(setup.Context(), &setup, bad), nullptr) << missing;
  }
}

// The states a state-profile entry reads, one value set per case.
TEST_F(ProfileTest, StateProfileEntryStates) {
  // State and StateAA fall back to 1 on their own. State 3 needs a StateCamera that exists: camera
  // 6 keeps it, camera 7 turns it into 1. State 4 needs a cycle in the same way. StateAA also
  // accepts 5, which needs neither camera nor cycle, while 6 is outside its table and becomes 1.
  struct OutputCase {
    const char* what;
    std::map<std::string, int32_t> values;
    int32_t state;
    int32_t stateAA;
    int32_t camera;  // StateCamera's global id, 0 for none
    int32_t cycleAA;
  } outputs[] = {
      {"no states", {}, 1, 1, 0, 0},
      {"dark", {{"State", 2}}, 2, 1, 0, 0},
      {"camera without StateCamera", {{"State", 3}}, 1, 1, 0, 0},
      {"camera that exists", {{"State", 3}, {"StateCamera", 6}}, 3, 1, 6, 0},
      {"camera that does not exist", {{"State", 3}, {"StateCamera", 7}}, 1, 1, 0, 0},
      {"cycle that does not exist", {{"State", 4}, {"StateCycle", 9}}, 1, 1, 0, 0},
      {"state outside the table", {{"State", 7}}, 1, 1, 0, 0},
      {"pre alarm without camera or cycle", {{"StateAA", 5}}, 1, 5, 0, 0},
      {"after-alarm cycle", {{"StateAA", 4}, {"StateAACycle", 2}}, 1, 4, 0, 2},
      {"after-alarm camera missing", {{"StateAA", 3}}, 1, 1, 0, 0},
      {"after-alarm state outside the table", {{"StateAA", 6}}, 1, 1, 0, 0},
  };
  for (const OutputCase& c : outputs) {
    TQsmRegNode node("e");
    // Monitor 5 exists in the fixture, so an entry is returned and only its states vary from case
    // to case.
    node.WriteInt("VideoOutputID", 5);
    for (auto& [name, v] : c.values) node.WriteInt(name, v);
    // Read returns a new entry that belongs to the caller. Unlike the profiles, entries are
    // deleted directly here.
    std::unique_ptr<CVideoOutputEntry> entry(CVideoOutputEntry::Read(node, setup, true));
    ASSERT_NE(entry, nullptr) << c.what;
    EXPECT_EQ(entry->State, c.state) << c.what;
    EXPECT_EQ(entry->StateAA, c.stateAA) << c.what;
    // A null camera is mapped to 0 so that "none" can stand in the table as a number.
    EXPECT_EQ(entry->GetStateCamera() ? entry->GetStateCamera()->GetGlobalID() : 0, c.camera) << c.what;
    EXPECT_EQ(entry->GetStateAACycle() ? entry->GetStateAACycle()->GetGlobalID() : 0, c.cycleAA) << c.what;
  }

  // State 2 keeps its value even without a Position, which then reads as 0. State 3 without a tour
  // falls back to 1. A Position given with another state is ignored: state 4 with Position 12
  // yields 0.
  struct PTZCase {
    const char* what;
    std::map<std::string, int32_t> values;
    int32_t state;
    int32_t position;
    bool tour;
  } ptz[] = {
      {"no state", {}, 1, 0, false},
      {"position", {{"State", 2}, {"Position", 12}}, 2, 12, false},
      {"position missing", {{"State", 2}}, 2, 0, false},
      {"position ignored for other states", {{"State", 4}, {"Position", 12}}, 4, 0, false},
      {"tour that exists", {{"State", 3}, {"Tour", 1}}, 3, 0, true},
      {"tour missing", {{"State", 3}}, 1, 0, false},
      {"state outside the table", {{"State", 7}}, 1, 0, false},
  };
  for (const PTZCase& c : ptz) {
    TQsmRegNode node("e");
    node.WriteInt("VideoInputID", 5);
    for (auto& [name, v] : c.values) node.WriteInt(name, v);
    std::unique_ptr<CPTZEntry> entry(CPTZEntry::Read(node, setup, true));
    ASSERT_NE(entry, nullptr) << c.what;
    EXPECT_EQ(entry->State, c.state) << c.what;
    EXPECT_EQ(entry->Position, c.position) << c.what;
    EXPECT_EQ(entry->GetTour() != nullptr, c.tour) << c.what;
  }

  TQsmRegNode sensor("e");
  sensor.WriteInt("VideoInputID", 6);
  std::unique_ptr<CVSEntry> vs(CVSEntry::Read(sensor, setup, true));
  // A sensor entry without a State starts at 0, whereas the other entry types start at 1.
  EXPECT_EQ(vs->State, 0);
  sensor.WriteInt("State", 9);
  vs.reset(CVSEntry::Read(sensor, setup, true));
  // No table limits this state: 9 is kept as read, where a monitor or PTZ entry would fall back to
  // 1.
  EXPECT_EQ(vs->State, 9);

  TQsmRegNode contact("e");
  contact.WriteInt("OutputContactID", 6);
  std::unique_ptr<COutputContactEntry> out(COutputContactEntry::Read(contact, setup, true));
  EXPECT_EQ(out->State, 1);
  contact.WriteInt("State", 7);
  out.reset(COutputContactEntry::Read(contact, setup, true));
  // Contact states are taken as they are too, so 7 survives.
  EXPECT_EQ(out->State, 7);
  contact.WriteInt("OutputContactID", 99);
  // An entry whose contact does not exist is not created, so there is nothing to free.
  EXPECT_EQ(COutputContactEntry::Read(contact, setup, true), nullptr);
}

TEST_F(ProfileTest, StateProfileWritesStatesAndNoFlags) {
  TQsmRegNode node("s");
  node.WriteInt("GlobalID", 4);
  node.WriteString("Name", "Night");
  node.WriteString("Description", "");
  node.WriteBool("Enabled", true);
  TQsmRegNode& outputs = *node.OpenKey("VideoOutputList", true);
  outputs.WriteBool("Enabled", false);  // not read in a state profile
  TQsmRegNode& entry = *outputs.OpenKey("1", true);
  entry.WriteInt("VideoOutputID", 6);
  entry.WriteInt("State", 4);
  // Cycle 2 comes from SetUp. Without it, state 4 would fall back to 1 and no cycle would be
  // saved.
  entry.WriteInt("StateCycle", 2);
  CStateProfile* profile = CStateProfile::CreateFromNode(setup.Context(), &setup, node);
  ASSERT_NE(profile, nullptr);
  // The false written to the node has no effect: the list keeps its default of true.
  EXPECT_TRUE(profile->VideoOutputs().Enabled);
  TQsmRegNode saved("s");
  profile->Save(saved);
  // In contrast to a right profile, whose lists save both flags, no list of a state profile may
  // write either of them.
  profile->ForEachList([&](const char* name, auto&) {
    const TQsmRegNode* written = saved.OpenKey(name);
    ASSERT_NE(written, nullptr) << name;
    EXPECT_FALSE(written->ValueExists("Enabled")) << name;
    EXPECT_FALSE(written->ValueExists("Allowed")) << name;
  });
  const TQsmRegNode* first = saved.OpenKey("VideoOutputList")->OpenKey("1");
  int32_t cycle = 0;
  // Starts at -1 so that the 0 expected below can only come from the node. A target that is not
  // set is saved as 0, not left out.
  int32_t camera = -1;
  EXPECT_TRUE(first->ReadInt("StateCycle", cycle));
  EXPECT_TRUE(first->ReadInt("StateAACamera", camera));
  EXPECT_EQ(cycle, 2);
  EXPECT_EQ(camera, 0);
  profile->Release();
}

}  // namespace
