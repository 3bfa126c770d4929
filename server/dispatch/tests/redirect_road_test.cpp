// Resource redirection and virtual PTZ channels on the action road. Client D's
// matrix has cameras 1-8 (local 11-18) and monitors 1-2 (local 21-22); D's PTZ
// interface drives camera 4's head as local 5. Operators A (who sends) and B.
#include <dlfcn.h>

#include "base/tests/test_support.h"
#include "dispatch_fixture.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "server/bridges/redirect_resources.h"
#include "setupmodel/resource_link.h"

namespace dispatch_test {
namespace {

constexpr int32_t kPlatformOffset = 1000;

void EmptyTables() {
  for (int32_t kind = 0; kind <= 4; ++kind) RedirectResources().SetRedirection(kind, 0, 0);
}

class Redirection : public testing::Test {
 protected:
  Redirection() : LibDir("HALCYRA_LIB_DIR", PLX_TEST_LIBRARY_DIR) {
    g_ServerOptions.ResetToDefaults();
    EmptyTables();
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    AddInterface(users, D, kMatrix, "Matrix", INTERFACE_BRILLAX3);
    AddInterface(users, D, kPtz, "Ptz", INTERFACE_TAVICOM);
    A = AddSystemOperator(users, kA, "A");
    B = AddSystemOperator(users, kB, "B");
    auto* owner = new TestOwner(kMatrix);
    for (int32_t n = 1; n <= 8; ++n) H.Setup.AddCamera(owner, 10 + n, n);
    H.Setup.AddMonitor(owner, 21, 1);
    H.Setup.AddMonitor(owner, 22, 2);
    owner->Release();
    auto* ptzOwner = new TestOwner(kPtz);
    Head = new TVideoInputLink(ptzOwner, 5, 4, true, true);
    Head->AttachTo(static_cast<CServerVideoInput*>(H.Setup.Ressources().VideoInputs().FindByGlobalID(4)));
    ptzOwner->Release();
    SessionB = std::make_unique<TestSession>(B);
    SessionD = std::make_unique<TestSession>(D);
  }
  ~Redirection() override {
    Head->Release();
    EmptyTables();
    g_ServerOptions.ResetToDefaults();
  }

  void Send(CAction* action, int64_t sender = kA) {
    action->SetSender(sender);
    H.Handle(action);
  }
  // What B received, without the wrapped foreign actions.
  std::vector<std::string> AtB() {
    std::vector<std::string> out;
    for (const std::string& text : SessionB->Take()) {
      if (text.rfind("MrvAction(", 0) != 0 && text.rfind("PlavikAction(", 0) != 0) out.push_back(text);
    }
    return out;
  }

