// The templates of a new setup: which resources appear, in which order, with
// which users, states and online flags, and the settings of the record.
#include "dispatch_fixture.h"
#include "server/bridges/opc/opc_bridge.h"
#include "server/bridges/opc/opc_setup_templates.h"
#include "setupmodel/plugin_settings.h"

namespace dispatch_test {
namespace {

// Resources belong to the interfaces (100 and 200), but templates must show the clients behind
// them (10 and 20). Distinct numbers make a mix-up of the two visible.
constexpr int64_t kClient = 10;
constexpr int64_t kIface = 100;
constexpr int64_t kOtherClient = 20;
constexpr int64_t kOtherIface = 200;

// Sets up two clients with one interface each. The first counts as present and the second does
// not, so one fixture covers both online and offline resources.
class OPCTemplates : public testing::Test {
 protected:
  OPCTemplates() {
    auto& users = H.Setup.UserList;
    Client = users.Add(new TestUser(kClient, USER_KIND_CLIENT, "D"));
    Client->Virtual = true;  // present without a session
    Iface = AddInterface(users, Client, kIface, "Matrix", 9);
    OtherClient = users.Add(new TestUser(kOtherClient, USER_KIND_CLIENT, "E"));
    OtherIface = AddInterface(users, OtherClient, kOtherIface, "Matrix E", 9);
    Owner = new TestOwner(kIface);
    OtherOwner = new TestOwner(kOtherIface);
  }
  // The fixture holds its own reference to each owner and gives it back here.
  ~OPCTemplates() override {
    Owner->Release();
    OtherOwner->Release();
  }

  // Uses `global` for both numbers the factory takes and puts it into the name, so input 4 is
  // called "Input 4". The factory returns a more general type, hence the cast to the server class
  // that carries Runtime.
  CServerInputContact* AddInput(TRessourceOwner* owner, int32_t global) {
    auto* contact = static_cast<CServerInputContact*>(H.Setup.Factory().NewInputContact(
        owner, global, global, "Input " + std::to_string(global), "", true, false, false, 0));
    EXPECT_TRUE(H.Setup.Ressources().InputContacts().Add(contact));
    return contact;
  }
  CServerOutputContact* AddOutput(TRessourceOwner* owner, int32_t global) {
    auto* contact = static_cast<CServerOutputContact*>(H.Setup.Factory().NewOutputContact(
        owner, global, global, "Output " + std::to_string(global), "", true, 500, 1000, 0));
    EXPECT_TRUE(H.Setup.Ressources().OutputContacts().Add(contact));
    return contact;
  }
  // Without an argument there is no running setup, so each template shows the state set on the
  // resource itself.
  TOPCSetupTemplates Build(TSetupRessources* running = nullptr) {
    TOPCSetupTemplates out;
    BuildOPCTemplates(H.Setup, running, out);
    return out;
  }

