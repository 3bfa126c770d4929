#include "compat/run_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "temp_dir.h"

namespace compat {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class RunDirTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
  std::string run_ = temp_ / "nested/run";
  testing::ScopedEnv env_{"HALCYRA_RUN_DIR", run_};
};

TEST_F(RunDirTest, FolderIsCreated0700OnFirstUse) {
  EXPECT_EQ(RunDirPath(), run_);
  EXPECT_NE(access(run_.c_str(), F_OK), 0);
  EXPECT_EQ(PipePath("TAVISERVER_NAMED_PIPE"), run_ + "/TAVISERVER_NAMED_PIPE");
  EXPECT_EQ(ModeOf(run_), 0700u);
  EXPECT_EQ(PidFilePath("TaviServer"), run_ + "/TaviServer.pid");
  EXPECT_EQ(LockFilePath("TAVISERVER"), run_ + "/TAVISERVER.lock");
  EXPECT_EQ(RunPath("a/../b"), run_ + "/a_.._b");
}

TEST_F(RunDirTest, DefaultFolder) {
  unsetenv("HALCYRA_RUN_DIR");
  EXPECT_EQ(RunDirPath(), "/run/halcyra");
}

TEST_F(RunDirTest, UnusableFolderIsReported) {
  std::ofstream(temp_ / "file") << "x";
  testing::ScopedEnv env("HALCYRA_RUN_DIR", temp_ / "file/run");
  std::string error;
  EXPECT_FALSE(EnsureRunDir(&error));
  EXPECT_NE(error.find("file"), std::string::npos) << error;
}

TEST_F(RunDirTest, PidFileRoundTrip) {
  const std::string path = PidFilePath("TaviServer");
  EXPECT_EQ(ReadPidFile(path), 0);
  ASSERT_TRUE(WritePidFile(path, 4242));
  EXPECT_EQ(ReadPidFile(path), 4242);
  for (const char* bad : {"", "abc\n", "-5\n", "12x\n", "99999999999\n"}) {
    std::ofstream(path, std::ios::trunc) << bad;
    EXPECT_EQ(ReadPidFile(path), 0) << bad;
  }
}

TEST_F(RunDirTest, InstanceLockIsExclusiveAndReleased) {
  InstanceLock first("TAVISERVER");
  ASSERT_TRUE(first.TryAcquire()) << first.error();
  EXPECT_TRUE(first.held());
  EXPECT_EQ(ModeOf(first.path()), 0600u);
  {
    InstanceLock second("taviserver_other");
    EXPECT_TRUE(second.TryAcquire());  // another name, another lock
  }
  InstanceLock same("TAVISERVER");
  EXPECT_FALSE(same.TryAcquire());
  EXPECT_FALSE(same.held());
  EXPECT_NE(same.error().find("another instance"), std::string::npos) << same.error();
  first.Release();
  EXPECT_TRUE(same.TryAcquire());
}

TEST_F(RunDirTest, InstanceLockHeldByAnotherProcess) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock("TAVISERVER");
    char c = lock.TryAcquire() ? 'y' : 'n';
    if (write(to_parent[1], &c, 1) != 1) _exit(2);
    if (read(to_child[0], &c, 1) != 1) _exit(3);  // hold until told to end
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  InstanceLock lock("TAVISERVER");
  EXPECT_FALSE(lock.TryAcquire());
  ASSERT_EQ(write(to_child[1], "q", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(lock.TryAcquire()) << "the kernel drops the lock when its holder ends";
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

}  // namespace
}  // namespace compat
