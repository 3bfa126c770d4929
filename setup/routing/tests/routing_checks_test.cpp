// The validity and activity rules of the routing model, its link checks and
// their messages, over a setup of three interfaces built in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/routing/routing_checks.h"
#include "setup/routing/tests/routing_test_setup.h"
#include "setupmodel/video_resource.h"

namespace {

// The tests build groups and paths in memory and then run an update. Valid and Active are results
// of that pass, so after a change they are stale until the next one.
class RoutingChecks : public ::testing::Test, public routing_test::TRoutingTestSetup {
 protected:
  // With no edited path, each valid path counts as another user of the output and input; passing a
  // path leaves out its own links. What the check ran into is left in m_found.
  LinkCheckResult Check(int32_t output, int32_t input, const CVR_VideoPath* edited = nullptr) {
    return Paths().CheckLink({0, output, input}, edited, m_found);
  }

  CVR_LinkCheckFound m_found;
};

// The pass goes by name: A comes first although it was added later and has the higher ID. It
// claims outputs 4 and 3, so B finds 3 taken.
TEST_F(RoutingChecks, OfTwoGroupsSharingAnOutputTheFirstByNameIsValidUntilItGoes) {
  CVR_MonitorGroup* b = AddGroup(1, "B", {3});
  CVR_MonitorGroup* a = AddGroup(2, "A", {4, 3});
  Groups().UpdateValidity();
  EXPECT_TRUE(a->Valid);
  EXPECT_FALSE(b->Valid);
  int32_t output = 0;
  CVR_MonitorGroup* user = nullptr;
  // Passing b keeps the group from being reported as the user of its own output.
  EXPECT_FALSE(b->CheckOutputsFree(Groups(), b, output, user));
  EXPECT_EQ(output, 3);
  EXPECT_EQ(user, a);

  ASSERT_EQ(Groups().Remove(a), 0);
  // Output 3 is free again, but B turns valid only through a new pass.
  Groups().UpdateValidity();
  EXPECT_TRUE(b->Valid);
}

TEST_F(RoutingChecks, NamesDifferingInCaseAreTwoGroups) {
  CVR_MonitorGroup* upper = AddGroup(1, "Group", {3});
  CVR_MonitorGroup* lower = AddGroup(2, "group", {4});
  ASSERT_EQ(Groups().Count(), 2);
  EXPECT_EQ(Groups().FindByName("Group"), upper);
  EXPECT_EQ(Groups().FindByName("group"), lower);
  EXPECT_EQ(Groups().FindByName("GROUP"), nullptr);
  Groups().UpdateValidity();
  EXPECT_TRUE(upper->Valid);
  EXPECT_TRUE(lower->Valid);
}

// Having no outputs is a rule of its own: the output check passes an empty group, as nothing in it
// is missing or differs, and yet the group is invalid.
TEST_F(RoutingChecks, GroupWithoutOutputsOrWithAMissingOneIsInvalid) {
  CVR_MonitorGroup* empty = AddGroup(1, "Empty", {});
  CVR_MonitorGroup* missing = AddGroup(2, "Missing", {3, 12});
  Groups().UpdateValidity();
  EXPECT_FALSE(empty->Valid);
  EXPECT_FALSE(missing->Valid);
  int32_t id = 0;
  TVideoOutput* first = nullptr;
  TVideoOutput* differing = nullptr;
  EXPECT_TRUE(empty->CheckOutputs(Model().VideoOutputs(), id, first, differing));
  EXPECT_FALSE(missing->CheckOutputs(Model().VideoOutputs(), id, first, differing));
  // Output 3 exists, but the missing 12 decides: its ID is reported and no pair of outputs is
  // given.
  EXPECT_EQ(id, 12);
  EXPECT_EQ(first, nullptr);
}

TEST_F(RoutingChecks, GroupOnTwoInterfacesReportsItsFirstOutputAndTheFirstOnTheOther) {
  CVR_MonitorGroup* group = AddGroup(1, "Split", {3, 4, 5, 6});
  Groups().UpdateValidity();
  EXPECT_FALSE(group->Valid);
  // Starts at -1 to show that the call itself resets it to 0, which tells a caller that no output
  // is missing and the pair holds the answer.
  int32_t missing = -1;
  TVideoOutput* first = nullptr;
  TVideoOutput* differing = nullptr;
  EXPECT_FALSE(group->CheckOutputs(Model().VideoOutputs(), missing, first, differing));
  EXPECT_EQ(missing, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(differing, nullptr);
  EXPECT_EQ(first->GetGlobalID(), 3);
  // Outputs 3 and 4 share an interface, so 5 is the first to differ; 6 differs too but is not
  // reported.
  EXPECT_EQ(differing->GetGlobalID(), 5);
}

// Input 7 lies on the same interface as output 3 of its group. Input 8 lies there too, but its
// path ends at the group with output 5, on another interface.
TEST_F(RoutingChecks, PathIsValidOnlyWhenItsLastInputLiesOnTheInterfaceOfItsValidGroup) {
  AddGroup(1, "On B", {3});
  AddGroup(2, "On C", {5});
  CVR_VideoPath* toB = AddPath(1, "To B", 1, {{1, 7}});
  CVR_VideoPath* toC = AddPath(2, "To C", 2, {{2, 8}});
  Routing().UpdateState();
  EXPECT_TRUE(toB->Valid);
  EXPECT_FALSE(toC->Valid);
}

// The link check looks at one link alone, so it can pass while the path fails because of its
// group. Callers need both answers.
TEST_F(RoutingChecks, PathOfAnInvalidGroupIsInvalidThoughEveryLinkPasses) {
  CVR_MonitorGroup* group = AddGroup(1, "Split", {3, 5});
  CVR_VideoPath* path = AddPath(1, "P", 1, {{1, 7}});
  Routing().UpdateState();
  ASSERT_FALSE(group->Valid);
  EXPECT_FALSE(path->Valid);
  EXPECT_EQ(Check(1, 7, path), LinkCheckResult::Ok);
}

// The first path has a good group but no links; the second has a usable link but names group 9,
// which does not exist.
TEST_F(RoutingChecks, PathWithoutLinksOrWithoutItsGroupIsInvalid) {
  AddGroup(1, "On B", {3});
  CVR_VideoPath* empty = AddPath(1, "Empty", 1, {});
  CVR_VideoPath* orphan = AddPath(2, "Orphan", 9, {{1, 7}});
  Routing().UpdateState();
  EXPECT_FALSE(empty->Valid);
  EXPECT_FALSE(orphan->Valid);
}

TEST_F(RoutingChecks, ChainedLinksMustMeetOnTheirIntermediateInterface) {
  AddGroup(1, "On C", {5});
  // A -> B (input 7), then B's output 4 -> C's input 9: connected.
  CVR_VideoPath* chained = AddPath(1, "Chained", 1, {{1, 7}, {4, 9}});
  // A -> B (input 8), then A's output 2 -> C: the second link leaves from A, not B.
  CVR_VideoPath* broken = AddPath(2, "Broken", 1, {{2, 8}, {2, 10}});
  // The two paths share no output or input, so the second can fail only through its own chain.
  Routing().UpdateState();
  EXPECT_TRUE(chained->Valid);
  EXPECT_FALSE(broken->Valid);
}

// The rules run from missing ends through same interface and output in a group to use by another
// path. With 99 and 98 both missing, the output is reported because it is looked up first.
TEST_F(RoutingChecks, CheckLinkGivesTheFirstBrokenRuleWithItsMessage) {
  AddGroup(1, "G1", {3});
  AddGroup(2, "G5", {5});
  CVR_VideoPath* p1 = AddPath(1, "P1", 1, {{1, 7}});
  Routing().UpdateState();
  // Only valid groups and paths count as users, so the cases about P1 would not be refused without
  // this.
  ASSERT_TRUE(p1->Valid);
  struct TCase {
    int32_t Output;
    int32_t Input;
    LinkCheckResult Result;
    const char* Text;
  } cases[] = {
      {99, 7, LinkCheckResult::OutputMissing, "Video output 99 does not exist!"},
      {2, 98, LinkCheckResult::InputMissing, "Video intput 98 does not exist!"},
      {99, 98, LinkCheckResult::OutputMissing, "Video output 99 does not exist!"},
      {4, 8, LinkCheckResult::SameInterface,
       "Video output 4 (Mon 4) and video input 8 (Cam 8) cannot belong to the same interface!"},
      {5, 11, LinkCheckResult::OutputInGroup,
       "Video output 5 (Mon 5) is already used by remote monitor group G5!"},
      {1, 8, LinkCheckResult::OutputInOtherPath, "Video output 1 (Out 1) is already used by another video path (P1)!"},
      {2, 7, LinkCheckResult::InputInOtherPath, "Video input 7 (Cam 7) is already used by another video path (P1)!"},
      {2, 8, LinkCheckResult::Ok, nullptr},
  };
  // A case without text is one that must pass silently; the others must show exactly one error
  // with an OK button.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Output) + "->" + std::to_string(c.Input));
    EXPECT_EQ(Check(c.Output, c.Input), c.Result);
    // A new instance for each case keeps the message count below from including earlier cases.
    TScriptedDialogServices dialogs;
    if (c.Text != nullptr) dialogs.ExpectMessage("TaviSet", c.Text, 1);
    TVideoInput* input = nullptr;
    TVideoOutput* output = nullptr;
    EXPECT_EQ(CheckVideoLink({0, c.Output, c.Input}, Paths(), nullptr, input, output), c.Text == nullptr);
    // The output is handed back even when the link is refused, and is null for the unknown 99.
    EXPECT_EQ(output, Model().VideoOutputs().Find(c.Output));
    // When the output is missing the test makes no demand on the input, since that check ends
    // first.
    if (c.Result != LinkCheckResult::OutputMissing) {
      EXPECT_EQ(input, Model().VideoInputs().Find(c.Input));
    }
    if (c.Text != nullptr) {
      ASSERT_EQ(dialogs.Messages().size(), 1u);
      EXPECT_EQ(dialogs.Messages()[0].Type, TMessageType::Error);
      EXPECT_EQ(dialogs.Messages()[0].Buttons, ButtonOk);
    }
    EXPECT_EQ(dialogs.Problems(), "");
  }
}

TEST_F(RoutingChecks, LinksOfTheEditedPathAreNotComparedWithEachOther) {
  AddGroup(1, "G1", {3});
  CVR_VideoPath* p1 = AddPath(1, "P1", 1, {{1, 7}});
  Routing().UpdateState();
  ASSERT_TRUE(p1->Valid);
  // The same link is judged twice: as part of the edited path it does not clash with itself, as a
  // new link it clashes with P1.
  EXPECT_EQ(Check(1, 7, p1), LinkCheckResult::Ok);
  EXPECT_EQ(Check(1, 7, nullptr), LinkCheckResult::OutputInOtherPath);
  EXPECT_EQ(m_found.Path, p1);
}

// Both paths end at input 7 but start at different outputs, so the input is the clash. The earlier
// path wins, and once it is gone the later one passes unchanged.
TEST_F(RoutingChecks, OnlyPathsMadeValidEarlierInThePassCountAsOthers) {
  AddGroup(1, "G1", {3});
  CVR_VideoPath* first = AddPath(1, "First", 1, {{1, 7}});
  CVR_VideoPath* second = AddPath(2, "Second", 1, {{2, 7}});
  Routing().UpdateState();
  EXPECT_TRUE(first->Valid);
  EXPECT_FALSE(second->Valid);
  Paths().Remove(first);
  Routing().UpdateState();
  EXPECT_TRUE(second->Valid);
}

TEST_F(RoutingChecks, ActivityFollowsOutputsInputsAndTheirInterfaces) {
  CVR_MonitorGroup* group = AddGroup(1, "G1", {3, 4});
  CVR_VideoPath* path = AddPath(1, "P1", 1, {{1, 7}});
  Routing().UpdateState();
  EXPECT_TRUE(group->Active);
  EXPECT_TRUE(path->Active);

  // One active output is enough for the group; the path needs its group active.
  Model().VideoOutputs().Find(3)->SetEnabled(false);
  // Output 4 is still on, so the group stays active.
  Routing().UpdateState();
  EXPECT_TRUE(group->Active);
  Model().VideoOutputs().Find(4)->SetEnabled(false);
  Routing().UpdateState();
  // Disabling affects activity only; validity depends on how the routing is built, not on what is
  // switched on.
  EXPECT_TRUE(group->Valid);
  EXPECT_FALSE(group->Active);
  EXPECT_TRUE(path->Valid);
  EXPECT_FALSE(path->Active);
  // Both are switched on again so that the next step shows the effect of the interface alone.
  Model().VideoOutputs().Find(3)->SetEnabled(true);
  Model().VideoOutputs().Find(4)->SetEnabled(true);

  // A disabled interface takes its outputs and inputs with it.
  B->SetEnabled(false);
  Routing().UpdateState();
  // The output itself is enabled here; its interface makes it inactive.
  EXPECT_FALSE(RoutingResourceActive(Model().VideoOutputs().Find(3)));
  EXPECT_FALSE(group->Active);
  EXPECT_FALSE(path->Active);
  B->SetEnabled(true);

  // Each end of each link counts: the source output, then the input.
  A->SetEnabled(false);
  Routing().UpdateState();
  // The group lies on B and is untouched by A, but the path starts at output 1 on A.
  EXPECT_TRUE(group->Active);
  EXPECT_FALSE(path->Active);
  A->SetEnabled(true);
  Model().VideoInputs().Find(7)->SetEnabled(false);
  Routing().UpdateState();
  EXPECT_FALSE(path->Active);
}

// Outputs 3 and 5 are both enabled, so only the split over two interfaces keeps the group from
// being active.
TEST_F(RoutingChecks, InvalidObjectsAreNeverActive) {
  CVR_MonitorGroup* group = AddGroup(1, "G1", {3, 5});
  Routing().UpdateState();
  EXPECT_FALSE(group->Valid);
  EXPECT_FALSE(group->Active);
}

// At most one of the two pointers is set. The other is cleared by the call, so values from an
// earlier search do not linger.
TEST_F(RoutingChecks, FirstProblemIsAnInvalidGroupThenAnInvalidPathThenAnInactiveGroup) {
  CVR_MonitorGroup* group = nullptr;
  CVR_VideoPath* path = nullptr;
  CVR_MonitorGroup* good = AddGroup(1, "Good", {3});
  CVR_VideoPath* valid = AddPath(1, "Valid", 1, {{1, 7}});
  Routing().UpdateState();
  EXPECT_FALSE(Routing().FindFirstProblem(group, path));
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(path, nullptr);

  // An inactive path, then an inactive group before it.
  Model().VideoInputs().Find(7)->SetEnabled(false);
  Routing().UpdateState();
  EXPECT_TRUE(Routing().FindFirstProblem(group, path));
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(path, valid);
  Model().VideoOutputs().Find(3)->SetEnabled(false);
  Routing().UpdateState();
  EXPECT_TRUE(Routing().FindFirstProblem(group, path));
  // The path is inactive as well, since its input is still off, but the group is reported first.
  EXPECT_EQ(group, good);
  EXPECT_EQ(path, nullptr);

  // An invalid path comes before the inactive group, an invalid group before both.
  CVR_VideoPath* invalid = AddPath(2, "Invalid", 7, {{2, 8}});
  Routing().UpdateState();
  EXPECT_TRUE(Routing().FindFirstProblem(group, path));
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(path, invalid);
  // A group without outputs is invalid. It is reported ahead of "Good" although its name sorts
  // last, so the kind of problem outranks the name.
  CVR_MonitorGroup* broken = AddGroup(2, "Zed", {});
  Routing().UpdateState();
  EXPECT_TRUE(Routing().FindFirstProblem(group, path));
  EXPECT_EQ(group, broken);
  EXPECT_EQ(path, nullptr);
}

TEST_F(RoutingChecks, QueriesFindOnlyValidObjects) {
  CVR_MonitorGroup* group = AddGroup(1, "G1", {3});
  CVR_VideoPath* path = AddPath(1, "P1", 1, {{1, 7}});
  // These look only at the stored IDs and work before any update, while the searches for valid
  // objects below find nothing until the flags are set.
  EXPECT_TRUE(group->HasOutput(3));
  EXPECT_FALSE(group->HasOutput(4));
  EXPECT_TRUE(path->VideoLinks.UsesOutput(1));
  EXPECT_TRUE(path->VideoLinks.UsesInput(7));
  // The number 1 is used as an output in this link, and the two sides are kept apart.
  EXPECT_FALSE(path->VideoLinks.UsesInput(1));
  EXPECT_EQ(Groups().FindValidGroupWithOutput(3), nullptr);
  EXPECT_EQ(Paths().FindValidPathOfGroup(1), nullptr);
  Routing().UpdateState();
  EXPECT_EQ(Groups().FindValidGroupWithOutput(3), group);
  EXPECT_EQ(Paths().FindValidPathOfGroup(1), path);
  EXPECT_EQ(Paths().FindOtherValidPathWithInput(7, nullptr), path);
  // The path given is left out of the search, so its own input does not count as taken.
  EXPECT_EQ(Paths().FindOtherValidPathWithInput(7, path), nullptr);
}

}  // namespace
