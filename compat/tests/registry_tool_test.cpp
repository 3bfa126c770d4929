#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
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

// The tool with the arguments; its standard input from `input_file` when one is named.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input_file = "") {
  std::string command = "'" + ToolPath() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  if (!input_file.empty()) command += " <'" + input_file + "'";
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

TEST_F(RegistryToolTest, DataDashIsReadFromStandardInput) {
  struct Case {
    const char* type;
    std::string input;
    std::string shown;
  } cases[] = {
      {"string", "5f4dcc3b5aa765d61d8327deb882cf99\n", "5f4dcc3b5aa765d61d8327deb882cf99\n"},
      {"string", "two\nlines\r\n", "two\nlines\n"},
      {"string", "no line end", "no line end\n"},
      {"string", "", "\n"},
      {"expand", "%TEMP%\n\n", "%TEMP%\n\n"},
      {"dword", "7\n", "7\n"},
      {"binary", "0a,ff\n", "0a,ff\n"},
      {"multi", "one\r\ntwo\n", "one\ntwo\n"},
  };
  const std::string input = temp_ / "input";
  for (const Case& c : cases) {
    std::ofstream(input, std::ios::binary | std::ios::trunc) << c.input;
    ASSERT_EQ(RunTool({"set", kServer, "Value", c.type, "-"}, input).exit_code, 0) << c.type << " " << c.input;
    EXPECT_EQ(RunTool({"get", kServer, "Value"}).out, c.shown) << c.type << " " << c.input;
  }
  // A dash among other data is data.
  ASSERT_EQ(RunTool({"set", kServer, "List", "multi", "-", "x"}, input).exit_code, 0);
  EXPECT_EQ(RunTool({"get", kServer, "List"}).out, "-\nx\n");
  std::ofstream(input, std::ios::trunc) << "12abc\n";
  EXPECT_EQ(RunTool({"set", kServer, "Value", "dword", "-"}, input).exit_code, 2);
}

// The fd links of a process that name files in `folder` other than `except`.
std::vector<std::string> OpenFilesIn(pid_t pid, const std::string& folder, const std::set<std::string>& except) {
  std::vector<std::string> found;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  while (const dirent* entry = dir ? readdir(dir) : nullptr) {
    char target[PATH_MAX] = {};
    const ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<size_t>(n));
    if (link.rfind(folder + "/", 0) == 0 && except.count(link.substr(folder.size() + 1)) == 0) found.push_back(link);
  }
  if (dir) closedir(dir);
  return found;
}

// Killed at moments from the start of its temporary file to past its rename,
// the tool leaves the hive whole, the old one or the new one, and nothing
// beside it once the next write is done.
TEST_F(RegistryToolTest, KilledDuringItsWriteLeavesTheHiveWholeAndNoTemporaryFile) {
  constexpr int kKills = 20;
  const std::string folder = temp_ / "registry";
  ASSERT_TRUE(MakeFolders(folder, 0700));
  char real[PATH_MAX] = {};
  ASSERT_NE(realpath(folder.c_str(), real), nullptr);
  // 4 MB in 40 values: a write that takes a moment.
  std::string hive = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big]\n";
  for (int i = 0; i < 40; ++i)
    hive += "\"V" + std::to_string(i) + "\"=\"" + std::string(100000, static_cast<char>('a' + i % 26)) + "\"\n";
  std::ofstream(folder + "/HKLM.reg", std::ios::binary) << hive;
  const std::string key = "HKLM\\SOFTWARE\\Big";
  ASSERT_EQ(RunTool({"set", key, "Round", "dword", "0"}).exit_code, 0);
  const std::string listed = RunTool({"list", key}).out;
  ASSERT_GT(listed.size(), 4000000u);

  int last = 0;
  int killed_writing = 0;
  for (int round = 1; round <= kKills; ++round) {
    const std::string value = std::to_string(round);
    const pid_t tool = fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
      execl(ToolPath().c_str(), "halcyra-reg", "set", key.c_str(), "Round", "dword", value.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Its temporary file is open: the write has begun.
    bool writing = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!writing && std::chrono::steady_clock::now() < deadline && waitpid(tool, &status, WNOHANG) == 0)
      writing = !OpenFilesIn(tool, real, {"HKLM.reg", "HKLM.lock"}).empty();
    if (writing) {
      ++killed_writing;
      // The moment of the kill moves through the write, the sync and the rename.
      std::this_thread::sleep_for(std::chrono::milliseconds((round - 1) % 10 * 3));
      kill(tool, SIGKILL);
      ASSERT_EQ(waitpid(tool, &status, 0), tool);
    }
    const ToolResult got = RunTool({"get", key, "Round"});
    ASSERT_EQ(got.exit_code, 0) << "round " << round;
    const int now = std::atoi(got.out.c_str());
    EXPECT_TRUE(now == last || now == round) << "round " << round << ": " << got.out;
    std::string expected = listed;
    const std::string old_line = "\"Round\"=dword:00000000";
    char new_line[64];
    std::snprintf(new_line, sizeof new_line, "\"Round\"=dword:%08x", now);
    expected.replace(expected.find(old_line), old_line.size(), new_line);
    EXPECT_EQ(RunTool({"list", key}).out, expected) << "round " << round << ": the hive is not whole";
    last = now;
  }
  EXPECT_GE(killed_writing, kKills / 2) << "too few kills came while the tool wrote";
  ASSERT_EQ(RunTool({"set", key, "Round", "dword", "99"}).exit_code, 0);
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* entry = dir ? readdir(dir) : nullptr) names.insert(entry->d_name);
  if (dir) closedir(dir);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "HKLM.lock", "HKLM.reg"}));
}