  test_support::ScopedEnv LibDir;
  DispatcherHarness H;
  TestUser* D;
  TestUser* A;
  TestUser* B;
  TVideoInputLink* Head;
  std::unique_ptr<TestSession> SessionB;
  std::unique_ptr<TestSession> SessionD;
};

TEST_F(Redirection, ClientActionsAreRedirectedBeforeTheRightsCheck) {
  Send(new CActRedirectResource(2, 1, 3));
  SessionB->Take();
  Send(new CActCrossSwitch(1, 2, 0));
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(13,22,0)"}));
  EXPECT_EQ(SessionB->Take(), (std::vector<std::string>{"CrossSwitch(3,2,0)"}));

  Send(new CActCrossSwitch(1, 1, 0), 0);
  EXPECT_EQ(SessionB->Take(), (std::vector<std::string>{"CrossSwitch(1,1,0)"})) << "the server's own action";

  // The rights check sees camera 3, not 1.
  A->Denied = {{static_cast<int32_t>(TResourceRight::VideoInput), 3}};
  {
    LogCapture log;
    Send(new CActCrossSwitch(1, 2, 0));
    EXPECT_NE(log.Text().find("User 1001 doesn't have access rights to the choosen 'video input'!"),
              std::string::npos);
  }
  EXPECT_TRUE(SessionB->Take().empty());
  A->Denied.clear();

  struct Case {
    int32_t kind, from, to;
    const char* shown;  // what CrossSwitch(1, 2, 0) from A then becomes
  };
  const Case cases[] = {
      {2, 0, 7, "CrossSwitch(3,2,0)"},  // old 0: no change
      {5, 1, 7, "CrossSwitch(3,2,0)"},  // no such kind
      {2, 1, 1, "CrossSwitch(1,2,0)"},  // removed
      {2, 1, 5, "CrossSwitch(5,2,0)"},
      {2, 0, 0, "CrossSwitch(1,2,0)"},  // all removed
  };
  for (const Case& c : cases) {
    Send(new CActRedirectResource(c.kind, c.from, c.to));
    SessionB->Take();
    Send(new CActCrossSwitch(1, 2, 0));
    EXPECT_EQ(SessionB->Take(), (std::vector<std::string>{c.shown})) << c.kind << "," << c.from << "," << c.to;
  }
}

// Virtual PTZ: channel 7 is monitor 2, which shows camera 4.
class VirtualPTZ : public Redirection {
 protected:
  VirtualPTZ() {
    H.Setup.Channels = {{7, 2}};
    Send(new CActCrossSwitch(4, 2, 0), 0);
    SessionB->Take();
    SessionD->Take();
    platform = dlopen(PLX_TEST_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(platform, nullptr) << dlerror();
    create = reinterpret_cast<MRVACTIONHANDLE (*)(int32_t, const int32_t*, int32_t)>(
        dlsym(platform, "PlxActTest_Create"));
    inspected = reinterpret_cast<int32_t (*)()>(dlsym(platform, "PlxActTest_ClassReads"));
  }

  static CAction* Mrv(int32_t code, std::vector<int32_t> values) {
    return new CActMrvAction("", MrvActTest_Create(code, values.data(), static_cast<int32_t>(values.size())), true);
  }
  // SetCameraText on channel 7.
  static CAction* Text(const char16_t* text) {
    const MrvResourceRecord channel{0, nullptr, 7};
    return new CActMrvAction("", MrvAct_CreateSetCameraText(&channel, 0, text), true);
  }
  // The same as the platform's action (the test build's handles are the
  // stand-in's), whose decoder hands out UTF-8 text.
  static CAction* PlxText(const char16_t* text) {
    const MrvResourceRecord channel{0, nullptr, 7};
    return new CActPlavikAction("", MrvAct_CreateSetCameraText(&channel, 0, text), true);
  }
  CAction* Plx(int32_t code, std::vector<int32_t> values) {
    return new CActPlavikAction("", create(code, values.data(), static_cast<int32_t>(values.size())), true);
  }

  void* platform = nullptr;
  MRVACTIONHANDLE (*create)(int32_t, const int32_t*, int32_t) = nullptr;
  int32_t (*inspected)() = nullptr;
};

TEST_F(VirtualPTZ, ForeignCameraControlSteersTheCameraOnTheMonitor) {
  auto* wrapped = Mrv(102, {7, 3});  // PanLeft, speed 3
  ASSERT_EQ(wrapped->GetTypeId(), 4198);
  Send(wrapped);
  EXPECT_EQ(AtB(), (std::vector<std::string>{"PanLeft(4,3)"}));
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@PanLeft(5,3)"}));

  struct Case {
    std::function<CAction*()> make;
    std::vector<std::string> follows;
  };
  const Case cases[] = {
      {[] { return Mrv(102, {8, 3}); }, {}},                          // no channel
      {[] { return Mrv(25, {7, 2}); }, {}},                           // camera control without a native one
      {[] { return Mrv(148, {7}); }, {"CameraStopAll(4)"}},            // CameraVersionOn
      {[] { return Mrv(136, {7}); }, {"CameraStopAll(4)"}},            // CameraSpecFuncYOn
      {[] { return Mrv(126, {7}); }, {"FastetModeOn(4)"}},             // FastSpeedOn
      {[] { return Text(u"Gate"); }, {"CameraSetCameraText(4,\"Gate\")"}},
      {[this] { return Plx(kPlatformOffset + 116, {7, 4}); }, {"PrePosCallUp(4,4)"}},
      {[this] { return Plx(kPlatformOffset + 116, {8, 4}); }, {}},
      {[this] { return Plx(kPlatformOffset + 25, {7, 2}); }, {}},
      {[] { return PlxText(u"G\u00e4te"); }, {"CameraSetCameraText(4,\"G\u00e4te\")"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Send(cases[i].make());
    EXPECT_EQ(AtB(), cases[i].follows) << "case " << i;
  }

  Send(new CActClearVideoOutput(2), 0);
  SessionB->Take();
  Send(Mrv(102, {7, 3}));
  EXPECT_TRUE(AtB().empty()) << "a monitor without a camera";
}

TEST_F(VirtualPTZ, AnEmptyTableInspectsNoForeignAction) {
  H.Setup.Channels.clear();
  CAction* wrapped = Plx(kPlatformOffset + 116, {7, 4});  // the wrapper reads the class itself
  const int32_t before = inspected();
  Send(wrapped);
  EXPECT_TRUE(AtB().empty());
  EXPECT_EQ(inspected(), before);
  H.Setup.Channels = {{7, 2}};
  Send(Plx(kPlatformOffset + 116, {7, 4}));
  EXPECT_EQ(AtB(), (std::vector<std::string>{"PrePosCallUp(4,4)"}));
  EXPECT_GT(inspected(), before);
}

TEST_F(VirtualPTZ, TheSenderNeedsThePTZRightForTheCameraOnTheMonitor) {
  A->Denied = {{static_cast<int32_t>(TResourceRight::PTZHead), 4}};
  LogCapture log;
  Send(Mrv(102, {7, 3}));
  EXPECT_TRUE(AtB().empty());
  EXPECT_TRUE(SessionD->TakeActivities().empty());
  EXPECT_NE(log.Text().find("User 1001 doesn't have access rights to the choosen 'PTZ head'!"), std::string::npos);

  // The server's own foreign action (sender 0) is not checked.
  Send(Mrv(102, {7, 3}), 0);
  EXPECT_EQ(AtB(), (std::vector<std::string>{"PanLeft(4,3)"}));
}

}  // namespace
}  // namespace dispatch_test
