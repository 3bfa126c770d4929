/*
 * Exercises registry keys against real hive files in a temporary folder, from single values up to
 * several processes writing at once. The fixture points HALCYRA_REGISTRY at that folder, and the
 * tests work through RegistryKey handles, then check both the returned status and the text of the
 * file. Some tests replace the file behind the registry's back, to see that outside changes are
 * noticed and that a file it cannot accept is left as it was. Others count parses, time a refusal,
 * or run forked children and threads, because the parsed hive is kept between calls and must still
 * never hide a committed write.
 */
#include "compat/registry.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "compat/file_util.h"
#include "compat/unix_datagram.h"
#include "temp_dir.h"

namespace compat {
namespace {

using namespace std::string_literals;

// Four levels deep, so creating it also creates the keys above it, and the registry folder with
// its file.
constexpr const char* kServerKey = "SOFTWARE\\Quandrel\\Halcyra\\TaviServer";

class RegistryTest : public ::testing::Test {
 protected:
  // Tests use this path to read the stored text or to put their own file in place, bypassing the
  // registry code.
  std::string HklmFile() const { return temp_ / "registry/HKLM.reg"; }

  std::string FileText(const std::string& path) const {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, &text)) << path;
    return text;
  }

  // Uses EXPECT because gtest's ASSERT can only be used in functions that return void. After a
  // failure the test goes on with whatever handle came back.
  RegistryKey CreateKey(const std::string& path) {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, path, &key), RegistryStatus::kOk)
        << RegistryLastError();
    return key;
  }

  // Must stay declared before env_, whose initializer uses it. Members are destroyed in reverse,
  // so the variable's guard goes first and the folder after it.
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

  // Reading goes through a second handle, so the values must come from the stored hive and not
  // from anything held by the handle that wrote them.
  RegistryKey again;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &again), RegistryStatus::kOk);
  std::string text;
  uint32_t dword = 0;
  uint64_t qword = 0;
  std::vector<std::string> items;
  EXPECT_EQ(again.ReadString("Name", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "T\xC3\xA4vi \"Server\" C:\\x");
  // A string with variables can be read as a string, and %ProgramData% comes back unexpanded.
  EXPECT_EQ(again.ReadString("Dir", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "%ProgramData%\\Halcyra");
  EXPECT_EQ(again.ReadDword("MaxTranslateDepth", &dword), RegistryStatus::kOk);
  EXPECT_EQ(dword, 5u);
  EXPECT_EQ(again.ReadQword("Big", &qword), RegistryStatus::kOk);
  EXPECT_EQ(qword, 0x1122334455667788ull);
  EXPECT_EQ(again.ReadMultiString("Clusters", &items), RegistryStatus::kOk);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b\xC3\xA9"}));
  // An empty list is a valid value, distinct from a value that is absent; reading it must also
  // clear the items left from the previous read.
  EXPECT_EQ(again.ReadMultiString("None", &items), RegistryStatus::kOk);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(again.ReadBinary("Blob", &text), RegistryStatus::kOk);
  // The comparison covers three bytes, the first of them a NUL.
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
  // Traced by character: a is 61,00 and its end 00,00; b is 62,00, é is e9,00 and their end 00,00;
  // the last 00,00 closes the list. The é is two bytes in UTF-8 but one unit here.
  EXPECT_NE(file.find("\"Clusters\"=hex(7):61,00,00,00,62,00,e9,00,00,00,00,00\n"),
            std::string::npos);
  EXPECT_NE(file.find("@=\"default\"\n"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat(HklmFile().c_str(), &st), 0);
  // The mask keeps just the permission bits, which must give the owner read and write and nobody
  // else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ATreeIsCopiedIntoAnotherKeyMergingWhatIsThere) {
  RegistryKey source = CreateKey("SOFTWARE\\Old\\App");
  ASSERT_EQ(source.WriteString("Server", "10.0.0.1"), RegistryStatus::kOk);
  ASSERT_EQ(source.WriteDword("Port", 7700), RegistryStatus::kOk);
  RegistryKey list = CreateKey("SOFTWARE\\Old\\App\\CmdList\\Deep");
  ASSERT_EQ(list.WriteString("00000", "CrossSwitch(1,1,0)"), RegistryStatus::kOk);
  RegistryKey destination = CreateKey("SOFTWARE\\New\\App");
  // Spelled differently from the source's Server on purpose, to see which spelling and which data
  // survive the merge.
  ASSERT_EQ(destination.WriteString("SERVER", "127.0.0.1"), RegistryStatus::kOk);
  ASSERT_EQ(destination.WriteString("Own", "mine"), RegistryStatus::kOk);

  // Values that exist on both sides are overwritten, those found only in the destination stay, and
  // subkeys are copied with all their levels.
  ASSERT_EQ(source.CopyTreeTo(destination), RegistryStatus::kOk) << RegistryLastError();
  std::string text;
  uint32_t port = 0;
  EXPECT_EQ(destination.ReadString("Server", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "10.0.0.1");  // replaced, under the name's first spelling
  EXPECT_EQ(destination.ReadString("Own", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "mine");
  EXPECT_EQ(destination.ReadDword("Port", &port), RegistryStatus::kOk);
  EXPECT_EQ(port, 7700u);
  RegistryKey copied;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\New\\App\\CmdList\\Deep", &copied),
            RegistryStatus::kOk);
  EXPECT_EQ(copied.ReadString("00000", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "CrossSwitch(1,1,0)");
  // The stored line carries the destination's spelling with the source's data, and it is still the
  // first value of the key.
  EXPECT_NE(FileText(HklmFile()).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\New\\App]\n\"SERVER\"=\"10.0.0.1\"\n"),
            std::string::npos);
  EXPECT_EQ(source.ReadString("Server", &text), RegistryStatus::kOk);  // the source stays

  // Into an ancestor: the source's content joins it, the source stays as it was.
  ASSERT_EQ(list.CopyTreeTo(source), RegistryStatus::kOk);
  // The list lies two levels below the source, so this copy goes upwards. Its value must now be
  // found in both keys.
  EXPECT_EQ(source.ReadString("00000", &text), RegistryStatus::kOk);
  EXPECT_EQ(list.ReadString("00000", &text), RegistryStatus::kOk);
}

TEST_F(RegistryTest, ACopyIntoItselfOrAMissingKeyIsRefusedAndChangesNothing) {
  RegistryKey source = CreateKey("SOFTWARE\\Old\\App");
  ASSERT_EQ(source.WriteString("Server", "10.0.0.1"), RegistryStatus::kOk);
  RegistryKey below = CreateKey("SOFTWARE\\Old\\App\\Sub");
  // Holds the file while Sub is still there, for the check at the end that the key used as a
  // destination really was stored.
  const std::string before = FileText(HklmFile());
  EXPECT_EQ(source.CopyTreeTo(source), RegistryStatus::kBadArgument);
  // The destination lies inside the tree being copied, so the copy would have to contain itself.
  // The opposite direction, from a key into its ancestor, is allowed.
  EXPECT_EQ(source.CopyTreeTo(below), RegistryStatus::kBadArgument);
  // The handle is kept beyond the deletion of its key, which gives a key that was once valid but
  // no longer exists.
  RegistryKey gone = CreateKey("SOFTWARE\\Gone");
  ASSERT_EQ(RegistryKey::DeleteTree(RegistryHive::kLocalMachine, "SOFTWARE\\Gone"), RegistryStatus::kOk);
  // Taken after the deletion, since that is the last change allowed to reach the file; the refused
  // copies below must not alter a byte.
  const std::string after = FileText(HklmFile());
  EXPECT_EQ(source.CopyTreeTo(gone), RegistryStatus::kNotFound);
  EXPECT_EQ(gone.CopyTreeTo(source), RegistryStatus::kNotFound);
  RegistryKey user;
  ASSERT_EQ(RegistryKey::Create(RegistryHive::kCurrentUser, "Software\\App", &user), RegistryStatus::kOk);
  // Both keys exist, but they belong to different hives, and a copy works within one.
  EXPECT_EQ(source.CopyTreeTo(user), RegistryStatus::kBadArgument);
  EXPECT_EQ(FileText(HklmFile()), after);
  EXPECT_NE(before.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old\\App\\Sub]"), std::string::npos);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteDword("MaxTranslateDepth", 5), RegistryStatus::kOk);
  // The same value in another spelling: the number changes, while the name stays as first written
  // and no second value appears.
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

  // Starts as true so that the check below proves Create reported an existing key, instead of
  // leaving the variable alone.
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
  // The order follows names folded to upper case, where 'Z' is 0x5A and '_' is 0x5F, so the
  // underscore comes last. Folding to lower case would put it first, before 'a' at 0x61.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Halcyra", "zeta", "_under"}));
}

TEST_F(RegistryTest, SeveralValuesGoInOneChangeInTheirOrder) {
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteString("b", "old"), RegistryStatus::kOk);
  // B meets an existing value in another spelling and changes its type, and a occurs twice in the
  // batch, so both kinds of replacement are covered. The dword gives its length explicitly because
  // its bytes contain NULs.
  const std::vector<RegistryValue> batch = {{"a", RegistryType::kString, "1"},
                                            {"B", RegistryType::kDword, std::string("\x09\0\0\0", 4)},
                                            {"c", RegistryType::kString, "3"},
                                            {"a", RegistryType::kString, "later"}};
  ASSERT_EQ(key.WriteValues(batch), RegistryStatus::kOk);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  ASSERT_EQ(values.size(), 3u);
  // The old b keeps its place and spelling, then a and c follow in batch order. The second a
  // replaces the data of the first without moving it.
  EXPECT_EQ(values[0].name + values[1].name + values[2].name, "bac");
  EXPECT_EQ(values[0].type, RegistryType::kDword);
  EXPECT_EQ(values[1].data, "later");
  // A bad name anywhere writes nothing; a missing key is reported.
  EXPECT_EQ(key.WriteValues({{"d", RegistryType::kString, "4"}, {"bad\nname", RegistryType::kString, "x"}}),
            RegistryStatus::kBadArgument);
  std::string text;
  // The valid d came before the bad name in the batch, so its absence shows that nothing is stored
  // until all names have been accepted.
  EXPECT_EQ(key.ReadString("d", &text), RegistryStatus::kNotFound);
  ASSERT_EQ(RegistryKey::DeleteTree(RegistryHive::kLocalMachine, kServerKey), RegistryStatus::kOk);
  EXPECT_EQ(key.WriteValues({{"e", RegistryType::kString, "5"}}), RegistryStatus::kNotFound);
  // Even a batch without values checks that the key still exists.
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
  // The calls run while the array is being filled, in the order written, and the loop afterwards
  // only compares. Reading never converts: a string holding 5 is not a dword, and a dword is not
  // widened to a qword. A handle that was never opened gives kBadArgument, unlike one whose key
  // has been deleted.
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
  // Two of the cases pass this same handle to a Create that fails, so the read also shows that a
  // failed Create leaves its output handle usable.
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
  // Named in another case than it was created with. The handles server and deeper stay open across
  // the deletion.
  ASSERT_EQ(halcyra.DeleteSubKeyTree("TAVISERVER"), RegistryStatus::kOk);

  uint32_t dword;
  EXPECT_EQ(server.Exists(), RegistryStatus::kNotFound);
  EXPECT_EQ(deeper.ReadDword("x", &dword), RegistryStatus::kNotFound);
  // Writing through an old handle must report the loss and not bring the key back.
  EXPECT_EQ(deeper.WriteDword("x", 2), RegistryStatus::kNotFound);
  RegistryKey sub;
  EXPECT_EQ(server.CreateSubKey("Sub", &sub), RegistryStatus::kNotFound);
  // The parent survives; only the named subkey and what lies below it are removed.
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
  // Opened in lower case, yet the export below shows the stored spelling, so the section names
  // come from the tree and not from the path given to Open.
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "software\\quandrel\\halcyra\\taviserver", &lower),
            RegistryStatus::kOk);
  std::string text;
  ASSERT_EQ(lower.Export(&text), RegistryStatus::kOk);
  // The export begins at the key itself, without sections for its ancestors, but with full paths
  // in the brackets. The deleted value leaves no trace.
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
    // Stores the hive's own number under the same key and value name in each hive, so hives that
    // shared a file or a tree would read back the wrong number.
    ASSERT_EQ(key.WriteDword("Hive", static_cast<uint32_t>(hive)), RegistryStatus::kOk);
  }
  for (RegistryHive hive : {RegistryHive::kLocalMachine, RegistryHive::kCurrentUser, RegistryHive::kClassesRoot}) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Open(hive, "Shared", &key), RegistryStatus::kOk);
    // Starts with a number that matches none of the three hives, so a read that stores nothing is
    // noticed.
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
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the registry looks at it.
  std::ofstream(HklmFile(), std::ios::trunc) << broken;
  RegistryKey other;
  EXPECT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE", &other), RegistryStatus::kBadFile);
  EXPECT_NE(RegistryLastError().find("HKLM.reg: line 4"), std::string::npos) << RegistryLastError();
  // The handle was opened while the file was still good. Its write must fail as well, since going
  // ahead would replace text that could not be read.
  EXPECT_EQ(key.WriteDword("x", 1), RegistryStatus::kBadFile);
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "NEW", &other), RegistryStatus::kBadFile);
  EXPECT_EQ(FileText(HklmFile()), broken);
  EXPECT_FALSE(RegistryFileTooLarge(RegistryHive::kLocalMachine));  // an error, not a file to pass over
}

