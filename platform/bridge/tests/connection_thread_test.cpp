// The connection threads against the in-process platform with a short pass:
// what each pass reports, losses and reconnects, the end of a thread, failing
// platform calls and the notifications of the push callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "platform/bridge/bridge_library.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_platform.h"

namespace bridge_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kPass = 50;

class ConnectionThreads : public testing::Test {
 protected:
  void Start(uint32_t pass_ms = kPass, uint32_t stop_wait_ms = 5000) {
    bridge_ = std::make_unique<Plx::BridgeLibrary>(fake_.Calls(), Plx::BridgeSettings{pass_ms, stop_wait_ms});
    recorder_.Register(bridge_->Callbacks());
  }
  bool SetList(const ServerList& list) { return bridge_->SetConnectionList(list.Records(), list.Count()); }
  bool StopAll() { return SetList(ServerList()); }
  bool WaitReports(size_t count) {
    return Eventually([&] { return recorder_.Reports().size() >= count; });
  }
  void TearDown() override {
    if (bridge_) {
      EXPECT_TRUE(StopAll());
    }
    bridge_.reset();
    EXPECT_EQ(recorder_.WarningsAndErrors(), 0);
    EXPECT_EQ(fake_.LiveHandles(), 0u);
    EXPECT_EQ(fake_.LiveEventHandles(), 0u);
  }

  FakePlatform fake_;
  Recorder recorder_;
  std::unique_ptr<Plx::BridgeLibrary> bridge_;
  const int64_t mark_ = LineMark();
  const ServerList plx1_{{{"plx1"}}};
};

TEST_F(ConnectionThreads, UnreachableServerIsReportedAtTheFirstPass) {
  fake_.SetReachable("plx1", false);
  Start(3600 * 1000);
  ASSERT_TRUE(SetList(plx1_));
  // With an hour between passes only the first can have reported.
  ASSERT_TRUE(WaitReports(1));
  ASSERT_TRUE(StopAll());
  EXPECT_EQ(recorder_.Reports(), Lines{"connection plx1 1"});
}

TEST_F(ConnectionThreads, UnreachableServerIsReportedOncePerPassAndNeverLost) {
  fake_.SetReachable("plx1", false);
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(3));
  ASSERT_TRUE(StopAll());
  const Lines reports = recorder_.Reports();
  EXPECT_EQ(reports, Lines(reports.size(), "connection plx1 1"));
  EXPECT_EQ(static_cast<int>(reports.size()), fake_.Count("PlxServer_Connect")) << "one report per attempt";
}

TEST_F(ConnectionThreads, ConnectReportsConnectedAndTheEventStates) {
  fake_.SetEvents("plx1", {{u"A", 2}, {u"B", 0}, {u"C", 1}});
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  EXPECT_EQ(recorder_.Reports(), (Lines{"connection plx1 2", "states 3 plx1/A=1 plx1/B=0 plx1/C=0"}));
  EXPECT_EQ(fake_.Count("PlxPLC_EnumerateEvents 0"), 1);
  EXPECT_EQ(fake_.Count("PlxServer_SetConnectParams " + std::to_string(sizeof(TPlxServerConnectParams)) + " 0"), 1)
      << "the record's own size, the platform's encryption";
  EXPECT_TRUE(bridge_->Connections().Find("plx1")->IsReady());
  EXPECT_EQ(fake_.CreatingThreads(), Lines{"TaviPlavik"});
}

TEST_F(ConnectionThreads, EmptyListStopsAConnectedThreadInOrder) {
  fake_.SetEvents("plx1", {{u"A", 2}, {u"B", 0}});
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  const size_t calls_before = fake_.CallLog().size();
  ASSERT_TRUE(StopAll());
  EXPECT_EQ(recorder_.Reports(), (Lines{"connection plx1 2", "states 2 plx1/A=1 plx1/B=0", "connection plx1 0",
                                        "states 2 plx1/A=2147483647 plx1/B=2147483647"}));
  const Lines log = fake_.CallLog();
  Lines closing;
  const std::set<std::string> watched{"PlxPLC_CloseCallback", "PlxServer_Disconnect 2000", "PlxPLC_Destroy",
                                      "PlxServer_Destroy"};
  for (size_t i = calls_before; i < log.size(); ++i) {
    if (watched.count(log[i])) closing.push_back(log[i]);
  }
  EXPECT_EQ(closing,
            (Lines{"PlxPLC_CloseCallback", "PlxServer_Disconnect 2000", "PlxPLC_Destroy", "PlxServer_Destroy"}));
  EXPECT_EQ(BridgeLines(mark_),
            (Lines{"INFO TaviPlavik: starting 'plx1'...", "INFO TaviPlavik: terminating 'plx1'...",
                   "INFO TaviPlavik: 'plx1' thread terminated!", "INFO TaviPlavik: destroying 'plx1'...",
                   "INFO TaviPlavik: 'plx1' thread destroyed!"}));
}