  DispatcherHarness H;
  TestUser* Client;
  TestUser* Iface;
  TestUser* OtherClient;
  TestUser* OtherIface;
  TestOwner* Owner;
  TestOwner* OtherOwner;
};

TEST_F(OPCTemplates, MonitorStatesAndCameras) {
  struct Case {
    int32_t camera;
    bool alarm;
    int32_t cycle;
    int32_t state;
    int32_t shown;
    int32_t cycleShown;
  };
  // The rows are: a negative camera, which is unknown and shown as -1 instead of -5; camera 0,
  // where a set alarm flag changes nothing; camera 3 without alarm, state 1; and camera 3 with
  // alarm, state 2. The last also shows a cycle of -4 reduced to -1.
  const Case cases[] = {
      {-5, false, 0, OPC_STATE_UNKNOWN, -1, 0},
      {0, true, 0, 0, 0, 0},
      {3, false, 2, 1, 3, 2},
      {3, true, -4, 2, 3, -1},
  };
  CServerVideoOutput* monitor = H.Setup.AddMonitor(Owner, 1, 1);
  for (const Case& c : cases) {
    monitor->CurrentCamera = c.camera;
    monitor->AlarmFlag = c.alarm;
    monitor->CurrentCycle = c.cycle;
    const TOPCSetupTemplates t = Build();
    ASSERT_EQ(t.Monitors.size(), 1u);
    const TTaviOPCMonitorPlain& m = t.Monitors[0];
    EXPECT_EQ(m.State, c.state) << c.camera;
    EXPECT_EQ(m.Camera, c.shown) << c.camera;
    EXPECT_EQ(m.Cycle, c.cycleShown) << c.camera;
    EXPECT_EQ(m.Number, 1u);
    EXPECT_STREQ(m.Name, "Monitor 1");
    // Compares pointers, not texts: a copied name would pass the check above and fail here.
    EXPECT_EQ(m.Name, monitor->GetName().c_str()) << "the name points into the setup";
    EXPECT_EQ(m.Interface, static_cast<uint64_t>(kClient));
    EXPECT_EQ(m.Connected, 1);
  }
}

TEST_F(OPCTemplates, CameraStates) {
  // The last argument, 7, is the global number, which is the one the template must show.
  CServerVideoInput* camera = H.Setup.AddCamera(Owner, 1, 7);
  struct Case {
    int32_t preset;
    int32_t tour;
    int32_t position;
    int32_t tourShown;
  };
  // Preset -2 is the one negative value that gives position -1, while -1 gives 0. Tours have no
  // such exception: -2 gives 0.
  for (const Case& c : {Case{-2, 0, -1, 0}, Case{-1, 3, 0, 3}, Case{5, -2, 5, 0}, Case{0, 1, 0, 1}}) {
    camera->Preset = c.preset;
    camera->CurrentTour = c.tour;
    const TOPCSetupTemplates t = Build();
    ASSERT_EQ(t.Cameras.size(), 1u);
    EXPECT_EQ(t.Cameras[0].Position, c.position) << c.preset;
    EXPECT_EQ(t.Cameras[0].Tour, c.tourShown) << c.tour;
  }
  // Sync and contrast are unknown while not supervised.
  TOPCSetupTemplates t = Build();
  EXPECT_EQ(t.Cameras[0].Sync, OPC_STATE_UNKNOWN);
  EXPECT_EQ(t.Cameras[0].Contrast, OPC_STATE_UNKNOWN);
  // With both supervised, a lost sync shows as 1 while a missing contrast alarm shows as 0. The
  // next step turns both flags round, so each output is seen at 0 and at 1.
  camera->NoSyncSupervision = false;
  camera->SyncOk = false;
  camera->NoContrastSupervision = false;
  t = Build();
  EXPECT_EQ(t.Cameras[0].Sync, 1);
  EXPECT_EQ(t.Cameras[0].Contrast, 0);
  camera->ContrastAlarm = true;
  camera->SyncOk = true;
  t = Build();
  EXPECT_EQ(t.Cameras[0].Sync, 0);
  EXPECT_EQ(t.Cameras[0].Contrast, 1);

  struct Sensor {
    bool armed;
    bool alarm;
    int32_t state;
  };
  // The first row has the alarm set on a disarmed sensor and still expects 0, so arming is decided
  // before the alarm.
  for (const Sensor& s : {Sensor{false, true, 0}, Sensor{true, true, 2}, Sensor{true, false, 1}}) {
    camera->Armed = s.armed;
    camera->SensorAlarm = s.alarm;
    EXPECT_EQ(Build().Cameras[0].VideoSensor, s.state) << s.armed << s.alarm;
  }
  t = Build();
  EXPECT_EQ(t.Cameras[0].Number, 7u);
  EXPECT_EQ(t.Cameras[0].Interface, static_cast<uint64_t>(kClient));
  // Without a link or sensor the user id stays 0 and, further down, the matching online flags are
  // 0 although the camera itself is connected.
  EXPECT_EQ(t.Cameras[0].PtzInterface, 0u) << "no link";
  EXPECT_EQ(t.Cameras[0].SensorInterface, 0u) << "no sensor";
  EXPECT_EQ(t.Cameras[0].Connected, 1);
  EXPECT_EQ(t.Cameras[0].PtzConnected, 0);
  EXPECT_EQ(t.Cameras[0].SensorConnected, 0);
}

TEST_F(OPCTemplates, ContactStates) {
  CServerInputContact* input = AddInput(Owner, 4);
  CServerOutputContact* output = AddOutput(Owner, 6);
  struct Case {
    int32_t runtime;
    int32_t state;
  };
  // The same value goes into an input and an output, because both pass through one mapping.
  // Alternating and sabotage share state 2, and 17, which is no known contact state, must come out
  // as unknown.
  for (const Case& c : {Case{CONTACT_STATE_OPEN, 0}, Case{CONTACT_STATE_CLOSED, 1}, Case{CONTACT_STATE_ALTERNATING, 2},
                        Case{CONTACT_STATE_SABOTAGE, 2}, Case{CONTACT_STATE_UNKNOWN, OPC_STATE_UNKNOWN},
                        Case{17, OPC_STATE_UNKNOWN}}) {
    input->Runtime.State = c.runtime;
    output->Runtime.State = c.runtime;
    const TOPCSetupTemplates t = Build();
    ASSERT_EQ(t.Inputs.size(), 1u);
    ASSERT_EQ(t.Outputs.size(), 1u);
    EXPECT_EQ(t.Inputs[0].State, c.state) << c.runtime;
    EXPECT_EQ(t.Outputs[0].State, c.state) << c.runtime;
  }
  const TOPCSetupTemplates t = Build();
  EXPECT_EQ(t.Inputs[0].Number, 4u);
  EXPECT_STREQ(t.Outputs[0].Name, "Output 6");
  EXPECT_EQ(t.Outputs[0].Interface, static_cast<uint64_t>(kClient));
}

TEST_F(OPCTemplates, OnlyUsableResourcesInListOrderWithTheirOnlineFlags) {
  // Added as 3, 1, 2 on purpose: the result is expected as 1, 3, so the order is that of the list
  // and not of insertion. Camera 2 is disabled and must leave no gap or placeholder.
  H.Setup.AddCamera(Owner, 3, 3);
  H.Setup.AddCamera(OtherOwner, 1, 1);
  H.Setup.AddCamera(Owner, 2, 2)->SetEnabled(false);
  H.Setup.AddMonitor(OtherOwner, 1, 9);
  TOPCSetupTemplates t = Build();
  ASSERT_EQ(t.Cameras.size(), 2u);
  EXPECT_EQ(t.Cameras[0].Number, 1u);
  EXPECT_EQ(t.Cameras[0].Interface, static_cast<uint64_t>(kOtherClient));
  // An offline owner clears the flag but does not remove the camera; being usable and being
  // present are separate questions.
  EXPECT_EQ(t.Cameras[0].Connected, 0) << "E has no session";
  EXPECT_EQ(t.Cameras[1].Number, 3u);
  EXPECT_EQ(t.Cameras[1].Connected, 1);
  ASSERT_EQ(t.Monitors.size(), 1u);
  EXPECT_EQ(t.Monitors[0].Connected, 0);

  // Disables one side at the interface and the other at the client. Either is enough to make the
  // resources behind it unusable, so camera 3 goes with the first, and camera 1 and the monitor go
  // with the second.
  Iface->Enabled = false;
  OtherClient->Enabled = false;
  t = Build();
  EXPECT_TRUE(t.Cameras.empty());
  EXPECT_TRUE(t.Monitors.empty());
  const TTaviOPCSetupPlain record = t.Record(TTaviOPCSettings{});
  EXPECT_EQ(record.CameraCount, 0u);
  EXPECT_EQ(record.MonitorCount, 0u);
}

// Gives the new and the running objects different states, so the values in the templates reveal
// which object was read. The monitor matches in number and owner; the input matches in number
// alone.
TEST_F(OPCTemplates, StateComesFromTheObjectTheNewOneTakesOver) {
  CServerVideoOutput* fresh = H.Setup.AddMonitor(Owner, 1, 1);
  CServerInputContact* freshInput = AddInput(Owner, 4);
  fresh->CurrentCamera = 0;
  freshInput->Runtime.State = CONTACT_STATE_UNKNOWN;
  TestSetup running;
  // Same owner and number as `fresh`, which shows camera 0. The expected camera 3 with state 1 can
  // therefore come only from this object.
  CServerVideoOutput* before = running.AddMonitor(Owner, 1, 1);
  before->CurrentCamera = 3;
  // Number 4 as before, but owned by the other interface. Its closed state would show as 1 if the
  // owner were ignored.
  auto* beforeInput = static_cast<CServerInputContact*>(
      running.Factory().NewInputContact(OtherOwner, 4, 4, "Input 4", "", true, false, false, 0));
  ASSERT_TRUE(running.Ressources().InputContacts().Add(beforeInput));
  beforeInput->Runtime.State = CONTACT_STATE_CLOSED;
  const TOPCSetupTemplates t = Build(&running.Ressources());
  ASSERT_EQ(t.Monitors.size(), 1u);
  EXPECT_EQ(t.Monitors[0].Camera, 3);
  EXPECT_EQ(t.Monitors[0].State, 1);
  ASSERT_EQ(t.Inputs.size(), 1u);
  EXPECT_EQ(t.Inputs[0].State, OPC_STATE_UNKNOWN) << "another owner: nothing taken over";
}

// The two rounds set opposite halves of the flags, giving 1,0,1,0 and then 0,1,0,1. Each flag is
// seen both set and clear, and a swap of neighbouring fields fails.
TEST(OPCSetupRecord, SettingsInTheRecordsOrder) {
  TTaviOPCSettings settings;
  settings.Active = true;
  settings.GeneralWriteAccess = true;
  // Empty templates are enough, since the flags come from the settings passed to Record and not
  // from the arrays.
  TOPCSetupTemplates none;
  const TTaviOPCSetupPlain record = none.Record(settings);
  EXPECT_EQ((std::vector<int32_t>{record.Active, record.GeneralReadAccess, record.GeneralWriteAccess,
                                  record.DcomAnonymousAccess}),
            (std::vector<int32_t>{1, 0, 1, 0}));
  // Starts again from default settings, so the flags of the first round do not carry over.
  settings = TTaviOPCSettings{};
  settings.GeneralReadAccess = true;
  settings.DcomAnonymousAccess = true;
  const TTaviOPCSetupPlain other = none.Record(settings);
  EXPECT_EQ((std::vector<int32_t>{other.Active, other.GeneralReadAccess, other.GeneralWriteAccess,
                                  other.DcomAnonymousAccess}),
            (std::vector<int32_t>{0, 1, 0, 1}));
}

}  // namespace
}  // namespace dispatch_test
