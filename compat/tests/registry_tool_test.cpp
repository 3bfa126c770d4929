#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/file_util.h"
#include "compat/registry.h"
#include "temp_dir.h"

namespace compat {
namespace {

// The tool sits in the build's bin folder, beside the tests folder.
std::string ToolPath() {
  const char* bin = std::getenv("HALCYRA_BIN_DIR");
  if (bin && *bin) return std::string(bin) + "/halcyra-reg";
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/../bin/halcyra-reg";
}

struct ToolResult {
  int exit_code = -1;
  std::string out;
};

ToolResult RunTool(const std::vector<std::string>& args) {
  std::string command = "'" + ToolPath() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>/dev/null";
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class RegistryToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(access(ToolPath().c_str(), X_OK), 0) << ToolPath(); }

  testing::TempDir temp_;
  testing::ScopedEnv env_{"HALCYRA_REGISTRY", temp_ / "registry"};
};

constexpr const char* kServer = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer";

TEST_F(RegistryToolTest, SetThenGetEveryType) {
  struct Case {
    std::vector<std::string> set;
    std::string shown;
  } cases[] = {
      {{"MaxTranslateDepth", "dword", "5"}, "5\n"},
      {{"Mask", "dword", "0xffffffff"}, "4294967295\n"},
      {{"Big", "qword", "18446744073709551615"}, "18446744073709551615\n"},
      {{"Name", "string", "T\xC3\xA4vi \"x\""}, "T\xC3\xA4vi \"x\"\n"},
      {{"Dir", "expand", "%TEMP%\\x"}, "%TEMP%\\x\n"},
      {{"List", "multi", "one", "two"}, "one\ntwo\n"},
      {{"Blob", "binary", "0a,ff", "00"}, "0a,ff,00\n"},
      {{"@", "string", "default"}, "default\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set", kServer};
    args.insert(args.end(), c.set.begin(), c.set.end());
    ASSERT_EQ(RunTool(args).exit_code, 0) << c.set[0];
    ToolResult got = RunTool({"get", "hklm\\software\\quandrel\\halcyra\\taviserver", c.set[0]});
    EXPECT_EQ(got.exit_code, 0) << c.set[0];
    EXPECT_EQ(got.out, c.shown) << c.set[0];
  }
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\Quandrel\\Halcyra\\TaviServer", &key),
            RegistryStatus::kOk);
  uint32_t depth = 0;
  EXPECT_EQ(key.ReadDword("MaxTranslateDepth", &depth), RegistryStatus::kOk);
  EXPECT_EQ(depth, 5u);
}

