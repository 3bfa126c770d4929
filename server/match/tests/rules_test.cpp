// Named actions, mapping rules with their iterator, and the dispatch flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/actions/actions.h"
#include "server/match/dispatch_flags.h"
#include "server/match/mapping_rules.h"
#include "server/match/match_factory.h"
#include "server/match/match_type_table.h"
#include "server/match/named_actions.h"
#include "server/match/param_match_action.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

// Writes the saved form of the template that stands for action into node.
void SaveAction(TQsmRegNode& node, CAction* action, int32_t delay = 0) {
    auto match = Hold(CreateMatchActionFromAction(*action));
    match->SetDelay(delay);
    match->Save(node);
    Hold(action);
}

// A named action "name" for action in child of "NamedActions".
void AddNamed(TQsmRegNode& named, const char* child, const char* name, CAction* action) {
    TQsmRegNode& node = *named.OpenKey(child, true);
    node.WriteString("@@@", name);
    SaveAction(node, action);
}

// A template of ActionByName naming name, with its flag clear.
void SaveByName(TQsmRegNode& node, const char* name) {
    node.WriteInt("@@", 77);
    node.WriteInt("@!", 0);
    node.WriteString("@", "");
    node.WriteString("ActionName", name);
}

// The type ids of the templates that the rules give for trigger.
std::vector<int32_t> Follow(TMappingRuleList& rules, CAction* trigger) {
    std::vector<int32_t> ids;
    TMappingRuleListIterator it(rules, trigger);
    while (CMatchAction* match = it.Next()) ids.push_back(match->GetTypeId());
    return ids;
}

TActionDispatchInfo Flags(int32_t type_id) { return *DispatchInfoOfType(type_id); }

bool AllClear(const TActionDispatchInfo& f) { return !f.ToEventHandler && !f.ToAlarmHandler && !f.ToMappingRules; }

}  // namespace

TEST(NamedActions, FoundByNameInAnyCaseWithSwitchesDefaultingToTrue) {
    auto tree = NewTree();
    TQsmRegNode& named = *tree->Root().OpenKey("NamedActions", true);
    AddNamed(named, "first", "Gate Open", new CActOpenContact(4));
    AddNamed(named, "second", "gate OPEN", new CActCloseContact(5));  // same name: never found
    AddNamed(named, "third", "Unknown", new CActOpenContact(6));
    named.OpenKey("third", true)->WriteInt("@@", 99);  // no template class
    TQsmRegNode& no_name = *named.OpenKey("fourth", true);
    SaveAction(no_name, new CActOpenContact(7));
    TQsmRegNode& switches = *named.OpenKey("fifth", true);
    switches.WriteString("@@@", "Quiet");
    SaveAction(switches, new CActCloseContact(8));
    switches.WriteBool("@LogIntoDB", false);
    switches.WriteInt("@InformUser", 0);  // not a bool: stays true

    TNamedActionList list;
    list.Load(&named);
    ASSERT_EQ(list.Count(), 3);
    for (const char* name : {"gate open", "GATE OPEN", "Gate Open"}) {
        CMatchAction* match = list.FindTemplateByName(name);
        ASSERT_NE(match, nullptr) << name;
        EXPECT_EQ(match->GetTypeId(), 211) << "the first in list order";
    }
    EXPECT_EQ(list.FindByName("Unknown"), nullptr);
    EXPECT_EQ(list.FindTemplateByName("nothing"), nullptr);
    bool db = false, user = false, com = false;
    list.FindByName("gate open")->GetSwitches(db, user, com);
    EXPECT_TRUE(db && user && com);
    list.FindByName("quiet")->GetSwitches(db, user, com);
    EXPECT_FALSE(db);
    EXPECT_TRUE(user && com);

    // the produced action carries the template's values whatever its flags say
    auto* own = dynamic_cast<CParamMatchAction*>(list.FindTemplateByName("gate open"));
    own->SetFixed(0, false);
    auto built = Hold(own->CreateAction(nullptr));
    EXPECT_EQ(dynamic_cast<CActOpenContact*>(built.get())->GlobalContactID(), 4);

    auto out = NewTree();
    list.Save(out->Root().OpenKey("NamedActions", true));
    std::vector<std::string> children;
    ForEachChildNode(*out->Root().OpenKey("NamedActions"), [&](const TQsmRegNode& c) { children.push_back(c.Name()); });
    EXPECT_EQ(children, (std::vector<std::string>{"1", "2", "3"}));
    // children load in stored order: "fifth" (Quiet) became "1"
    bool log = true;
    EXPECT_TRUE(out->Root().OpenKey("NamedActions")->OpenKey("1")->ReadBool("@LogIntoDB", log));
    EXPECT_FALSE(log);
}

