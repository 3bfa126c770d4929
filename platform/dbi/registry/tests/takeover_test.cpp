// Moving the items of one node into another, within a tree and between trees,
// and nodes filed under a GUID that is already taken.
#include <gtest/gtest.h>

#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

bool Filed(const TPlxRegistry& registry, const void* item) {
  for (int32_t i = 0; i < registry.LinkIndex().Count(); ++i) {
    if (registry.LinkIndex().Get(i) == item) return true;
  }
  return false;
}

TEST(RegistryTakeOverTest, BetweenTrees) {
  TPlxRegistry source;
  TPlxRegistry target;
  TPlxRegNode* from = source.GetNode("/From", true);
  TPlxRegNode* moved = source.GetNode("/From/Moved/Deep", true)->Parent();
  TPlxRegNode* deep = moved->FindSubNode("Deep");
  from->CreateLink("own", deep, pliSetLinkNull);
  deep->CreateLink("inner", moved, pliDeleteLink);
  from->WriteInt32("v", 1);
  TPlxRegNode* into = target.GetNode("/Into/Level", true);
  into->WriteInt32("old", 1);
  into->CreateSubNode("OldSub");
  source.Root()->ClearModified();
  target.Root()->ClearModified();

  into->TakeOverItems(from);
  EXPECT_EQ(from->ValueCount(), 0);
  EXPECT_EQ(from->SubNodeCount(), 0);
  EXPECT_EQ(into->FindValue("old"), nullptr);
  EXPECT_EQ(into->FindSubNode("OldSub"), nullptr);
  EXPECT_EQ(into->FindSubNode("Moved"), moved);
  EXPECT_EQ(moved->Parent(), into);
  EXPECT_EQ(moved->Registry(), &target);
  EXPECT_EQ(deep->Level(), 4u);
  EXPECT_EQ(target.FindNode(deep->NodeGuid()), deep);
  EXPECT_EQ(source.FindNode(deep->NodeGuid()), nullptr);
  EXPECT_EQ(source.NodeIndex().Count(), 2);
  EXPECT_EQ(target.NodeIndex().Count(), 5);
  auto* own = static_cast<TPlxRegLink*>(into->FindValue("own"));
  EXPECT_EQ(own->Owner(), into);
  EXPECT_TRUE(Filed(target, own));
  EXPECT_TRUE(Filed(target, deep->FindValue("inner")));
  EXPECT_EQ(source.LinkIndex().Count(), 0);
  EXPECT_EQ(target.LinkIndex().Count(), 2);
  EXPECT_EQ(into->ReadLink("own"), deep);
  EXPECT_FALSE(into->Modified());
  EXPECT_FALSE(moved->Modified());
  // The moved links take part in deletions of their new tree.
  into->CreateLink("toMoved", moved, pliDeleteLink);
  EXPECT_TRUE(into->DeleteSubNode("Moved"));
  EXPECT_EQ(into->FindValue("toMoved"), nullptr);
  EXPECT_TRUE(Filed(target, own));  // a link into the subtree keeps its target
  EXPECT_EQ(into->ReadLink("own"), nullptr);
  EXPECT_EQ(target.LinkIndex().Count(), 1);

  into->TakeOverItems(nullptr);
  EXPECT_EQ(into->ValueCount(), 2);
}

TEST(RegistryTakeOverTest, FromItsOwnSubtree) {
  TPlxRegistry registry;
  TPlxRegNode* a = registry.GetNode("/A", true);
  TPlxRegNode* inner = registry.GetNode("/A/B/C", true);
  inner->WriteInt32("kept", 7);
  TPlxRegNode* kept_sub = inner->CreateSubNode("KeptSub");
  a->TakeOverItems(inner);
  EXPECT_EQ(a->ReadInt32("kept"), 7);
  EXPECT_EQ(a->FindSubNode("B"), nullptr);
  EXPECT_EQ(a->FindSubNode("KeptSub"), kept_sub);
  EXPECT_EQ(kept_sub->Level(), 2u);
  EXPECT_EQ(registry.NodeIndex().Count(), 3);

  // A node cannot take the items of one of its ancestors.
  ExpectRegistryError([&] { kept_sub->TakeOverItems(registry.Root()); }, 1,
                      "TPlxRegNode::TakeOverItems: Node lies below the other node.");
  EXPECT_EQ(registry.NodeIndex().Count(), 3);
  // Taking its own items changes nothing.
  a->TakeOverItems(a);
  EXPECT_EQ(a->ReadInt32("kept"), 7);
}

TEST(RegistryTakeOverTest, KeepsTheNestingLimit) {
  TPlxRegistry registry;
  TPlxRegNode* deep = registry.Root();
  for (uint32_t level = 1; level < kMaxNodeLevel; ++level) deep = deep->NewSubNode("d");
  TPlxRegistry other;
  other.GetNode("/one/two", true);
  ExpectRegistryError([&] { deep->TakeOverItems(other.Root()); }, 1, "Zantor::TPlxRegistry: Node nesting too deep.");
  EXPECT_EQ(other.NodeIndex().Count(), 3);
  other.DeleteNode("/one/two");
  deep->TakeOverItems(other.Root());
  EXPECT_EQ(deep->SubNode(0)->Level(), kMaxNodeLevel);
}

TEST(RegistryTakeOverTest, DuplicateGuidsStayWithTheFirstNode) {
  TPlxRegistry registry;
  const Guid guid = TestGuid(3);
  TPlxRegNode* first = registry.Root()->NewSubNode("first", &guid);
  TPlxRegNode* second = registry.Root()->NewSubNode("second", &guid);
  EXPECT_TRUE(second->Modified());
  EXPECT_EQ(registry.NodeIndex().Count(), 2);
  EXPECT_EQ(registry.FindNode(guid), first);
  EXPECT_TRUE(registry.DeleteNode("/second"));
  EXPECT_EQ(registry.FindNode(guid), first);
}

TEST(RegistryTakeOverTest, GivenRootGuid) {
  const Guid guid = TestGuid(11);
  TPlxRegistry registry(&guid);
  EXPECT_EQ(registry.Root()->NodeGuid(), guid);
  EXPECT_EQ(registry.FindNode(guid), registry.Root());
  EXPECT_STREQ(registry.Root()->Name(), "");
  EXPECT_EQ(registry.Root()->Parent(), nullptr);
}

}  // namespace
}  // namespace Zantor