// One key `depth` levels below the root, named "k" at every level.
std::string DeepHive(size_t depth) {
  std::string path = "HKEY_LOCAL_MACHINE";
  for (size_t i = 0; i < depth; ++i) path += "\\k";
  return "Windows Registry Editor Version 5.00\n\n[" + path + "]\n\"v\"=dword:00000001\n";
}

// On Linux the figure is in kilobytes and is the highest use so far, which never goes down. It
// therefore says something only as a difference between two calls.
long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(RegistryTest, KeyDeeperThan512LevelsIsRefusedQuicklyAndTheFileStays) {
  // Each level adds two bytes to the path, so 20000 levels make the file slightly longer than
  // 40000 bytes.
  const std::string deep = DeepHive(20000);
  ASSERT_GT(deep.size(), 40000u);
  CreateKey(kServerKey);  // the registry folder
  std::ofstream(HklmFile(), std::ios::trunc) << deep;
  const long peak_before = PeakResidentKilobytes();
  const auto start = std::chrono::steady_clock::now();
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "NEW", &key), RegistryStatus::kBadFile);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The bound is 64 MB. Keeping the full path for each level would average 20 kB over 20000
  // levels, about 400 MB, so the depth has to be refused before such a tree is built.
  EXPECT_LT(PeakResidentKilobytes() - peak_before, 64 * 1024);
  EXPECT_NE(RegistryLastError().find("HKLM.reg: line 3: key deeper than 512 levels"), std::string::npos)
      << RegistryLastError();
  // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
  EXPECT_TRUE(FileText(HklmFile()) == deep);
}

