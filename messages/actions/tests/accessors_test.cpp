// The generic accessors, class flags and per-type settings of every generated
// action class.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "messages/action_registry.h"
#include "messages/actions/action_samples.h"
#include "messages/actions/actions.h"
#include "messages/actions/tests/action_test_util.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

// Restores every settings record to its start values when a test ends.
class SettingsRecords : public ::testing::Test {
protected:
    // The records are static and shared by all tests of the program, so a change left behind would
    // reach whichever test runs next.
    void TearDown() override {
        for (int32_t i = 0; i < g_ActionTypeSettingsCount; ++i) {
            *g_ActionTypeSettings[i].LogInfo = TActionLogInfo{};
            *g_ActionTypeSettings[i].DispatchInfo = TActionDispatchInfo{};
        }
        // On is the start state of this switch, which TalliesOverAllTypes counts on.
        SetVSSetArmedConsumed(true);
    }
};

}  // namespace

// Counts each property over one sample action per type. A type whose flag changes shifts a total,
// so the numbers below must be updated together with a deliberate change.
TEST(ActionAccessors, TalliesOverAllTypes) {
    std::map<int32_t, int> kinds;
    int commands = 0, consumed = 0, special = 0, unless_interface = 0, video_output = 0, plain = 0;
    std::set<std::string> consumed_names;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        Owned<CAction> a(g_ActionSamples[i].MakeAction());
        int32_t kind = -1;
        // Every type must answer a resource kind; the start value -1 would otherwise be tallied as
        // a kind of its own.
        ASSERT_TRUE(a->GetResourceKind(kind)) << a->GetName();
        ++kinds[kind];
        // A bool adds 0 or 1, so each sum is the number of types that answer true.
        commands += a->IsCommand();
        if (a->IsConsumedByServer()) {
            ++consumed;
            consumed_names.insert(a->GetName());
        }
        special += a->NeedsSpecialRight();
        unless_interface += a->NeedsSpecialRightUnlessInterface();
        video_output += a->ChangesVideoOutput();
        plain += a->IsPlainSwitch();
    }
    EXPECT_EQ(g_ActionSampleCount, 258);
    // The counts add up to the 258 samples. Comparing whole maps also catches a kind that is not
    // listed, such as 9.
    const std::map<int32_t, int> want = {{1, 104}, {2, 12}, {3, 13}, {4, 3},   {5, 3},
                                         {6, 26},  {7, 52}, {8, 29}, {10, 16}};
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(commands, 159);
    // 35 and VSSetArmed, whose switch is on from the start
    EXPECT_EQ(consumed, 36);
    // Tells a missing VSSetArmed apart from some other type that dropped out of the 36.
    EXPECT_EQ(consumed_names.count("VSSetArmed"), 1u);
    EXPECT_EQ(special, 65);
    EXPECT_EQ(unless_interface, 11);
    EXPECT_EQ(video_output, 5);
    EXPECT_EQ(plain, 2);
}

TEST(ActionAccessors, SettersWriteWhatTheGettersRead) {
    using Getter = int32_t (CAction::*)();
    using Setter = void (CAction::*)(int32_t);
    // Member pointers let one loop run the same check on four getter and setter pairs, with
    // virtual dispatch still choosing the class's own version.
    const struct {
        Getter get;
        Setter set;
    } pairs[] = {
        {&CAction::GetVideoInput, &CAction::SetVideoInput},
        {&CAction::GetVideoOutput, &CAction::SetVideoOutput},
        {&CAction::GetOutputContact, &CAction::SetOutputContact},
        {&CAction::GetInputContact, &CAction::SetInputContact},
    };
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        for (const auto& pair : pairs) {
            // A new action for each pair, so that a value written through one setter cannot show
            // up in the check of the next.
            Owned<CAction> a(s.MakeAction());
            // sample values are never 0: a getter that answers 0 has no parameter
            const int32_t before = (a.get()->*pair.get)();
            (a.get()->*pair.set)(777);
            // A type without the parameter must ignore the write and go on answering 0; any other
            // type must give back 777.
            EXPECT_EQ((a.get()->*pair.get)(), before == 0 ? 0 : 777) << s.Name;
            // the setter changed nothing else on the wire than that parameter
            Owned<CAction> fresh(s.MakeAction());
            std::string why;
            // Where the getter answered 0, the write must have had no effect at all, so the action
            // is compared with an untouched sample. For the other types the value read back is the
            // check.
            if (before == 0) {
                EXPECT_TRUE(s.SameAction(fresh.get(), a.get(), false, why)) << s.Name << " " << why;
            }
        }
    }
}

