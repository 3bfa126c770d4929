// Random operations on two trees; after every step each index holds exactly
// what the trees hold and the name pool exactly the spellings in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dbi/registry/name_pool.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/tests/memory_streams.h"
#include "platform/dbi/registry/tests/tree_check.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

struct LiveNodes : TPlxRegNodeObserver {
  std::set<TPlxRegNode*> nodes;
  void NodeCreated(TPlxRegNode* node) override { EXPECT_TRUE(nodes.insert(node).second); }
  void NodeDestroyed(TPlxRegNode* node) override { EXPECT_EQ(nodes.erase(node), 1u); }
};

std::string Saved(TPlxRegistry& tree) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  MemoryOutStream out(buffer);
  tree.SaveToStream(out, "", kRegSaveKeepMarks);
  return BytesOf(buffer);
}

// The tree survives its binary form and its MrvXML with the same save, links
// to targets no longer in the tree included.
void CheckRoundTrips(TPlxRegistry& tree) {
  const std::string saved = Saved(tree);
  TPlxRegistry binary;
  MemoryInStream in(BufferOf(saved));
  binary.LoadFromStream(in, 0);
  EXPECT_EQ(Saved(binary), saved);
  TPlxRegistry xml;
  xml.CreateFromMrvXML(tree.Root()->AsMrvXML());
  EXPECT_EQ(Saved(xml), saved);
}

TEST(RegistryConsistencyTest, RandomOperationsKeepIndexesAndPoolExact) {
  TPlxRegNamePool& pool = TPlxRegNamePool::Instance();
  const size_t pool_before = pool.EntryCount();
  LiveNodes live;
  SetNodeObserver(&live);
  {
    TPlxRegistry trees[2];
    std::mt19937 random(105);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    static const char* const kNames[] = {"a", "A", "b", "B", "Cam", "CAM", "cam", "x1", "X1", "0000", "", "zz"};
    const auto name = [&] { return kNames[pick(std::size(kNames))]; };
    const auto any_node = [&](TPlxRegistry& tree) {
      const std::vector<TPlxRegNode*> nodes = TreeNodes(tree);
      return nodes[pick(nodes.size())];
    };
    size_t done[12] = {};
    size_t most_nodes = 0;
    size_t refused = 0;
    for (int step = 0; step < 20000; ++step) {
      TPlxRegistry& tree = trees[pick(2)];
      TPlxRegNode* node = any_node(tree);
      // Deletions remove whole subtrees: they wait for a tree of some size.
      size_t kind = pick(12);
      if (kind >= 10 && tree.NodeIndex().Count() < 40) kind = 0;
      try {
        switch (kind) {
          case 0:
          case 1:
            node->CreateSubNode(name());
            break;
          case 2:
            if (node->SubNodeCount() > 0) {
              node->RenameSubNode(node->SubNode(static_cast<int32_t>(pick(node->SubNodeCount())))->Name(), name());
            }
            break;
          case 3:
            if (node->ValueCount() > 0) {
              node->RenameValue(node->Value(static_cast<int32_t>(pick(node->ValueCount())))->Name(), name());
            }
            break;
          case 4: {
            const char* value = name();
            switch (pick(4)) {
              case 0:
                node->WriteInt32(value, static_cast<int32_t>(pick(3)));
                break;
              case 1:
                node->WriteString(value, "text", static_cast<int32_t>(pick(5)));
                break;
              case 2:
                node->WriteDouble(value, static_cast<double>(pick(3)));
                break;
              default:
                node->ReadGenerator(value, true);
                break;
            }
            break;
          }
          case 5:
          case 6: {
            TPlxRegNode* target = pick(8) == 0 ? nullptr : any_node(tree);
            node->CreateLink(name(), target, static_cast<int32_t>(pick(4)));
            break;
          }
          case 7:
            if (node->ValueCount() > 0) node->DeleteValue(node->Value(static_cast<int32_t>(pick(node->ValueCount())))->Name());
            break;
          case 8: {
            TPlxRegNode* other = any_node(trees[pick(2)]);
            if (pick(4) == 0) node->TakeOverItems(other);
            break;
          }
          case 9:
            if (pick(200) == 0) {
              tree.DeleteNode("/");
            } else if (pick(20) == 0) {
              const Guid guid = CreateNewGuid();
              node->SetNodeID(&guid);
            }
            break;
          default:
            if (node->Parent() != nullptr && !node->Parent()->DeleteSubNode(node->Name())) ++refused;
            break;
        }
        ++done[kind];
      } catch (const EMrvRegistry& e) {
        // Name conflicts, a generator read of another type, a take-over by a
        // node below the other.
        ASSERT_TRUE(e.ErrorCode() == 4 || e.ErrorCode() == 5 || e.ErrorCode() == 1) << e.Message();
      }
      std::set<std::string> spellings;
      size_t node_total = 0;
      CheckTree(trees[0], spellings, node_total);
      CheckTree(trees[1], spellings, node_total);
      if (::testing::Test::HasFatalFailure()) FAIL() << "after step " << step;
      ASSERT_EQ(pool.EntryCount(), pool_before + spellings.size()) << "after step " << step;
      ASSERT_EQ(live.nodes.size(), node_total) << "after step " << step;
      most_nodes = std::max(most_nodes, node_total);
      if (step % 500 == 499) {
        CheckRoundTrips(trees[0]);
        CheckRoundTrips(trees[1]);
        if (::testing::Test::HasFailure()) FAIL() << "round trip after step " << step;
      }
    }
    std::printf("operations done by kind:");
    for (size_t count : done) std::printf(" %zu", count);
    std::printf("; %zu deletions refused; at most %zu nodes; links filed at the end %d + %d\n", refused, most_nodes,
                trees[0].LinkIndex().Count(), trees[1].LinkIndex().Count());
  }
  SetNodeObserver(nullptr);
  EXPECT_EQ(pool.EntryCount(), pool_before);
  EXPECT_TRUE(live.nodes.empty());
}

}  // namespace
}  // namespace Zantor
