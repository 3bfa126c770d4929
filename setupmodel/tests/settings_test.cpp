// Plug-in and server settings: defaults, lenient loading and saving, against
// reference streams of an independent writer.
#include <gtest/gtest.h>

#include <string>

#include "setupmodel/conditions_setup.h"
#include "setupmodel/plugin_settings.h"
#include "setupmodel/server_list_setup.h"
#include "setupmodel/tests/fixture_files.h"

namespace {

// Every settings object of the setup, loaded from and saved to its node.
struct AllSettings {
  TTaviMrvServerSetupObject mrv;
  TTaviPlavikServerSetupObject plavik;
  TTaviVirtualPTZ ptz;
  TTaviOPCSettings opc;
  TTaviRedundancySetupObject redundancy;
  TTaviTRAVOSettings travo;
  TSpecialPrioritySettings priority;
  TTaviConditionsSetupObject conditions;

  // A node that is absent reaches its object as a null pointer, so every Load called here has to
  // accept null and leave its members as they were. MissingNodesKeepTheDefaults depends on that.
  void Load(const TQsmRegNode& root) {
    mrv.Load(root.OpenKey(TTaviMrvServerSetupObject::kNodeName));
    plavik.Load(root.OpenKey(TTaviPlavikServerSetupObject::kNodeName));
    ptz.Load(root.OpenKey(TTaviVirtualPTZ::kNodeName));
    opc.Load(root.OpenKey(TTaviOPCSettings::kNodeName));
    redundancy.Load(root.OpenKey(TTaviRedundancySetupObject::kNodeName));
    travo.Load(root.OpenKey(TTaviTRAVOSettings::kNodeName));
    priority.Load(root.OpenKey(TSpecialPrioritySettings::kNodeName));
    // The conditions sit one level deeper than the other settings. The parent is checked before it
    // is used, and a missing parent is passed on as null, just like a missing conditions node.
    const TQsmRegNode* ressources = root.OpenKey("Ressources");
    conditions.Load(ressources != nullptr ? ressources->OpenKey(TTaviConditionsSetupObject::kNodeName) : nullptr);
  }

