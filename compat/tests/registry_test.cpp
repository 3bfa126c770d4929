#include "compat/registry.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "compat/file_util.h"
#include "temp_dir.h"

namespace compat {
namespace {

using namespace std::string_literals;

constexpr const char* kServerKey = "SOFTWARE\\Quandrel\\Halcyra\\TaviServer";

class RegistryTest : public ::testing::Test {
 protected:
  std::string HklmFile() const { return temp_ / "registry/HKLM.reg"; }

  std::string FileText(const std::string& path) const {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, &text)) << path;
    return text;
  }

  RegistryKey CreateKey(const std::string& path) {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, path, &key), RegistryStatus::kOk)
        << RegistryLastError();
    return key;
  }

  testing::TempDir temp_;
  testing::ScopedEnv env_{"HALCYRA_REGISTRY", temp_ / "registry"};
};

TEST_F(RegistryTest, EveryTypeIsWrittenAndReadBack) {
  bool created = false;
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, kServerKey, &key, &created), RegistryStatus::kOk);
  EXPECT_TRUE(created);
  ASSERT_EQ(key.WriteString("Name", "T\xC3\xA4vi \"Server\" C:\\x"), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteExpandString("Dir", "%ProgramData%\\Halcyra"), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteDword("MaxTranslateDepth", 5), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteQword("Big", 0x1122334455667788ull), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteMultiString("Clusters", {"a", "b\xC3\xA9"}), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteMultiString("None", {}), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteBinary("Blob", "\x00\xff\x10"s), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteString("", "default"), RegistryStatus::kOk);

  RegistryKey again;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &again), RegistryStatus::kOk);
  std::string text;
  uint32_t dword = 0;
  uint64_t qword = 0;
  std::vector<std::string> items;
  EXPECT_EQ(again.ReadString("Name", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "T\xC3\xA4vi \"Server\" C:\\x");
  EXPECT_EQ(again.ReadString("Dir", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "%ProgramData%\\Halcyra");
  EXPECT_EQ(again.ReadDword("MaxTranslateDepth", &dword), RegistryStatus::kOk);
  EXPECT_EQ(dword, 5u);
  EXPECT_EQ(again.ReadQword("Big", &qword), RegistryStatus::kOk);
  EXPECT_EQ(qword, 0x1122334455667788ull);
  EXPECT_EQ(again.ReadMultiString("Clusters", &items), RegistryStatus::kOk);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b\xC3\xA9"}));
  EXPECT_EQ(again.ReadMultiString("None", &items), RegistryStatus::kOk);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(again.ReadBinary("Blob", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "\x00\xff\x10"s);
  EXPECT_EQ(again.ReadString("", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "default");

  RegistryType type;
  EXPECT_EQ(again.QueryType("Dir", &type), RegistryStatus::kOk);
  EXPECT_EQ(type, RegistryType::kExpandString);
  EXPECT_EQ(again.QueryType("Big", &type), RegistryStatus::kOk);
  EXPECT_EQ(type, RegistryType::kQword);

  // The file is the regedit format, private to its owner.
  const std::string file = FileText(HklmFile());
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\n"), std::string::npos);
  EXPECT_NE(file.find("\"MaxTranslateDepth\"=dword:00000005\n"), std::string::npos);
  EXPECT_NE(file.find("\"Clusters\"=hex(7):61,00,00,00,62,00,e9,00,00,00,00,00\n"),
            std::string::npos);
  EXPECT_NE(file.find("@=\"default\"\n"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat(HklmFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteDword("MaxTranslateDepth", 5), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteDword("MAXTRANSLATEDEPTH", 7), RegistryStatus::kOk);
  RegistryKey upper;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "software\\QUANDREL\\halcyra\\taviserver", &upper),
            RegistryStatus::kOk);
  std::vector<RegistryValue> values;
  ASSERT_EQ(upper.EnumValues(&values), RegistryStatus::kOk);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "MaxTranslateDepth");
  uint32_t dword = 0;
  EXPECT_EQ(upper.ReadDword("maxtranslatedepth", &dword), RegistryStatus::kOk);
  EXPECT_EQ(dword, 7u);

  bool created = true;
  RegistryKey same;
  ASSERT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "SOFTWARE\\quandrel", &same, &created),
            RegistryStatus::kOk);
  EXPECT_FALSE(created);
  RegistryKey quandrel;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "Software\\Quandrel", &quandrel), RegistryStatus::kOk);
  for (const char* name : {"zeta", "Alpha", "_under", "beta"}) {
    RegistryKey sub;
    ASSERT_EQ(quandrel.CreateSubKey(name, &sub), RegistryStatus::kOk);
  }
  std::vector<std::string> names;
  ASSERT_EQ(quandrel.EnumSubKeys(&names), RegistryStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Halcyra", "zeta", "_under"}));
}

