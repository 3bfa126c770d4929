// The run-time routing on a test setup of three matrices. Client D (with a
// session) holds matrix A (cameras 1, 2 as 11, 12; monitors 1, 2, 7 as 21, 22,
// 27) and matrix B (cameras 3, 5 as 13, 15; monitor 3 as 23); client E holds
// matrix C (camera 6 as 16; monitor 6 as 26). Group "RG" (id 1) is monitors
// 1 and 2 of A; path "P" leads from A over monitor 3 of B (into camera 2 of A)
// and on over monitor 6 of C (into camera 5 of B).
#include "../../dispatch/tests/dispatch_fixture.h"
#include "server/dispatch/resource_predicates.h"
#include "server/routing/video_routing.h"
#include "setupmodel/video_routing_setup.h"

namespace dispatch_test {
namespace {

constexpr int64_t kClientD = 10;
constexpr int64_t kClientE = 20;
constexpr int64_t kMatrixA = 100;
constexpr int64_t kMatrixB = 200;
constexpr int64_t kMatrixC = 300;

struct TGroup {
  int32_t id;
  const char* name;
  std::vector<int32_t> outputs;
};
struct TPath {
  int32_t id;
  const char* name;
  int32_t group;
  std::vector<CVR_VideoLink> links;
};

// The monitors a group walk visits: the addressed one as its number, the others negated.
struct VisitRecorder : CRemoteGroupIterator {
  void Visit(CServerVideoOutput& output, bool addressed) override {
    Seen.push_back(addressed ? output.GetGlobalID() : -output.GetGlobalID());
  }
  std::vector<int32_t> Seen;
};

class VideoRouting : public testing::Test {
 protected:
  VideoRouting() {
    auto& users = Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    E = users.Add(new TestUser(kClientE, USER_KIND_CLIENT, "E"));
    for (auto [id, client] : {std::pair{kMatrixA, D}, {kMatrixB, D}, {kMatrixC, E}}) {
      AddInterface(users, client, id, ("Matrix " + std::to_string(id)).c_str(), INTERFACE_TAVICOM);
    }
    auto* a = new TestOwner(kMatrixA);
    auto* b = new TestOwner(kMatrixB);
    auto* c = new TestOwner(kMatrixC);
    for (auto [owner, camera] : {std::pair{a, 1}, {a, 2}, {b, 3}, {b, 5}, {c, 6}}) {
      Setup.AddCamera(owner, 10 + camera, camera);
    }
    for (auto [owner, monitor] : {std::pair{a, 1}, {a, 2}, {a, 7}, {b, 3}, {c, 6}}) {
      Setup.AddMonitor(owner, 20 + monitor, monitor);
    }
    for (TestOwner* owner : {a, b, c}) owner->Release();
    SessionD = std::make_unique<TestSession>(D);
    SessionE = std::make_unique<TestSession>(E);
  }

  // The routing model: group RG and path P unless given otherwise.
  void Build(std::vector<TGroup> groups = {{1, "RG", {1, 2}}},
             std::vector<TPath> paths = {{3, "P", 1, {{1, 6, 5}, {2, 3, 2}}}}) {
    Model.MonitorGroups.Clear();
    Model.VideoPathes.Clear();
    for (const TGroup& g : groups) {
      auto* group = new CVR_MonitorGroup;
      group->ID = g.id;
      group->Name = g.name;
      for (int32_t output : g.outputs) group->VideoOutputs.Append(output);
      Model.MonitorGroups.Add(group);
    }
    for (const TPath& p : paths) {
      auto* path = new CVR_VideoPath;
      path->ID = p.id;
      path->Name = p.name;
      path->IDMG = p.group;
      for (const CVR_VideoLink& link : p.links) path->VideoLinks.Insert(link);
      Model.VideoPathes.Add(path);
    }
    Routing.Build(Model, Setup.Ressources().VideoInputs(), Setup.Ressources().VideoOutputs(),
                  [this](const TRessource& resource) {
                    CDispatchUser* iface = FindOwnerLogin(Setup, resource.GetOwnerID());
                    return iface != nullptr && iface->IsUserEnabled() && ClientOf(iface)->IsUserEnabled();
                  });
  }

  CServerVideoInput* Camera(int32_t n) {
    return dynamic_cast<CServerVideoInput*>(Setup.Ressources().VideoInputs().FindByGlobalID(n));
  }
  bool Route(int32_t camera, int32_t monitor, bool alarm = false) {
    return Routing.Algorithm()->Route(Setup, alarm, *Camera(camera), *Setup.Monitor(monitor));
  }
  CServerVideoOutput* GroupOf(int32_t monitor) {
    CServerRemoteGroup* group = Setup.Monitor(monitor)->RemoteGroup.load();
    return group != nullptr ? group->LeadOutput : nullptr;
  }

