// Item names in a tree, creation, lookup, renames, paths and marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/clist.h"
#include "platform/dbi/registry/name_pool.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

TEST(RegistryNodeTest, NamesInATree) {
  TPlxRegistry registry;
  TPlxRegNode* root = registry.Root();
  root->CreateSubNode(std::string(255, 'n').c_str());
  ExpectRegistryError([&] { root->CreateSubNode((std::string(255, 'a') + ",").c_str()); }, 2,
                      "Name too long for TPlxRegistry node/value.");
  for (const char* bad : {"a,b", "a/b", "a;b", "a\\b", "a\tb", "a\x80"}) {
    SCOPED_TRACE(bad);
    ExpectRegistryError([&] { root->WriteInt32(bad, 1); }, 3, "Invalid character for TPlxRegistry node/value name.");
    ExpectRegistryError([&] { root->CreateSubNode(bad); }, 3, "Invalid character for TPlxRegistry node/value name.");
  }
  TPlxRegNode* empty = root->CreateSubNode("");
  EXPECT_EQ(root->FindSubNode(""), empty);
  EXPECT_EQ(registry.GetNode("//"), nullptr);
  EXPECT_EQ(registry.GetNode("//", true)->Parent(), empty);
  EXPECT_EQ(registry.GetNode("/", false, true), root);
  EXPECT_EQ(registry.GetNode(nullptr), root);
}

TEST(RegistryNodeTest, CaseInsensitiveLookupKeepsTheSpelling) {
  TPlxRegistry registry;
  TPlxRegNode* root = registry.Root();
  root->WriteInt32("Camera", 7);
  EXPECT_EQ(root->ReadInt32("CAMERA"), 7);
  EXPECT_STREQ(root->FindValue("camera")->Name(), "Camera");

  root->ClearModified();
  root->RenameValue("Camera", "CAMERA");
  EXPECT_STREQ(root->FindValue("camera")->Name(), "CAMERA");
  EXPECT_TRUE(root->Modified());
  EXPECT_EQ(TPlxRegNamePool::Instance().UseCount("Camera"), 0);
  EXPECT_EQ(TPlxRegNamePool::Instance().UseCount("CAMERA"), 1);

  root->ClearModified();
  root->RenameValue("CAMERA", "CAMERA");
  EXPECT_FALSE(root->Modified());

  TPlxRegNode* sub = root->CreateSubNode("Sub");
  root->ClearModified();
  root->RenameSubNode("sub", "SUB");
  EXPECT_STREQ(sub->Name(), "SUB");
  EXPECT_TRUE(sub->Modified());
  EXPECT_FALSE(root->Modified());
}

TEST(RegistryNodeTest, ListsAreSortedByTheNameOrder) {
  TPlxRegistry registry;
  TPlxRegNode* root = registry.Root();
  for (const char* name : {"_x", "ax", "AX1", "B", "a"}) root->WriteInt8(name, 1);
  std::vector<std::string> names;
  for (int32_t i = 0; i < root->ValueCount(); ++i) names.push_back(root->Value(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "ax", "AX1", "B", "_x"}));
  // Renaming moves the item to its new place.
  root->RenameValue("_x", "0");
  EXPECT_STREQ(root->Value(0)->Name(), "0");
  EXPECT_THROW(root->Value(5), CListException);
}

TEST(RegistryNodeTest, ValuesAndSubNodesShareOneNameSpace) {
  TPlxRegistry registry;
  TPlxRegNode* root = registry.Root();
  root->CreateSubNode("X");
  root->WriteInt32("V", 1);
  ExpectRegistryError([&] { root->WriteInt32("x", 1); }, 4, "Invalid value name. Node of same name exists.");
  ExpectRegistryError([&] { root->CreateSubNode("v"); }, 4, "Invalid node name. Value of same name exists.");
  ExpectRegistryError([&] { root->CreateSubNode("x"); }, 4, "Invalid node name. Value of same name exists.");
  ExpectRegistryError([&] { root->RenameValue("V", "X"); }, 4, "Invalid value name. Node of same name exists.");
  ExpectRegistryError([&] { root->RenameSubNode("X", "v"); }, 4, "Invalid node name. Value of same name exists.");
  ExpectRegistryError([&] { root->RenameSubNode("Y", "Z"); }, 11, "Node Y does not exist in /");
  ExpectRegistryError([&] { root->RenameValue("W", "Z"); }, 12, "Value W does not exist in /");
}