TEST_F(RegistryToolTest, ExitCodes) {
  ASSERT_EQ(RunTool({"set", kServer, "Depth", "dword", "1"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{}, 2},
      {{"frobnicate", kServer}, 2},
      {{"get", kServer}, 2},
      {{"get", "HKXX\\SOFTWARE", "x"}, 2},
      {{"set", kServer, "Depth", "dword", "4294967296"}, 2},
      {{"set", kServer, "Depth", "dword", "-1"}, 2},
      {{"set", kServer, "Depth", "dword", "12abc"}, 2},
      {{"set", kServer, "Depth", "binary", "0g"}, 2},
      {{"set", kServer, "Depth", "text", "x"}, 2},
      {{"set", kServer, "Depth", "string"}, 2},
      {{"set", "HKLM\\A\\\\B", "x", "dword", "1"}, 2},
      {{"get", kServer, "Missing"}, 1},
      {{"get", "HKLM\\SOFTWARE\\Nope", "x"}, 1},
      {{"delete", "HKLM\\SOFTWARE\\Nope"}, 1},
      {{"delete", kServer, "Missing"}, 1},
      {{"list", kServer}, 0},
      {{"get", kServer, "Depth"}, 0},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(RunTool(c.args).exit_code, c.exit_code) << joined;
  }
  std::ofstream(temp_ / "registry/HKLM.reg", std::ios::trunc) << "not a registry file\n";
  EXPECT_EQ(RunTool({"get", kServer, "Depth"}).exit_code, 3);
  EXPECT_EQ(RunTool({"set", kServer, "Depth", "dword", "2"}).exit_code, 3);
}

TEST_F(RegistryToolTest, DeleteListAndExport) {
  ASSERT_EQ(RunTool({"set", kServer, "A", "dword", "1"}).exit_code, 0);
  ASSERT_EQ(RunTool({"set", kServer, "B", "string", "b"}).exit_code, 0);
  ASSERT_EQ(RunTool({"set", std::string(kServer) + "\\Sub", "C", "dword", "3"}).exit_code, 0);
  EXPECT_EQ(RunTool({"list", kServer}).out, "[Sub]\n\"A\"=dword:00000001\n\"B\"=\"b\"\n");
  ASSERT_EQ(RunTool({"delete", kServer, "a"}).exit_code, 0);
  EXPECT_EQ(RunTool({"export", kServer}).out,
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\n"
            "\"B\"=\"b\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer\\Sub]\n"
            "\"C\"=dword:00000003\n\n");
  ASSERT_EQ(RunTool({"delete", std::string(kServer) + "\\SUB"}).exit_code, 0);
  EXPECT_EQ(RunTool({"list", kServer}).out, "\"B\"=\"b\"\n");
}

TEST_F(RegistryToolTest, FileEditedByHandIsReadBackAndKeptOnTheNextWrite) {
  ASSERT_EQ(RunTool({"set", kServer, "MaxTranslateDepth", "dword", "5"}).exit_code, 0);
  const std::string file = temp_ / "registry/HKLM.reg";
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, &text));

  // An administrator opens the file in an editor: other case, comments, blank
  // lines, a changed value and new ones, CRLF line ends.
  std::string edited = text;
  size_t pos = edited.find("\"MaxTranslateDepth\"=dword:00000005");
  ASSERT_NE(pos, std::string::npos);
  edited.replace(pos, 34, "\"maxtranslatedepth\"=dword:00000009");
  edited +=
      "\r\n"
      "; added by hand\r\n"
      "\r\n"
      "[hkey_local_machine\\software\\QUANDREL\\halcyra\\TAVISERVER]\r\n"
      "\r\n"
      "\"StopDatabase\"=dword:00000001   ; stop it\r\n"
      "\"Motd\"=\"Back at \\\"nine\\\" C:\\\\temp\"\r\n"
      "\r\n\r\n";
  std::ofstream(file, std::ios::trunc | std::ios::binary) << edited;

  EXPECT_EQ(RunTool({"get", kServer, "MaxTranslateDepth"}).out, "9\n");
  EXPECT_EQ(RunTool({"get", kServer, "stopdatabase"}).out, "1\n");
  EXPECT_EQ(RunTool({"get", kServer, "MOTD"}).out, "Back at \"nine\" C:\\temp\n");

  // The next write keeps everything and the first spelling of every name.
  ASSERT_EQ(RunTool({"set", kServer, "MaxTranslateDepth", "dword", "7"}).exit_code, 0);
  ASSERT_TRUE(ReadWholeFile(file, &text));
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\n"
            "\"maxtranslatedepth\"=dword:00000007\n"
            "\"StopDatabase\"=dword:00000001\n"
            "\"Motd\"=\"Back at \\\"nine\\\" C:\\\\temp\"\n\n");
}

TEST_F(RegistryToolTest, ConcurrentToolWritersLoseNothing) {
  constexpr int kPerWriter = 15;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      for (int i = 0; i < kPerWriter; ++i) {
        std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
        if (RunTool({"set", kServer, name, "dword", std::to_string(i)}).exit_code != 0) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\Quandrel\\Halcyra\\TaviServer", &key),
            RegistryStatus::kOk);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  EXPECT_EQ(values.size(), 2u * kPerWriter);
}

}  // namespace
}  // namespace compat
