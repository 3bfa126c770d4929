// The option records below "Globals" as the dispatcher and camera control use them.
#include <gtest/gtest.h>

#include "server/dispatch/ptz_globals.h"
#include "setupmodel/setup_globals.h"

namespace {

TEST(SetupOptions, InternalsAreCorrectedAfterReading) {
  struct Case {
    int32_t database;
    int32_t registry;
    int32_t ring;
    int32_t interval;
    int32_t want_database, want_registry, want_ring, want_interval;
  };
  // The rows pin the limits: the ring percentage stays in 10 to 90, the interval in 1 to 9, and
  // the registry size is at most the database size. In the last row -3 becomes 0, and the registry
  // size 16 follows it down to 0.
  const Case cases[] = {
      {100, 16, 95, 12, 100, 16, 90, 9},
      {100, 16, 5, 0, 100, 16, 10, 1},
      {10, 16, 50, 5, 10, 10, 50, 5},
      {-3, 16, 50, 5, 0, 0, 50, 5},
  };
  for (const Case& c : cases) {
    TQsmRegNode node("Internals");
    node.WriteInt("DatabaseSize", c.database);
    node.WriteInt("RegistrySize", c.registry);
    node.WriteInt("AlarmRingPercent", c.ring);
    node.WriteInt("PTZExclusiveInterval", c.interval);
    TServerInternals internals;
    internals.Load(node);
    EXPECT_EQ(internals.DatabaseSize, c.want_database);
    EXPECT_EQ(internals.RegistrySize, c.want_registry);
    EXPECT_EQ(internals.AlarmRingPercent, c.want_ring);
    EXPECT_EQ(internals.PTZExclusiveInterval, c.want_interval);
  }
}

TEST(SetupOptions, InternalsDefaultsAndPublishing) {
  TQsmRegNode empty("Internals");
  TServerInternals internals;
  internals.Load(empty);
  EXPECT_TRUE(internals.PTZMovementOnlyRestrictions);
  EXPECT_FALSE(internals.EnablePTZExclusive);
  EXPECT_EQ(internals.AlarmRingPercent, 50);
  internals.EnablePTZExclusive = true;
  internals.PTZExclusiveInterval = 7;
  PublishInternals(internals);
  EXPECT_TRUE(g_PTZGlobals.Exclusive.load());
  EXPECT_EQ(g_PTZGlobals.ExclusiveIntervalMs.load(), 7000);
  // The published values are process-wide, so the defaults are put back for whatever runs next. 7
  // seconds were published as 7000 ms.
  PublishInternals(TServerInternals());
}

TEST(SetupOptions, ATimeRangeOptionNeedsAllThreeValues) {
  TQsmRegNode node("TimeRangeOptions");
  node.WriteInt("CheckTime", 2500);
  auto item = [&](const char* name, bool unconditional, bool remove) {
    TQsmRegNode* child = node.OpenKey(name, true);
    child->WriteInt64("GlobalID", 40 + name[0]);
    if (unconditional) child->WriteBool("UnconditionalChange", false);
    if (remove) child->WriteBool("DeleteDatabaseQueue", true);
  };
  // Presence counts, not value: item 1 stores false for UnconditionalChange and is still kept,
  // while 2 and 3 each lack one entry and are dropped. Its GlobalID is 40 plus the character code
  // of '1', so 40 + 49 = 89.
  item("1", true, true);
  item("2", true, false);
  item("3", false, true);
  CTimeRangeOptions options;
  options.Load(node);
  EXPECT_EQ(options.CheckTime, 2500);
  ASSERT_EQ(options.Count(), 1u);
  EXPECT_EQ(options.At(0).GlobalID, 40 + '1');
  EXPECT_FALSE(options.At(0).UnconditionalChange);
  EXPECT_TRUE(options.At(0).DeleteDatabaseQueue);
}

TEST(SetupOptions, GenericRightNames) {
  CGenericRights rights;
  EXPECT_EQ(rights.Names[0], "Generic 1");
  EXPECT_EQ(rights.Names[4], "Generic 5");
  TQsmRegNode node("GenericRights");
  // The names are read here from the keys A and B, yet Save writes the first one as Generic1. A
  // name without a key keeps its default, and 2000 characters are cut to 1023.
  node.WriteString("A", "Doors");
  node.WriteString("B", std::string(2000, 'x'));
  CGenericRights read;
  read.Load(node);
  EXPECT_EQ(read.Names[0], "Doors");
  EXPECT_EQ(read.Names[1].size(), 1023u);
  EXPECT_EQ(read.Names[2], "Generic 3");
  TQsmRegNode saved("GenericRights");
  read.Save(saved);
  std::string text;
  EXPECT_TRUE(saved.ReadString("Generic1", text, 100));
  EXPECT_EQ(text, "Doors");
}

}  // namespace
