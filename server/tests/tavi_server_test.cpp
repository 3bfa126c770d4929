// The server object: start and stop order with their time-outs and texts,
// missing and failing sub-objects, reset, and the directory's routes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "fake_sub_objects.h"
#include "server/tavi_server.h"
#include "test_output.h"

namespace server_test {
namespace {

using Strings = std::vector<std::string>;

class TaviServerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_liveMessages = 0; }
  void TearDown() override { EXPECT_EQ(g_liveMessages.load(), 0) << "messages leaked or released twice"; }

  CallLog log_;
  ConsoleCapture console_;
};

TEST_F(TaviServerTest, StartsAndStopsInTheFixedOrderWithTheirTimeOuts) {
  {
    CTaviServer server(MakeFakeFactory(log_, {}));
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(server.IsStarted());
    EXPECT_EQ(log_.With("start"), (Strings{"start setup 4000", "start database 150000", "start event 4000",
                                           "start alarm 4000", "start dispatch 4000", "start wait 4000",
                                           "start time 4000", "start qsm 4000"}));
    server.Stop();
    EXPECT_FALSE(server.IsStarted());
    EXPECT_EQ(log_.With("stop"), (Strings{"stop qsm 4000", "stop time 4000", "stop wait 4000", "stop dispatch 4000",
                                          "stop alarm 4000", "stop event 4000", "stop setup 4000",
                                          "stop database 60000"}));
  }
  EXPECT_EQ(log_.With("destroy"), (Strings{"destroy wait", "destroy setup", "destroy database", "destroy dispatch",
                                           "destroy alarm", "destroy event", "destroy time", "destroy qsm"}));
  EXPECT_EQ(console_.Text().find("### ERROR"), std::string::npos) << console_.Text();
}

