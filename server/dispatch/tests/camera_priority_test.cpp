// Camera priority control: owners by level and request time, shared levels,
// the monitor texts, and the dispatcher's hooks.
#include "dispatch_fixture.h"
#include "server/dispatch/camera_priority.h"
#include "setupmodel/plugin_settings.h"
#include "setupmodel/user_list.h"

namespace dispatch_test {
namespace {

using namespace PrioControl;

// A control with a clock the test moves and the texts it posts.
struct PrioFixture {
  // Every reading moves the clock on by one, so later requests get later times and two requests
  // never tie.
  int64_t now = 100;
  // The clock and the text callbacks capture this, so a fixture must stay where it was built and
  // not be copied or moved.
  CameraPrioControl control{[this] { return now++; }};
  std::vector<std::string> texts;

  PrioFixture() {
    control.SetTextCallbacks(
        [this](Monitor m, const std::string& text) { texts.push_back("show " + std::to_string(m.Value) + " " + text); },
        [this](Monitor m) { texts.push_back("clear " + std::to_string(m.Value)); });
  }
  // User 0 at level 0, and level 0 as a shared level, are part of every set, whatever the caller
  // passes. The tests name only the levels they are about.
  void Settings(std::map<int64_t, int32_t> levels, std::set<int32_t> shared, bool message = true) {
    CameraPrioControlSettings s;
    s.MonitorMessageEnabled = message;
    s.MonitorMessage = "taken";
    for (auto [user, level] : levels) s.UserLevels[User(user)] = Prio(level);
    s.UserLevels[User(0)] = Prio(0);
    for (int32_t level : shared) s.SharedLevels.insert(Prio(level));
    s.SharedLevels.insert(Prio(0));
    control.SetSettings(s);
  }
  // Empties the list as it returns it, so each check sees only the texts posted since the last
  // one.
  std::vector<std::string> Take() { return std::exchange(texts, {}); }
};

const Camera kCam7(7);

TEST(CameraPriority, FirstRequesterOfTheHighestLevelOwns) {
  // Sharing doesn't change who owns the camera: A asked first and owns it both times. It only
  // decides whether B, on the same level, may steer too, and so whether B's monitor gets the text.
  for (bool shared : {false, true}) {
    PrioFixture f;
    f.Settings({{kA, 5}, {kB, 5}}, shared ? std::set<int32_t>{5} : std::set<int32_t>{});
    f.control.RequestCamera(User(kA), kCam7);
    f.control.RequestCamera(User(kB), kCam7);
    EXPECT_EQ(f.control.Owner(kCam7), User(kA));
    EXPECT_TRUE(f.control.MayControl(User(kA), kCam7));
    EXPECT_EQ(f.control.MayControl(User(kB), kCam7), shared);
    f.control.MonitorShowsCamera(User(kB), kCam7, Monitor(2));
    EXPECT_EQ(f.Take(), shared ? std::vector<std::string>{} : std::vector<std::string>{"show 2 taken"});
    EXPECT_TRUE(f.control.MayControl(User(kC), Camera(8))) << "nobody requests camera 8";
  }
}

TEST(CameraPriority, AHigherLevelMustRequestFirst) {
  PrioFixture f;
  f.Settings({{kA, 5}, {kC, 8}}, {5});
  f.control.RequestCamera(User(kA), kCam7);
  f.control.MonitorShowsCamera(User(kA), kCam7, Monitor(1));
  EXPECT_TRUE(f.Take().empty());
  // Level 8 beats level 5 only once C has asked for the camera. Until then A's request stands and
  // C is refused.
  EXPECT_FALSE(f.control.MayControl(User(kC), kCam7));
  f.control.RequestCamera(User(kC), kCam7);
  EXPECT_EQ(f.control.Owner(kCam7), User(kC));
  EXPECT_FALSE(f.control.MayControl(User(kA), kCam7)) << "8 is not shared with 5";
  // C's request alone posts this text: monitor 1 was already showing the camera for A, who has
  // just lost control of it.
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"show 1 taken"}));
  // The owner lets go: A steers again and its text goes.
  f.control.ReleaseCamera(User(kC));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"clear 1"}));
  // C holds nothing any more, so the repeated release changes no rights and posts no text.
  f.control.ReleaseCamera(User(kC));
  EXPECT_TRUE(f.Take().empty());
}

TEST(CameraPriority, EqualTimesGoToTheLaterUserId) {
  int64_t fixed = 50;
  // The clock stands at 50 for both requests, so neither level nor time can pick the owner and the
  // tie rule must. No text callbacks are set, as ownership works without them.
  CameraPrioControl control([&] { return fixed; });
  CameraPrioControlSettings s;
  s.UserLevels = {{User(kA), Prio(5)}, {User(kB), Prio(5)}};
  control.SetSettings(s);
  control.RequestCamera(User(kB), kCam7);
  control.RequestCamera(User(kA), kCam7);
  EXPECT_EQ(control.Owner(kCam7), User(kB));
}

TEST(CameraPriority, ClearingTheMonitorEndsTheViewersRequest) {
  PrioFixture f;
  f.Settings({{kA, 5}, {kB, 5}}, {});
  f.control.RequestCamera(User(kA), kCam7);
  f.control.RequestCamera(User(kB), kCam7);
  f.control.MonitorShowsCamera(User(kB), kCam7, Monitor(2));
  f.control.MonitorShowsCamera(User(kA), kCam7, Monitor(3));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"show 2 taken"}));
  // Monitor 3 was showing the camera for A, so clearing it also withdraws A's request. B moves up
  // to owner, and the text on monitor 2 goes away.
  f.control.MonitorCleared(Monitor(3));
  EXPECT_EQ(f.control.Owner(kCam7), User(kB));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"clear 2"}));
  // Switching another camera onto a monitor clears it first.
  f.control.RequestCamera(User(kA), kCam7);
  // A's new request is later than B's, which still stands, so B stays owner and this time A's
  // monitor gets the text.
  f.control.MonitorShowsCamera(User(kA), kCam7, Monitor(4));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"show 4 taken"}));
  f.control.MonitorShowsCamera(User(kA), Camera(9), Monitor(4));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"clear 4"}));
  EXPECT_EQ(f.control.Owner(kCam7), User(kB));
}

