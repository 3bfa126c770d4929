// CreateAction of the activities whose conversion is irregular: numbers that are
// translated and numbers that are not, values filled in, translator order and
// refusals. The translator maps through explicit tables, as an interface does.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "messages/actions/actions.h"
#include "messages/actions/tests/action_test_util.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

// Local numbers of one interface and their global numbers; anything else throws.
// Every call is logged as "<operation>(<args>)".
class TableTranslator : public TConvertToGlobal {
public:
    std::map<int32_t, int32_t> inputs, outputs;
    std::map<std::pair<int32_t, int32_t>, int32_t> inputContacts, outputContacts;
    std::map<int32_t, int32_t> sensors;  // key camera * 10 + sensor
    std::vector<std::string> calls;

    int32_t ToGlobalOutputContact(int32_t s, int32_t c) override {
        return Find(outputContacts, std::make_pair(s, c), "oc(" + std::to_string(s) + "," + std::to_string(c) + ")");
    }
    int32_t ToGlobalInputContact(int32_t s, int32_t c) override {
        return Find(inputContacts, std::make_pair(s, c), "ic(" + std::to_string(s) + "," + std::to_string(c) + ")");
    }
    int32_t ToGlobalVideoOutput(int32_t n) override { return Find(outputs, n, "vout(" + std::to_string(n) + ")"); }
    int32_t ToGlobalVideoInput(int32_t n) override { return Find(inputs, n, "vin(" + std::to_string(n) + ")"); }
    int32_t ToGlobalVideoSensor(int32_t c, int32_t s) override {
        return Find(sensors, c * 10 + s, "vs(" + std::to_string(c) + "," + std::to_string(s) + ")");
    }

private:
    template <class Map, class Key>
    int32_t Find(const Map& map, const Key& key, const std::string& call) {
        calls.push_back(call);
        auto it = map.find(key);
        if (it == map.end()) throw std::out_of_range("unknown resource " + call);
        return it->second;
    }
};

// Passes every number through unchanged.
class OneToOneTranslator : public TConvertToGlobal {
public:
    int32_t ToGlobalOutputContact(int32_t, int32_t c) override { return c; }
    int32_t ToGlobalInputContact(int32_t, int32_t c) override { return c; }
    int32_t ToGlobalVideoOutput(int32_t n) override { return n; }
    int32_t ToGlobalVideoInput(int32_t n) override { return n; }
    int32_t ToGlobalVideoSensor(int32_t c, int32_t s) override { return c * 10 + s; }
};

template <class Act>
Owned<Act> Convert(CActivity& activity, TConvertToGlobal& translator) {
    CAction* action = activity.CreateAction(translator);
    Owned<Act> typed(dynamic_cast<Act*>(action));
    if (action != nullptr && typed == nullptr) action->Release();
    return typed;
}

}  // namespace

TEST(CreateAction, CopyCameraOnMonitorConvertsOnlyTheSourceOutput) {
    TableTranslator t;
    t.outputs = {{2, 40}, {3, 41}};
    Owned<CAtyCopyCameraOnMonitor> y(new CAtyCopyCameraOnMonitor(2, 3));
    auto a = Convert<CActCopyCameraOnMonitor>(*y, t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->VideoOutputFrom(), 40);
    EXPECT_EQ(a->VideoOutputTo(), 3);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"vout(2)"}));
}

TEST(CreateAction, CrossSwitchConvertsInputThenOutput) {
    TableTranslator t;
    t.inputs = {{-1, -1}, {12, 112}};
    t.outputs = {{3, 103}};
    Owned<CAtyCrossSwitch> y(new CAtyCrossSwitch(12, 3, 2));
    auto a = Convert<CActCrossSwitch>(*y, t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->VideoInput(), 112);
    EXPECT_EQ(a->VideoOutput(), 103);
    EXPECT_EQ(a->SwitchMode(), 2);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"vin(12)", "vout(3)"}));

    Owned<CAtyCrossSwitch> previous(new CAtyCrossSwitch(-1, 3, 0));
    auto b = Convert<CActCrossSwitch>(*previous, t);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->VideoInput(), -1);
}

