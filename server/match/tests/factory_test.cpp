// Templates from saved nodes and from actions, and template lists.
#include <gtest/gtest.h>

#include <string>

#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_action_list.h"
#include "server/match/match_factory.h"
#include "server/match/match_type_table.h"
#include "server/match/param_match_action.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

// Writes the three values a node needs before any template can be built from it: type id, delay
// and name. Tests add parameters on top.
void WriteBase(TQsmRegNode& node, int32_t type_id) {
    node.WriteInt("@@", type_id);
    node.WriteInt("@!", 0);
    node.WriteString("@", "");
}

// Gives a borrowed pointer that is valid only as long as match holds the template, and null if the
// template is of another class, such as a foreign one.
CParamMatchAction* Own(const Ref<CMatchAction>& match) { return dynamic_cast<CParamMatchAction*>(match.get()); }

}  // namespace

TEST(MatchFactory, BaseValuesAreRequiredAndTheTypeMustHaveAClass) {
    struct Case {
        const char* what;
        bool type, delay, name;
        int32_t type_id;
        bool built;
    } cases[] = {
        {"complete", true, true, true, 100, true},
        {"no @@", false, true, true, 100, false},
        {"no @!", true, false, true, 100, false},
        {"no @", true, true, false, 100, false},
        {"no class for 99", true, true, true, 99, false},
        {"no class for 0", true, true, true, 0, false},
        {"negative", true, true, true, -100, false},
        {"above the catalogue", true, true, true, 739, false},
        {"recording product without its text", true, true, true, 4096, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, so a value left out on purpose is really absent and not left
        // over from the case before.
        auto tree = NewTree();
        TQsmRegNode& node = tree->Root();
        if (c.type) node.WriteInt("@@", c.type_id);
        if (c.delay) node.WriteInt("@!", 250);
        if (c.name) node.WriteString("@", "my name");
        auto match = Hold(CreateMatchActionFromSetup(node));
        // The check does not abort, so one wrong case does not hide the others; the values are
        // read only when a template was built.
        EXPECT_EQ(match != nullptr, c.built) << c.what;
        if (match != nullptr) {
            EXPECT_EQ(match->GetName(), "my name");
            EXPECT_EQ(match->GetDelay(), 250);
        }
    }
}

TEST(MatchFactory, ParameterValuesAndFlagsFollowTheirKinds) {
    auto tree = NewTree();
    TQsmRegNode& node = tree->Root();
    WriteBase(node, 100);
    node.WriteInt64("VideoInput", (int64_t{1} << 32) + 5);  // int64 accepted, cut to 32 bits
    node.WriteBool(".VideoInput", true);
    node.WriteInt("VideoOutput", 7);
    node.WriteInt(".VideoOutput", 1);  // a flag must be a bool
    node.WriteString("SwitchMode", "1");  // a number must not be a text
    node.WriteBool(".SwitchMode", true);
    auto match = Hold(CreateMatchActionFromSetup(node));
    CParamMatchAction* own = Own(match);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->GetActionName(), "CrossSwitch");
    // The stored number is 2^32 + 5, of which the low 32 bits leave 5.
    EXPECT_EQ(own->Value(0).Number, 5);
    EXPECT_TRUE(own->IsFixed(0));
    EXPECT_EQ(own->Value(1).Number, 7);
    // The value 7 is taken although its flag is not: an integer 1 does not count as true, so the
    // parameter stays open.
    EXPECT_FALSE(own->IsFixed(1));
    EXPECT_EQ(own->Value(2).Number, 0);
    // The flag was written as a proper bool, yet it stays clear because the value itself had the
    // wrong kind. A mistyped value thus leaves the parameter open instead of fixing it to 0.
    EXPECT_FALSE(own->IsFixed(2));

    // Only the input is fixed, to 5. The first action differs in output and mode and still
    // matches, the second has the right output but input 6, and the third has input 5 but is of
    // another type.
    auto on_five = Hold(new CActCrossSwitch(5, 9, 1));
    auto on_six = Hold(new CActCrossSwitch(6, 7, 0));
    auto other = Hold(new CActCrossSwitchWithAlarm(5, 7));
    EXPECT_TRUE(match->Match(on_five.get()));
    EXPECT_FALSE(match->Match(on_six.get()));
    EXPECT_FALSE(match->Match(other.get()));
    // input fixed to 5, output and mode from a trigger of the same type
    auto built = Hold(match->CreateAction(on_six.get()));
    auto* cross = dynamic_cast<CActCrossSwitch*>(built.get());
    ASSERT_NE(cross, nullptr);
    // The trigger carries input 6, so this 5 can only come from the fixed template value.
    EXPECT_EQ(cross->VideoInput(), 5);
    EXPECT_EQ(cross->VideoOutput(), 7);
    EXPECT_EQ(cross->SwitchMode(), 0);
}

