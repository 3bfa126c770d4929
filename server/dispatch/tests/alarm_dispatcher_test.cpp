// Alarm commands and illuminator commands through the action road.
#include "dispatch_fixture.h"

#include <gmock/gmock.h>

namespace dispatch_test {
namespace {

using testing::ElementsAre;


class AlarmDispatcherTest : public testing::Test {
 protected:
  AlarmDispatcherTest() {
    auto& users = H.Setup.UserList;
    K = users.Add(new TestUser(kKeyboardClient, USER_KIND_CLIENT, "K"));
    IfaceK = users.Add(new TestUser(kKeyboard, USER_KIND_INTERFACE, "TaviTel K"));
    IfaceK->InterfaceType = INTERFACE_TAVITEL;
    IfaceK->Client = K;
    Operator = users.Add(new TestUser(kOperator, USER_KIND_OPERATOR, "A"));
    Operator->Rights.insert(TUserRight::SystemActions);
    auto* owner = new TestOwner(kKeyboard);
    EXPECT_TRUE(H.Setup.Ressources().Illuminators().Add(
        H.Setup.Factory().NewIlluminator(owner, 7, 3, "Light", "", true, false)));
    owner->Release();
    SessionK = std::make_unique<TestSession>(K);
    g_ServerOptions.ResetToDefaults();
  }

  void Send(CAction* action, int64_t sender) {
    action->SetSender(sender);
    H.Handle(action);
  }
  std::vector<std::string> ToAlarmHandler() {
    std::vector<std::string> out;
    for (CTaviMessage* m : H.Services.AlarmHandler) {
      out.push_back(TextOf(m));
      m->Release();
    }
    H.Services.AlarmHandler.clear();
    return out;
  }

  DispatcherHarness H;
  TestUser* K;
  TestUser* IfaceK;
  TestUser* Operator;
  std::unique_ptr<TestSession> SessionK;
};

TEST_F(AlarmDispatcherTest, CommandsCarryTheSenderAsClientOrUserToTheAlarmHandler) {
  Send(new CActStartAlarm(77, 5, "", "front"), kOperator);
  Send(new CActQuitAlarmByInstance(77, -1, ""), kOperator);
  Send(new CActPopUpNextAlarm(1, 77), kOperator);
  Send(new CActMoveActualAlarm(1, 2, 77, 0, ""), kOperator);
  Send(new CActMonitorGroupDisable(1), kOperator);
  EXPECT_THAT(ToAlarmHandler(),
              ElementsAre("StartAlarm(1001,5,\"\",\"front\")", "QuitAlarmByInstance(1001,-1,\"\")",
                          "PopUpNextAlarm(1,1001)", "MoveActualAlarm(1,2,1001,0,\"\")", "MonitorGroupDisable(1)"));
  // The commands are consumed: nobody else gets them.
  EXPECT_TRUE(SessionK->Take().empty());
}

TEST_F(AlarmDispatcherTest, KeyboardAlarmCommandsReachTheHandlerOnlyWithASender) {
  Send(new CActMDaskAlarmAck(1, 2), 0);
  Send(new CActMDaskAlarmStart(1, 2), kKeyboard);
  EXPECT_TRUE(ToAlarmHandler().empty());
  Send(new CActMDaskAlarmQuit(1, 2), kKeyboard);
  EXPECT_THAT(ToAlarmHandler(), ElementsAre("MDaskAlarmQuit(1,2)"));
}

TEST_F(AlarmDispatcherTest, IlluminatorCommandsGoToTheInterfaceWithTheLocalNumberButNeverBack) {
  Send(new CActIlluminatorOn(3), kOperator);
  Send(new CActIlluminatorSetDimLevel(3, 40), kOperator);
  Send(new CActIlluminatorCameraOutput(3, "X1"), kOperator);
  EXPECT_THAT(SessionK->TakeActivities(),
              ElementsAre("@IlluminatorOn(7)", "@IlluminatorSetDimLevel(7,40)", "@IlluminatorCameraOutput(7,\"X1\")"));
  Send(new CActIlluminatorOn(3), kKeyboard);
  EXPECT_TRUE(SessionK->TakeActivities().empty());
  // An unknown illuminator is not carried out.
  LogCapture log;
  Send(new CActIlluminatorOff(9), kOperator);
  EXPECT_TRUE(SessionK->TakeActivities().empty());
  EXPECT_NE(log.Text().find("Unable to execute"), std::string::npos);
}

}  // namespace
}  // namespace dispatch_test