// The tool run with its standard error into a file, and its peak memory.
struct MeasuredRun {
  int exit_code = -1;
  std::string err;
  long peak_kilobytes = 0;
};

MeasuredRun RunMeasured(const std::vector<std::string>& args, const std::string& err_file) {
  MeasuredRun result;
  const std::string tool = ToolPath();
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0) _exit(100);
    execv(tool.c_str(), argv.data());
    _exit(101);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peak_kilobytes = usage.ru_maxrss;
  ReadWholeFile(err_file, &result.err);
  return result;
}

// The file's bytes folded into one number, read a piece at a time.
uint64_t FileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t digest = 14695981039346656037ull;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) digest = (digest ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  return digest;
}

TEST_F(RegistryToolTest, AFileOverTheLimitFailsEveryCommandWithItsNameAndTheLimitWithinLittleMemory) {
  ASSERT_EQ(RunTool({"set", kServer, "Depth", "dword", "1"}).exit_code, 0);
  const std::string file = temp_ / "registry/HKLM.reg";
  // Three times the limit, in the registry's own form (were it read, it would be taken), written a line at a
  // time: the tool starts from this process, whose memory at the start counts in the tool's peak.
  size_t size = 0;
  {
    std::string head;
    ASSERT_TRUE(ReadWholeFile(file, &head));
    std::ofstream out(file, std::ios::app | std::ios::binary);
    const std::string line = "\"Padding\"=\"" + std::string(1000, 'p') + "\"\n";
    out << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Large]\n";
    for (size = head.size() + 36; size <= 3 * kMaxRegistryFileBytes; size += line.size()) out << line;
  }
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  ASSERT_EQ(static_cast<size_t>(st.st_size), size);
  const uint64_t digest = FileDigest(file);
  const std::string refusal = "halcyra-reg: registry file cannot be read: registry file '" + file + "' is " +
                              std::to_string(size) +
                              " bytes, over the limit of 8 MB (8388608 bytes): its settings are not read and "
                              "nothing is written to it\n";
  const std::vector<std::string> commands[] = {
      {"get", kServer, "Depth"},
      {"list", kServer},
      {"export", kServer},
      {"set", kServer, "Depth", "dword", "2"},
      {"delete", kServer, "Depth"},
      {"delete", kServer},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " with " + std::to_string(command.size() - 1) + " arguments");
    const MeasuredRun run = RunMeasured(command, temp_ / "err");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, refusal);
    EXPECT_LT(run.peak_kilobytes, static_cast<long>(2 * kMaxRegistryFileBytes / 1024));
    EXPECT_EQ(FileDigest(file), digest);
  }
  struct stat after{};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, st.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace compat
