/*
 * Takes whole server setups through registry trees and streams: a setup is saved or a tree is
 * built by hand, another setup loads it, and the two are compared by values or by their saved
 * bytes. Loading also brings the time range options in line with the stored time ranges, which two
 * tests follow entry by entry. The runtime test uses a factory that creates its own contact class,
 * so that a state value can be watched while a newly loaded setup takes over from the old one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixture_files.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "user_test_support.h"

using namespace usertest;

namespace {

// Keeps the stored order, so the comparisons below check the position of each option as well as
// its presence.
std::vector<int64_t> OptionIds(CTimeRangeOptions& options) {
  std::vector<int64_t> ids;
  for (size_t i = 0; i < options.Count(); ++i) ids.push_back(options.At(i).GlobalID);
  return ids;
}

// Saves into a new tree on each call, so the bytes depend on the setup alone and two setups can be
// compared through them.
std::string SavedBytes(CServerSetupObject& setup) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  setup.SaveToTree(tree);
  return StreamOf(tree);
}

TEST(ServerSetup, EmptyTreeGivesDefaultsAndTheRestOfTimeOption) {
  TQsmRegistry empty(CServerSetupObject::kRootName);
  CServerServerSetup setup;
  setup.LoadFromTree(empty);
  EXPECT_EQ(setup.Users().Count(), 1);
  // Id 0 stands for the rest of time. It has an option even when no time range is stored.
  EXPECT_EQ(OptionIds(setup.TimeRangeOptions), std::vector<int64_t>{0});
  EXPECT_TRUE(setup.TimeRangeOptions.At(0).UnconditionalChange);
  EXPECT_FALSE(setup.TimeRangeOptions.At(0).DeleteDatabaseQueue);
  // The default names count from 1 and the array from 0, so index 4 holds number 5.
  EXPECT_EQ(setup.GenericRights.Names[4], "Generic 5");
  EXPECT_EQ(setup.TimeRangeOptions.CheckTime, 10000);
}

TEST(ServerSetup, SavesEveryTopLevelNode) {
  CServerSetupObject setup;
  TQsmRegistry tree(CServerSetupObject::kRootName);
  setup.SaveToTree(tree);
  for (const char* path :
       {"SysAdmin", "Users", "Clients", "Ressources/RightProfiles", "Ressources/StateProfiles", "Ressources/ReportTexts",
        "Ressources/Tours", "Ressources/Cycles", "Ressources/EventRelations", "Ressources/SpecialConditions",
        "Ressources/TIMERANGES", "Events", "NamedActions", "MappingRules", "SystemTimer", "MonitorGroups", "Alarms",
        "QsmIIServer", "TaviMrvServer", "TaviPlavikServer", "TaviMrvPTZChannels", "TaviOPC", "Redundancy", "TRAVO",
        "Priority", "VideoRouting", "Globals/GenericRights", "Globals/TimeRangeOptions", "Globals/Internals",
        "Globals/LogData"}) {
    // Called without the create argument, so the lookup cannot add the node it is looking for.
    EXPECT_NE(tree.OpenKeyPath(path), nullptr) << path;
  }
  // The paths have 20 different first parts: 18 names that stand alone, plus Ressources and
  // Globals. One more node at the top would fail here.
  EXPECT_EQ(tree.Root().ChildCount(), 20);
}

// The tree holds the ranges 3 and 7 but options for 3, 5 and 0. Loading keeps 3 and 0 in their
// stored order, drops 5, which has no range, and appends 7, giving 3, 0, 7.
TEST(ServerSetup, OptionsFollowTheTimeModel) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  {
    CServerSetupObject first;
    for (int64_t id : {int64_t{3}, int64_t{7}}) {
      auto* range = new TTimeRange();
      range->TimeRangeID = id;
      range->Order = id;
      range->Name = "range " + std::to_string(id);
      first.TimeRanges.TimeRanges.Insert(range);
    }
    first.SaveToTree(tree);
  }
  TQsmRegNode* options = tree.OpenKeyPath("Globals/TimeRangeOptions", true);
  // Removes a saved first entry, if there is one, before the entries "1" to "3" are written by
  // hand.
  options->DeleteKey("1");
  const int64_t stored[] = {3, 5, 0};
  for (int i = 0; i < 3; ++i) {
    TQsmRegNode& item = Key(*options, std::to_string(i + 1));
    item.WriteInt64("GlobalID", stored[i]);
    item.WriteBool("UnconditionalChange", false);
    item.WriteBool("DeleteDatabaseQueue", true);
  }
  CServerServerSetup setup;
  setup.LoadFromTree(tree);
  EXPECT_EQ(OptionIds(setup.TimeRangeOptions), (std::vector<int64_t>{3, 0, 7}));
  EXPECT_FALSE(setup.TimeRangeOptions.At(0).UnconditionalChange);
  // The stored options hold false and true, the reverse of the defaults, so true and false here
  // show that option 7 was newly made.
  EXPECT_TRUE(setup.TimeRangeOptions.At(2).UnconditionalChange);
  EXPECT_FALSE(setup.TimeRangeOptions.At(2).DeleteDatabaseQueue);

  std::string name;
  // No range has been active yet: the previous id is -1 and the name is a fixed text.
  EXPECT_EQ(setup.GetPreviousTimeRange(name), -1);
  EXPECT_EQ(name, "unknown time range");
  setup.SetActiveTimeRange(0);
  setup.SetActiveTimeRange(7);
  EXPECT_EQ(setup.GetPreviousTimeRange(name), 0);
  EXPECT_EQ(name, "rest of time");
  // No range has the id 4, yet it becomes the active one. The range it replaces, 7, moves to
  // previous and still finds its name.
  setup.SetActiveTimeRange(4);
  EXPECT_EQ(setup.GetPreviousTimeRange(name), 7);
  EXPECT_EQ(name, "range 7");
  EXPECT_EQ(setup.GetActiveTimeRange(), 4);
}

TEST(ServerSetup, MatchingOptionsDropsStrangersAndAddsTheMissingWithDefaults) {
  CServerSetupObject setup;
  for (int64_t id : {int64_t{1}, int64_t{2}}) {
    auto* range = new TTimeRange();
    range->TimeRangeID = id;
    range->Order = id;
    setup.TimeRanges.TimeRanges.Insert(range);
  }
  for (int64_t id : {int64_t{2}, int64_t{7}}) {
    CTimeRangeOptionItem item;
    item.GlobalID = id;
    item.UnconditionalChange = false;
    item.DeleteDatabaseQueue = true;
    setup.TimeRangeOptions.Add(item);
  }
  setup.MatchTimeRangeOptions();
  // 2 has a range and stays in front, 7 has none and goes, then the missing 1 and the rest of time
  // 0 are appended.
  EXPECT_EQ(OptionIds(setup.TimeRangeOptions), (std::vector<int64_t>{2, 1, 0}));
  EXPECT_FALSE(setup.TimeRangeOptions.At(0).UnconditionalChange);  // kept as it was
  EXPECT_TRUE(setup.TimeRangeOptions.At(0).DeleteDatabaseQueue);
  for (size_t i : {size_t{1}, size_t{2}}) {
    EXPECT_TRUE(setup.TimeRangeOptions.At(i).UnconditionalChange) << i;
    EXPECT_FALSE(setup.TimeRangeOptions.At(i).DeleteDatabaseQueue) << i;
  }
}

TEST(ServerSetup, SavedDefaultsLoadBackEqual) {
  CServerSetupObject first;
  first.Internals.AlarmRingPercent = 95;  // outside 10..90: clamped when read
  first.Internals.DatabaseSize = 100;
  first.Internals.RegistrySize = 200;  // above the database size: clamped
  first.GenericRights.Names[1] = "Doors";
  TQsmRegistry tree(CServerSetupObject::kRootName);
  first.SaveToTree(tree);
  CServerSetupObject second;
  second.LoadFromTree(tree);
  EXPECT_EQ(second.Internals.AlarmRingPercent, 90);
  EXPECT_EQ(second.Internals.RegistrySize, 100);
  EXPECT_EQ(second.GenericRights.Names[1], "Doors");
  CServerSetupObject third;
  third.LoadFromTree(tree);
  // Compares the two loaded setups and leaves out the first, which still holds 95 and 200: saving
  // writes the values as they are, and only loading clamps them to 90 and 100.
  EXPECT_EQ(SavedBytes(second), SavedBytes(third));
}

// An input contact of the server's runtime, carrying one state value.
class RuntimeContact : public TInputContact, public TRuntimeStateCarrier {
 public:
  using TInputContact::TInputContact;
  // The cast to a reference throws std::bad_cast for an object of another class, so the old and
  // the new setup both need contacts from RuntimeFactory.
  void TakeOverRuntimeState(TRessource& old) override { Runtime = dynamic_cast<RuntimeContact&>(old).Runtime; }
  int Runtime = 0;
};

class RuntimeFactory : public TServerSetupFactory {
 public:
  void ApplyToServer(CServerServerSetup& setup) const override { applied = &setup; }
  // Mutable because ApplyToServer is const; it holds the setup of the latest call.
  mutable CServerServerSetup* applied = nullptr;
  TInputContact* NewInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                 std::string description, bool enabled, bool reactionRescann, bool reactionSetup,
                                 int16_t operationType) const override {
    return new RuntimeContact(owner, localId, globalId, std::move(name), std::move(description), enabled,
                              reactionRescann, reactionSetup, operationType);
  }
};

// Writes all eight values of an input contact, since one missing value would give no contact. The
// 5 is the id of the client that the test creates first.
void PutContactOf(TQsmRegNode& root, TQsmRegNode& io, int64_t ifaceId, const std::string& ifaceName, int32_t globalId) {
  TQsmRegNode& tel = PutInterface(root, io, 5, ifaceId, ifaceName);
  TQsmRegNode& c = Key(Key(tel, "Contacts"), "1");
  c.WriteInt("GlobalID", globalId);
  c.WriteInt("LocalID", 1);
  c.WriteString("Name", "contact " + std::to_string(globalId));
  c.WriteString("Description", "");
  c.WriteBool("Enabled", true);
  c.WriteBool("ReactionRescann", true);
  c.WriteBool("ReactionSetup", true);
  c.WriteShort("OperationType", 0);
}

TEST(ServerSetup, NewSetupTakesOverRuntimeStateOfMatchingResources) {
  // Declared before the setups that use it through its address, so it is destroyed after them.
  RuntimeFactory factory;
  TQsmRegistry before(CServerSetupObject::kRootName);
  TQsmRegNode& io1 = PutClient(before.Root(), CLIENT_TYPE_IO, 5, "IO1");
  PutContactOf(before.Root(), io1, 10, "TelA", 100);
  PutContactOf(before.Root(), io1, 11, "TelB", 101);
  CServerServerSetup old(&factory);
  old.LoadFromTree(before);
  old.SetActiveTimeRange(6);
  // The static_cast relies on the factory having created every input contact of this setup.
  static_cast<RuntimeContact*>(old.InputContacts().FindByGlobalID(100))->Runtime = 7;
  static_cast<RuntimeContact*>(old.InputContacts().FindByGlobalID(101))->Runtime = 8;

  // Contact 101 now belongs to another interface.
  TQsmRegistry after(CServerSetupObject::kRootName);
  TQsmRegNode& io2 = PutClient(after.Root(), CLIENT_TYPE_IO, 5, "IO1");
  PutContactOf(after.Root(), io2, 10, "TelA", 100);
  PutContactOf(after.Root(), io2, 12, "TelC", 101);
  CServerServerSetup now(&factory);
  now.LoadFromTree(after);
  now.TakeOverRuntimeState(old);
  EXPECT_EQ(static_cast<RuntimeContact*>(now.InputContacts().FindByGlobalID(100))->Runtime, 7);
  // The global id 101 is the same, but its interface was 11 and is now 12. That is no match, so
  // the new contact keeps its initial 0.
  EXPECT_EQ(static_cast<RuntimeContact*>(now.InputContacts().FindByGlobalID(101))->Runtime, 0);
  EXPECT_EQ(now.GetActiveTimeRange(), 6);
  // The active range is carried over without counting as a switch, so there is still no previous
  // one.
  EXPECT_EQ(now.GetPreviousTimeRangeID(), -1);
  EXPECT_EQ(factory.applied, &now);
}

TEST(ServerSetup, SaveToStreamWritesTheWholeSetup) {
  CServerSetupObject setup;
  TRegMemoryStream stream;
  setup.SaveToStream(stream);
  TRegMemoryStream in(stream.Written());
  TQsmRegistry tree(CServerSetupObject::kRootName, in);
  EXPECT_NE(tree.OpenKeyPath("SysAdmin"), nullptr);
  // The direct way to a stream must give the same bytes as saving to a tree and writing that tree.
  EXPECT_EQ(stream.Written(), SavedBytes(setup));
}

}  // namespace