TEST(MappingRules, LoadStopsAtAGapAndRulesFireInOrder) {
    auto tree = NewTree();
    TQsmRegNode& rules_node = *tree->Root().OpenKey("MappingRules", true);
    // 1: InputContact 3 -> OpenContact, CloseContact (delay 500)
    TQsmRegNode& r1 = *rules_node.OpenKey("1", true);
    SaveAction(r1, new CActInputContact(3, true));
    SaveAction(*r1.OpenKey("Rules", true)->OpenKey("1", true), new CActOpenContact(1));
    SaveAction(*r1.OpenKey("Rules", true)->OpenKey("2", true), new CActCloseContact(2), 500);
    // 2: same trigger, no "Rules"
    SaveAction(*rules_node.OpenKey("2", true), new CActInputContact(3, true));
    // 3: same trigger again -> ClearVideoOutput; its unknown second template is skipped
    TQsmRegNode& r3 = *rules_node.OpenKey("3", true);
    SaveAction(r3, new CActInputContact(3, true));
    SaveAction(*r3.OpenKey("Rules", true)->OpenKey("1", true), new CActClearVideoOutput(9));
    r3.OpenKey("Rules", true)->OpenKey("2", true)->WriteInt("@@", 99);
    // 4: a trigger that cannot be built is skipped; 6: after the gap at 5, never loaded
    rules_node.OpenKey("4", true)->WriteInt("@@", 100);
    SaveAction(*rules_node.OpenKey("6", true), new CActInputContact(3, true));

    TMappingRuleList rules;
    rules.Load(&rules_node);
    EXPECT_EQ(rules.Count(), 3);
    auto hit = Hold(new CActInputContact(3, true));
    auto miss = Hold(new CActInputContact(3, false));
    EXPECT_EQ(Follow(rules, hit.get()), (std::vector<int32_t>{211, 210, 102}));
    EXPECT_TRUE(Follow(rules, miss.get()).empty());

    // the iterator holds the trigger, and a follow-up may walk the list in between
    TMappingRuleListIterator it(rules, hit.get());
    EXPECT_EQ(hit->RefCount(), 2);
    CMatchAction* first = it.Next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Follow(rules, hit.get()).size(), 3u);
    CMatchAction* second = it.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDelay(), 500);

    auto out = NewTree();
    rules.Save(out->Root().OpenKey("MappingRules", true));
    TMappingRuleList back;
    back.Load(out->Root().OpenKey("MappingRules"));
    EXPECT_EQ(Follow(back, hit.get()), (std::vector<int32_t>{211, 210, 102}));
    EXPECT_NE(out->Root().OpenKey("MappingRules")->OpenKey("2")->OpenKey("Rules"), nullptr);
}

TEST(MappingRules, TriggersNamingANamedActionFireForWhatItStandsFor) {
    auto tree = NewTree();
    TQsmRegNode& named_node = *tree->Root().OpenKey("NamedActions", true);
    AddNamed(named_node, "1", "Door", new CActOpenContact(4));
    TQsmRegNode& rules_node = *tree->Root().OpenKey("MappingRules", true);
    TQsmRegNode& r1 = *rules_node.OpenKey("1", true);
    SaveByName(r1, "DOOR");
    SaveAction(*r1.OpenKey("Rules", true)->OpenKey("1", true), new CActCrossSwitch(1, 2, 0));

    TNamedActionList named;
    named.Load(&named_node);
    TMappingRuleList rules;
    rules.Load(&rules_node);
    auto door = Hold(new CActOpenContact(4));
    EXPECT_TRUE(Follow(rules, door.get()).empty()) << "unresolved: only ActionByName matches";
    rules.ResolveNamedActions(named);
    EXPECT_EQ(Follow(rules, door.get()), (std::vector<int32_t>{100}));
    auto other_door = Hold(new CActOpenContact(5));
    EXPECT_TRUE(Follow(rules, other_door.get()).empty());

    TNamedActionList none;
    TMappingRuleList fresh;
    fresh.Load(&rules_node);
    fresh.ResolveNamedActions(none);
    EXPECT_TRUE(Follow(fresh, door.get()).empty()) << "a named action that is gone leaves it unresolved";
}