TEST_F(RegistryTest, SeveralValuesGoInOneChangeInTheirOrder) {
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteString("b", "old"), RegistryStatus::kOk);
  const std::vector<RegistryValue> batch = {{"a", RegistryType::kString, "1"},
                                            {"B", RegistryType::kDword, std::string("\x09\0\0\0", 4)},
                                            {"c", RegistryType::kString, "3"},
                                            {"a", RegistryType::kString, "later"}};
  ASSERT_EQ(key.WriteValues(batch), RegistryStatus::kOk);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name + values[1].name + values[2].name, "bac");
  EXPECT_EQ(values[0].type, RegistryType::kDword);
  EXPECT_EQ(values[1].data, "later");
  // A bad name anywhere writes nothing; a missing key is reported.
  EXPECT_EQ(key.WriteValues({{"d", RegistryType::kString, "4"}, {"bad\nname", RegistryType::kString, "x"}}),
            RegistryStatus::kBadArgument);
  std::string text;
  EXPECT_EQ(key.ReadString("d", &text), RegistryStatus::kNotFound);
  ASSERT_EQ(RegistryKey::DeleteTree(RegistryHive::kLocalMachine, kServerKey), RegistryStatus::kOk);
  EXPECT_EQ(key.WriteValues({{"e", RegistryType::kString, "5"}}), RegistryStatus::kNotFound);
  EXPECT_EQ(key.WriteValues({}), RegistryStatus::kNotFound);
}

TEST_F(RegistryTest, FailuresAreReportedByStatus) {
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &key), RegistryStatus::kNotFound);
  EXPECT_FALSE(key.valid());
  key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteString("Text", "5"), RegistryStatus::kOk);
  ASSERT_EQ(key.WriteDword("Number", 5), RegistryStatus::kOk);

  std::string text;
  uint32_t dword;
  uint64_t qword;
  std::vector<std::string> items;
  struct Case {
    const char* what;
    RegistryStatus status;
    RegistryStatus expected;
  } cases[] = {
      {"dword from a string", key.ReadDword("Text", &dword), RegistryStatus::kWrongType},
      {"string from a dword", key.ReadString("Number", &text), RegistryStatus::kWrongType},
      {"qword from a dword", key.ReadQword("Number", &qword), RegistryStatus::kWrongType},
      {"multi from a string", key.ReadMultiString("Text", &items), RegistryStatus::kWrongType},
      {"missing value", key.ReadDword("Missing", &dword), RegistryStatus::kNotFound},
      {"delete missing value", key.DeleteValue("Missing"), RegistryStatus::kNotFound},
      {"empty multi item", key.WriteMultiString("M", {"a", ""}), RegistryStatus::kBadArgument},
      {"line break in a value name", key.WriteDword("a\nb", 1), RegistryStatus::kBadArgument},
      {"empty key name", RegistryKey::Create(RegistryHive::kLocalMachine, "A\\\\B", &key), RegistryStatus::kBadArgument},
      {"key name too long", RegistryKey::Create(RegistryHive::kLocalMachine, std::string(256, 'x'), &key),
       RegistryStatus::kBadArgument},
      {"delete the root", RegistryKey::DeleteTree(RegistryHive::kLocalMachine, ""), RegistryStatus::kBadArgument},
      {"delete a missing key", RegistryKey::DeleteTree(RegistryHive::kLocalMachine, "Nope"), RegistryStatus::kNotFound},
      {"unopened key", RegistryKey().ReadDword("x", &dword), RegistryStatus::kBadArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  EXPECT_EQ(key.ReadDword("Number", &dword), RegistryStatus::kOk) << "a failed write changed nothing";
}

TEST_F(RegistryTest, DeletedKeyStaysDeletedForOldHandles) {
  RegistryKey server = CreateKey(kServerKey);
  RegistryKey deeper;
  ASSERT_EQ(server.CreateSubKey("Sub\\Deeper", &deeper), RegistryStatus::kOk);
  ASSERT_EQ(deeper.WriteDword("x", 1), RegistryStatus::kOk);
  RegistryKey halcyra;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\Quandrel\\Halcyra", &halcyra),
            RegistryStatus::kOk);
  ASSERT_EQ(halcyra.DeleteSubKeyTree("TAVISERVER"), RegistryStatus::kOk);

  uint32_t dword;
  EXPECT_EQ(server.Exists(), RegistryStatus::kNotFound);
  EXPECT_EQ(deeper.ReadDword("x", &dword), RegistryStatus::kNotFound);
  EXPECT_EQ(deeper.WriteDword("x", 2), RegistryStatus::kNotFound);
  RegistryKey sub;
  EXPECT_EQ(server.CreateSubKey("Sub", &sub), RegistryStatus::kNotFound);
  EXPECT_EQ(halcyra.Exists(), RegistryStatus::kOk);
  std::vector<std::string> names;
  ASSERT_EQ(halcyra.EnumSubKeys(&names), RegistryStatus::kOk);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(FileText(HklmFile()).find("TaviServer"), std::string::npos);
}