TEST_F(ConnectionThreads, LossReportsLostAndUnknownStatesThenReadsTheEventsAnew) {
  fake_.SetEvents("plx1", {{u"A", 1}, {u"B", 2}});
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  fake_.SetReachable("plx1", false);
  fake_.Drop("plx1");
  ASSERT_TRUE(WaitReports(5));
  Lines reports = recorder_.Reports();
  EXPECT_EQ(Lines(reports.begin(), reports.begin() + 5),
            (Lines{"connection plx1 2", "states 2 plx1/A=0 plx1/B=1", "connection plx1 0",
                   "states 2 plx1/A=2147483647 plx1/B=2147483647", "connection plx1 1"}));
  fake_.SetEvents("plx1", {{u"A", 2}, {u"B", 2}});
  fake_.SetReachable("plx1", true);
  ASSERT_TRUE(Eventually([&] { return recorder_.Reports("states").size() == 3; }));
  reports = recorder_.Reports();
  EXPECT_EQ(reports.back(), "states 2 plx1/A=1 plx1/B=1");
  EXPECT_EQ(reports[reports.size() - 2], "connection plx1 2");
  EXPECT_EQ(fake_.Count("PlxPLC_EnumerateEvents"), 2);
}

TEST_F(ConnectionThreads, ServerWithoutEventsReportsAnEmptyListAfterEachConnect) {
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  fake_.SetReachable("plx1", false);
  fake_.Drop("plx1");
  ASSERT_TRUE(Eventually([&] { return recorder_.Reports("states").size() == 2; }));
  fake_.SetReachable("plx1", true);
  ASSERT_TRUE(Eventually([&] { return recorder_.Reports("states").size() == 3; }));
  ASSERT_TRUE(StopAll());
  EXPECT_EQ(recorder_.Reports("states"), Lines(4, "states null 0"));
  // 2, 0, any number of 1 while unreachable, 2, and 0 at the stop.
  Lines states = recorder_.Reports("connection");
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(Lines(states.begin(), states.begin() + 2), (Lines{"connection plx1 2", "connection plx1 0"}));
  EXPECT_EQ(Lines(states.end() - 2, states.end()), (Lines{"connection plx1 2", "connection plx1 0"}));
  EXPECT_TRUE(std::all_of(states.begin() + 2, states.end() - 2,
                          [](const std::string& report) { return report == "connection plx1 1"; }));
}

TEST_F(ConnectionThreads, LossAndReconnectWithinOnePassReportNothing) {
  fake_.SetEvents("plx1", {{u"A", 2}});
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  ASSERT_EQ(fake_.Count("PlxServer_Connect"), 1);
  // Down at the next pass's first check (the first pass made its last check
  // before it reported), connected again by that pass's Connect.
  fake_.DropAtNextCheck("plx1");
  // That pass's second check and the next pass's first one follow the new connect.
  ASSERT_TRUE(Eventually([&] {
    const Lines log = fake_.CallLog();
    int connects = 0;
    int checks_after = 0;
    for (const std::string& call : log) {
      if (call == "PlxServer_Connect") ++connects;
      if (connects == 2 && call == "PlxServer_Connected") ++checks_after;
    }
    return checks_after >= 2;
  }));
  EXPECT_EQ(recorder_.Reports(), (Lines{"connection plx1 2", "states 1 plx1/A=1"}));
  EXPECT_EQ(fake_.Count("PlxPLC_EnumerateEvents"), 1);
}

TEST_F(ConnectionThreads, FailingPushCallbackStillReportsTheConnectionButLeavesItNotReady) {
  fake_.Fail("PlxPLC_OpenPushCallback", "callback function not specified");
  fake_.SetEvents("plx1", {{u"A", 2}});
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  EXPECT_EQ(recorder_.Reports(), (Lines{"connection plx1 2", "states 1 plx1/A=1"}));
  EXPECT_FALSE(bridge_->Connections().Find("plx1")->IsReady());
  EXPECT_EQ(fake_.Count("PlxPLC_SubscribeActionsAll"), 0);
  const Lines lines = BridgeLines(mark_);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR TaviPlavik: Connect 'plx1' callback function not specified"),
            lines.end());
}