TEST_F(RegistryTest, KeyOf512LevelsIsReadAndWrittenBackAsItWas) {
  // The file as the registry writes it: every key from the root down, the value at the deepest.
  std::string file = "Windows Registry Editor Version 5.00\n\n";
  std::string path = "HKEY_LOCAL_MACHINE";
  std::string relative;
  // Level 0 is the root, so the loop writes 513 sections, and the path grows after each one is
  // written.
  for (int level = 0; level <= 512; ++level) {
    file += "[" + path + "]\n" + (level == 512 ? "\"v\"=dword:00000007\n" : "") + "\n";
    path += "\\k";
    // Levels 0 to 511 each add one name, which gives exactly 512 names without the root, the
    // deepest path allowed.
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
  // Stores the number that is already there, so the file has to come out byte for byte as the test
  // composed it.
  EXPECT_EQ(key.WriteDword("v", 7), RegistryStatus::kOk);
  EXPECT_TRUE(FileText(HklmFile()) == file);
  RegistryKey deeper;
  // One level more is refused as a bad argument and not as a bad file, since the fault lies in the
  // caller's path and the stored hive is fine.
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, relative + "\\k", &deeper),
            RegistryStatus::kBadArgument);
  EXPECT_EQ(RegistryLastError(), "key deeper than 512 levels");
  EXPECT_TRUE(FileText(HklmFile()) == file);
}