TEST_F(RegistryTest, DeleteValueAndExportOfASubtree) {
  RegistryKey server = CreateKey(kServerKey);
  ASSERT_EQ(server.WriteDword("Keep", 1), RegistryStatus::kOk);
  ASSERT_EQ(server.WriteDword("Drop", 2), RegistryStatus::kOk);
  ASSERT_EQ(server.DeleteValue("DROP"), RegistryStatus::kOk);
  RegistryKey sub;
  ASSERT_EQ(server.CreateSubKey("Sub", &sub), RegistryStatus::kOk);
  RegistryKey lower;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "software\\quandrel\\halcyra\\taviserver", &lower),
            RegistryStatus::kOk);
  std::string text;
  ASSERT_EQ(lower.Export(&text), RegistryStatus::kOk);
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\n"
            "\"Keep\"=dword:00000001\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer\\Sub]\n\n");
}

TEST_F(RegistryTest, HivesAreSeparateFiles) {
  for (RegistryHive hive : {RegistryHive::kLocalMachine, RegistryHive::kCurrentUser, RegistryHive::kClassesRoot}) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(hive, "Shared", &key), RegistryStatus::kOk);
    ASSERT_EQ(key.WriteDword("Hive", static_cast<uint32_t>(hive)), RegistryStatus::kOk);
  }
  for (RegistryHive hive : {RegistryHive::kLocalMachine, RegistryHive::kCurrentUser, RegistryHive::kClassesRoot}) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Open(hive, "Shared", &key), RegistryStatus::kOk);
    uint32_t value = 99;
    EXPECT_EQ(key.ReadDword("Hive", &value), RegistryStatus::kOk);
    EXPECT_EQ(value, static_cast<uint32_t>(hive));
    EXPECT_EQ(access(RegistryFilePath(hive).c_str(), F_OK), 0);
  }
  EXPECT_EQ(RegistryFilePath(RegistryHive::kCurrentUser), temp_ / "registry/HKCU.reg");
  EXPECT_NE(FileText(RegistryFilePath(RegistryHive::kClassesRoot)).find("[HKEY_CLASSES_ROOT\\Shared]"),
            std::string::npos);
}

TEST_F(RegistryTest, BadFileIsRefusedAndLeftUntouched) {
  RegistryKey key = CreateKey(kServerKey);
  const std::string broken = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"v\"=dword:zz\n";
  std::ofstream(HklmFile(), std::ios::trunc) << broken;
  RegistryKey other;
  EXPECT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE", &other), RegistryStatus::kBadFile);
  EXPECT_NE(RegistryLastError().find("HKLM.reg: line 4"), std::string::npos) << RegistryLastError();
  EXPECT_EQ(key.WriteDword("x", 1), RegistryStatus::kBadFile);
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "NEW", &other), RegistryStatus::kBadFile);
  EXPECT_EQ(FileText(HklmFile()), broken);
}