TEST(RegistryNodeTest, GetNodeCreatesAndMarks) {
  TPlxRegistry registry;
  TPlxRegNode* b = registry.GetNode("/A/B", true);
  ASSERT_NE(b, nullptr);
  TPlxRegNode* a = registry.Root()->FindSubNode("A");
  EXPECT_EQ(b->Parent(), a);
  EXPECT_TRUE(registry.Root()->Modified());
  EXPECT_TRUE(a->Modified());
  EXPECT_TRUE(b->Modified());
  EXPECT_EQ(registry.FindNode(b->NodeGuid()), b);
  EXPECT_FALSE(a->NodeGuid() == b->NodeGuid());
  EXPECT_EQ(registry.GetNode("a/b"), b);
  EXPECT_EQ(registry.NodeIndex().Count(), 3);

  TPlxRegistry only_a;
  only_a.GetNode("/A", true);
  ExpectRegistryError([&] { only_a.GetNode("/A/B", false, true); }, 11, "Node B does not exist in /A/");
  EXPECT_EQ(only_a.GetNode("/A/B"), nullptr);
  only_a.Root()->FindSubNode("A")->WriteInt32("V", 1);
  ExpectRegistryError([&] { only_a.GetNode("/A/V/W", true); }, 4, "Invalid node name. Value of same name exists.");
  // A segment longer than a name is cut to 255 bytes.
  const std::string long_name(300, 'q');
  TPlxRegNode* cut = only_a.GetNode(("/" + long_name).c_str(), true);
  EXPECT_EQ(std::string(cut->Name()), std::string(255, 'q'));
}

TEST(RegistryNodeTest, PathNames) {
  TPlxRegistry registry;
  EXPECT_EQ(registry.Root()->PathName(false), "");
  EXPECT_EQ(registry.Root()->PathName(true), "/");
  TPlxRegNode* c = registry.GetNode("/A/B/C", true);
  EXPECT_EQ(c->PathName(false), "/A/B/C");
  EXPECT_EQ(c->PathName(true), "/A/B/C/");

  // 300 levels of 8-byte names: longer than any fixed path buffer.
  TPlxRegNode* node = registry.Root();
  std::string expected;
  for (int level = 0; level < 300; ++level) {
    char name[9];
    std::snprintf(name, sizeof name, "L%07d", level);
    node = node->CreateSubNode(name);
    expected += "/";
    expected += name;
  }
  EXPECT_EQ(node->PathName(false), expected);
  EXPECT_EQ(node->Level(), 300u);
}

TEST(RegistryNodeTest, NestingIsLimited) {
  TPlxRegistry registry;
  TPlxRegNode* node = registry.Root();
  for (uint32_t level = 1; level <= kMaxNodeLevel; ++level) node = node->NewSubNode("n");
  EXPECT_EQ(node->Level(), kMaxNodeLevel);
  const int32_t nodes = registry.NodeIndex().Count();
  ExpectRegistryError([&] { node->CreateSubNode("deeper"); }, 1, "Zantor::TPlxRegistry: Node nesting too deep.");
  ExpectRegistryError([&] { node->NewSubNode("deeper"); }, 1, "Zantor::TPlxRegistry: Node nesting too deep.");
  std::string path;
  for (uint32_t level = 0; level <= kMaxNodeLevel; ++level) path += "/n";
  ExpectRegistryError([&] { registry.GetNode(path.c_str(), true); }, 1,
                      "Zantor::TPlxRegistry: Node nesting too deep.");
  EXPECT_EQ(registry.NodeIndex().Count(), nodes);
  EXPECT_EQ(node->SubNodeCount(), 0);
  registry.Root()->ClearModified();
  EXPECT_FALSE(registry.Root()->SubNodeModified());
}

