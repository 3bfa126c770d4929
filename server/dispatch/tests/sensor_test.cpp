// Video sensor reports and commands: camera 1 of client D's matrix is watched
// by D's sensor interface on link 32 (unit 3, channel 2).
#include "dispatch_fixture.h"
#include "server/dispatch/sensor_dispatchers.h"
#include "setupmodel/resource_link.h"

namespace dispatch_test {
namespace {

constexpr int64_t kSensors = 120;

class Sensors : public testing::Test {
 protected:
  Sensors() {
    g_ServerOptions.ResetToDefaults();
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    AddInterface(users, D, kMatrix, "Matrix", INTERFACE_BRILLAX3);
    AddInterface(users, D, kSensors, "Sensors", INTERFACE_QL40);
    AddSystemOperator(users, kA, "A");
    auto* owner = new TestOwner(kMatrix);
    H.Setup.AddCamera(owner, 11, 1);
    owner->Release();
    auto* sensorOwner = new TestOwner(kSensors);
    Link = new TVideoSensor(sensorOwner, 32, 1, true);
    Link->AttachTo(Camera());
    sensorOwner->Release();
    Session = std::make_unique<TestSession>(D);
  }
  ~Sensors() override {
    Link->Release();
    g_ServerOptions.ResetToDefaults();
  }
  CServerVideoInput* Camera() {
    return dynamic_cast<CServerVideoInput*>(H.Setup.Ressources().VideoInputs().FindByGlobalID(1));
  }
  void Send(CAction* action, int64_t sender = kSensors) {
    action->SetSender(sender);
    H.Handle(action);
  }

  DispatcherHarness H;
  TestUser* D;
  TVideoSensor* Link;
  std::unique_ptr<TestSession> Session;
};

TEST_F(Sensors, ReportsSetTheSensorStateAndTheOPCItem) {
  struct Step {
    CAction* report;
    bool alarm;
    bool armed;
    int32_t field;
    int32_t opc;  // -1: none
  };
  const Step steps[] = {
      {new CActVSArmed(1, false), false, false, 0, 0},
      {new CActVSAlarmInField(1, 4, 'B'), true, false, 4, 2},
      {new CActVSArmed(1, true), true, true, 4, -1},  // no report while the alarm is active
      {new CActVSAlarmEnd(1), false, true, 4, 1},
      {new CActVSAlarmExtern(1), true, true, -1, 2},
      {new CActVSAlarmEnd(1), false, true, -1, 1},
      {new CActVSPreAlarm(1, false), false, true, -1, -1},
  };
  for (const Step& step : steps) {
    const std::string name = step.report->GetName();
    H.Services.OPC.clear();
    Send(step.report);
    EXPECT_EQ(Camera()->SensorAlarm.load(), step.alarm) << name;
    EXPECT_EQ(Camera()->Armed.load(), step.armed) << name;
    EXPECT_EQ(Camera()->AlarmField.load(), step.field) << name;
    if (step.opc < 0) {
      EXPECT_TRUE(H.Services.OPC.empty()) << name;
    } else {
      ASSERT_EQ(H.Services.OPC.size(), 1u) << name;
      EXPECT_EQ(H.Services.OPC[0], (std::vector<int32_t>{1, OPC_ITEM_CAMERA_SENSOR, step.opc, 0})) << name;
    }
  }
  EXPECT_EQ(Camera()->AlarmCharacter.load(), 64);
  EXPECT_TRUE(Camera()->SensorPreAlarm.load()) << "whatever the status";
}

TEST_F(Sensors, CommandsGoToTheSensorUnit) {
  Send(new CActVSSetArmed(1, false), kA);
  Send(new CActVSSetSensorOutput(1, true, false), kA);
  EXPECT_EQ(Session->TakeActivities(),
            (std::vector<std::string>{"@VSSetArmed(3,false)", "@VSSetSensorOutput(3,true,false)"}));
  // The whole interface by id (its name is filled in) or by name; a client is no interface.
  auto* all = new CActVSSetAllArmed(kSensors, "", true);
  all->AddRef();
  Send(all, kA);
  EXPECT_EQ(all->ClientName(), "Sensors");
  all->Release();
  Send(new CActVSSetMode(0, "sensors", 2), kA);
  Send(new CActVSAllTestAlarm(kClientD, ""), kA);
  EXPECT_EQ(Session->TakeActivities(), (std::vector<std::string>{"@VSSetAllArmed(true)", "@VSSetMode(2)"}));
  Camera()->SensorAlarm.store(true);
  Session.reset();
  Send(new CActVSAlarmEnd(1));
  EXPECT_TRUE(Camera()->SensorAlarm.load()) << "no report counts without the sensor's client";
}

}  // namespace
}  // namespace dispatch_test
