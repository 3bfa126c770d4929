// Console keys, fed through a pipe: database commands with their prompts,
// the version, quit; keys before the server started are ignored.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/tests/test_support.h"
#include "fake_sub_objects.h"
#include "server/keyboard_handler.h"
#include "server/server_options.h"
#include "test_output.h"

namespace server_test {
namespace {

using Strings = std::vector<std::string>;

// The key loop runs in its own thread and reads from a pipe in place of a terminal. A test starts
// the server, calls Run, writes keys and then polls the console text or the call log, because the
// loop handles the keys at its own pace.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    g_DatabaseRunning = false;
    FakeFactoryOptions options;
    options.present = {"database"};
    server_ = std::make_unique<CTaviServer>(MakeFakeFactory(calls_, options));
  }
  void TearDown() override {
    // The loop must have ended before the pipe is closed, or it would go on reading a descriptor
    // that is closed or already used for something else.
    stop_.Set();
    if (loop_.joinable()) loop_.join();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
    g_DatabaseRunning = false;
  }

  void Run() {
    TKeyboardContext context;
    context.stop_event = &stop_;
    context.input_fd = fds_[0];
    // Counts the request without setting stop_, so a test can tell a quit by key from a stop by
    // event. Atomic because the loop's thread calls it.
    context.request_stop = [this] { ++stop_requests_; };
    context.server = [this] { return server_.get(); };
    // The lambda keeps its own copy of the context, since Run returns while the loop still uses
    // it.
    loop_ = std::thread([this, context]() mutable {
      KeybHandlerFunc(context);
      ended_ = true;
    });
  }
  // The pipe holds keys until the loop reads them, so a command and the answers to its prompts can
  // be written in one go.
  void Type(const std::string& keys) { ASSERT_EQ(write(fds_[1], keys.data(), keys.size()), (ssize_t)keys.size()); }
  bool WaitFor(const std::function<bool()>& condition) { return test_support::WaitUntil(condition, 5000); }
  // Searches everything printed since the test began. A text that appeared earlier matches at
  // once, so waiting for a repeated prompt needs another sign, such as the number of database
  // calls.
  bool Printed(const std::string& text) {
    return WaitFor([&] { return console_.Text().find(text) != std::string::npos; });
  }
  Strings DatabaseCalls() { return calls_.With("db-"); }

  ConsoleCapture console_;
  CallLog calls_;
  std::unique_ptr<CTaviServer> server_;
  compat::Event stop_{compat::EventReset::kManual};
  int fds_[2] = {-1, -1};
  std::thread loop_;
  std::atomic<int> stop_requests_{0};
  std::atomic<bool> ended_{false};
};

TEST_F(KeyboardTest, DatabaseCommandsWhileTheDatabaseDoesNotRun) {
  ASSERT_TRUE(server_->Start());
  Run();
  // Too small a size refuses; letters in the size prompt beep and are not stored.
  Type("c");
  ASSERT_TRUE(Printed("Enter database folder      : "));
  // The folder is "d". In the size, x only beeps, so 6 and 3 give 63, one below the minimum of 64.
  Type("d\n6x3\n");
  ASSERT_TRUE(Printed("The database file size defined to small. <64 MB minimum>\n"));
  EXPECT_NE(console_.Text().find("d\nEnter size of database <MB>: 6\a3\n"), std::string::npos) << "echo and beep";
  // A capital C works as well, and 64 is just large enough. The create is followed by a start
  // without another key, which makes two calls.
  Type("C/srv/e\n64\n");
  ASSERT_TRUE(WaitFor([&] { return DatabaseCalls().size() == 2; }));
  EXPECT_EQ(DatabaseCalls(), (Strings{"db-create /srv/e 64 ring", "db-start database"}));
  Type("a/srv/f\n");
  ASSERT_TRUE(WaitFor([&] { return DatabaseCalls().size() == 3; }));
  EXPECT_EQ(DatabaseCalls().back(), "db-attach /srv/f");
  Type("rn");
  ASSERT_TRUE(Printed("Do you really want to remove the current database ? <y/n> "));
  // The answer n made no call: after this second attempt the count is 4, not 5. Waiting for the
  // prompt would prove nothing here, as it is already in the text.
  Type("rY");
  ASSERT_TRUE(WaitFor([&] { return DatabaseCalls().size() == 4; }));
  EXPECT_EQ(DatabaseCalls().back(), "db-remove database");
  Type("s");
  ASSERT_TRUE(Printed("Start the current database\n"));
  ASSERT_TRUE(WaitFor([&] { return DatabaseCalls().size() == 5; }));
  Type("v");
  ASSERT_TRUE(Printed("HALCYRA SERVER:  RELEASE VERSION\n\nVERSION:          6.0 (1.5) 25.05.2018\nCOMPILATION DATE: "));
  EXPECT_TRUE(Printed("FEATURES:         MULTI USER LOGIN\n                  MESSAGE PROCESSING\n"));
  // No H was typed, so this menu comes unasked; unlike the one in the next test it has no line for
  // H.
  EXPECT_TRUE(Printed("\nPress C to create a new database\nPress A to attach to an existing other database "
                      "(and make it the current one)\nPress R to remove the current database\nPress S to start "
                      "the current database\nPress D to print the resource redirections\nPress N to read the "
                      "video routing options again\nPress T to print the queue statistics\nPress V to print the "
                      "version\nPress Q to quit\n\n"));
  Type("qn");
  ASSERT_TRUE(Printed("Do you really want to quit the Halcyra server ? <y/n> \n"));
  EXPECT_EQ(stop_requests_.load(), 0);
  Type("Qy");
  ASSERT_TRUE(WaitFor([&] { return ended_.load(); }));
  // One request in total shows that "qn" asked for none. The loop ended by itself, as stop_ is not
  // set yet.
  EXPECT_EQ(stop_requests_.load(), 1);
  server_->Stop();
}

