// Templates given real actions of another type: each open parameter with a
// getter takes the trigger's answer, every other one keeps the template's value.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "messages/actions/actions.h"
#include "server/match/match_factory.h"
#include "server/match/match_type_table.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

struct Case {
    const char* what;
    int32_t template_type;
    // saved name -> number or text of the template, and whether it is fixed
    std::vector<std::tuple<const char*, int64_t, const char*, bool>> values;
    std::function<CAction*()> trigger;
    std::function<CAction*()> expected;
};

}  // namespace

TEST(OtherTypeTriggers, OpenParametersTakeTheTriggersGetterAnswers) {
    const TMessageContext none{};
    const Case cases[] = {
        {"cross switch with input fixed, from a switch with alarm", 100, {{"VideoInput", 5, "", true}},
         [] { return new CActCrossSwitchWithAlarm(9, 7); }, [] { return new CActCrossSwitch(5, 7, 0); }},
        {"copy camera from the switched monitor", 113, {{"VideoOutputTo", 3, "", false}},
         [] { return new CActCrossSwitch(1, 4, 0); }, [] { return new CActCopyCameraOnMonitor(4, 3); }},
        {"system reset of the informed user", 104, {{"ClientName", 0, "own", false}},
         [] { return new CActInformUser(1, "from", 77, "to", "text"); },
         [] { return new CActRK4SystemReset(77, "own"); }},
        {"cycle stop on the switched monitor", 306, {},
         [] { return new CActCrossSwitch(3, 8, 0); }, [] { return new CActCameraCycleStop(8); }},
        {"zoom on the switched camera, no speed", 500, {},
         [] { return new CActCrossSwitch(3, 8, 1); }, [] { return new CActZoomIn(3, 0); }},
        {"camera control from a pan", 552, {},
         [] { return new CActPanLeft(4, 6); }, [] { return new CActTakeCameraControl(4, 6, 0); }},
        {"start event of a started event", 50, {{"EventName", 0, "own", false}},
         [] { return new CActEventStarted(12, 99, "n"); }, [] { return new CActStartEvent(12, "own"); }},
        {"right profile of the informed user", 6, {{"ProfileID", 8, "", false}},
         [] { return new CActInformUser(1, "from", 55, "to", "text"); },
         [] { return new CActChangeRightProfile(55, "", 8, ""); }},
        {"inform the client of an error", 66, {{"From", 2, "", false}},
         [] { return new CActSystemError(33, 1, 2, "err"); },
         [] { return new CActInformUser(2, "", 33, "", ""); }},
        {"acknowledge the started alarm", 312, {{"AlarmText", 0, "own", false}},
         [] { return new CActAlarmStarted(5, 1234, 7, "type", 3, "text"); },
         [] { return new CActAckAlarmByInstance(0, 1234, "own"); }},
        {"start an alarm of the quitted type", 310, {{"ClientID", 9, "", false}},
         [] { return new CActAlarmQuitted(5, 1234, 7, "type", 3, "text"); },
         [] { return new CActStartAlarm(9, 7, "", ""); }},
        {"move the displayed alarm", 331, {{"From", 1, "", false}, {"To", 2, "", false}},
         [] { return new CActAlarmDisplayed(4, 88, 6, "t", true, false); },
         [] { return new CActMoveActualAlarm(1, 2, 0, 88, ""); }},
        {"threshold values from a pan speed", 573, {{"Internal2", 44, "", false}},
         [] { return new CActPanLeft(4, 3); }, [] { return new CActVideoThresholdValue(0, 3, 44, 3, 3, 3, 3, 3); }},
        {"lock the switched camera", 568, {},
         [] { return new CActCrossSwitch(6, 1, 0); }, [] { return new CActMDaskLockCamera(0, 6); }},
        {"illuminators take nothing from other types", 581, {{"Illuminator", 2, "", false}},
         [] { return new CActIlluminatorLightOn(5); }, [] { return new CActIlluminatorLightOff(2); }},
        {"a log message keeps its alarm", 65, {{"AlarmID", 31, "", false}},
         [] { return new CActAlarmStarted(5, 1234, 7, "type", 3, "text"); },
         [] { return new CActLogMessage(0, 0, "", 31); }},
        {"no data block from another type", 84, {},
         [] { return new CActLogMessage(8, 1, "text", 6); },
         [&none] { return new CActLogMessageMSG(8, 0, 0, "", none, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto match = Hold(NewMatchTemplateOfType(c.template_type));
        ASSERT_NE(match, nullptr);
        for (const auto& [name, number, text, fixed] : c.values) {
            const int32_t i = match->IndexOf(name);
            ASSERT_GE(i, 0) << name;
            match->Value(i).Number = number;
            match->Value(i).Text = text;
            match->SetFixed(i, fixed);
        }
        auto trigger = Hold(c.trigger());
        auto expected = Hold(c.expected());
        auto built = Hold(match->CreateAction(trigger.get()));
        ASSERT_NE(built, nullptr);
        auto exact = Hold(CreateMatchActionFromAction(*expected));
        EXPECT_TRUE(exact->Match(built.get())) << "built action differs from the expected one";
        if (expected->GetDataBlock() != nullptr) {
            EXPECT_EQ(std::memcmp(built->GetDataBlock(), expected->GetDataBlock(), sizeof(TMessageContext)), 0);
        }
    }
}