  TestSetup Setup;
  CVR_SetupObject Model{Setup.Ressources().VideoInputs(), Setup.Ressources().VideoOutputs()};
  CServerVideoRouting Routing;
  TestUser* D;
  TestUser* E;
  std::unique_ptr<TestSession> SessionD;
  std::unique_ptr<TestSession> SessionE;
};

using Texts = std::vector<std::string>;

TEST_F(VideoRouting, RoutesSendTheSwitchesOfEveryMatrixOnTheWay) {
  struct Case {
    int32_t camera, monitor;
    bool alarm, routed;
    Texts d, e;
  };
  const Case cases[] = {
      // Same matrix: the last switch onto every monitor of the group.
      {1, 1, false, true, {"@CrossSwitch(11,21,0)", "@CrossSwitch(11,22,0)"}, {}},
      // Same matrix, no group: the monitor alone.
      {1, 7, false, true, {"@CrossSwitch(11,27,0)"}, {}},
      // Over the first link: the camera's matrix, then the group's.
      {3, 2, false, true, {"@CrossSwitch(13,23,0)", "@CrossSwitch(12,21,0)", "@CrossSwitch(12,22,0)"}, {}},
      {3, 1, true, true,
       {"@CrossSwitchWithAlarm(13,23)", "@CrossSwitchWithAlarm(12,21)", "@CrossSwitchWithAlarm(12,22)"}, {}},
      // Over both links: the middle matrix first, then the camera's, then the group's.
      {6, 1, false, true, {"@CrossSwitch(15,23,0)", "@CrossSwitch(12,21,0)", "@CrossSwitch(12,22,0)"},
       {"@CrossSwitch(16,26,0)"}},
      // Another matrix and no group: no route, nothing sent.
      {3, 7, false, false, {}, {}},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " monitor " << c.monitor);
    EXPECT_EQ(Route(c.camera, c.monitor, c.alarm), c.routed);
    EXPECT_EQ(SessionD->TakeActivities(), c.d);
    EXPECT_EQ(SessionE->TakeActivities(), c.e);
  }
}

TEST_F(VideoRouting, AnAbsentClientEndsThePathAtItsLink) {
  Build();
  SessionE.reset();  // matrix C's client has no session and is not virtual
  EXPECT_FALSE(Route(6, 1));
  EXPECT_TRUE(SessionD->TakeActivities().empty());
  EXPECT_TRUE(Route(3, 1)) << "the link before it still serves a camera nearer to the monitors";
  EXPECT_EQ(SessionD->TakeActivities().size(), 3u);
  E->Virtual = true;
  EXPECT_TRUE(Route(6, 1)) << "a virtual client counts as present";
}

TEST_F(VideoRouting, BuildChecksLeaveBadGroupsAndPathsOutWithTheirMessages) {
  LogCapture log;
  Build({{1, "RG", {1, 2}}, {2, "SG", {7, 1}}, {4, "Empty", {}}, {5, "Missing", {99}}},
        {{8, "PX", 42, {{1, 3, 2}}}, {9, "Twice", 1, {{1, 6, 5}, {2, 3, 5}}}, {10, "OnGroup", 1, {{1, 2, 1}}}});
  const std::string text = log.Text();
  for (const char* line : {"Remote group 'SG' (id 2) is invalid!\n", "Remote group 'Empty' (id 4) is invalid!\n",
                           "Remote group 'Missing' (id 5) is invalid!\n",
                           "Video path 'PX' (id 8) is invalid due to remote group!\n",
                           "Video path 'Twice' (id 9) is invalid!\n", "Video path 'OnGroup' (id 10) is invalid!\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(Routing.Count(), 1);
  EXPECT_EQ(Routing.Paths().Count(), 0);
  EXPECT_EQ(Setup.Monitor(7)->RemoteGroup.load(), nullptr) << "the second group's outputs keep no group";
  EXPECT_EQ(GroupOf(1), Setup.Monitor(1)) << "the first group keeps its outputs";
  for (int32_t n : {3, 6}) EXPECT_FALSE(Setup.Monitor(n)->RoutingLine.load()) << n;
  for (int32_t n : {2, 5}) EXPECT_FALSE(Camera(n)->RoutingLine.load()) << n;
}

TEST_F(VideoRouting, ADisabledClientMakesGroupsAndPathsNotActive) {
  E->Enabled = false;
  {
    LogCapture log;
    Build();
    EXPECT_NE(log.Text().find("Video path 'P' (id 3) is not active!\n"), std::string::npos);
  }
  EXPECT_EQ(Routing.Paths().Count(), 1) << "valid but not active paths stay in the routing";
  EXPECT_FALSE(Route(3, 1)) << "but routing never uses them";

  E->Enabled = true;
  D->Enabled = false;
  LogCapture log;
  Build({{1, "RG", {1, 2}}}, {});
  EXPECT_NE(log.Text().find("Remote group 'RG' (id 1) is not active!\n"), std::string::npos);
  VisitRecorder recorder;
  ForEachRemoteGroupOutput(*Setup.Monitor(2), recorder);
  EXPECT_EQ(recorder.Seen, (std::vector<int32_t>{2})) << "a group that is not active counts as none";
  EXPECT_EQ(&RemoteGroupLeadOutput(*Setup.Monitor(2)), Setup.Monitor(2));
}

TEST_F(VideoRouting, TheGroupWalkSkipsDisabledOutputsAndLeadsWithTheFirstEnabled) {
  auto* disabled = static_cast<CServerVideoOutput*>(Setup.Factory().NewVideoOutput(
      Setup.Monitor(1)->GetOwner(), 28, 8, "Monitor 8", "", false));
  ASSERT_TRUE(Setup.Ressources().VideoOutputs().Add(disabled));
  Build({{1, "RG", {8, 2, 1}}}, {});
  VisitRecorder recorder;
  ForEachRemoteGroupOutput(*Setup.Monitor(1), recorder);
  EXPECT_EQ(recorder.Seen, (std::vector<int32_t>{-2, 1}));
  EXPECT_EQ(&RemoteGroupLeadOutput(*Setup.Monitor(8)), Setup.Monitor(2));
  EXPECT_TRUE(Route(1, 8));
  EXPECT_EQ(SessionD->TakeActivities(), (Texts{"@CrossSwitch(11,22,0)", "@CrossSwitch(11,21,0)"}));
}

TEST_F(VideoRouting, ClearTakesEveryMarkOffTheResources) {
  Build();
  ASSERT_TRUE(Camera(2)->RoutingLine.load());
  ASSERT_TRUE(Setup.Monitor(6)->RoutingLine.load());
  ASSERT_NE(Setup.Monitor(1)->RemoteGroup.load(), nullptr);

  // A new setup's monitor takes over the runtime state, never the marks.
  auto* successor = static_cast<CServerVideoOutput*>(
      Setup.Factory().NewVideoOutput(Setup.Monitor(1)->GetOwner(), 21, 1, "Monitor 1", "", true));
  successor->TakeOverRuntimeState(*Setup.Monitor(1));
  EXPECT_EQ(successor->RemoteGroup.load(), nullptr);
  EXPECT_FALSE(successor->RoutingLine.load());
  successor->Release();

  EXPECT_EQ(Routing.Clear(), 1);
  EXPECT_FALSE(Routing.HasAlgorithm());
  Setup.Ressources().VideoOutputs().ForEach([](TVideoOutput& output) {
    auto& monitor = static_cast<CServerVideoOutput&>(output);
    EXPECT_EQ(monitor.RemoteGroup.load(), nullptr) << monitor.GetGlobalID();
    EXPECT_FALSE(monitor.RoutingLine.load()) << monitor.GetGlobalID();
  });
  Setup.Ressources().VideoInputs().ForEach([](TVideoInput& input) {
    EXPECT_FALSE(static_cast<CServerVideoInput&>(input).RoutingLine.load()) << input.GetGlobalID();
  });
}

TEST_F(VideoRouting, PrintShowsGroupsAndPathsLineByLine) {
  E->Enabled = false;
  const std::string long_name(2000, 'g');
  {
    LogCapture quiet;
    Build({{1, "RG", {1, 2}}, {2, long_name.c_str(), {7}}}, {{3, "P", 1, {{1, 6, 5}, {2, 3, 2}}}});
  }
  LogCapture log;
  Routing.Print();
  const std::string dashes = std::string(45, '-') + "\n";
  const std::string expected = dashes + "VIDEO ROUTING\nAlgorithm: standard\nRemote groups:\n     RG:   1   2\n" +
                               "  " + long_name.substr(0, 997) + "\nVideo pathes:\n" +  // the cut line still ends
                               "      P: (   RG) ( 2 <-  3) ( 5 <-  6) NOT ACTIVE\n" + dashes;
  EXPECT_EQ(log.Text(), expected);
}

}  // namespace
}  // namespace dispatch_test
