#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/registry.h"

// The consistency check of a tree: every node in its registry's node index
// exactly once and in GUID order, levels and parents right, both item lists
// sorted and disjoint, every link with a target filed exactly once and no
// other. Fatal failures end the calling test.

namespace Zantor {

inline std::vector<TPlxRegNode*> TreeNodes(TPlxRegistry& registry) {
  std::vector<TPlxRegNode*> nodes{registry.Root()};
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (int32_t k = 0; k < nodes[i]->SubNodeCount(); ++k) nodes.push_back(nodes[i]->SubNode(k));
  }
  return nodes;
}

// Checks one tree; adds its spellings.
inline void CheckTree(TPlxRegistry& registry, std::set<std::string>& spellings, size_t& node_total) {
  const std::vector<TPlxRegNode*> nodes = TreeNodes(registry);
  node_total += nodes.size();
  const CList& node_index = registry.NodeIndex();
  ASSERT_EQ(static_cast<size_t>(node_index.Count()), nodes.size());
  for (int32_t i = 1; i < node_index.Count(); ++i) {
    ASSERT_LT(std::memcmp(&static_cast<TPlxRegNode*>(node_index.Get(i - 1))->NodeGuid(),
                          &static_cast<TPlxRegNode*>(node_index.Get(i))->NodeGuid(), sizeof(Guid)),
              0);
  }
  std::set<const void*> links;
  for (TPlxRegNode* node : nodes) {
    ASSERT_EQ(node->Registry(), &registry);
    ASSERT_EQ(registry.FindNode(node->NodeGuid()), node);
    ASSERT_EQ(node->Level(), node->Parent() == nullptr ? 0u : node->Parent()->Level() + 1);
    spellings.insert(node->Name());
    for (int32_t k = 0; k < node->SubNodeCount(); ++k) {
      ASSERT_EQ(node->SubNode(k)->Parent(), node);
      if (k > 0) {
        ASSERT_LT(CompareNames(node->SubNode(k - 1)->Name(), node->SubNode(k)->Name()), 0);
      }
      ASSERT_EQ(node->FindValue(node->SubNode(k)->Name()), nullptr);
    }
    for (int32_t k = 0; k < node->ValueCount(); ++k) {
      TPlxRegBase* value = node->Value(k);
      spellings.insert(value->Name());
      if (k > 0) {
        ASSERT_LT(CompareNames(node->Value(k - 1)->Name(), value->Name()), 0);
      }
      if (!IsLinkType(value->Type())) continue;
      auto* link = static_cast<TPlxRegLink*>(value);
      ASSERT_EQ(link->Owner(), node);
      if (link->HasTarget()) links.insert(link);
    }
  }
  const CList& link_index = registry.LinkIndex();
  std::set<const void*> filed;
  for (int32_t i = 0; i < link_index.Count(); ++i) {
    ASSERT_TRUE(filed.insert(link_index.Get(i)).second) << "a link filed twice";
    if (i > 0) {
      ASSERT_LE(std::memcmp(&static_cast<TPlxRegLink*>(link_index.Get(i - 1))->Target(),
                            &static_cast<TPlxRegLink*>(link_index.Get(i))->Target(), sizeof(Guid)),
                0);
    }
  }
  ASSERT_EQ(filed, links);
}

}  // namespace Zantor