TEST(CreateAction, SensorCommandsUseSensorOneAndEventsTheirSensor) {
    TableTranslator t;
    t.sensors = {{31, 601}, {32, 602}};
    Owned<CAtyVSAlarmInField> field(new CAtyVSAlarmInField(3, 2, 17, 'C'));
    auto a = Convert<CActVSAlarmInField>(*field, t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->VideoInput(), 602);
    EXPECT_EQ(a->Field(), 17);
    EXPECT_EQ(a->MeasureTime(), 'C');

    Owned<CAtyVSSetArmed> arm(new CAtyVSSetArmed(3, true));
    auto b = Convert<CActVSSetArmed>(*arm, t);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->VideoInput(), 601);
    EXPECT_TRUE(b->Armed());

    Owned<CAtyQL30VMDMode> mode(new CAtyQL30VMDMode(3, 2, -9));
    auto c = Convert<CActQL30VMDMode>(*mode, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->VideoInput(), 602);
    EXPECT_EQ(c->Status(), -9);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"vs(3,2)", "vs(3,1)", "vs(3,2)"}));

    Owned<CAtyVSAlarmEnd> unknown(new CAtyVSAlarmEnd(3, 3));
    EXPECT_EQ(Convert<CActVSAlarmEnd>(*unknown, t), nullptr);
}

TEST(CreateAction, InterfaceCommandsTakeTheSenderAndAnEmptyName) {
    TableTranslator refuses;
    Owned<CAtyVSSetAllArmed> all(new CAtyVSSetAllArmed(true));
    all->SetSender(12);
    auto a = Convert<CActVSSetAllArmed>(*all, refuses);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ClientID(), 12);
    EXPECT_EQ(a->ClientName(), "");
    EXPECT_TRUE(a->Armed());
    EXPECT_EQ(a->GetSender(), 12);

    Owned<CAtyVSSetDateAndTime> date(new CAtyVSSetDateAndTime(TQsmNativeDateTime{5000, 739966}));
    date->SetSender(int64_t(1) << 35);
    auto b = Convert<CActVSSetDateAndTime>(*date, refuses);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ClientID(), int64_t(1) << 35);
    EXPECT_EQ(b->DateAndTime(), (TQsmNativeDateTime{5000, 739966}));

    Owned<CAtyVSAllTimerReset> reset(new CAtyVSAllTimerReset());
    reset->SetSender(4);
    auto c = Convert<CActVSAllTimerReset>(*reset, refuses);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClientID(), 4);
    EXPECT_TRUE(refuses.calls.empty());
}

TEST(CreateAction, RK4SystemResetKeepsTheClientIdAndAddsAnEmptyName) {
    TableTranslator refuses;
    Owned<CAtyRK4SystemReset> y(new CAtyRK4SystemReset(17));
    y->SetSender(99);
    auto a = Convert<CActRK4SystemReset>(*y, refuses);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ClientID(), 17);
    EXPECT_EQ(a->ClientName(), "");
    EXPECT_EQ(EncodeText(a.get()).Text(), "RK4SystemReset(17,\"\")");
}

TEST(CreateAction, ContactsAndHistoricalInputConvertSegmentAndContact) {
    OneToOneTranslator same;
    Owned<CAtyInputContact> in(new CAtyInputContact(2, 5, true));
    auto a = Convert<CActInputContact>(*in, same);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GlobalContactID(), 5);
    EXPECT_TRUE(a->ChangedTo());

    TableTranslator t;
    t.outputContacts = {{{1, 9}, 209}};
    t.inputContacts = {{{4, 6}, 406}};
    Owned<CAtyAlternateContact> blink(new CAtyAlternateContact(1, 9, 1000, 250));
    auto b = Convert<CActAlternateContact>(*blink, t);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GlobalContactID(), 209);
    EXPECT_EQ(b->BlinkPeriod(), 1000);
    EXPECT_EQ(b->BlinkOnTime(), 250);

    Owned<CAtyHistoricalInput> history(new CAtyHistoricalInput(4, 6, 2, TQsmNativeDateTime{1, 700000}));
    auto c = Convert<CActHistoricalInput>(*history, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ContactID(), 406);
    EXPECT_EQ(c->Level(), 2);
    EXPECT_EQ(c->TimeStamp(), (TQsmNativeDateTime{1, 700000}));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"oc(1,9)", "ic(4,6)"}));

    // An input contact is not looked up among the output contacts.
    Owned<CAtyInputContactSabotage> wrongKind(new CAtyInputContactSabotage(1, 9));
    EXPECT_EQ(Convert<CActInputContactSabotage>(*wrongKind, t), nullptr);
}