TEST_F(RegistryTest, DefaultFolder) {
  unsetenv("HALCYRA_REGISTRY");
  // Asks for the path without opening a key, so the test does not touch the system folder. The
  // variable is looked up at the time of the call, or the fixture's folder would still be
  // returned.
  EXPECT_EQ(RegistryFilePath(RegistryHive::kLocalMachine), "/var/lib/halcyra/registry/HKLM.reg");
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  RegistryKey key = CreateKey(kServerKey);
  constexpr int kWritesPerProcess = 150;
  // A starting gate: both children block on reading it until the parent has forked the two of
  // them, so that their writes really overlap.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // The child leaves through _exit on each path, so it never returns into the test framework or
    // runs the parent's exit handlers. The exit codes 2 to 6 tell which step failed.
    if (children[c] == 0) {
      char start;
      if (read(go[0], &start, 1) != 1) _exit(2);
      RegistryKey mine;
      if (RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &mine) != RegistryStatus::kOk) _exit(3);
      for (int i = 0; i < kWritesPerProcess; ++i) {
        std::string name = "P" + std::to_string(c) + "_" + std::to_string(i);
        if (mine.WriteDword(name, static_cast<uint32_t>(i)) != RegistryStatus::kOk) _exit(4);
        if (c == 1) {
          // Between its writes the second one reads: its own writes so far, whatever the other did meanwhile.
          std::vector<RegistryValue> values;
          if (mine.EnumValues(&values) != RegistryStatus::kOk) _exit(5);
          int own = 0;
          // Counts just the names with this child's prefix, since the other child may add any
          // number in the meantime.
          for (const RegistryValue& v : values) own += v.name.rfind("P1_", 0) == 0 ? 1 : 0;
          uint32_t last = 0xFFFF;
          // After write number i there must be i + 1 own values, because i starts at 0. A smaller
          // count means that the other process overwrote the file with a tree read before this
          // write.
          if (own != i + 1 || mine.ReadDword(name, &last) != RegistryStatus::kOk || last != static_cast<uint32_t>(i))
            _exit(6);
        }
      }
      _exit(0);
    }
  }
  close(go[0]);
  // One byte for each child; each reads a single byte and starts.
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  // Meanwhile every read sees a whole committed file.
  int reads = 0;
  int failed_reads = 0;
  int exited = 0;
  int statuses[2] = {0, 0};
  // Waiting without blocking lets the parent go on reading until both children are done, so its
  // reads fall between and during their writes.
  while (exited < 2) {
    std::vector<RegistryValue> values;
    if (key.EnumValues(&values) != RegistryStatus::kOk) ++failed_reads;
    ++reads;
    for (int c = 0; c < 2; ++c) {
      if (children[c] > 0 && waitpid(children[c], &statuses[c], WNOHANG) == children[c]) {
        // Zero marks a child as collected, so it is neither waited for nor counted a second time.
        children[c] = 0;
        ++exited;
      }
    }
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed_reads, 0) << "of " << reads << " reads: " << RegistryLastError();
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  // Two children with 150 writes each leave 300 values; an update lost between reading and
  // replacing the file would lower the count.
  EXPECT_EQ(values.size(), 2u * kWritesPerProcess);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kWritesPerProcess; ++i) {
      uint32_t v = 0xFFFF;
      // Looks the names up with a small p although they were written with a capital one.
      EXPECT_EQ(key.ReadDword("p" + std::to_string(c) + "_" + std::to_string(i), &v), RegistryStatus::kOk);
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
  }
}