TEST(ActionAccessors, ParametersTheGettersReturn) {
    // Three different arguments show which one each getter returns: 12 is the video input, 3 the
    // video output.
    Owned<CActCrossSwitch> cross(new CActCrossSwitch(12, 3, 0));
    EXPECT_STREQ(cross->GetName(), "CrossSwitch");
    EXPECT_EQ(cross->GetVideoInput(), 12);
    EXPECT_EQ(cross->GetVideoOutput(), 3);
    cross->SetVideoOutput(7);
    EXPECT_EQ(cross->GetVideoOutput(), 7);
    // The text form shows that the setter changed the value that gets encoded: 3 became 7 and its
    // neighbours stayed.
    EXPECT_EQ(EncodeText(cross.get()).Text(), "CrossSwitch(12,7,0)");
    // CrossSwitch has no output contact, so the 9 is dropped and the getter still answers 0.
    cross->SetOutputContact(9);
    EXPECT_EQ(cross->GetOutputContact(), 0);
    EXPECT_TRUE(cross->IsPlainSwitch());
    Owned<CAtyCrossSwitch> activity(new CAtyCrossSwitch(1, 2, 0));
    EXPECT_STREQ(activity->GetName(), "@CrossSwitch");

    // Here the 64-bit id comes first and the video input second, so the getters cannot simply go
    // by position.
    Owned<CActMDaskLockCamera> lock(new CActMDaskLockCamera(55, 4));
    EXPECT_STREQ(lock->GetName(), "MDaskLockCamera");
    EXPECT_EQ(lock->GetVideoInput(), 4);
    EXPECT_EQ(lock->GetID64(), 55);

    Owned<CAction> threshold(nullptr);
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        // The sample is picked by its id, so this test needs no constructor arguments for the
        // type.
        if (g_ActionSamples[i].TypeId == 572) threshold.reset(g_ActionSamples[i].MakeAction());
    }
    // Stops the test here if the samples lack id 572, before the null pointer is used.
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->GetVideoInput(), 0);  // carries one, but answers none
    EXPECT_NE(threshold->GetValue(), 0);
    EXPECT_NE(threshold->GetID64(), 0);

    // the text getter returns the action's own string
    Owned<CActInformUser> inform(new CActInformUser(1, "from", 42, "to", "hello"));
    EXPECT_STREQ(inform->GetText(), "hello");
    EXPECT_EQ(inform->GetID64(), 42);
    EXPECT_EQ(inform->GetDataBlock(), nullptr);
    EXPECT_TRUE(inform->IsConsumedByServer());

    // the four "MSG" types give their own record; writes through it change that action only
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        Owned<CAction> a(s.MakeAction());
        Owned<CAction> b(s.MakeAction());
        // The length test comes first because size() is unsigned: for a name shorter than three
        // characters the subtraction would wrap around and substr would throw.
        const bool msg = std::string(s.Name).size() > 3 && std::string(s.Name).substr(std::string(s.Name).size() - 3) == "MSG";
        EXPECT_EQ(a->GetDataBlock() != nullptr, msg) << s.Name;
        if (!msg) continue;
        a->GetDataBlock()->AlarmID = 4711;
        EXPECT_EQ(a->GetDataBlock()->AlarmID, 4711);
        // The second action was built from the same sample, so a record shared between the two
        // would show 4711 here as well.
        EXPECT_NE(b->GetDataBlock()->AlarmID, 4711);
        EXPECT_NE(a->GetDataBlock(), b->GetDataBlock());
    }
}

TEST(ActionAccessors, EventAndAlarmReferences) {
    const struct {
        int32_t type_id;
        int32_t event_type;  // expected nonzero answers (1) or zero (0)
        int32_t event_id;
        int32_t alarm_type;
        int32_t alarm_id;
    } cases[] = {
        {50, 1, 0, 0, 0},   {52, 0, 1, 0, 0},  {58, 1, 1, 0, 0},  {221, 0, 0, 1, 0},
        {310, 0, 0, 1, 0},  {312, 0, 0, 0, 1}, {342, 0, 0, 0, 1}, {331, 0, 0, 0, 1},
        {350, 0, 0, 1, 1},  {100, 0, 0, 0, 0}, {81, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Reset for every case, so that an id without a sample stops at the assertion instead of
        // reusing the sample of the case before.
        const TActionSample* s = nullptr;
        for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
            if (g_ActionSamples[i].TypeId == c.type_id) s = &g_ActionSamples[i];
        }
        ASSERT_NE(s, nullptr) << c.type_id;
        Owned<CAction> a(s->MakeAction());
        // Only zero or nonzero is compared, which keeps the table free of sample values. Type 58
        // must answer both event getters, type 350 both alarm getters, types 100 and 81 none of
        // the four.
        EXPECT_EQ(a->GetEventTypeID() != 0, c.event_type == 1) << s->Name;
        EXPECT_EQ(a->GetEventID() != 0, c.event_id == 1) << s->Name;
        EXPECT_EQ(a->GetAlarmTypeID() != 0, c.alarm_type == 1) << s->Name;
        EXPECT_EQ(a->GetAlarmID() != 0, c.alarm_id == 1) << s->Name;
        EXPECT_EQ(a->GetInt32Reserved(), 0);
        EXPECT_EQ(a->GetInt64Reserved(), 0);
    }
}

