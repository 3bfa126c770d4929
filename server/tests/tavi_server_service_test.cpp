// The server's service in console mode: a keyboard command that still runs
// when the server stops keeps the server object alive until it has ended.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/tests/test_support.h"
#include "fake_sub_objects.h"
#include "server/server_options.h"
#include "server/tavi_server_service.h"
#include "test_output.h"

namespace server_test {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// Standard input from a pipe while it lives.
class PipedStdin {
 public:
  PipedStdin() {
    EXPECT_EQ(pipe(m_fds), 0);
    m_saved = dup(STDIN_FILENO);
    dup2(m_fds[0], STDIN_FILENO);
    close(m_fds[0]);
  }
  ~PipedStdin() {
    close(m_fds[1]);
    dup2(m_saved, STDIN_FILENO);
    close(m_saved);
  }
  void Type(const char* keys) { EXPECT_EQ(write(m_fds[1], keys, strlen(keys)), (ssize_t)strlen(keys)); }

 private:
  int m_fds[2] = {-1, -1};
  int m_saved = -1;
};

TEST(TaviServerServiceTest, ServerObjectOutlivesAKeyboardCommandThatStillRuns) {
  TempDir dir;
  ScopedEnv run("HALCYRA_RUN_DIR", dir.path() + "/run");
  ScopedEnv registry("HALCYRA_REGISTRY", dir.path() + "/registry");
  g_DatabaseRunning = false;
  PipedStdin input;
  CallLog calls;
  compat::Event entered{compat::EventReset::kManual};
  compat::Event gate{compat::EventReset::kManual};
  bool database_destroyed = false;
  TServerObjectFactory factory = MakeFakeFactory(calls, {});
  factory.DatabaseObject = [&](TaviServerGlobalVarsRef& globals) {
    auto* database = new FakeDatabaseObject(globals, "database", calls);
    database->destroyed = &database_destroyed;
    database->before_operation = [&] {
      entered.Set();
      gate.Wait(compat::kInfinite);
    };
    return database;
  };
  {
    TaviServerService service(factory);
    ConsoleCapture console;
    int32_t result = -1;
    std::thread runner([&] { result = service.Run("CONSOLE"); });
    ASSERT_TRUE(test_support::WaitUntil([&] { return console.Text().find("Server started") != std::string::npos; },
                                        5000));
    input.Type("s");  // start the database: the command blocks in the database object
    ASSERT_TRUE(entered.Wait(5000));
    service.Stop();
    runner.join();
    EXPECT_EQ(result, SERVICE_RESULT_OK);
    EXPECT_NE(console.Text().find("\nServer terminated\n"), std::string::npos);
    EXPECT_FALSE(database_destroyed) << "the keyboard thread is still inside the database object";
    EXPECT_NE(service.GetServer(), nullptr);
    gate.Set();  // the command ends, the keyboard thread sees the stop
  }
  EXPECT_TRUE(database_destroyed) << "the service's destructor deletes the kept server object";
  EXPECT_EQ(calls.With("db-start").size(), 1u);
}

}  // namespace
}  // namespace server_test