TEST_F(TaviServerTest, MissingAndFailingSubObjectsAreReportedAndTheStartGoesOn) {
  FakeFactoryOptions options;
  options.present = {"setup", "dispatch", "qsm"};
  options.behaviour = [](const std::string& name) {
    Behaviour b;
    if (name == "dispatch") b.start_ok = false, b.start_state = SERVER_OBJECT_TIMEOUT, b.stop_ok = false;
    return b;
  };
  DebugOutLevelMask = 0xFF;  // the status printout is level 0x01
  CTaviServer server(MakeFakeFactory(log_, options));
  ASSERT_TRUE(server.Start());
  const std::string text = console_.Text();
  for (const char* line : {"### ERROR: Cannot start database object!\n", "### ERROR: Cannot start event handler!\n",
                           "### ERROR: Cannot start alarm handler!\n", "### ERROR: Cannot start dispatch object!\n",
                           "### ERROR: Cannot start wait threads!\n", "### ERROR: Cannot start time scheduler!\n",
                           "DatabaseObject: Was not started\n", "DispatchObject: Timeout\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
  }
  EXPECT_EQ(text.find("Cannot start setup object!"), std::string::npos);
  EXPECT_EQ(text.find("Cannot start Qsm II connection!"), std::string::npos);
  EXPECT_EQ(server.GetStartStates()[STATUS_QSMII_CONNECTION], SERVER_OBJECT_OK);
  EXPECT_EQ(server.GetStartStates()[STATUS_EVENT_HANDLER], SERVER_OBJECT_NOT_STARTED);

  server.Stop();
  EXPECT_EQ(log_.With("stop"), (Strings{"stop qsm 4000", "stop dispatch 4000", "stop setup 4000"}));
  const std::string after = console_.Text();
  EXPECT_NE(after.find("### ERROR: Cannot stop dispatch object!\n"), std::string::npos);
  EXPECT_EQ(after.find("Cannot stop database object!"), std::string::npos) << "absent objects are not stopped";
  DebugOutLevelMask = 0xFE;
}

TEST_F(TaviServerTest, ExceptionInAStartStopsEverythingAndFails) {
  FakeFactoryOptions options;
  options.behaviour = [](const std::string& name) {
    Behaviour b;
    if (name == "alarm") b.start_throws = true;
    if (name == "time") b.stop_throws = true;
    return b;
  };
  CTaviServer server(MakeFakeFactory(log_, options));
  EXPECT_FALSE(server.Start());
  EXPECT_FALSE(server.IsStarted());
  EXPECT_EQ(log_.With("start"),
            (Strings{"start setup 4000", "start database 150000", "start event 4000", "start alarm 4000"}));
  EXPECT_EQ(log_.With("stop").size(), 8u) << "every sub-object is stopped, whatever the one before did";
  const std::string text = console_.Text();
  EXPECT_NE(text.find("### ERROR: Exception while start alarm handler!\n"), std::string::npos);
  EXPECT_NE(text.find("### ERROR: Exception while stop time scheduler!\n"), std::string::npos);
}

TEST_F(TaviServerTest, SecondStartCreatesNothing) {
  std::atomic<int> creations{0};
  FakeFactoryOptions options;
  options.creations = &creations;
  CTaviServer server(MakeFakeFactory(log_, options));
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(creations.load(), 8);
  EXPECT_TRUE(server.Start());
  EXPECT_EQ(creations.load(), 8);
  EXPECT_EQ(log_.With("start").size(), 8u);
  server.Stop();
}

TEST_F(TaviServerTest, SubObjectWhoseThreadsStillRunIsNotDestroyed) {
  bool destroyed_qsm = false;
  bool destroyed_time = false;
  FakeQsmIIConnection* qsm = nullptr;
  {
    TServerObjectFactory factory = MakeFakeFactory(log_, {});
    factory.QsmIIConnection = [&](TaviServerGlobalVarsRef& globals) {
      Behaviour b;
      b.stop_ok = false;
      qsm = new FakeQsmIIConnection(globals, "qsm", log_, b);
      qsm->destroyed = &destroyed_qsm;
      qsm->running_threads = true;  // its thread did not end in time
      return qsm;
    };
    auto make_time = factory.TimeScheduler;
    factory.TimeScheduler = [&, make_time](TaviServerGlobalVarsRef& globals) {
      auto* time = static_cast<FakeTimeScheduler*>(make_time(globals));
      time->destroyed = &destroyed_time;
      return time;
    };
    CTaviServer server(factory);
    ASSERT_TRUE(server.Start());
    server.Stop();
    EXPECT_TRUE(server.HasRunningThreads());
  }
  EXPECT_TRUE(destroyed_time);
  EXPECT_FALSE(destroyed_qsm) << "its thread would still use it";
  EXPECT_NE(console_.Text().find("QsmIIConnection:  threads still run, the object is kept"), std::string::npos);
  qsm->destroyed = nullptr;
  delete qsm;  // the test knows the thread is gone
}

// A worker as the dispatcher, event, alarm and database threads run: it holds
// a count of the worker semaphore and parks while a reset runs.
class Worker {
 public:
  explicit Worker(TaviServerGlobalVarsRef& globals, bool parks = true) : globals_(globals), parks_(parks) {
    globals_.GetWorkerSemaphore().Acquire();
    thread_ = std::thread([this] {
      while (!stop_) {
        if (globals_.GetResetEvent().IsSet() && parks_) {
          globals_.WaitWhileReset();
          ++parked_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      globals_.GetWorkerSemaphore().Release();
    });
  }
  ~Worker() {
    stop_ = true;
    thread_.join();
  }
  int parked() const { return parked_.load(); }

 private:
  TaviServerGlobalVarsRef& globals_;
  bool parks_;
  std::atomic<bool> stop_{false};
  std::atomic<int> parked_{0};
  std::thread thread_;
};

TEST_F(TaviServerTest, ResetParksTheWorkersAndResetsWhatTheFlagsName) {
  CTaviServer server(MakeFakeFactory(log_, {}));
  EXPECT_FALSE(server.Reset(RESET_ALARMS)) << "not started: nothing happens";
  EXPECT_TRUE(log_.With("reset").empty());
  ASSERT_TRUE(server.Start());
  TaviServerGlobalVars& globals = server.GetGlobals();
  {
    Worker a(globals), b(globals), c(globals);  // three of four workers run
    ASSERT_TRUE(server.Reset(RESET_ALARMS | RESET_EVENTS | RESET_MESSAGES | RESET_TIME_SERVER));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((a.parked() == 0 || b.parked() == 0 || c.parked() == 0) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(a.parked() + b.parked() + c.parked(), 3);
    EXPECT_FALSE(globals.GetResetEvent().IsSet());
  }
  EXPECT_EQ(globals.GetWorkerSemaphore().Available(), 4);
  Strings resets;
  for (const auto& e : log_.Entries()) {
    if (e.rfind("reset", 0) == 0 || e.rfind("clear", 0) == 0) resets.push_back(e);
  }
  EXPECT_EQ(resets, (Strings{"reset-alarms setup", "reset-monitor-groups setup", "reset-events setup",
                             "reset-runtime time", "clear-queues database", "clear-queues dispatch",
                             "clear-queue alarm", "clear-queue event"}));

  // Flags 0: the workers still park and the setup lock is taken and released.
  log_.Clear();
  {
    Worker a(globals);
    globals.GetSetupLock().LockShared();  // a reader holds the setup
    std::atomic<bool> done{false};
    std::thread reset([&] {
      server.Reset(0);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "the reset waits for the exclusive setup lock";
    globals.GetSetupLock().UnlockShared();
    reset.join();
    EXPECT_EQ(globals.GetSetupLock().GetLockCount(), 0);
    EXPECT_TRUE(done.load());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (a.parked() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(a.parked(), 1) << "the worker parked and went on";
  }
  server.Stop();
}

TEST_F(TaviServerTest, ResetGivesUpOnAWorkerThatDoesNotPark) {
  CTaviServer server(MakeFakeFactory(log_, {}));
  ASSERT_TRUE(server.Start());
  server.SetResetTimeout(300);
  TaviServerGlobalVars& globals = server.GetGlobals();
  {
    Worker stuck(globals, false);
    Worker good(globals);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.Reset(RESET_MESSAGES));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(log_.With("clear").empty()) << "nothing is reset";
    EXPECT_FALSE(globals.GetResetEvent().IsSet());
    EXPECT_NE(console_.Text().find("Reset aborted: 1 worker thread(s) did not park within 300 ms"),
              std::string::npos);
  }
  EXPECT_EQ(globals.GetWorkerSemaphore().Available(), 4) << "every count is back";
  server.Stop();
}

TEST_F(TaviServerTest, DirectoryRoutesToThePresentSubObjectsAndReleasesTheRest) {
  FakeFactoryOptions options;
  options.present = {"setup", "dispatch", "event"};
  CTaviServer server(MakeFakeFactory(log_, options));
  ASSERT_TRUE(server.Start());
  TaviServerGlobalVars& globals = server.GetGlobals();

  globals.Dispatch(new CountedMessage);
  globals.DispatchPrior(new CountedMessage);
  globals.PostToEventHandler(new CountedMessage);
  globals.DispatchToMessage("Operator", new CountedMessage);
  globals.DispatchToMessage("Nobody", new CountedMessage);
  globals.DispatchToMessage(nullptr, new CountedMessage);
  globals.DispatchToMessage("Operator", nullptr);
  globals.PostToTimeScheduler(new CountedMessage);
  globals.PostToQsmII(new CountedMessage);
  globals.PostToAlarmHandler(new CountedMessage);
  EXPECT_FALSE(globals.HandleDatabaseQuery(new CountedMessage));

  EXPECT_EQ(log_.With("dispatch"), (Strings{"dispatch dispatch recipient=0", "dispatch-prior dispatch recipient=0",
                                             "dispatch dispatch recipient=4711"}));
  EXPECT_EQ(log_.With("post"), (Strings{"post event recipient=0"}));
  const std::string text = console_.Text();
  for (const char* line :
       {"### ERROR: TaviServerGlobalVars::DispatchToMessage: Cannot find user 'Nobody'\n",
        "### ERROR: TaviServerGlobalVars::DispatchToMessage: NULL NAME!\n",
        "### ERROR: TaviServerGlobalVars::DispatchToMessage: NULL MESSAGE!\n",
        "### ERROR: Time scheduler not available!\n", "### ERROR: Qsm II connection not available!\n",
        "### ERROR: Alarm handler not avalaible!\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }

  int32_t values[6];
  EXPECT_TRUE(globals.GetDispatchStatistics(values));
  EXPECT_EQ(values[5], 6);
  EXPECT_FALSE(globals.GetAlarmStatistics(values));
  EXPECT_FALSE(globals.IsAlarmHandlerBusy());
  EXPECT_EQ(globals.GetDatabaseObject(), nullptr);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(globals.StoreSetupInDatabase(fds[0]), TSetupStore::kNotStored);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "without a database object the file is closed";
  close(fds[1]);
  server.Stop();
}

TEST(ServerStatusTest, StateTextsAndLabels) {
  const std::pair<int32_t, const char*> states[] = {
      {0, "Ok"},          {1, "Timeout"}, {2, "Was not started"}, {3, "Database doesn't exist"},
      {4, "Database corrupt"}, {5, "Setup doesn't exist"}, {6, "Setup corrupt"}, {7, "Unknown Value"},
      {-1, "Unknown Value"}};
  for (const auto& [state, text] : states) EXPECT_STREQ(ServerObjectStateText(state), text);
  EXPECT_STREQ(ServerStatusLabel(STATUS_QSMII_CONNECTION), "QsmIIConnection:  ");
  EXPECT_STREQ(ServerStatusLabel(STATUS_EVENT_HANDLER), "EventHandler:   ");
  EXPECT_STREQ(ServerStatusLabel(8), "Unknown: ");
}

}  // namespace
}  // namespace server_test
