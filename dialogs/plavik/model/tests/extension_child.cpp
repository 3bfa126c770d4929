#include "dialogs/plavik/model/tests/extension_child.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace PlxPLC::testing {

namespace {

constexpr char kChildVariable[] = "PLXACTIONSDLGS_TEST_EXTENSION_CHILD";
constexpr char kPassedFile[] = "passed";

}  // namespace

bool InExtensionChild() { return getenv(kChildVariable) != nullptr; }

void ChildPassed() {
  if (!::testing::Test::HasFailure()) {
    std::ofstream(std::filesystem::path(getenv("HALCYRA_DATA_DIR")) / kPassedFile) << "1";
  }
}

void RunWithExtension(const std::string& file_name, const std::string& xml, const std::string& child_test) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plxactionsdlgs_ext_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / file_name) << xml;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=" + child_test;
  std::vector<std::string> variables = {"HALCYRA_DATA_DIR=" + folder.string(), std::string(kChildVariable) + "=1"};
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (auto& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), env.data());
  int status = 0;
  const bool waited = spawned == 0 && waitpid(child, &status, 0) == child;
  const bool passed = std::filesystem::exists(folder / kPassedFile);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(spawned, 0);
  ASSERT_TRUE(waited);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
  EXPECT_TRUE(passed) << "the child ran its checks to the end";
}

}  // namespace PlxPLC::testing