  // Builds a fresh tree on each call. Nodes or values that a fixture held but no settings object
  // kept therefore cannot reach the stream, and a byte comparison tests what the objects really
  // hold.
  std::string Save() const {
    TQsmRegistry tree(setfile::kSetupRootName);
    TQsmRegNode& root = tree.Root();
    mrv.Save(*root.OpenKey(TTaviMrvServerSetupObject::kNodeName, true));
    plavik.Save(*root.OpenKey(TTaviPlavikServerSetupObject::kNodeName, true));
    ptz.Save(*root.OpenKey(TTaviVirtualPTZ::kNodeName, true));
    opc.Save(*root.OpenKey(TTaviOPCSettings::kNodeName, true));
    redundancy.Save(*root.OpenKey(TTaviRedundancySetupObject::kNodeName, true));
    travo.Save(*root.OpenKey(TTaviTRAVOSettings::kNodeName, true));
    priority.Save(*root.OpenKey(TSpecialPrioritySettings::kNodeName, true));
    // Load finds this node through "Ressources" and kNodeName, while the path is spelled out here.
    // Both have to name the same node for saved conditions to load again.
    conditions.Save(*tree.OpenKeyPath("Ressources/SpecialConditions", true));
    return StreamOf(tree);
  }
};

// The tree is destroyed on return, so the settings must own copies of what they read and keep no
// pointers into its nodes.
AllSettings LoadSettings(const std::string& fixture) {
  TRegMemoryStream in(ReadFixture(fixture));
  TQsmRegistry tree(setfile::kSetupRootName, in);
  AllSettings settings;
  settings.Load(tree.Root());
  return settings;
}

// Pins the initial value of every saved member: changing a default changes the stream and fails
// here, without any loading involved.
TEST(Settings, DefaultsSaveLikeTheReference) {
  const AllSettings defaults;
  EXPECT_EQ(defaults.Save(), ReadFixture("settings_defaults.set"));
}

// With this fixture a value that was read and one that merely stayed at its default give the same
// bytes. Values that differ from the defaults are covered by the lenient loading test.
TEST(Settings, DefaultsRoundTrip) {
  const AllSettings loaded = LoadSettings("settings_defaults.set");
  EXPECT_EQ(loaded.Save(), ReadFixture("settings_defaults.set"));
  EXPECT_EQ(loaded.priority.Levels, (std::set<int32_t>{0}));
  EXPECT_EQ(loaded.travo.FormatReceivedActions, ":{0}{CR}{LF}");
  EXPECT_TRUE(loaded.conditions.ConditionEnabled);
}

TEST(Settings, MissingNodesKeepTheDefaults) {
  TQsmRegistry empty(setfile::kSetupRootName);
  AllSettings settings;
  settings.Load(empty.Root());
  EXPECT_EQ(settings.Save(), ReadFixture("settings_defaults.set"));
}

// The result is compared with a second fixture, not with the input, because values that were
// replaced, cut or left out on loading are not written back as they came.
TEST(Settings, LenientLoadingFollowsTheRulesAndSavesLikeTheReference) {
  const AllSettings s = LoadSettings("settings_loaded.set");

  // Recording product servers.
  EXPECT_EQ(s.mrv.DialUpWorkerThreads, 7);        // int8 widened
  EXPECT_EQ(s.mrv.DialUpLimitActionCount, 100);   // a text is no int32: default
  // 16776960 is 0xFFFF00: bits 8 to 23 are set and bits 0 to 7 are clear, so hours 0 to 7 are off
  // on each of the seven days.
  for (int day = 0; day < 7; ++day) {
    EXPECT_EQ(PackHourFlags(s.mrv.DialUpCPADays[day]), 16776960) << "missing days repeat the last read";
  }
  EXPECT_EQ(s.mrv.DialUpActions, (std::set<int32_t>{3, 5}));  // stops at the missing third name
  EXPECT_TRUE(s.mrv.FailoverActive);
  ASSERT_EQ(s.mrv.Servers.size(), 3u);
  EXPECT_EQ(s.mrv.Servers[0].Alias, "alpha");
  EXPECT_TRUE(s.mrv.Servers[0].DialUpConnection);
  EXPECT_EQ(s.mrv.Servers[0].DialUpKeepAliveTime, 30);
  EXPECT_EQ(PackHourFlags(s.mrv.Servers[0].DialUpCPATimeSettings), 0xFFFFFF);  // all clear: all set
  EXPECT_EQ(s.mrv.Servers[1].Alias, "gamma");  // without "DeactivateEcho": false
  EXPECT_FALSE(s.mrv.Servers[1].DeactivateEcho);
  EXPECT_EQ(s.mrv.Servers[2].Alias, "delta");  // "Enabled" false is still taken
  EXPECT_FALSE(s.mrv.Servers[2].Enabled);

  // Newer platform servers.
  ASSERT_EQ(s.plavik.Servers.size(), 2u);
  EXPECT_EQ(s.plavik.Servers[0].Alias, "plx-1");
  EXPECT_TRUE(s.plavik.Servers[0].DeactivateEcho);
  EXPECT_EQ(s.plavik.Servers[1].Alias, "plx-3");

  EXPECT_EQ(s.ptz.Channels, (std::map<int32_t, int32_t>{{2, 7}, {5, 9}}));
  EXPECT_TRUE(s.opc.Active);
  EXPECT_FALSE(s.opc.GeneralReadAccess);  // an int32 is no bool
  EXPECT_TRUE(s.opc.GeneralWriteAccess);
  EXPECT_EQ(s.redundancy.Hosts, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(s.travo.TCPPort, 7000);
  EXPECT_EQ(s.travo.ActionFilterIn, "*");
  EXPECT_EQ(s.travo.CommandTerminationChars, std::string(1022, 'a'));  // 1023 would split a sequence
  EXPECT_EQ(s.travo.MaxTCPConnections, 50);
  // A node without level children empties the set, whereas a missing node keeps the default set
  // {0}.
  EXPECT_TRUE(s.priority.Levels.empty());  // no level children: the default level goes too
  EXPECT_EQ(s.priority.MonitorMessage, "watch");

  EXPECT_FALSE(s.conditions.ConditionEnabled);
  // 120001 bytes are two full pieces of 60000 and one of a single byte. Offsets 59999 to 60001
  // straddle the first joint, so "abb" shows that no byte was lost or doubled there, and the final
  // 'c' comes from the third piece.
  ASSERT_EQ(s.conditions.ConditionText.size(), 120001u);
  EXPECT_EQ(s.conditions.ConditionText.substr(59999, 3), "abb");
  EXPECT_EQ(s.conditions.ConditionText.back(), 'c');
  EXPECT_EQ(s.conditions.DisabledTemplates, (std::set<std::string>{"T1", "T2"}));
  EXPECT_TRUE(s.conditions.DisabledInstances.empty());

  EXPECT_EQ(s.Save(), ReadFixture("settings_resaved.set"));
}

// The lengths lie on both sides of each piece boundary. An empty text still writes one empty
// "ConditionData", exactly 60000 bytes start no second piece, and byte 60001 opens
// "ConditionData001".
TEST(Settings, ConditionTextIsStoredInPiecesOf60000Bytes) {
  struct Case {
    size_t length;
    std::vector<std::pair<std::string, size_t>> pieces;
  } cases[] = {
      {0, {{"ConditionData", 0}}},
      {1, {{"ConditionData", 1}}},
      {60000, {{"ConditionData", 60000}}},
      {60001, {{"ConditionData", 60000}, {"ConditionData001", 1}}},
      {120001, {{"ConditionData", 60000}, {"ConditionData001", 60000}, {"ConditionData002", 1}}},
  };
  for (const Case& c : cases) {
    TTaviConditionsSetupObject conditions;
    // The alphabet does not divide 60000 evenly, so each piece starts with another letter: offset
    // 60000 holds 's' and offset 120000 holds 'k'. Pieces joined in the wrong order would thus
    // differ from the original.
    for (size_t i = 0; i < c.length; ++i) conditions.ConditionText.push_back(static_cast<char>('a' + i % 26));
    TQsmRegistry tree(setfile::kSetupRootName);
    conditions.Save(tree.Root());
    int values = 0;
    TQsmRegBase* value = nullptr;
    // Counts every value with the prefix, since the loop over the expected names below would not
    // notice a surplus piece. A negative index ends the walk, and "ConditionLength" does not match
    // the prefix.
    for (int32_t i = tree.Root().FirstValue(value); i >= 0; i = tree.Root().NextValue(i, value)) {
      if (value->Name().rfind("ConditionData", 0) == 0) ++values;
    }
    EXPECT_EQ(values, static_cast<int>(c.pieces.size())) << c.length;
    for (const auto& [name, size] : c.pieces) {
      std::string piece;
      // The limit of 70000 lies above the piece size, so a piece that is too long shows up with a
      // wrong size instead of being cut to 60000.
      ASSERT_TRUE(tree.Root().ReadString(name, piece, 70000)) << name;
      EXPECT_EQ(piece.size(), size) << name;
    }
    int32_t length = 0;
    EXPECT_TRUE(tree.Root().ReadInt("ConditionLength", length));
    EXPECT_EQ(length, static_cast<int32_t>(c.length));
    TTaviConditionsSetupObject back;
    back.Load(&tree.Root());
    EXPECT_EQ(back.ConditionText, conditions.ConditionText) << c.length;
  }
}

TEST(Settings, HourFlagHelpers) {
  // Bit 0 and bits 24 to 31 are set. Only the low 24 bits have an hour to go to, so packing the
  // flags again gives 1.
  const THourFlags flags = SpreadHourFlags(static_cast<int32_t>(0xFF000001));
  EXPECT_TRUE(flags[0]);
  EXPECT_FALSE(flags[1]);
  EXPECT_FALSE(flags[23]);
  EXPECT_EQ(PackHourFlags(flags), 1);  // bits above 23 are not kept
  EXPECT_TRUE(AllHourFlagsClear(SpreadHourFlags(0)));
  THourFlags all{};
  SetAllHourFlags(all);
  EXPECT_EQ(PackHourFlags(all), 0xFFFFFF);
}

TEST(Settings, AllDaysClearAreSavedAndLoadedAsAllHours) {
  TTaviMrvServerSetupObject mrv;
  for (THourFlags& day : mrv.DialUpCPADays) day.fill(false);
  TQsmRegistry tree(setfile::kSetupRootName);
  mrv.Save(tree.Root());
  for (int day = 0; day < 7; ++day) {
    int32_t mask = 0;
    ASSERT_TRUE(tree.Root().ReadInt("DialUpCPADay" + std::to_string(day), mask));
    EXPECT_EQ(mask, 0xFFFFFF);
    // Saving has already turned the clear days into full masks. Zero is written over them so that
    // the loading side has to apply the same rule by itself.
    tree.Root().WriteInt("DialUpCPADay" + std::to_string(day), 0);
  }
  TTaviMrvServerSetupObject back;
  back.Load(&tree.Root());
  for (const THourFlags& day : back.DialUpCPADays) EXPECT_EQ(PackHourFlags(day), 0xFFFFFF);
}

}  // namespace