TEST(MatchFactory, LongTextsComeBackCutAndTextsCompareWithoutCase) {
    auto tree = NewTree();
    TQsmRegNode& node = tree->Root();
    WriteBase(node, 81);  // UserLogin(Port, User1, User2, Host)
    node.WriteString("User1", std::string(1500, 'u'));
    node.WriteBool(".User1", true);
    auto match = Hold(CreateMatchActionFromSetup(node));
    ASSERT_NE(Own(match), nullptr);
    // User1 has index 1 because Port comes first. Of the 1500 characters written, 1023 are kept.
    EXPECT_EQ(Own(match)->Value(1).Text, std::string(1023, 'u'));

    auto login = Hold(new CActUserLogin(1, "Operator", "", "host"));
    auto exact = Hold(CreateMatchActionFromAction(*login));
    // User and host differ from the template in case only, while the next action has one character
    // more, so a common beginning is not enough for a match.
    auto other_case = Hold(new CActUserLogin(1, "oPERATOR", "", "HOST"));
    auto other_user = Hold(new CActUserLogin(1, "Operator2", "", "host"));
    EXPECT_TRUE(exact->Match(other_case.get()));
    EXPECT_FALSE(exact->Match(other_user.get()));
}

TEST(MatchFactory, TemplateFromAnActionStandsForExactlyThatAction) {
    auto action = Hold(new CActCrossSwitch(5, 7, 1));
    auto match = Hold(CreateMatchActionFromAction(*action));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetName(), "");
    EXPECT_EQ(match->GetDelay(), 0);
    auto same = Hold(new CActCrossSwitch(5, 7, 1));
    auto other_mode = Hold(new CActCrossSwitch(5, 7, 0));
    EXPECT_TRUE(match->Match(same.get()));
    EXPECT_FALSE(match->Match(other_mode.get()));
    action.reset();  // the template keeps its own copy
    auto probe = Hold(new CActGetterProbe());
    // All parameters are fixed in a template made from an action, so mode 1 must survive a missing
    // trigger, a CrossSwitch with mode 0 and a trigger of another type.
    for (CAction* trigger : {static_cast<CAction*>(nullptr), static_cast<CAction*>(other_mode.get()), static_cast<CAction*>(probe.get())}) {
        auto built = Hold(match->CreateAction(trigger));
        auto* cross = dynamic_cast<CActCrossSwitch*>(built.get());
        ASSERT_NE(cross, nullptr);
        EXPECT_EQ(cross->VideoInput(), 5);
        EXPECT_EQ(cross->VideoOutput(), 7);
        EXPECT_EQ(cross->SwitchMode(), 1);
    }
    auto tree = NewTree();
    match->Save(tree->Root());
    // Starts with a text that is not empty, so the check below proves that the empty name was
    // really read and not just left in place.
    std::string name = "x";
    EXPECT_TRUE(tree->Root().ReadString("@", name, 100));
    EXPECT_EQ(name, "");
    // Starts false for the same reason: only a flag that was saved as true can change it.
    bool fixed = false;
    EXPECT_TRUE(tree->Root().ReadBool(".SwitchMode", fixed));
    EXPECT_TRUE(fixed);

    auto started = Hold(new CActSystemStarted());
    auto any_start = Hold(CreateMatchActionFromAction(*started));
    auto later = Hold(new CActSystemStarted());
    EXPECT_TRUE(any_start->Match(later.get()));

    // An action whose type id has no template class gives null, just as a saved node with such an
    // id does.
    for (int32_t id : {0, -3, 739, 4095}) {
        auto odd = Hold(new CActGetterProbe(id));
        EXPECT_EQ(CreateMatchActionFromAction(*odd), nullptr) << id;
    }
}

