// Links, the link index and the deletion of sub-nodes with the four integrity kinds.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

// A tree /X, /Y, /Z, /W with marks cleared.
class RegistryLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.Root()->ClearModified(); }

  TPlxRegLink* Link(TPlxRegNode* owner, const char* name) { return static_cast<TPlxRegLink*>(owner->FindValue(name)); }
  bool Filed(const TPlxRegLink* link) {
    for (int32_t i = 0; i < registry.LinkIndex().Count(); ++i) {
      if (registry.LinkIndex().Get(i) == link) return true;
    }
    return false;
  }
  bool Alive(const Guid& guid) { return registry.FindNode(guid) != nullptr; }

  TPlxRegistry registry;
  TPlxRegNode* x = registry.GetNode("/X", true);
  TPlxRegNode* y = registry.GetNode("/Y", true);
  TPlxRegNode* z = registry.GetNode("/Z", true);
  TPlxRegNode* w = registry.GetNode("/W", true);
};

TEST_F(RegistryLinkTest, StrictLinkRefusesAndChangesNothing) {
  y->CreateLink("strict", x, pliStrictIntegrity);
  z->CreateLink("null", x, pliSetLinkNull);
  z->CreateLink("del", x, pliDeleteLink);
  w->CreateLink("node", x, pliDeleteNode);
  registry.Root()->ClearModified();
  EXPECT_FALSE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.Root()->SubNodeCount(), 4);
  EXPECT_EQ(registry.LinkIndex().Count(), 4);
  EXPECT_EQ(z->ReadLink("null"), x);
  EXPECT_EQ(z->ReadLink("del"), x);
  EXPECT_FALSE(registry.Root()->Modified());
  EXPECT_FALSE(registry.Root()->SubNodeModified());
}

TEST_F(RegistryLinkTest, SetNullAndDeleteLink) {
  y->CreateLink("null", x, pliSetLinkNull);
  z->CreateLink("del", x, pliDeleteLink);
  z->WriteInt32("keep", 1);
  registry.Root()->ClearModified();
  const Guid gone = x->NodeGuid();
  EXPECT_TRUE(registry.Root()->DeleteSubNode("x"));
  EXPECT_FALSE(Alive(gone));
  TPlxRegLink* null_link = Link(y, "null");
  EXPECT_EQ(null_link->Target(), NullLinkGuid);
  EXPECT_FALSE(Filed(null_link));
  EXPECT_EQ(y->ReadLink("null"), nullptr);
  EXPECT_TRUE(y->Modified());
  EXPECT_EQ(z->FindValue("del"), nullptr);
  EXPECT_EQ(z->ValueCount(), 1);
  EXPECT_TRUE(z->Modified());
  EXPECT_TRUE(registry.Root()->Modified());
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
}

TEST_F(RegistryLinkTest, DeleteNodeCascades) {
  y->CreateLink("node", x, pliDeleteNode);
  y->CreateSubNode("child")->WriteInt8("v", 1);
  z->CreateLink("toY", y, pliSetLinkNull);
  EXPECT_TRUE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.Root()->FindSubNode("Y"), nullptr);
  EXPECT_EQ(registry.NodeIndex().Count(), 3);  // root, Z, W
  EXPECT_EQ(z->ReadLink("toY"), nullptr);
  EXPECT_FALSE(Link(z, "toY")->HasTarget());
}

TEST_F(RegistryLinkTest, StrictLinkOnTheCascadedOwnerKeepsIt) {
  y->CreateLink("node", x, pliDeleteNode);
  z->CreateLink("strict", y, pliStrictIntegrity);
  w->CreateLink("null", y, pliSetLinkNull);
  registry.Root()->ClearModified();
  EXPECT_TRUE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.Root()->FindSubNode("Y"), y);
  EXPECT_EQ(registry.Root()->FindSubNode("X"), nullptr);
  EXPECT_EQ(y->ReadLink("node"), nullptr);
  // Y's own link keeps its GUID and stays filed.
  EXPECT_TRUE(Filed(Link(y, "node")));
  EXPECT_EQ(z->ReadLink("strict"), y);
  EXPECT_EQ(w->ReadLink("null"), y);
  EXPECT_FALSE(w->Modified());
}

TEST_F(RegistryLinkTest, MutualDeleteNodeLinks) {
  x->CreateLink("toY", y, pliDeleteNode);
  y->CreateLink("toX", x, pliDeleteNode);
  EXPECT_TRUE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.Root()->SubNodeCount(), 2);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
}