TEST(RegistryNodeTest, AutoNames) {
  TPlxRegistry registry;
  TPlxRegNode* root = registry.Root();
  root->CreateSubNode("0000");
  root->CreateSubNode("0001");
  EXPECT_STREQ(root->CreateSubNodeAutoName()->Name(), "0002");
  root->WriteInt32("0003", 1);
  EXPECT_STREQ(root->CreateSubNodeAutoName(nullptr)->Name(), "0004");

  TPlxRegistry values;
  values.Root()->WriteInt32("0000", 1);
  EXPECT_STREQ(values.Root()->CreateSubNodeAutoName()->Name(), "0001");

  EXPECT_STREQ(root->CreateSubNodeAutoName("Item%d")->Name(), "Item0");
  EXPECT_STREQ(root->CreateSubNodeAutoName("Item%d")->Name(), "Item1");
  EXPECT_STREQ(root->CreateSubNodeAutoName("%%%-3x|")->Name(), "%0  |");
  const Guid given = TestGuid(77);
  EXPECT_EQ(root->CreateSubNodeAutoName("G%u", &given)->NodeGuid(), given);

  const int32_t count = root->SubNodeCount();
  for (const char* format : {"%s", "%n", "Item%d%d", "%ld", "%1000d", "%*d", "%", "%.2d", "%c"}) {
    SCOPED_TRACE(format);
    ExpectRegistryError([&] { root->CreateSubNodeAutoName(format); }, 3,
                        "Invalid character for TPlxRegistry node/value name.");
  }
  EXPECT_EQ(root->SubNodeCount(), count);

  // A format without a conversion gives one name only.
  EXPECT_STREQ(root->CreateSubNodeAutoName("X")->Name(), "X");
  ExpectRegistryError([&] { root->CreateSubNodeAutoName("X"); }, 1,
                      "TPlxRegNode::CreateSubNodeAutoName: No free name.");
  // A name longer than the format's buffer is a formatting failure.
  try {
    root->CreateSubNodeAutoName("%999d");
    FAIL();
  } catch (const ZantorException& e) {
    EXPECT_EQ(e.ClassValue(), 2);
    EXPECT_NE(e.Message().find("Zantor::TPlxRegNode::CreateSubNodeAutoName"), std::string::npos);
  }
}

TEST(RegistryNodeTest, SetNodeIDRefilesWithoutMark) {
  TPlxRegistry registry;
  TPlxRegNode* a = registry.GetNode("/A", true);
  registry.Root()->ClearModified();
  const Guid old = a->NodeGuid();
  const Guid fresh = TestGuid(5);
  EXPECT_FALSE(a->SetNodeID(&old));
  EXPECT_TRUE(a->SetNodeID(&fresh));
  EXPECT_EQ(registry.FindNode(fresh), a);
  EXPECT_EQ(registry.FindNode(old), nullptr);
  EXPECT_FALSE(a->Modified());
  EXPECT_EQ(registry.NodeIndex().Count(), 2);
}

TEST(RegistryNodeTest, ClassNodesAndMarks) {
  TPlxRegistry registry;
  TPlxRegNode* a = registry.GetNode("/A", true);
  TPlxRegNode* b = registry.GetNode("/A/B", true);
  a->SetClassWord(7);
  b->SetClassWord(7);
  int32_t position = -1;
  std::vector<TPlxRegNode*> found;
  while (TPlxRegNode* node = registry.FindNextClassNode(7, &position)) found.push_back(node);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(position, registry.NodeIndex().Count());

  registry.Root()->ClearModified();
  EXPECT_FALSE(registry.Root()->SubNodeModified());
  b->WriteInt32("V", 1);
  EXPECT_TRUE(b->Modified());
  EXPECT_FALSE(a->Modified());
  EXPECT_TRUE(registry.Root()->SubNodeModified());
  EXPECT_FALSE(b->SubNodeModified());
  EXPECT_TRUE(b->DeleteValue("v"));
  EXPECT_FALSE(b->DeleteValue("v"));
}

TEST(RegistryNodeTest, ObserverSeesEveryNode) {
  struct Counter : TPlxRegNodeObserver {
    int created = 0;
    int destroyed = 0;
    void NodeCreated(TPlxRegNode*) override { ++created; }
    void NodeDestroyed(TPlxRegNode*) override { ++destroyed; }
  } counter;
  SetNodeObserver(&counter);
  {
    TPlxRegistry registry;
    registry.GetNode("/A/B/C", true);
    registry.GetNode("/D", true);
    EXPECT_EQ(counter.created, 5);
    EXPECT_TRUE(registry.DeleteNode("/A/B"));
    EXPECT_EQ(counter.destroyed, 2);
  }
  SetNodeObserver(nullptr);
  EXPECT_EQ(counter.destroyed, 5);
}

}  // namespace
}  // namespace Zantor