TEST(DispatchFlags, ComputedFromTheListsOfTheAppliedSetup) {
    UpdateDispatchFlags(TDispatchFlagSources{});
    for (int32_t id = 1; id <= 738; ++id) {
        if (DispatchInfoOfType(id) == nullptr) continue;
        const TActionDispatchInfo f = Flags(id);
        if (id == 300) {
            EXPECT_TRUE(f.ToEventHandler && f.ToAlarmHandler && !f.ToMappingRules);
        } else {
            EXPECT_TRUE(AllClear(f)) << id;
        }
    }
    EXPECT_EQ(DispatchInfoOfType(0), nullptr);
    EXPECT_EQ(DispatchInfoOfType(4095), nullptr);
    EXPECT_EQ(DispatchInfoOfType(4096 + 25), DispatchInfoOfType(4096));
    EXPECT_EQ(DispatchInfoOfType(9200), DispatchInfoOfType(8192));
    EXPECT_NE(DispatchInfoOfType(4096), DispatchInfoOfType(8192));
    // the foreign families keep their records: their actions always reach everything
    for (int32_t family : {4096, 8192}) {
        const TActionDispatchInfo f = Flags(family);
        EXPECT_TRUE(f.ToEventHandler && f.ToAlarmHandler && f.ToMappingRules) << family;
    }
    auto action = Hold(new CActCrossSwitch(1, 2, 3));
    EXPECT_EQ(action->GetDispatchInfo(), Hold(NewMatchTemplateOfType(100))->GetDispatchInfo());

    auto tree = NewTree();
    TQsmRegNode& named_node = *tree->Root().OpenKey("NamedActions", true);
    AddNamed(named_node, "1", "Door", new CActOpenContact(4));
    TQsmRegNode& rules_node = *tree->Root().OpenKey("MappingRules", true);
    SaveAction(*rules_node.OpenKey("1", true), new CActCrossSwitch(1, 2, 0));
    SaveByName(*rules_node.OpenKey("2", true), "door");
    TNamedActionList named;
    named.Load(&named_node);
    TMappingRuleList rules;
    rules.Load(&rules_node);
    rules.ResolveNamedActions(named);

    CMatchActionList event_list, alarm_list, group_list;
    auto contact = Hold(NewMatchTemplateOfType(203));  // InputContact, any contact
    event_list.Add(contact.release());
    alarm_list.Add(NewMatchTemplateOfType(311));
    group_list.Add(NewMatchTemplateOfType(77));  // names a named action: sets ActionByName's bytes
    TDispatchFlagSources setup;
    setup.EventLists = {&event_list};
    setup.AlarmLists = {&alarm_list, &group_list};
    setup.Rules = &rules;
    UpdateDispatchFlags(setup);
    EXPECT_TRUE(Flags(100).ToMappingRules);
    EXPECT_FALSE(Flags(102).ToMappingRules);
    EXPECT_TRUE(Flags(211).ToMappingRules) << "the named action's type";
    EXPECT_FALSE(Flags(77).ToMappingRules);
    EXPECT_TRUE(Flags(203).ToEventHandler);
    EXPECT_FALSE(Flags(203).ToAlarmHandler);
    EXPECT_TRUE(Flags(311).ToAlarmHandler);
    EXPECT_TRUE(Flags(77).ToAlarmHandler);
    EXPECT_TRUE(Flags(300).ToEventHandler && Flags(300).ToAlarmHandler);

    UpdateDispatchFlags(TDispatchFlagSources{});
    EXPECT_FALSE(Flags(100).ToMappingRules) << "a new setup without the rule";
    EXPECT_FALSE(Flags(203).ToEventHandler);
}