TEST(CameraPriority, DisabledMessageClearsInsteadOfShowing) {
  PrioFixture f;
  f.Settings({{kA, 5}, {kB, 5}}, {}, false);
  f.control.RequestCamera(User(kA), kCam7);
  f.control.MonitorShowsCamera(User(kB), kCam7, Monitor(2));
  // B is still refused the camera, but with messages switched off its monitor is told to clear,
  // which removes any text left there.
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"clear 2"}));
}

TEST(CameraPriority, NewSettingsRepublishAndEqualOnesDoNothing) {
  PrioFixture f;
  f.Settings({{kA, 5}, {kB, 5}}, {});
  f.control.RequestCamera(User(kA), kCam7);
  f.control.RequestCamera(User(kB), kCam7);
  f.control.MonitorShowsCamera(User(kB), kCam7, Monitor(2));
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"show 2 taken"}));
  // The same values again must not post the text a second time.
  f.Settings({{kA, 5}, {kB, 5}}, {});
  EXPECT_TRUE(f.Take().empty());
  // The requests survive a change of settings. Sharing level 5 lets B steer beside A, so the text
  // goes, and taking the sharing back brings it up again.
  f.Settings({{kA, 5}, {kB, 5}}, {5});
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"clear 2"}));
  f.Settings({{kA, 5}, {kB, 5}}, {});
  EXPECT_EQ(f.Take(), (std::vector<std::string>{"show 2 taken"}));
}

TEST(CameraPriority, TogglingTheEnabledFlagForgetsEverything) {
  TKameraPrioServer server;
  CUserList users;
  TSpecialPrioritySettings settings;
  settings.PriorityControlEnabled = true;
  server.ApplySettings(settings, users);
  EXPECT_TRUE(server.IsEnabled());
  server.Control().RequestCamera(User(kA), kCam7);
  EXPECT_FALSE(server.Control().MayControl(User(kB), kCam7));
  server.ApplySettings(settings, users);
  EXPECT_FALSE(server.Control().MayControl(User(kB), kCam7)) << "same flag: requests stay";
  // Going off and on again drops A's request, which is why B may control the camera afterwards.
  // Applying an unchanged flag, as above, keeps it.
  settings.PriorityControlEnabled = false;
  server.ApplySettings(settings, users);
  settings.PriorityControlEnabled = true;
  server.ApplySettings(settings, users);
  EXPECT_TRUE(server.Control().MayControl(User(kB), kCam7));
  // No users and no shared levels were configured, yet level 0 is in the set.
  EXPECT_EQ(server.Control().Settings().SharedLevels, (std::set<Prio>{Prio(0)}));
}

// The dispatcher with priority control on: matrix interface of D with camera
// 7 and monitor 2, operators A and B of the same level.
TEST(CameraPriority, DispatcherShowsTheTextAndRefusesTheSteering) {
  DispatcherHarness h;
  auto& users = h.Setup.UserList;
  TestUser* d = users.Add(new TestUser(10, USER_KIND_CLIENT, "D"));
  TestUser* matrix = users.Add(new TestUser(100, USER_KIND_INTERFACE, "Matrix"));
  matrix->InterfaceType = INTERFACE_TAVICOM;
  matrix->Client = d;
  users.Add(new TestUser(kA, USER_KIND_OPERATOR, "A"));
  users.Add(new TestUser(kB, USER_KIND_OPERATOR, "B"));
  auto* owner = new TestOwner(100);
  h.Setup.AddCamera(owner, 7, 7);
  h.Setup.AddMonitor(owner, 2, 2);
  owner->Release();
  TestSession session(d);

  // Switches priority control on for both operators before A asks for the camera, so A already
  // owns it when B's switch arrives.
  ScopedPriorityControl priority(h, {kA, kB});
  KameraPrioServer().Control().RequestCamera(User(kA), kCam7);

  auto* show = new CActCrossSwitch(7, 2, 0);
  show->SetSender(kB);
  h.Handle(show);
  // The switch itself isn't refused: B may watch the camera but not steer it. The text follows the
  // switch, so it lands on the new picture.
  EXPECT_EQ(session.TakeActivities(),
            (std::vector<std::string>{"@CrossSwitch(7,2,0)", "@VideoTextOut(2,\"camera in use\")"}));
  LogCapture log;
  auto* pan = new CActPanRight(7, 3);
  pan->SetSender(kB);
  h.Handle(pan);
  // The id in the log is B's, the sender of the pan. The next check of the session also proves the
  // refusal, since a pan that had reached the device would stand ahead of the clear commands.
  EXPECT_NE(log.Text().find("User 1002 doesn't have access rights to the choosen 'PTZ head'!"), std::string::npos);
  auto* clear = new CActClearVideoOutput(2);
  clear->SetSender(kB);
  h.Handle(clear);
  // Clearing the output takes the overlay text off as well, again after the picture command.
  EXPECT_EQ(session.TakeActivities(),
            (std::vector<std::string>{"@ClearVideoOutput(2)", "@VideoClearTextOut(2)"}));

}

}  // namespace
}  // namespace dispatch_test
