// The settings of older versions under the maker's former name move to the
// current key at the window's creation.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_client_support.h"

namespace testclient_test {
namespace {

using Names = std::vector<std::string>;

class LegacySettingsTest : public TestClientTest {
 protected:
  void WriteLegacy() {
    auto legacy = Key(kLegacyKey);
    legacy.WriteString("Server", "10.1.2.3");
    legacy.WriteString("User1", "operator");
    Key(std::string(kLegacyKey) + "\\CmdList").WriteString("00000", "CrossSwitch(2,3,0)");
    Key(std::string(kLegacyKey) + "\\MacroList").WriteString("00000", "ClearVideoOutput(4)");
  }
};

TEST_F(LegacySettingsTest, OnlyTheLegacyKey_MovesWithItsValuesAndSubKeys) {
  WriteLegacy();
  auto window = Window();
  EXPECT_EQ(Values(kCurrentKey), "Server=1:10.1.2.3\nUser1=1:operator\n");
  // The filter lists' keys come from the settings' load after the move.
  EXPECT_EQ(SubKeys(kCurrentKey), (Names{"CmdList", "FilterHalcyra", "FilterMirrane", "FilterPlavik", "MacroList"}));
  EXPECT_EQ(Values(std::string(kCurrentKey) + "\\CmdList"), "00000=1:CrossSwitch(2,3,0)\n");
  EXPECT_EQ(Values(std::string(kCurrentKey) + "\\MacroList"), "00000=1:ClearVideoOutput(4)\n");
  EXPECT_FALSE(Exists(kLegacyKey));
  EXPECT_TRUE(Exists("\\Software\\Qu\xC3\xA4ndrel\\Halcyra"));  // only the program's own key goes
}

TEST_F(LegacySettingsTest, BothKeys_TheCurrentKeepsItsValuesAndGetsTheSubKeysItLacks) {
  WriteLegacy();
  Key(std::string(kLegacyKey) + "\\FilterPlavik").WriteDword("Action A", 1);
  Key(std::string(kLegacyKey) + "\\Other").WriteString("x", "y");
  auto current = Key(kCurrentKey);
  current.WriteString("Server", "192.168.0.9");
  Key(std::string(kCurrentKey) + "\\CmdList").WriteString("00000", "mine");
  auto window = Window();
  EXPECT_EQ(Values(kCurrentKey), "Server=1:192.168.0.9\n");
  EXPECT_EQ(SubKeys(kCurrentKey), (Names{"CmdList", "FilterHalcyra", "FilterMirrane", "FilterPlavik", "MacroList"}));
  EXPECT_NE(Values(std::string(kCurrentKey) + "\\FilterPlavik").find("Action A=4:1\n"), std::string::npos);
  EXPECT_EQ(Values(std::string(kCurrentKey) + "\\CmdList"), "00000=1:mine\n");
  EXPECT_EQ(Values(std::string(kCurrentKey) + "\\MacroList"), "00000=1:ClearVideoOutput(4)\n");
  EXPECT_FALSE(Exists(kLegacyKey));
}

TEST_F(LegacySettingsTest, AConfiguredStartStillMovesIntoTheDefaultKey) {
  WriteLegacy();
  auto window = Window({"/CONFIG:B"});
  EXPECT_EQ(window->SettingsSubKeyName(), "TaviApiTestClient_B");
  EXPECT_EQ(Values(kCurrentKey), "Server=1:10.1.2.3\nUser1=1:operator\n");
  EXPECT_EQ(SubKeys(kCurrentKey), (Names{"CmdList", "MacroList"}));
  EXPECT_EQ(Values(std::string(kCurrentKey) + "_B"), "");
  EXPECT_FALSE(Exists(kLegacyKey));
}

TEST_F(LegacySettingsTest, WithoutALegacyKeyTheCurrentStaysAsItWas) {
  auto current = Key(kCurrentKey);
  current.WriteString("Server", "192.168.0.9");
  auto window = Window();
  EXPECT_EQ(Values(kCurrentKey), "Server=1:192.168.0.9\n");
  // Only the filter lists' keys, which the settings' load makes.
  EXPECT_EQ(SubKeys(kCurrentKey), (Names{"FilterHalcyra", "FilterMirrane", "FilterPlavik"}));
}

TEST_F(LegacySettingsTest, AFailedMoveKeepsTheLegacyKeyAndTheStartGoesOn) {
  WriteLegacy();
  // A folder of the lock file's name: every write of the hive fails, reads still work.
  const std::string lock = temp_ / "registry/HKCU.lock";
  std::remove(lock.c_str());
  ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
  TTestClientContext context;
  context.Api = &api_;
  TForm_TaviAPITestMain window(context);
  EXPECT_THROW(window.Create(), std::runtime_error);  // the settings key cannot be made either
  EXPECT_TRUE(Exists(kLegacyKey));
  EXPECT_FALSE(Exists(kCurrentKey));
  ASSERT_EQ(rmdir(lock.c_str()), 0);
  auto again = Window();
  EXPECT_EQ(Values(kCurrentKey), "Server=1:10.1.2.3\nUser1=1:operator\n");
  EXPECT_FALSE(Exists(kLegacyKey));
}

}  // namespace
}  // namespace testclient_test