TEST_F(RegistryLinkTest, LinkInsideTheSubtreeToItsRoot) {
  TPlxRegNode* inner = x->CreateSubNode("inner");
  inner->CreateLink("up", x, pliDeleteNode);
  inner->CreateSubNode("deep")->CreateLink("up", x, pliDeleteNode);
  EXPECT_TRUE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.NodeIndex().Count(), 4);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
}

TEST_F(RegistryLinkTest, RootHoldingADeleteNodeLinkEmptiesTheTree) {
  registry.Root()->CreateLink("toX", x, pliDeleteNode);
  registry.Root()->WriteInt32("v", 1);
  const Guid root_guid = registry.Root()->NodeGuid();
  EXPECT_TRUE(registry.Root()->DeleteSubNode("X"));
  EXPECT_EQ(registry.Root()->SubNodeCount(), 0);
  EXPECT_EQ(registry.Root()->ValueCount(), 0);
  EXPECT_EQ(registry.NodeIndex().Count(), 1);
  EXPECT_EQ(registry.FindNode(root_guid), registry.Root());
  EXPECT_TRUE(registry.Root()->Modified());
}

TEST_F(RegistryLinkTest, LinksIntoTheSubtreeDoNotBlock) {
  TPlxRegNode* child = x->CreateSubNode("child");
  y->CreateLink("strict", child, pliStrictIntegrity);
  y->CreateLink("del", child, pliDeleteLink);
  registry.Root()->ClearModified();
  EXPECT_TRUE(registry.DeleteNode("/X"));
  EXPECT_EQ(y->ReadLink("strict"), nullptr);
  EXPECT_TRUE(Filed(Link(y, "strict")));
  EXPECT_NE(y->FindValue("del"), nullptr);
  EXPECT_FALSE(y->Modified());
}

TEST_F(RegistryLinkTest, CreateLinkChecks) {
  ExpectRegistryError([&] { y->CreateLink("l", x, 4); }, 8, "TPlxRegNode::CreateLink: Invalid LinkIntegrity.");
  ExpectRegistryError([&] { y->CreateLink("l", x, -1); }, 8, "TPlxRegNode::CreateLink: Invalid LinkIntegrity.");
  TPlxRegistry other;
  ExpectRegistryError([&] { y->CreateLink("l", other.Root(), 0); }, 9,
                      "LinkedNode is not a member of this TPlxRegistry.");
  EXPECT_EQ(y->ValueCount(), 0);
  EXPECT_TRUE(y->CreateLink("l", static_cast<TPlxRegNode*>(nullptr), pliStrictIntegrity));
  EXPECT_EQ(Link(y, "l")->Target(), NullLinkGuid);
  EXPECT_FALSE(Filed(Link(y, "l")));
  EXPECT_EQ(y->ReadLink("l"), nullptr);
  y->CreateSubNode("S");
  ExpectRegistryError([&] { y->CreateLink("s", x, 0); }, 4, "Invalid value name. Node of same name exists.");
  ExpectRegistryError([&] { y->CreateLink("bad/name", x, 0); }, 3, "Invalid character for TPlxRegistry node/value name.");
  // A link to a GUID that is no node of the tree resolves to null but is filed.
  const Guid nowhere = TestGuid(1);
  y->CreateLink("far", &nowhere, pliSetLinkNull);
  EXPECT_EQ(y->ReadLink("far"), nullptr);
  EXPECT_TRUE(Filed(Link(y, "far")));
}

TEST_F(RegistryLinkTest, RecreatingRetypesInPlace) {
  y->CreateLink("l", x, pliStrictIntegrity);
  TPlxRegLink* link = Link(y, "l");
  registry.Root()->ClearModified();
  y->CreateLink("l", x, pliStrictIntegrity);
  EXPECT_FALSE(y->Modified());
  y->CreateLink("L", x, pliDeleteLink);
  EXPECT_EQ(Link(y, "l"), link);
  EXPECT_EQ(link->Type(), ntLinkPliDeleteLink);
  EXPECT_STREQ(link->Name(), "l");
  EXPECT_TRUE(y->Modified());
  y->ClearModified();
  y->CreateLink("l", z, pliDeleteLink);
  EXPECT_TRUE(y->Modified());
  EXPECT_EQ(y->ReadLink("l"), z);
  EXPECT_EQ(registry.LinkIndex().Count(), 1);
  y->CreateLink("l", static_cast<TPlxRegNode*>(nullptr), pliDeleteLink);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
  // A value of another type is replaced by the link, and the link by it.
  y->WriteInt32("v", 1);
  y->CreateLink("v", x, pliSetLinkNull);
  EXPECT_EQ(y->FindValue("v")->Type(), ntLinkPliSetLinkNull);
  EXPECT_EQ(registry.LinkIndex().Count(), 1);
  y->WriteInt32("v", 2);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
  y->CreateLink("v", x, pliSetLinkNull);
  EXPECT_TRUE(y->DeleteValue("v"));
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
}