TEST_F(RegistryTest, ConcurrentWritersInOneProcessLoseNothing) {
  RegistryKey key = CreateKey(kServerKey);
  std::vector<std::thread> writers;
  // Counted atomically because the writers run side by side, and checked once after all have been
  // joined.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // All threads write through the one shared handle. The thread number is captured by value,
    // since the loop changes it while earlier threads are running.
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
  // Four threads with 20 distinct names each make 80 values.
  EXPECT_EQ(values.size(), 80u);
}

TEST_F(RegistryTest, ThreadsReadingAndWritingOneHiveSeeEveryWriteCommitted) {
  RegistryKey key = CreateKey(kServerKey);
  constexpr int kThreads = 4;
  constexpr int kWrites = 40;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The underscore ends the thread number, so counting by prefix cannot pick up the values of
      // another thread.
      const std::string prefix = "T" + std::to_string(t) + "_";
      for (int i = 0; i < kWrites; ++i) {
        if (key.WriteDword(prefix + std::to_string(i), static_cast<uint32_t>(i)) != RegistryStatus::kOk) ++failures;
        // Whatever the other threads wrote since, this thread's writes are all there.
        std::vector<RegistryValue> values;
        // The list is read right after the write, while other threads may be replacing the file,
        // so a parsed hive older than this thread's own write would be caught here.
        if (key.EnumValues(&values) != RegistryStatus::kOk) ++failures;
        int own = 0;
        for (const RegistryValue& v : values) own += v.name.rfind(prefix, 0) == 0 ? 1 : 0;
        uint32_t last = 0xFFFF;
        // Own writes so far must number i + 1, and the latest must read back with its number; a
        // failed read counts as a failure too.
        if (own != i + 1 || key.ReadDword(prefix + std::to_string(i), &last) != RegistryStatus::kOk ||
            last != static_cast<uint32_t>(i))
          ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumValues(&values), RegistryStatus::kOk);
  // Four threads with 40 writes each leave 160 values in the end.
  EXPECT_EQ(values.size(), static_cast<size_t>(kThreads * kWrites));
}

