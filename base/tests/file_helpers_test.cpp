#include "base/exception.h"
#include "base/file_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

namespace {

TEST(FileHelpersTest, FileAndDirectoryExistence) {
  test_support::TempDir dir;
  const std::string file = dir.File("data.bin");
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(DirectoryExists(file.c_str()));
  EXPECT_FALSE(FileExists(dir.path().c_str()));
  EXPECT_TRUE(DirectoryExists(dir.path().c_str()));
  EXPECT_FALSE(FileExists(dir.File("missing").c_str()));
  EXPECT_FALSE(DirectoryExists(dir.File("missing").c_str()));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(DirectoryExists(nullptr));
}

TEST(FileHelpersTest, ForceDirectoriesCreatesMissingParents) {
  test_support::TempDir dir;
  const std::string deep = dir.File("a/b/c/d");
  EXPECT_TRUE(ForceDirectories(deep.c_str()));
  EXPECT_TRUE(DirectoryExists(deep.c_str()));
  EXPECT_TRUE(ForceDirectories(deep.c_str())) << "an existing directory succeeds";
  EXPECT_TRUE(ForceDirectories((dir.File("x/y") + "/").c_str())) << "a trailing slash is fine";
  EXPECT_TRUE(DirectoryExists(dir.File("x/y").c_str()));
  EXPECT_TRUE(ForceDirectories("/"));

  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_FALSE(ForceDirectories(nullptr));
  const std::string file = dir.File("plain");
  std::ofstream(file) << "x";
  EXPECT_FALSE(ForceDirectories(file.c_str())) << "a file is in the way";
  EXPECT_FALSE(ForceDirectories((file + "/sub").c_str()));
}

TEST(FileHelpersTest, ExtractFilePath) {
  struct Case {
    const char* path;
    int size;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/halcyra/bin/TaviServer", 64, "/opt/halcyra/bin/"},
      {"/opt/halcyra/bin/", 64, "/opt/halcyra/bin/"},
      {"TaviServer", 64, ""},
      {"/TaviServer", 64, "/"},
      {"", 64, ""},
      {"/opt/halcyra/bin/TaviServer", 5, "/opt"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_EQ(ExtractFilePath(buffer, c.size, c.path), static_cast<int>(std::strlen(c.expected))) << c.path;
    EXPECT_STREQ(buffer, c.expected) << c.path;
  }
  char buffer[4];
  EXPECT_EQ(ExtractFilePath(buffer, 0, "/a/b"), -1);
  EXPECT_EQ(ExtractFilePath(nullptr, 4, "/a/b"), -1);
}

TEST(FileHelpersTest, ModulePathIsTheProgramsDirectory) {
  char program[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", program, PATH_MAX);
  ASSERT_GT(n, 0);
  program[n] = '\0';
  char buffer[PATH_MAX + 1];
  const int length = GetModulePath(buffer, sizeof(buffer));
  ASSERT_GT(length, 0);
  EXPECT_EQ(buffer[length - 1], '/');
  EXPECT_EQ(std::string(program).rfind(buffer, 0), 0u);
  EXPECT_EQ(std::strchr(program + length, '/'), nullptr);
  EXPECT_TRUE(DirectoryExists(buffer));
}

TEST(FileHelpersTest, PageSizeIsAPowerOfTwo) {
  const uint32_t page = GetPageSize();
  EXPECT_GE(page, 4096u);
  EXPECT_EQ(page & (page - 1), 0u);
  EXPECT_EQ(page, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
}

}  // namespace
