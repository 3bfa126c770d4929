// Monitor groups and alarms: defaults, target and exchange binding, and the
// release that breaks the reference cycles between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

// A group or alarm that reports its destruction.
template <class Base>
class TWatched : public Base {
 public:
  // The counter pointer comes first and every later argument goes on to Base by std::forward, so
  // the strings moved in by the factory are moved on, not copied here. The int behind the pointer
  // must outlive the object, because the destructor still writes to it.
  template <class... Args>
  explicit TWatched(int* destroyed, Args&&... args) : Base(std::forward<Args>(args)...), m_destroyed(destroyed) {}
  // The override only compiles if Base has a virtual destructor, so deleting through a
  // CMonitorGroup or CAlarm pointer still reaches this count.
  ~TWatched() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

// Hands out watched groups and alarms and gives each one a reference to itself. It must therefore
// outlive the setup that uses it. The tests declare it outside the block that holds the setup and
// read the count after that block has closed.
class TWatchingFactory : public TRessourceFactory {
 public:
  CMonitorGroup* NewMonitorGroup(TRessourceOwner* owner, int32_t id, std::string name, std::string description,
                                 bool enabled) const override {
    return new TWatched<CMonitorGroup>(&destroyed, owner, id, std::move(name), std::move(description), enabled, *this);
  }
  CAlarm* NewAlarm(TRessourceOwner* owner, int32_t id, std::string name, std::string description,
                   bool enabled) const override {
    return new TWatched<CAlarm>(&destroyed, owner, id, std::move(name), std::move(description), enabled, *this);
  }
  // Mutable because the two const creation methods pass out a writable pointer to it. Groups and
  // alarms share this one count.
  mutable int destroyed = 0;
};

// Writes the four values without which CMonitorGroup::CreateFromNode gives null. The child name n
// and the id are separate: Group(list, 2, 3) makes child "2" holding the group with id 3. The
// returned node lets a test add further values before loading.
TQsmRegNode& Group(TQsmRegNode& list, int n, int32_t id) {
  TQsmRegNode& g = *list.OpenKey(std::to_string(n), true);
  g.WriteBool("Enabled", true);
  g.WriteInt("MGID", id);
  g.WriteString("Name", "Group " + std::to_string(id));
  g.WriteString("Description", "");
  return g;
}

// The counterpart of Group for alarms. It returns the node too, so a binding can be chained on, as
// in Alarm(alarms, 1, 1).WriteInt("MonitorGroup", 4).
TQsmRegNode& Alarm(TQsmRegNode& list, int n, int32_t id) {
  TQsmRegNode& a = *list.OpenKey(std::to_string(n), true);
  a.WriteBool("Enabled", true);
  a.WriteInt("AlarmID", id);
  a.WriteString("Name", "Alarm " + std::to_string(id));
  a.WriteString("Description", "");
  return a;
}

int32_t IntOf(const TQsmRegNode& node, const char* name) {
  // An unlikely start value: if the read fails, the caller's comparison fails as well instead of
  // matching a plausible 0.
  int32_t value = -12345;
  EXPECT_TRUE(node.ReadInt(name, value)) << name;
  return value;
}

TEST(MonitorGroup, Defaults) {
  TQsmRegNode list("MonitorGroups");
  Group(list, 1, 1);
  // Both leading arguments are null, so a group can be read from a node alone, without a setup or
  // an owner.
  CMonitorGroup* g = CMonitorGroup::CreateFromNode(nullptr, nullptr, *list.OpenKey("1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetLocalID(), 1);
  EXPECT_EQ(g->GetKind(), TRessourceKind::MonitorGroup);
  // Each flag is stored as "differs from its default". Flags that default to false stand as they
  // are; AckByMDask, OnlyIfAllAck and ShowNextAlarmOnSecondAck default to true and are therefore
  // negated. A new flag must follow the same scheme.
  const std::vector<std::pair<const char*, bool>> bools = {{"AckByOverride", g->AckByOverride},
                                                           {"QuitByOverride", g->QuitByOverride},
                                                           {"TimeoutNotPresentedActive", g->TimeoutNotPresentedActive},
                                                           {"TimeoutNotAckActive", g->TimeoutNotAckActive},
                                                           {"TryToFill", g->TryToFill},
                                                           {"CanBeDisabled", g->CanBeDisabled},
                                                           {"PopupIfEqual", g->PopupIfEqual},
                                                           {"AckByMDask", !g->AckByMDask},
                                                           {"LastToFirst", g->LastToFirst},
                                                           {"AutoCycleActive", g->AutoCycleActive},
                                                           {"OnlyIfAllAck", !g->OnlyIfAllAck},
                                                           {"ShowNextAlarmOnSecondAck", !g->ShowNextAlarmOnSecondAck}};
  for (auto& [name, differs] : bools) EXPECT_FALSE(differs) << name;
  EXPECT_EQ(g->TimeoutNotPresentedWhatToDo, TIMEOUT_ACKNOWLEDGE);
  EXPECT_EQ(g->TimeoutNotAckWhatToDo, TIMEOUT_ACKNOWLEDGE);
  EXPECT_EQ(g->AutoCycleTime, 0);
  g->Release();

  // Every round starts from a full copy of the valid node and removes one value, so a null result
  // can be put down to that value alone.
  for (const char* missing : {"Enabled", "MGID", "Name", "Description"}) {
    TQsmRegNode bad("g");
    CopyRegNodeEntries(*list.OpenKey("1"), bad);
    bad.DeleteValue(missing);
    EXPECT_EQ(CMonitorGroup::CreateFromNode(nullptr, nullptr, bad), nullptr) << missing;
  }
}

TEST(Alarm, DefaultsAndGroupBoundWhileReading) {
  TTestSetup setup;
  TQsmRegNode groups("MonitorGroups");
  Group(groups, 1, 4);
  // The groups have to be loaded before the alarms. This test never calls ResolveRessources, so
  // alarm 1 can find group 4 only if the group is in the list while the alarm is being read.
  setup.MonitorGroups().LoadFromNode(groups);
  TQsmRegNode alarms("Alarms");
  Alarm(alarms, 1, 1).WriteInt("MonitorGroup", 4);
  Alarm(alarms, 2, 2).WriteInt("MonitorGroup", 5);  // no such group (yet)
  // Written as a 64-bit entry, yet expected to arrive in Priority as 3.
  Alarm(alarms, 3, 3).WriteInt64("Priority", 3);
  setup.Alarms().LoadFromNode(alarms);
  ASSERT_EQ(setup.Alarms().Count(), 3);
  EXPECT_EQ(setup.Alarms().Find(1)->GetMonitorGroup(), setup.MonitorGroups().Find(4));
  EXPECT_EQ(setup.Alarms().Find(2)->GetMonitorGroup(), nullptr);
  CAlarm* a = setup.Alarms().Find(3);
  EXPECT_EQ(a->Priority, 3);
  EXPECT_TRUE(a->Popup);
  EXPECT_FALSE(a->Rettrigerable);
  EXPECT_FALSE(a->UndoAck);
  EXPECT_FALSE(a->RepeateOnStart);
  EXPECT_EQ(setup.Alarms().Find(1)->GetKind(), TRessourceKind::Alarm);

  TQsmRegNode saved("a");
  setup.Alarms().Find(2)->Save(saved);
  // The id saved is that of the bound group, not the one once read: alarm 2 named group 5, found
  // none, and now writes 0.
  EXPECT_EQ(IntOf(saved, "MonitorGroup"), 0);
}

// Reaction, target id, whether the target exists -> timeout still active, id written.
TEST(MonitorGroup, TimeoutTargets) {
  // Reactions 3 and 4 need their target, so a missing group 9 switches the timeout off. Reactions
  // 1 and 5 work without one: the timeout stays active and only the id falls to 0. Reaction 8 is
  // kept as read, along with its existing target 2.
  struct Case {
    const char* what;
    int32_t reaction;
    int32_t target;
    bool active;
    int32_t written;
  } cases[] = {
      {"move to a group that exists", 3, 2, true, 2},
      {"move to a missing group", 3, 9, false, 0},
      {"copy to a missing group", 4, 9, false, 0},
      {"acknowledge, missing group", 1, 9, true, 0},
      {"user actions, missing group", 5, 9, true, 0},
      {"reaction outside the table", 8, 2, true, 2},
      {"the group itself", 4, 1, true, 1},
  };
  for (const Case& c : cases) {
    TWatchingFactory factory;
    {
      TTestSetup setup(&factory);
      TQsmRegNode list("MonitorGroups");
      TQsmRegNode& g = Group(list, 1, 1);
      g.WriteBool("TimeoutNotAckActive", true);
      g.WriteInt("TimeoutNotAckWhatToDo", c.reaction);
      g.WriteInt("TimeoutNotAckMGID", c.target);
      Group(list, 2, 2);
      setup.MonitorGroups().LoadFromNode(list);
      // Group 1 is read before group 2 exists, so its target can only be bound in this later pass
      // over the loaded list.
      setup.ResolveRessources();
      CMonitorGroup* group = setup.MonitorGroups().Find(1);
      EXPECT_EQ(group->TimeoutNotAckWhatToDo, c.reaction) << c.what;
      EXPECT_EQ(group->TimeoutNotAckActive, c.active) << c.what;
      // The other timeout was not configured and must not be touched by what happens to this one.
      EXPECT_FALSE(group->TimeoutNotPresentedActive) << c.what;
      TQsmRegNode saved("g");
      group->Save(saved);
      EXPECT_EQ(IntOf(saved, "TimeoutNotAckMGID"), c.written) << c.what;
    }
    // Groups 1 and 2 make two. In the last case group 1 targets itself, so a reference that was
    // not dropped would keep it alive and leave the count short.
    EXPECT_EQ(factory.destroyed, 2) << c.what << ": a group was kept alive";
  }
}

TEST(MonitorGroup, ExchangeGroupsBindAndRenumber) {
  TTestSetup setup;
  TQsmRegNode list("MonitorGroups");
  TQsmRegNode& exchange = *Group(list, 1, 1).OpenKey("ExchangeGroups", true);
  exchange.OpenKey("1", true)->WriteInt("MG", 3);
  exchange.OpenKey("2", true)->WriteInt("MG", 9);  // no such group
  exchange.OpenKey("3", true);                     // no "MG": skipped
  exchange.OpenKey("4", true)->WriteInt("MG", 1);
  exchange.OpenKey("6", true)->WriteInt("MG", 3);  // after a gap: never read
  Group(list, 2, 3);
  setup.MonitorGroups().LoadFromNode(list);
  CMonitorGroup* group = setup.MonitorGroups().Find(1);
  // Children 1, 2 and 4 count. An entry without "MG" is passed over but does not end the reading,
  // while the absent child 5 does. The unknown id 9 is still held, as nothing has been bound yet.
  EXPECT_EQ(group->ExchangeGroups().Count(), 3);
  setup.ResolveRessources();
  std::vector<CMonitorGroup*> bound;
  group->ExchangeGroups().ForEach([&](CMonitorGroupRef* ref) { bound.push_back(ref->GetGroup()); });
  // Binding drops the entry for group 9 and keeps the others in the order read, 3 then 1. A group
  // may list itself.
  EXPECT_EQ(bound, (std::vector<CMonitorGroup*>{setup.MonitorGroups().Find(3), group}));

  TQsmRegNode saved("g");
  group->Save(saved);
  const TQsmRegNode* written = saved.OpenKey("ExchangeGroups");
  EXPECT_EQ(IntOf(*written->OpenKey("1"), "MG"), 3);
  // Saving numbers the entries afresh without gaps: the one read from child "4" is written as
  // child "2".
  EXPECT_EQ(IntOf(*written->OpenKey("2"), "MG"), 1);
  EXPECT_EQ(written->OpenKey("3"), nullptr);
}

// Groups that name themselves or each other, and alarms on them, are all freed
// once the setup releases its references.
TEST(MonitorGroup, ReleasingTheSetupBreaksTheCycles) {
  TWatchingFactory factory;
  {
    TTestSetup setup(&factory);
    TQsmRegNode groups("MonitorGroups");
    TQsmRegNode& g1 = Group(groups, 1, 1);
    // Group 1 points at itself and at group 2, and group 2 points back at group 1 and at itself,
    // so reference counts alone could not free either of them.
    g1.WriteInt("TimeoutNotPresentedMGID", 1);
    g1.WriteInt("TimeoutNotAckMGID", 2);
    g1.OpenKey("ExchangeGroups", true)->OpenKey("1", true)->WriteInt("MG", 2);
    TQsmRegNode& g2 = Group(groups, 2, 2);
    g2.OpenKey("ExchangeGroups", true)->OpenKey("1", true)->WriteInt("MG", 1);
    g2.OpenKey("ExchangeGroups", true)->OpenKey("2", true)->WriteInt("MG", 2);
    setup.MonitorGroups().LoadFromNode(groups);
    TQsmRegNode alarms("Alarms");
    Alarm(alarms, 1, 1).WriteInt("MonitorGroup", 2);
    setup.Alarms().LoadFromNode(alarms);
    setup.ResolveRessources();
    // Shows that the self-reference was really bound. Without it the counts below would prove
    // nothing about cycles.
    EXPECT_EQ(setup.MonitorGroups().Find(1)->GetNotPresentedTarget(), setup.MonitorGroups().Find(1));
    // A second release changes nothing.
    setup.ReleaseRessources();
    setup.ReleaseRessources();
    // Releasing drops the references between the objects, but the setup's lists still hold them,
    // so nothing is destroyed until the block ends.
    EXPECT_EQ(factory.destroyed, 0);
  }
  // Two groups and one alarm.
  EXPECT_EQ(factory.destroyed, 3);
  EXPECT_EQ(TTestOwner::Alive(), 0);
}

}  // namespace