// Writes `value` to kServerKey's "Counter" in a child process.
void WriteCounterInAnotherProcess(uint32_t value) {
  // What the child changes in its memory does not reach the parent, so the parent can learn of the
  // write only through the file. Waiting for the child makes sure the write is complete when the
  // function returns. A failed ASSERT here ends this function, not the calling test.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RegistryKey key;
    const bool done = RegistryKey::Open(RegistryHive::kLocalMachine, kServerKey, &key) == RegistryStatus::kOk &&
                      key.WriteDword("Counter", value) == RegistryStatus::kOk;
    _exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(RegistryTest, ReadsOfAnUnchangedFileParseItOnce) {
  std::string file = "Windows Registry Editor Version 5.00\n\n";
  // A thousand keys with one digit each, so the numbers repeat from 0 to 9 and the expected one
  // follows from the key's number.
  for (int k = 0; k < 1000; ++k)
    file += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Key" + std::to_string(k) + "]\n\"v\"=dword:" + std::to_string(k % 10) + "\n\n";
  CreateKey(kServerKey);  // the registry folder
  // Replaces the file without using the registry, so the hive known from CreateKey is out of date
  // and the next read has to parse.
  ASSERT_TRUE(WriteFileAtomically(HklmFile(), file, 0600));
  auto read_all = [] {
    int wrong = 0;
    // Each round opens a key and reads a value, so one pass makes 2000 accesses to the hive. It
    // returns the number of wrong rounds, to report one figure instead of a thousand.
    for (int k = 0; k < 1000; ++k) {
      RegistryKey key;
      uint32_t v = 99;
      if (RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\KEY" + std::to_string(k), &key) !=
              RegistryStatus::kOk ||
          key.ReadDword("V", &v) != RegistryStatus::kOk || v != static_cast<uint32_t>(k % 10))
        ++wrong;
    }
    return wrong;
  };
  // The counter covers the whole process, so the test works with differences from this point.
  const uint64_t parses = RegistryFileParses();
  EXPECT_EQ(read_all(), 0);
  EXPECT_EQ(RegistryFileParses() - parses, 1u);

  // This process's own writes keep the parse they made.
  RegistryKey server = CreateKey(kServerKey);
  ASSERT_EQ(server.WriteDword("Counter", 1), RegistryStatus::kOk);
  EXPECT_EQ(read_all(), 0);
  // Still one: neither the creation nor the write made the reads parse the file again.
  EXPECT_EQ(RegistryFileParses() - parses, 1u);

  // Another process's write is read once.
  WriteCounterInAnotherProcess(2);
  uint32_t counter = 0;
  EXPECT_EQ(server.ReadDword("Counter", &counter), RegistryStatus::kOk);
  EXPECT_EQ(counter, 2u);
  EXPECT_EQ(read_all(), 0);
  // One parse for the file put in place and one for the child's write, although the second was
  // followed by another full pass.
  EXPECT_EQ(RegistryFileParses() - parses, 2u);
}