// One key `depth` levels below the root, named "k" at every level.
std::string DeepHive(size_t depth) {
  std::string path = "HKEY_LOCAL_MACHINE";
  for (size_t i = 0; i < depth; ++i) path += "\\k";
  return "Windows Registry Editor Version 5.00\n\n[" + path + "]\n\"v\"=dword:00000001\n";
}

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(RegistryTest, KeyDeeperThan512LevelsIsRefusedQuicklyAndTheFileStays) {
  const std::string deep = DeepHive(20000);
  ASSERT_GT(deep.size(), 40000u);
  CreateKey(kServerKey);  // the registry folder
  std::ofstream(HklmFile(), std::ios::trunc) << deep;
  const long peak_before = PeakResidentKilobytes();
  const auto start = std::chrono::steady_clock::now();
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "NEW", &key), RegistryStatus::kBadFile);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LT(PeakResidentKilobytes() - peak_before, 64 * 1024);
  EXPECT_NE(RegistryLastError().find("HKLM.reg: line 3: key deeper than 512 levels"), std::string::npos)
      << RegistryLastError();
  EXPECT_TRUE(FileText(HklmFile()) == deep);
}

TEST_F(RegistryTest, KeyOf512LevelsIsReadAndWrittenBackAsItWas) {
  // The file as the registry writes it: every key from the root down, the value at the deepest.
  std::string file = "Windows Registry Editor Version 5.00\n\n";
  std::string path = "HKEY_LOCAL_MACHINE";
  std::string relative;
  for (int level = 0; level <= 512; ++level) {
    file += "[" + path + "]\n" + (level == 512 ? "\"v\"=dword:00000007\n" : "") + "\n";
    path += "\\k";
    if (level < 512) relative += level == 0 ? "k" : "\\k";
  }
  CreateKey(kServerKey);  // the registry folder
  std::ofstream(HklmFile(), std::ios::trunc) << file;
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, relative, &key), RegistryStatus::kOk)
      << RegistryLastError();
  uint32_t value = 0;
  EXPECT_EQ(key.ReadDword("v", &value), RegistryStatus::kOk);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(key.WriteDword("v", 7), RegistryStatus::kOk);
  EXPECT_TRUE(FileText(HklmFile()) == file);
  RegistryKey deeper;
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, relative + "\\k", &deeper),
            RegistryStatus::kBadArgument);
  EXPECT_EQ(RegistryLastError(), "key deeper than 512 levels");
  EXPECT_TRUE(FileText(HklmFile()) == file);
}

TEST_F(RegistryTest, DefaultFolder) {
  unsetenv("HALCYRA_REGISTRY");
  EXPECT_EQ(RegistryFilePath(RegistryHive::kLocalMachine), "/var/lib/halcyra/registry/HKLM.reg");
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  RegistryKey key = CreateKey(kServerKey);
  constexpr int kWritesPerProcess = 60;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      char start;
      if (read(go[0], &start, 1) != 1) _exit(2);
      RegistryKey mine;
      if (RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &mine) != RegistryStatus::kOk) _exit(3);
      for (int i = 0; i < kWritesPerProcess; ++i) {
        std::string name = "P" + std::to_string(c) + "_" + std::to_string(i);
        if (mine.WriteDword(name, static_cast<uint32_t>(i)) != RegistryStatus::kOk) _exit(4);
      }
      _exit(0);
    }
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  // Meanwhile every read sees a whole committed file.
  int reads = 0;
  int failed_reads = 0;
  int exited = 0;
  int statuses[2] = {0, 0};
  while (exited < 2) {
    std::vector<RegistryValue> values;
    if (key.EnumValues(&values) != RegistryStatus::kOk) ++failed_reads;
    ++reads;
    for (int c = 0; c < 2; ++c) {
      if (children[c] > 0 && waitpid(children[c], &statuses[c], WNOHANG) == children[c]) {
        children[c] = 0;
        ++exited;
      }
    }
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed_reads, 0) << "of " << reads << " reads: " << RegistryLastError();
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  EXPECT_EQ(values.size(), 2u * kWritesPerProcess);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kWritesPerProcess; ++i) {
      uint32_t v = 0xFFFF;
      EXPECT_EQ(key.ReadDword("p" + std::to_string(c) + "_" + std::to_string(i), &v), RegistryStatus::kOk);
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
  }
}

TEST_F(RegistryTest, ConcurrentWritersInOneProcessLoseNothing) {
  RegistryKey key = CreateKey(kServerKey);
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (key.WriteDword("T" + std::to_string(t) + "_" + std::to_string(i), 1) != RegistryStatus::kOk) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  EXPECT_EQ(values.size(), 80u);
}

}  // namespace
}  // namespace compat
