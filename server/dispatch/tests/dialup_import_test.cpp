// The dial-up server file: its lines, the call-back window and the entries it
// makes in the recording product's server list.
#include <gtest/gtest.h>

#include <fstream>

#include "base/registry_values.h"
#include "base/tests/test_support.h"
#include "server/dispatch/dialup_import.h"
#include "server/server_options.h"
#include "setupmodel/server_setup.h"

namespace {

// A line counts only with a name, a user, numeric hours and a seventh field, split by semicolon or
// comma. A start outside the day becomes 0 instead of wrapping (24 and -3 both give 0), and the
// count is held to 0 to 24, so 30 gives 24 and -1 gives 0.
TEST(DialUpImport, Lines) {
  // One character over the limit rejects the whole line, while a host of exactly the limit is kept
  // uncut.
  const std::string longField(DIALUP_FIELD_MAX + 1, 'h');
  const std::string maxField(DIALUP_FIELD_MAX, 'h');
  struct Case {
    std::string line;
    bool counts;
    const char* name;
    const char* host;
    int32_t start;
    int32_t count;
  } cases[] = {
      {"rec9;10.0.0.9;22;4;op;pw;x", true, "rec9", "10.0.0.9", 22, 4},
      {"rec9,h2,22,4,op,pw,x\r\n", true, "rec9", "h2", 22, 4},
      {"\"rec7\";\"h\";1;2;\"u\";\"p\";z", true, "rec7", "h", 1, 2},
      {"r;h;24;30;u;p;z", true, "r", "h", 0, 24},
      {"r;h;-3;-1;u;p;z", true, "r", "h", 0, 0},
      {"r;" + maxField + ";1;1;u;p;z", true, "r", maxField.c_str(), 1, 1},
      {";x;1;1;u;p;z", false, "", "", 0, 0},
      {";;1;1;u;p;z", false, "", "", 0, 0},
      {",x,1,1,u,p,z", false, "", "", 0, 0},
      {"rec8;h;1;2;;p;x", false, "", "", 0, 0},
      {"rec8;h;1;2;u;p", false, "", "", 0, 0},
      {"rec8;h;one;2;u;p;x", false, "", "", 0, 0},
      {"r;" + longField + ";1;1;u;p;z", false, "", "", 0, 0},
      {"r;h;1;1;u;p;z\x01;more", true, "r", "h", 1, 1},
      {"", false, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    TDialUpLine line;
    EXPECT_EQ(ParseDialUpLine(c.line.c_str(), line), c.counts) << c.line;
    // Checked for rejected lines too: they must leave the record with empty strings and zero
    // hours.
    EXPECT_EQ(line.Name, c.name) << c.line;
    EXPECT_EQ(line.Host, c.host) << c.line;
    EXPECT_EQ(line.StartHour, c.start) << c.line;
    EXPECT_EQ(line.HourCount, c.count) << c.line;
  }
}

TEST(DialUpImport, CallBackWindowWrapsPastMidnight) {
  // 22 + 4 runs to 26, so hours 22 and 23 are set and then 0 and 1.
  const THourFlags hours = DialUpHours(22, 4);
  for (int32_t h = 0; h < 24; ++h) EXPECT_EQ(hours[h], h == 22 || h == 23 || h == 0 || h == 1) << h;
  const THourFlags all = DialUpHours(5, 24);
  for (bool on : all) EXPECT_TRUE(on);
  const THourFlags none = DialUpHours(5, 0);
  for (bool on : none) EXPECT_FALSE(on);
}

TEST(DialUpImport, FileIntoTheServerList) {
  test_support::TempDir dir;
  // Set before the first read, so that the option checked below lands in the temporary directory.
  // Declared after it, so the variable is restored before the directory goes.
  test_support::ScopedEnv registry("HALCYRA_REGISTRY", dir.File("registry"));
  const std::string path = dir.File("dialup-servers.csv");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(path) << "rec9;10.0.0.9;22;4;op;pw;x\nrec9,h2,22,4,op,pw,x\n;x;1;1;u;p;z\nrec8;h;1;2;;p;x\n";
  std::vector<TDialUpLine> lines;
  EXPECT_FALSE(ReadDialUpFile(dir.File("none.csv"), lines));
  ASSERT_TRUE(ReadDialUpFile(path, lines));
  ASSERT_EQ(lines.size(), 2u);
  // Starts at 1 so that the 0 expected below must have come from the registry.
  int32_t import = 1;
  EXPECT_TRUE(ReadRegistryDWord(kServerOptionsKey, "ImportCPAList", &import));
  EXPECT_EQ(import, 0);

  CServerServerSetup setup;
  TTaviMrvServerSetupEntry other;
  other.Alias = "other";
  // Already in the list, so the merged entry has to follow it at index 1.
  setup.MrvServers.Servers.push_back(other);
  ASSERT_TRUE(MergeDialUpServers(setup, lines));
  ASSERT_EQ(setup.MrvServers.Servers.size(), 2u);
  const TTaviMrvServerSetupEntry& entry = setup.MrvServers.Servers[1];
  EXPECT_EQ(entry.Alias, "rec9");
  EXPECT_EQ(entry.Host, "10.0.0.9") << "the second line changes only the flags";
  EXPECT_EQ(entry.User, "op");
  EXPECT_NE(entry.Password, "pw");
  EXPECT_FALSE(entry.Password.empty());
  EXPECT_TRUE(entry.Enabled);
  EXPECT_TRUE(entry.DialUpConnection);
  EXPECT_TRUE(entry.DialUpCPAConnection);
  // Bits 22, 23, 0 and 1 stand for the hours of the window 22;4.
  EXPECT_EQ(PackHourFlags(entry.DialUpCPATimeSettings), (1 << 22) | (1 << 23) | 1 | 2);
  EXPECT_FALSE(setup.MrvServers.Servers[0].DialUpConnection) << "other entries stay";
  EXPECT_FALSE(MergeDialUpServers(setup, {}));
}

}  // namespace