TEST_F(KeyboardTest, RunningDatabaseOffersStopAndIgnoresCreate) {
  ASSERT_TRUE(server_->Start());
  g_DatabaseRunning = true;
  Run();
  Type("h");
  ASSERT_TRUE(Printed("\nPress S to stop the DBE\nPress R to print the video routing table\nPress D to print the "
                      "resource redirections\nPress N to read the video routing options again\nPress T to print "
                      "the queue statistics\nPress V to print the version\nPress H or ? to print this menu\n"
                      "Press Q to quit\n\n"));
  // Had C been accepted, A and S would have become letters of a folder name and the stop prompt
  // would not appear.
  Type("cas");
  ASSERT_TRUE(Printed("Do you really want to stop the DBE ? <y/n> "));
  Type("y");
  ASSERT_TRUE(WaitFor([&] { return !DatabaseCalls().empty(); }));
  EXPECT_EQ(DatabaseCalls(), (Strings{"db-stop database"})) << "C and A do nothing while the database runs";
  EXPECT_EQ(console_.Text().find("Press C to create"), std::string::npos);
  stop_.Set();
  ASSERT_TRUE(WaitFor([&] { return ended_.load(); }));
  server_->Stop();
}

TEST_F(KeyboardTest, KeysBeforeTheServerStartedAreIgnoredAndAnEndedInputWaitsForTheStop) {
  // The server object exists but Start was not called, so S, Q and Y must have no effect.
  Run();
  Type("sqy");
  close(fds_[1]);
  // Tells TearDown that this end is closed already; a second close could hit a descriptor opened
  // since.
  fds_[1] = -1;
  // The three keys and the end of the input are read; the loop then only waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // That nothing happens cannot be polled for, hence the fixed pause before these checks.
  EXPECT_FALSE(ended_.load());
  EXPECT_TRUE(DatabaseCalls().empty());
  EXPECT_EQ(stop_requests_.load(), 0);
  stop_.Set();
  ASSERT_TRUE(WaitFor([&] { return ended_.load(); }));
}

TEST_F(KeyboardTest, NoDatabaseObjectIsReported) {
  FakeFactoryOptions options;
  options.present = {};
  // Replaces the server of SetUp before Run, because the loop asks for the server through this
  // pointer.
  server_ = std::make_unique<CTaviServer>(MakeFakeFactory(calls_, options));
  ASSERT_TRUE(server_->Start());
  Run();
  Type("s");
  EXPECT_TRUE(Printed("### ERROR: KeybHandlerFunc: no database object!\n"));
  stop_.Set();
  ASSERT_TRUE(WaitFor([&] { return ended_.load(); }));
  server_->Stop();
}

}  // namespace
}  // namespace server_test