TEST(MatchFactory, ATriggerOfAnotherTypeFillsOnlyWhatItsGettersGive) {
    // CrossSwitch with input fixed: output from GetVideoOutput, mode stays the template's
    auto action = Hold(new CActCrossSwitch(5, 0, 2));
    auto match = Hold(CreateMatchActionFromAction(*action));
    // The template starts with every parameter fixed, so output and mode have to be opened by
    // hand; the input at index 0 stays fixed.
    Own(match)->SetFixed(1, false);
    Own(match)->SetFixed(2, false);
    auto probe = Hold(new CActGetterProbe());
    auto built = Hold(match->CreateAction(probe.get()));
    auto* cross = dynamic_cast<CActCrossSwitch*>(built.get());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->VideoInput(), 5);
    // The template holds output 0, so the probe's number shows that its getter was asked.
    EXPECT_EQ(cross->VideoOutput(), kProbeVideoOutput);
    EXPECT_EQ(cross->SwitchMode(), 2);

    // VideoThresholdValue: all six int32 values take GetValue, Internal2 stays
    auto threshold = Hold(NewMatchTemplateOfType(573));
    // Index 2 is Internal2. It is set to 99 because a parameter that no getter fills would
    // otherwise show its default and could not be told from one that was reset.
    threshold->Value(2).Number = 99;
    auto value = Hold(threshold->CreateAction(probe.get()));
    auto* tv = dynamic_cast<CActVideoThresholdValue*>(value.get());
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(tv->Client(), kProbeUserId);
    EXPECT_EQ(tv->Internal2(), 99);
    for (int32_t v : {tv->Internal1(), tv->Threshold(), tv->MinThreshold(), tv->AVGThreshold(), tv->SecondsSinceStart(),
                      tv->NumberOfMeasures()}) {
        EXPECT_EQ(v, kProbeValue);
    }
    // VideoThresholdRequest takes its VideoInput through GetValue
    auto request = Hold(Hold(NewMatchTemplateOfType(572))->CreateAction(probe.get()));
    auto* tr = dynamic_cast<CActVideoThresholdRequest*>(request.get());
    ASSERT_NE(tr, nullptr);
    // The name suggests the video input getter, but the number must be the one from GetValue,
    // which the probe answers differently for each getter it is checked on.
    EXPECT_EQ(tr->VideoInput(), kProbeValue);
}

TEST(MatchActionList, LoadsUpToTheFirstGapAndSkipsWhatCannotBeBuilt) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> children;  // name, type id
        int32_t count;
    } cases[] = {
        {"1 2 3, 2 unknown", {{"1", 100}, {"2", 99}, {"3", 102}}, 2},
        {"1 and 3", {{"1", 100}, {"3", 102}}, 1},
        {"none", {}, 0},
        {"starts at 2", {{"2", 100}}, 0},
    };
    // Children are read as 1, 2, 3 and so on until a name is missing. An unknown type at 2 is
    // skipped and 3 still loads, giving two, whereas a missing 2 ends the reading after one. A
    // list that starts at 2 stays empty.
    for (const Case& c : cases) {
        auto tree = NewTree();
        for (const auto& [name, type_id] : c.children) WriteBase(*tree->Root().OpenKey(name, true), type_id);
        CMatchActionList list;
        list.Load(&tree->Root());
        EXPECT_EQ(list.Count(), c.count) << c.what;
    }
    CMatchActionList list;
    // A null node is allowed and leaves the list empty.
    list.Load(nullptr);
    EXPECT_EQ(list.Count(), 0);
    auto action = Hold(new CActCrossSwitch(1, 2, 3));
    EXPECT_FALSE(list.AnyMatches(action.get()));
    // The list takes over the reference, so the holder has to give it up; otherwise both would
    // release it. The null added next is ignored and does not count.
    list.Add(Hold(NewMatchTemplateOfType(100)).release());
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 1);
    // The added template has no fixed parameter, so it accepts any CrossSwitch. A null action
    // still matches nothing.
    EXPECT_TRUE(list.AnyMatches(action.get()));
    EXPECT_FALSE(list.AnyMatches(nullptr));

    auto tree = NewTree();
    // Child 1 exists before saving and lacks the base values, so it could not load as it is. After
    // Save it must read back as the first template.
    tree->Root().OpenKey("1", true)->WriteInt("stale", 1);
    list.Add(NewMatchTemplateOfType(102));
    list.Save(&tree->Root());
    CMatchActionList back;
    back.Load(&tree->Root());
    ASSERT_EQ(back.Count(), 2);
    std::vector<int32_t> ids;
    back.ForEachTemplate([&](CMatchAction* m) { ids.push_back(m->GetTypeId()); });
    // The order of the list survives, since the position decides the child's name.
    EXPECT_EQ(ids, (std::vector<int32_t>{100, 102}));
}
