// The first argument "/CONFIG:<name>" gives the window its own settings key
// and shows the name in the caption; anything else leaves the default.
#include <string>
#include <vector>

#include "test_client_support.h"
#include "tools/testclient/config_name.h"

namespace testclient_test {
namespace {

// One start of the program and what it must lead to. What becomes part of the test's name, so it
// has to be made of letters and digits and be unique. Arguments begins with the first argument
// proper, without the program's name.
struct TConfigCase {
  const char* What;
  std::vector<std::string> Arguments;
  std::string SubKey;
  std::string Caption;
};

// GoogleTest finds this function through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const TConfigCase& c, std::ostream* out) { *out << c.What; }

class ConfigurationTest : public TestClientTest, public ::testing::WithParamInterface<TConfigCase> {};

TEST_P(ConfigurationTest, GivesTheSubKeyTheCaptionAndTheOpenSettingsKey) {
  const TConfigCase& c = GetParam();
  auto window = Window(c.Arguments);
  EXPECT_EQ(window->SettingsSubKeyName(), c.SubKey);
  EXPECT_EQ(window->Form().Caption, c.Caption);
  const std::string key = "\\Software\\Quandrel\\Halcyra\\" + c.SubKey;
  EXPECT_EQ(window->RegistryPath(""), key);
  EXPECT_EQ(window->RegistryPath("\\CmdList"), key + "\\CmdList");
  EXPECT_TRUE(Exists(key));
  ASSERT_TRUE(window->SettingsKey().valid());
  EXPECT_EQ(window->SettingsKey().Exists(), compat::RegistryStatus::kOk);
  // Writes through the window's open key and reads back below by the full path, which shows that
  // the key in use really is the one named and not the default one.
  ASSERT_EQ(window->SettingsKey().WriteString("Probe", "x"), compat::RegistryStatus::kOk);
  EXPECT_EQ(Values(key), "Probe=1:x\n");
}

// The caption without a name. With one, two blanks and the name in brackets follow, as in "TaviAPI
// Test Client  [ Lab2 ]".
const std::string kPlain = "TaviAPI Test Client";

// The prefix counts in upper or lower case. Blanks and tabs around the name are dropped while
// those inside stay, so "  Lab 2\t " becomes "Lab 2". A name of blanks alone is the same as none,
// and the argument is ignored in second place.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConfigurationTest,
    ::testing::Values(
        TConfigCase{"LowerCase", {"/config:Lab2"}, "TaviApiTestClient_Lab2", kPlain + "  [ Lab2 ]"},
        TConfigCase{"UpperCaseWithBlanks", {"/CONFIG:  Lab 2\t "}, "TaviApiTestClient_Lab 2", kPlain + "  [ Lab 2 ]"},
        TConfigCase{"OnlyBlanks", {"/CONFIG:   "}, "TaviApiTestClient", kPlain},
        TConfigCase{"Nothing", {"/CONFIG:"}, "TaviApiTestClient", kPlain},
        TConfigCase{"OtherPrefix", {"-config:x"}, "TaviApiTestClient", kPlain},
        TConfigCase{"ShortArgument", {"/CONF"}, "TaviApiTestClient", kPlain},
        TConfigCase{"NoArgument", {}, "TaviApiTestClient", kPlain},
        TConfigCase{"SecondPlace", {"x", "/CONFIG:Lab2"}, "TaviApiTestClient", kPlain},
        TConfigCase{"Umlaut", {"/Config:B\xC3\xBCro"}, "TaviApiTestClient_B\xC3\xBCro", kPlain + "  [ B\xC3\xBCro ]"}),
    [](const auto& info) { return std::string(info.param.What); });

// "TaviApiTestClient_" takes 18 of the 127 bytes, which leaves 109 for the name. The caption shows
// the cut name too, so it agrees with the key.
TEST_F(TestClientTest, ALongNameIsCutSoThatTheSubKeyHas127Bytes) {
  const std::string name(200, 'n');
  auto window = Window({"/CONFIG:" + name});
  const std::string subKey = window->SettingsSubKeyName();
  EXPECT_EQ(subKey.size(), 127u);
  EXPECT_EQ(subKey, "TaviApiTestClient_" + std::string(109, 'n'));
  EXPECT_EQ(window->Form().Caption, "TaviAPI Test Client  [ " + std::string(109, 'n') + " ]");
  EXPECT_TRUE(Exists(std::string("\\Software\\Quandrel\\Halcyra\\") + subKey));
}

TEST(ConfigurationName, IsCutOutsideUtf8SequencesAndWithoutBlanksAtTheCut) {
  struct TCut {
    std::string Argument;
    std::string Name;
  };
  const std::string umlaut = "\xC3\xA4";
  // The name may have 109 bytes. 108 letters and a two-byte letter make 110, so the letter goes as
  // a whole; 107 and the same letter make exactly 109, so it stays and only "b" is cut. In the
  // last case 255 blanks leave room for one of the 256 bytes, the "l".
  const std::vector<TCut> cuts = {
      // 108 bytes, then a two-byte letter across the 109th byte: the letter goes.
      {"/CONFIG:" + std::string(108, 'a') + umlaut + "b", std::string(108, 'a')},
      {"/CONFIG:" + std::string(107, 'a') + umlaut + "b", std::string(107, 'a') + umlaut},
      // A blank at the cut is dropped with the rest.
      {"/CONFIG:" + std::string(108, 'a') + " bc", std::string(108, 'a')},
      // Only the first 256 bytes after the prefix count, blanks around them dropped first.
      {"/CONFIG:" + std::string(256, ' ') + "late", ""},
      {"/CONFIG:" + std::string(255, ' ') + "late", "l"},
  };
  for (const TCut& cut : cuts) {
    // The arguments differ mostly in length, so a failure names the one it belongs to.
    SCOPED_TRACE(cut.Argument);
    const std::string name = ConfigurationName({cut.Argument});
    EXPECT_EQ(name, cut.Name);
    EXPECT_LE(SettingsSubKeyName(name).size(), kSubKeyNameLimit);
  }
}

}  // namespace
}  // namespace testclient_test