TEST_F(ConnectionThreads, NotificationsAreGivenBackAndALossEndsReadiness) {
  Start();
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(WaitReports(2));
  auto connection = bridge_->Connections().Find("plx1");
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->IsReady());
  ASSERT_TRUE(fake_.Notify("plx1", PLXDBI_PLC_ACTION, 501));
  ASSERT_TRUE(fake_.Notify("plx1", PLXDBI_PLC_CYCLE, 502));
  EXPECT_TRUE(connection->IsReady());
  ASSERT_TRUE(fake_.Notify("plx1", kLost, 503));
  EXPECT_FALSE(connection->IsReady());
  ASSERT_TRUE(fake_.Notify("plx1", kLost, 0));
  EXPECT_EQ(fake_.DestroyedNotifications(), (std::vector<uint32_t>{501, 502, 503}));
  connection.Release();
}

TEST_F(ConnectionThreads, StopThatTimesOutLeavesTheThreadToEndByItself) {
  fake_.SetReachable("plx1", false);
  Start(kPass, 100);
  fake_.HoldConnects(true);
  ASSERT_TRUE(SetList(plx1_));
  ASSERT_TRUE(Eventually([&] { return fake_.Count("PlxServer_Connect") == 1; }));
  ASSERT_TRUE(StopAll());
  EXPECT_EQ(bridge_->Connections().Count(), 0u);
  EXPECT_EQ(BridgeLines(mark_), (Lines{"INFO TaviPlavik: starting 'plx1'...", "INFO TaviPlavik: terminating 'plx1'...",
                                       "INFO TaviPlavik: destroying 'plx1'..."}));
  EXPECT_EQ(fake_.LiveHandles(), 2u) << "the thread still owns its handles";
  fake_.HoldConnects(false);
  ASSERT_TRUE(Eventually([&] { return BridgeLines(mark_).size() == 5; }));
  EXPECT_EQ(BridgeLines(mark_),
            (Lines{"INFO TaviPlavik: starting 'plx1'...", "INFO TaviPlavik: terminating 'plx1'...",
                   "INFO TaviPlavik: destroying 'plx1'...", "INFO TaviPlavik: 'plx1' thread terminated!",
                   "INFO TaviPlavik: 'plx1' thread destroyed!"}));
  EXPECT_EQ(recorder_.Reports(), Lines{"connection plx1 1"});
}

TEST(ConnectionThreadHandles, FailingCreationReportsNothingAndSaysWhy) {
  for (const char* call : {"PlxDBI_CreateRemoteServerA", "PlxServer_CreatePLC"}) {
    SCOPED_TRACE(call);
    FakePlatform fake;
    Recorder recorder;
    const int64_t mark = LineMark();
    fake.Fail(call, "Command not implemented: Remote database required.");
    {
      Plx::BridgeLibrary bridge(fake.Calls(), Plx::BridgeSettings{kPass, 5000});
      recorder.Register(bridge.Callbacks());
      const ServerList list({{"plx1"}});
      ASSERT_TRUE(bridge.SetConnectionList(list.Records(), list.Count()));
      auto connection = bridge.Connections().Find("plx1");
      ASSERT_TRUE(connection);
      ASSERT_TRUE(Eventually([&] { return connection->State() == Zantor::kThreadFinished; }));
      connection.Release();
      EXPECT_EQ(bridge.Connections().Count(), 1u) << "kept until a later list";
      EXPECT_EQ(BridgeLines(mark),
                (Lines{"INFO TaviPlavik: starting 'plx1'...",
                       "ERROR TaviPlavik: 'plx1' cannot create its platform handles: Command not implemented: Remote "
                       "database required."}));
      ASSERT_TRUE(bridge.SetConnectionList(nullptr, 0));
      EXPECT_EQ(bridge.Connections().Count(), 0u);
    }
    EXPECT_EQ(fake.Count("PlxServer_Connect"), 0);
    EXPECT_EQ(fake.LiveHandles(), 0u);
    EXPECT_TRUE(recorder.Reports().empty());
    EXPECT_EQ(recorder.WarningsAndErrors(), 0);
  }
}

}  // namespace
}  // namespace bridge_test