TEST_F(RegistryLinkTest, DeleteNodePaths) {
  registry.GetNode("/X/A/B", true);
  w->CreateLink("toB", registry.GetNode("/X/A/B"), pliDeleteLink);
  EXPECT_TRUE(registry.DeleteNode("X/A/B"));
  EXPECT_EQ(w->ValueCount(), 0);
  ExpectRegistryError([&] { registry.DeleteNode("/Q/A"); }, 11, "Node Q does not exist in /");
  ExpectRegistryError([&] { registry.DeleteNode("/X/Q"); }, 11, "Node Q does not exist in /X/");
  ExpectRegistryError([&] { registry.Root()->DeleteSubNode("Q"); }, 11, "Node Q does not exist in /");

  const Guid root_guid = registry.Root()->NodeGuid();
  registry.Root()->SetClassWord(3);
  registry.Root()->ClearModified();
  EXPECT_TRUE(registry.DeleteNode("/"));
  EXPECT_EQ(registry.Root()->SubNodeCount(), 0);
  EXPECT_EQ(registry.NodeIndex().Count(), 1);
  EXPECT_EQ(registry.FindNode(root_guid), registry.Root());
  EXPECT_EQ(registry.Root()->ClassWord(), 3u);
  EXPECT_FALSE(registry.Root()->Modified());
  EXPECT_TRUE(registry.DeleteNode(nullptr));

  const Guid fresh = TestGuid(9);
  registry.GetNode("/N", true)->CreateLink("self", registry.GetNode("/N"), pliStrictIntegrity);
  registry.Clear(&fresh);
  EXPECT_EQ(registry.FindNode(fresh), registry.Root());
  EXPECT_EQ(registry.FindNode(root_guid), nullptr);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
}

TEST_F(RegistryLinkTest, RemoveFromParent) {
  x->CreateSubNode("c");
  registry.Root()->ClearModified();
  x->RemoveFromParent();
  EXPECT_EQ(registry.Root()->FindSubNode("X"), nullptr);
  EXPECT_TRUE(registry.Root()->Modified());
  registry.Root()->ClearModified();
  registry.Root()->RemoveFromParent();
  EXPECT_EQ(registry.Root()->SubNodeCount(), 0);
  EXPECT_TRUE(registry.Root()->Modified());
  EXPECT_EQ(registry.NodeIndex().Count(), 1);
}

TEST_F(RegistryLinkTest, FindNextNodeLinkVisitsEveryLinkOnce) {
  y->CreateLink("a", x, pliStrictIntegrity);
  z->CreateLink("b", x, pliSetLinkNull);
  z->CreateLink("c", x, pliDeleteNode);
  w->CreateLink("d", y, pliDeleteLink);
  x->CreateLink("self", x, pliDeleteLink);
  std::set<std::string> seen;
  int32_t position = -1;
  int32_t last = -1;
  while (TPlxRegLink* link = registry.FindNextNodeLink(x, &position)) {
    EXPECT_GT(position, last);
    last = position;
    EXPECT_TRUE(seen.insert(link->Owner()->PathName() + ":" + link->Name()).second);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"/Y:a", "/Z:b", "/Z:c", "/X:self"}));
  // Newer links to the same target come first.
  position = -1;
  EXPECT_STREQ(registry.FindNextNodeLink(x, &position)->Name(), "self");
}

TEST_F(RegistryLinkTest, LongDeleteNodeChain) {
  // Node i + 1 holds a delete-node link to node i: deleting node 0 removes all.
  constexpr uint32_t kCount = 100000;
  TPlxRegNode* chain = registry.GetNode("/Chain", true);
  TPlxRegNode* previous = nullptr;
  for (uint32_t i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%06u", i);
    const Guid guid = TestGuid(1000 + i);
    TPlxRegNode* node = chain->CreateSubNode(name, &guid);
    if (previous != nullptr) node->CreateLink("prev", previous, pliDeleteNode);
    previous = node;
  }
  w->CreateLink("toLast", previous, pliSetLinkNull);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(chain->DeleteSubNode("N000000"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(chain->SubNodeCount(), 0);
  EXPECT_EQ(registry.NodeIndex().Count(), 6);
  EXPECT_EQ(registry.LinkIndex().Count(), 0);
  EXPECT_FALSE(Link(w, "toLast")->HasTarget());
  std::printf("chain of %u deleted in %lld ms\n", kCount,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

}  // namespace
}  // namespace Zantor