TEST(CreateAction, NumbersThatAreNotLocalAreNeverTranslated) {
    TableTranslator refuses;
    Owned<CAtyVideoThresholdRequest> threshold(new CAtyVideoThresholdRequest(5, 1, int64_t(1) << 33, 9));
    auto a = Convert<CActVideoThresholdRequest>(*threshold, refuses);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->VideoInput(), 9);
    EXPECT_EQ(a->Internal2(), int64_t(1) << 33);

    Owned<CAtyIlluminatorOn> lamp(new CAtyIlluminatorOn(7));
    auto b = Convert<CActIlluminatorOn>(*lamp, refuses);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Illuminator(), 7);
    EXPECT_EQ(b->GetVideoInput(), 0);

    Owned<CAtyMonitorGroupEnable> group(new CAtyMonitorGroupEnable(77));
    EXPECT_NE(Convert<CActMonitorGroupEnable>(*group, refuses), nullptr);
    EXPECT_TRUE(refuses.calls.empty());

    TableTranslator t;
    t.inputs = {{4, 40}};
    Owned<CAtyMDaskLockCamera> lock(new CAtyMDaskLockCamera(8, 4));
    auto c = Convert<CActMDaskLockCamera>(*lock, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->VideoInput(), 40);
    EXPECT_EQ(c->Client(), 8);
    int32_t kind = 0;
    ASSERT_TRUE(c->GetResourceKind(kind));
    EXPECT_EQ(kind, 1);

    Decoded text = DecodeText("@ZRQOnline(3)");
    auto* online = dynamic_cast<CAtyZRQOnline*>(text.message.get());
    ASSERT_NE(online, nullptr);
    auto d = Convert<CActZRQOnline>(*online, refuses);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->InterfaceID(), 3);
}

TEST(CreateAction, ARefusedNumberGivesNoActionAndLeavesTheActivity) {
    TableTranslator t;
    t.inputs = {{1, 11}};
    Owned<CAtyCameraTourStart> tour(new CAtyCameraTourStart(5, 2, "Gate"));
    tour->SetSender(3);
    EXPECT_EQ(tour->CreateAction(t), nullptr);
    EXPECT_EQ(tour->CameraID(), 5);
    EXPECT_EQ(tour->TourName(), "Gate");
    EXPECT_EQ(tour->RefCount(), 1);
    EXPECT_EQ(EncodeText(tour.get()).Text(), "@CameraTourStart(5,2,\"Gate\")");

    // The cycle types go through the video outputs, the tour types through the inputs.
    t.outputs = {{5, 50}};
    Owned<CAtyCameraCyclePause> cycle(new CAtyCameraCyclePause(5));
    auto a = Convert<CActCameraCyclePause>(*cycle, t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->MonitorID(), 50);
    Owned<CAtyCameraTourPause> tourPause(new CAtyCameraTourPause(5));
    EXPECT_EQ(Convert<CActCameraTourPause>(*tourPause, t), nullptr);
}

TEST(CreateAction, TheActionOwnsItsTextsAndCopiesSenderRecipientAndContext) {
    OneToOneTranslator same;
    CAtyRedConnectionMasterChanged* y = new CAtyRedConnectionMasterChanged("new", "old", "user", "host");
    y->SetSender(-6);
    y->SetRecipient(int64_t(1) << 45);
    Owned<CActRedConnectionMasterChanged> a(dynamic_cast<CActRedConnectionMasterChanged*>(y->CreateAction(same)));
    y->Release();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->NewMaster(), "new");
    EXPECT_EQ(a->OldMaster(), "old");
    EXPECT_EQ(a->User(), "user");
    EXPECT_EQ(a->Host(), "host");
    EXPECT_EQ(a->GetSender(), -6);
    EXPECT_EQ(a->GetRecipient(), int64_t(1) << 45);
    EXPECT_TRUE(a->IsDirect());

    const TMessageContext context{123456789, int64_t(1) << 40, 7, -8, 9};
    Owned<CAtyInformAllUsersMSG> msg(new CAtyInformAllUsersMSG(1, "from", 3, "", context));
    auto b = Convert<CActInformAllUsersMSG>(*msg, same);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetDataBlock(), nullptr);
    EXPECT_EQ(b->GetDataBlock()->Time, 123456789);
    EXPECT_EQ(b->GetDataBlock()->AlarmID, int64_t(1) << 40);
    EXPECT_EQ(b->GetDataBlock()->AlarmTypeID, 7);
    EXPECT_EQ(b->GetDataBlock()->EventID, -8);
    EXPECT_EQ(b->GetDataBlock()->EventTypeID, 9);
    EXPECT_EQ(b->FromName(), "from");

    Owned<CAtyActionDataCorrupt> corrupt(new CAtyActionDataCorrupt());
    corrupt->SetSender(5);
    auto c = Convert<CActActionDataCorrupt>(*corrupt, same);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetSender(), 5);
    EXPECT_EQ(EncodeText(c.get()).Text(), "ActionDataCorrupt()");
}