TEST_F(RegistryTest, EveryChangeByAnotherProcessIsSeenByTheNextRead) {
  // Each change leaves a file of the same size, most of them within one tick of the file clock.
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteDword("Counter", 0), RegistryStatus::kOk);
  for (uint32_t i = 1; i <= 200; ++i) {
    uint32_t seen = 0xFFFF;
    ASSERT_EQ(key.ReadDword("Counter", &seen), RegistryStatus::kOk);
    // Reading before the change matters as much as reading after it: it makes sure the old
    // contents are known to this process when the child replaces them.
    ASSERT_EQ(seen, i - 1);
    // A dword is written with eight digits whatever its number, 00000001 as well as 000000c8 for
    // 200, so the file size cannot reveal the change, and the modification time alone may not
    // either.
    WriteCounterInAnotherProcess(i);
    ASSERT_EQ(key.ReadDword("Counter", &seen), RegistryStatus::kOk);
    ASSERT_EQ(seen, i);
  }
}

// A hive file of `size` bytes with SOFTWARE\Big "v"=dword:1, padded by a comment.
std::string HiveOfSize(size_t size) {
  const std::string head =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big]\n\"v\"=dword:00000001\n\n;";
  return head + std::string(size - head.size() - 1, 'x') + "\n";
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Goes on one character after each match, so overlapping matches count too: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(RegistryTest, AFileOverTheLimitIsNeitherReadNorWrittenAndIsReportedOnce) {
  RegistryKey server = CreateKey(kServerKey);
  // Stands in for the system log and has to be listening before the variable below directs
  // messages to it.
  UnixDatagramReceiver syslog(temp_ / "log");
  ASSERT_TRUE(syslog.valid()) << syslog.error();
  testing::ScopedEnv syslog_env("HALCYRA_SYSLOG_SOCKET", temp_ / "log");
  // The limit itself is still accepted and one byte more is refused. The two refused sizes differ,
  // and each is expected to be reported again, so reporting once applies to a state of the file
  // and not to the life of the process.
  const size_t sizes[] = {kMaxRegistryFileBytes, kMaxRegistryFileBytes + 1, 3 * kMaxRegistryFileBytes};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string text = HiveOfSize(size);
    std::ofstream(HklmFile(), std::ios::trunc | std::ios::binary) << text;
    ::testing::internal::CaptureStderr();
    RegistryKey key;
    const RegistryStatus status = RegistryKey::Open(RegistryHive::kLocalMachine, "SOFTWARE\\Big", &key);
    // Must be true for the oversized file only, and the check for the other hive shows that an
    // absent file does not count as too large.
    EXPECT_EQ(RegistryFileTooLarge(RegistryHive::kLocalMachine), size > kMaxRegistryFileBytes);
    EXPECT_FALSE(RegistryFileTooLarge(RegistryHive::kClassesRoot));  // no file
    if (size <= kMaxRegistryFileBytes) {
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      ASSERT_EQ(status, RegistryStatus::kOk) << RegistryLastError();
      uint32_t v = 0;
      EXPECT_EQ(key.ReadDword("v", &v), RegistryStatus::kOk);
      EXPECT_EQ(v, 1u);
      // The captured output was already taken above, and the rest of the loop describes refused
      // files only.
      continue;
    }
    EXPECT_EQ(status, RegistryStatus::kBadFile);
    // Copied now because the later calls set the last error anew; each of them is expected to give
    // the same text.
    const std::string refusal = RegistryLastError();
    EXPECT_EQ(refusal, "registry file '" + HklmFile() + "' is " + std::to_string(size) +
                           " bytes, over the limit of 8 MB (8388608 bytes): its settings are not read and nothing "
                           "is written to it");
    // Writes to the hive fail the same way.
    RegistryKey other;
    // This handle was opened while the file was small, so the size is checked at each change and
    // not just when a key is opened.
    EXPECT_EQ(server.WriteDword("x", 1), RegistryStatus::kBadFile);
    EXPECT_EQ(RegistryLastError(), refusal);
    EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "SOFTWARE\\New", &other), RegistryStatus::kBadFile);
    EXPECT_EQ(RegistryKey::DeleteTree(RegistryHive::kLocalMachine, "SOFTWARE\\Big"), RegistryStatus::kBadFile);
    EXPECT_EQ(RegistryLastError(), refusal);
    // Reported once for all of these, on standard error and in the system log.
    EXPECT_EQ(Occurrences(::testing::internal::GetCapturedStderr(), refusal), 1u);
    const std::optional<std::string> record = syslog.Receive(5000);
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(record->find(refusal), std::string::npos) << *record;
    // After the one expected record nothing else may be waiting, although several calls were
    // refused.
    EXPECT_FALSE(syslog.Receive(0).has_value());
    EXPECT_TRUE(FileText(HklmFile()) == text);
  }
}

