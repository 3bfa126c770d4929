#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "compat/file_util.h"
#include "compat/tests/temp_dir.h"

namespace compat::replacing_file_test {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) closedir(dir);
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(ReplacingFile, ReplacesTheTargetWholeAndLeavesNothingBeside) {
  testing::TempDir dir;
  const std::string path = dir / "export.txt";
  std::ofstream(path) << "old";
  ReplacingFile file(path, 0600);
  ASSERT_TRUE(file.Write("new ") && file.Write("text"));
  EXPECT_EQ(FileText(path), "old") << "the target changes only at the commit";
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(FileText(path), "new text");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"export.txt"});
}

// Where the fault strikes: in the first write, in a later one, at the sync.
struct FaultCase {
  const char* name;
  size_t bytes;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ReplaceFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReplaceFault, LeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
  testing::TempDir dir;
  const std::string path = dir / "good.set";
  const std::string old("\x01\x02good file\r\n", 13);
  std::ofstream(path, std::ios::binary) << old;
  InjectReplaceFault(GetParam().bytes, ENOSPC);
  std::string error;
  EXPECT_FALSE(ReplaceFile(path, std::string(100, 'x'), 0644, &error));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_NE(error.find("good.set"), std::string::npos) << error;
  EXPECT_EQ(FileText(path), old);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"good.set"});
  // One fault was armed: the next write goes through.
  EXPECT_TRUE(ReplaceFile(path, "after", 0644));
  EXPECT_EQ(FileText(path), "after");
}

INSTANTIATE_TEST_SUITE_P(Where, ReplaceFault,
                         ::testing::Values(FaultCase{"AtTheStart", 0}, FaultCase{"MidWay", 40},
                                           FaultCase{"AtTheSync", 1000}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(ReplacingFile, AbandonedOrFailedToOpenChangesNothing) {
  testing::TempDir dir;
  const std::string path = dir / "a.txt";
  std::ofstream(path) << "kept";
  {
    ReplacingFile file(path, 0644);
    file.Write("dropped");
  }
  EXPECT_EQ(FileText(path), "kept");
  EXPECT_EQ(FolderNames(dir.path()).size(), 1u);
  ReplacingFile nowhere(dir / "no folder/x.txt", 0644);
  EXPECT_FALSE(nowhere.Good());
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_EQ(nowhere.Error(), ENOENT);
}

TEST(ReplacingFile, KeepsTheTargetsModeAndFollowsALink) {
  testing::TempDir dir;
  const std::string path = dir / "target.txt";
  std::ofstream(path) << "old";
  chmod(path.c_str(), 0640);
  ASSERT_EQ(symlink("target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_TRUE(ReplaceFile(dir / "link.txt", "new", 0666));
  EXPECT_EQ(FileText(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u);
  struct stat st{};
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";

  const mode_t mask = umask(027);
  EXPECT_TRUE(ReplaceFile(dir / "new.txt", "x", 0666));
  umask(mask);
  EXPECT_EQ(ModeOf(dir / "new.txt"), 0640u) << "a new file as open(2) would make it";
  EXPECT_TRUE(WriteFileAtomically(path, "y", 0600));
  EXPECT_EQ(ModeOf(path), 0600u) << "the exact mode, whatever the file had";

  const mode_t open_mask = umask(0);
  const bool secret = WriteFileAtomically(dir / "secret.key", "k", 0600) && ReplaceFile(dir / "new.key", "k", 0600);
  umask(open_mask);
  EXPECT_TRUE(secret);
  EXPECT_EQ(ModeOf(dir / "secret.key"), 0600u) << "a secret is the owner's under any umask";
  EXPECT_EQ(ModeOf(dir / "new.key"), 0600u);
}

TEST(ReplacingFile, TheTemporaryFileHasNoNameBeforeTheCommit) {
  testing::TempDir dir;
  const int probe = open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files on the file system of " << dir.path();
  close(probe);
  const std::string path = dir / "HKLM.reg";
  std::ofstream(path) << "old";
  ReplacingFile file(path, 0600);
  ASSERT_TRUE(file.Write(std::string(1 << 20, 'x')));
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"HKLM.reg"});
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"HKLM.reg"});
  EXPECT_EQ(FileText(path).size(), 1u << 20);
}

// Files beside a target as writers that died leave them (an old build, a file
// system without unnamed files, a kill between naming and renaming), and
// others that are no such leftovers.
TEST(ReplacingFile, RemovesTheTemporaryFilesOfDeadWritersOnly) {
  testing::TempDir dir;
  const std::string path = dir / "HKLM.reg";
  std::ofstream(path) << "old";
  const std::vector<std::string> stale = {"HKLM.reg.tmp.AbC123", "HKLM.reg.tmp.zz9900"};
  const std::vector<std::string> kept_files = {"HKLM.reg.tmp.Lock01", "HKLM.reg.tmp.short", "HKLM.reg.tmp.AbC12!",
                                               "HKCU.reg.tmp.AbC123", "HKLM.reg.tmp.AbC1234", "HKLM.reg.old"};
  for (const std::string& name : stale) std::ofstream(dir / name) << std::string(1000, 's');
  for (const std::string& name : kept_files) std::ofstream(dir / name) << "kept";
  ASSERT_EQ(mkdir((dir / "HKLM.reg.tmp.Dir001").c_str(), 0700), 0);
  ASSERT_EQ(symlink("HKLM.reg.old", (dir / "HKLM.reg.tmp.Link01").c_str()), 0);
  // A writer still at work holds its lock.
  const int live = open((dir / "HKLM.reg.tmp.Lock01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);

  ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
  close(live);
  EXPECT_EQ(FileText(path), "new");
  const std::vector<std::string> names = FolderNames(dir.path());
  std::set<std::string> expected(kept_files.begin(), kept_files.end());
  expected.insert({"HKLM.reg", "HKLM.reg.tmp.Dir001", "HKLM.reg.tmp.Link01"});
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(FileText(dir / "HKLM.reg.tmp.Link01"), "kept") << "a link and the file it names stay";

  // Unlocked now, the last leftover goes with the next write.
  ASSERT_TRUE(WriteFileAtomically(path, "newer", 0600));
  EXPECT_EQ(FolderNames(dir.path()).size(), names.size() - 1);
  EXPECT_NE(access((dir / "HKLM.reg.tmp.Lock01").c_str(), F_OK), 0);
}

TEST(ReadFileLimited, RefusesALargerFileUnreadAndReadsUpToTheLimit) {
  testing::TempDir dir;
  const std::string path = dir / "f";
  std::ofstream(path) << std::string(1000, 'a');
  std::string data = "before";
  EXPECT_EQ(ReadFileLimited(path, 999, &data), LimitedRead::kTooLarge);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(ReadFileLimited(path, 1000, &data), LimitedRead::kRead);
  EXPECT_EQ(data.size(), 1000u);
  EXPECT_EQ(ReadFileLimited(dir / "missing", 1000, &data), LimitedRead::kFailed);
  EXPECT_EQ(errno, ENOENT);
  // A pipe has no size beforehand: refused by the bytes that came.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    std::ofstream(dir / "pipe") << std::string(5000, 'b');
    _exit(0);
  }
  EXPECT_EQ(ReadFileLimited(dir / "pipe", 4096, &data), LimitedRead::kTooLarge);
  EXPECT_TRUE(data.empty());
  int status = 0;
  waitpid(writer, &status, 0);
}

}  // namespace compat::replacing_file_test