TEST_F(SettingsRecords, VSSetArmedFollowsTheSwitch) {
    Owned<CActVSSetArmed> armed(new CActVSSetArmed(3, true));
    EXPECT_TRUE(armed->IsConsumedByServer());
    // The switch acts on an action that already exists: the same object changes its answer, so the
    // class asks the switch at each call.
    SetVSSetArmedConsumed(false);
    EXPECT_FALSE(armed->IsConsumedByServer());
    SetVSSetArmedConsumed(true);
    EXPECT_TRUE(armed->IsConsumedByServer());
}

TEST_F(SettingsRecords, LogSettingsPerType) {
    Owned<CActCrossSwitch> cross(new CActCrossSwitch(1, 2, 0));
    Owned<CActCrossSwitch> other(new CActCrossSwitch(3, 4, 0));
    Owned<CActClearVideoOutput> clear(new CActClearVideoOutput(2));
    // Expects the untouched start values, all three true; TearDown puts them back after each test
    // of this fixture.
    TActionLogInfo info = cross->GetLogInfo();
    EXPECT_TRUE(info.DB && info.User && info.Com);

    SetActionLogInfo(CActCrossSwitch::TypeId, TActionLogInfo{false, true, true});
    // Read through an action other than the one asked before, which shows that the settings belong
    // to the type and not to the object.
    info = other->GetLogInfo();
    EXPECT_FALSE(info.DB);
    EXPECT_TRUE(info.User);
    EXPECT_TRUE(info.Com);
    // 100 is the id of CrossSwitch, so the lookup by id must reach the record that was just
    // written.
    EXPECT_FALSE(GetActionTypeLogInfo(100).DB);
    info = clear->GetLogInfo();
    EXPECT_TRUE(info.DB && info.User && info.Com);

    // ids that are no generated type change nothing
    SetActionLogInfo(99, TActionLogInfo{false, false, false});
    // The last id before the range that starts at 4096, so it is still looked up among the
    // generated types and not found.
    SetActionLogInfo(4095, TActionLogInfo{false, false, false});
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        Owned<CAction> a(g_ActionSamples[i].MakeAction());
        info = a->GetLogInfo();
        // Type 100 alone may have DB off. The sweep also shows that id 99 did not fall through to
        // its neighbour 100, which would have lost User and Com too.
        EXPECT_EQ(info.DB, a->GetTypeId() != 100) << a->GetName();
        EXPECT_TRUE(info.User && info.Com) << a->GetName();
    }
}

TEST_F(SettingsRecords, DispatchSettingsAndTheirRecomputation) {
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        Owned<CAction> a(g_ActionSamples[i].MakeAction());
        TActionDispatchInfo* info = a->GetDispatchInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->ToEventHandler && info->ToAlarmHandler && info->ToMappingRules) << a->GetName();
        // The addresses are compared, not the contents: the action and the lookup by id must hand
        // out the same record.
        EXPECT_EQ(info, GetActionDispatchInfo(a->GetTypeId())) << a->GetName();
    }
    Owned<CActCrossSwitch> one(new CActCrossSwitch(1, 2, 0));
    Owned<CActCrossSwitch> two(new CActCrossSwitch(5, 6, 0));
    EXPECT_EQ(one->GetDispatchInfo(), two->GetDispatchInfo());
    // Ids from 4096 up have no dispatch record, so callers must expect null.
    EXPECT_EQ(GetActionDispatchInfo(4096), nullptr);

    ResetActionDispatchInfo();
    int with_handler = 0;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        Owned<CAction> a(g_ActionSamples[i].MakeAction());
        TActionDispatchInfo* info = a->GetDispatchInfo();
        EXPECT_FALSE(info->ToMappingRules) << a->GetName();
        if (a->GetTypeId() == CActTimeRangeStarted::TypeId) {
            EXPECT_TRUE(info->ToEventHandler && info->ToAlarmHandler);
            ++with_handler;
        } else {
            EXPECT_FALSE(info->ToEventHandler || info->ToAlarmHandler) << a->GetName();
        }
    }
    // Without this count the loop would also pass if no sample had the type of
    // CActTimeRangeStarted.
    EXPECT_EQ(with_handler, 1);
    // what a setup listens to is set through the same record
    one->GetDispatchInfo()->ToMappingRules = true;
    // One write is seen through another action of the type and through the lookup by id.
    EXPECT_TRUE(two->GetDispatchInfo()->ToMappingRules);
    EXPECT_TRUE(GetActionDispatchInfo(100)->ToMappingRules);
}