TEST_F(RegistryTest, AChangeThatWouldMakeTheFileLargerThanTheLimitIsRefused) {
  RegistryKey key = CreateKey(kServerKey);
  ASSERT_EQ(key.WriteDword("Keep", 1), RegistryStatus::kOk);
  // Holds the file with a value already in it, so a refused change that emptied or shortened the
  // file would be noticed.
  const std::string before = FileText(HklmFile());
  // Three bytes of text for each byte of a binary value.
  EXPECT_EQ(key.WriteBinary("Huge", std::string(kMaxRegistryFileBytes / 3, 'x')), RegistryStatus::kBadArgument);
  // A third of 8388608 is 2796202 bytes, whose hex text alone takes about 8388606 characters. The
  // header, the key lines and the line breaks push the result over the limit.
  EXPECT_NE(RegistryLastError().find("over the limit of 8 MB (8388608 bytes): nothing is written"), std::string::npos)
      << RegistryLastError();
  EXPECT_TRUE(FileText(HklmFile()) == before);
  RegistryValue value;
  // The refused value must not linger in memory either; a later read sees the hive as it was
  // before.
  EXPECT_EQ(key.QueryValue("Huge", &value), RegistryStatus::kNotFound);
  // A quarter of the limit is 2097152 bytes and takes about 6.3 million characters plus line
  // breaks, which fits. It also shows that the key still accepts changes after the refusal.
  EXPECT_EQ(key.WriteBinary("Large", std::string(kMaxRegistryFileBytes / 4, 'x')), RegistryStatus::kOk);
}

}  // namespace
}  // namespace compat
