// The search order of a statement's cursors: a topological order of the join
// graph (an edge from the driving to the located table for every join whose
// joined field is not a key), then the tables outside the graph.
#include <algorithm>
#include <list>
#include <utility>

#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

struct JoinNode {
  int32_t table_index;
  std::list<size_t> successors;  // node numbers; new edges at the front
  int32_t incoming = 0;
};

// Nodes in the order of their first appearance.
size_t NodeOf(std::vector<JoinNode>& nodes, int32_t table_index) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].table_index == table_index) return i;
  }
  nodes.push_back({table_index, {}, 0});
  return nodes.size() - 1;
}

}  // namespace

bool CSelectAnalysis::OrderJoins(int32_t& error_class) {
  ++Revision;
  if (Joins.empty()) return true;
  std::vector<JoinNode> nodes;
  for (const auto& join : Joins) {
    if (join->JoinedField->NonKey == 0) continue;
    const size_t from = NodeOf(nodes, join->Driving->Table->Index);
    const size_t to = NodeOf(nodes, join->Located->Table->Index);
    nodes[from].successors.push_front(to);
    ++nodes[to].incoming;
  }

  // The ready nodes on a stack, the last pushed taken first.
  std::vector<size_t> ready;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].incoming == 0) ready.push_back(i);
  }
  std::vector<int32_t> order;
  while (!ready.empty()) {
    const size_t node = ready.back();
    ready.pop_back();
    order.push_back(nodes[node].table_index);
    for (const size_t successor : nodes[node].successors) {
      if (--nodes[successor].incoming == 0) ready.push_back(successor);
    }
  }
  if (order.size() < nodes.size()) {
    error_class = kErrInvalJoin;
    return false;
  }
  for (const auto& cursor : Cursors) {
    if (std::find(order.begin(), order.end(), cursor->Table->Index) == order.end()) {
      order.push_back(cursor->Table->Index);
    }
  }

  for (size_t j = 0; j < order.size() && j < Cursors.size(); ++j) {
    for (size_t k = j; k < Cursors.size(); ++k) {
      if (Cursors[k]->Table->Index == order[j]) {
        std::swap(Cursors[j], Cursors[k]);
        break;
      }
    }
  }

  // Joins of two keys: the later cursor is the located one.
  const auto position = [this](const CTableCursor* cursor) {
    return std::find_if(Cursors.begin(), Cursors.end(), [cursor](const auto& c) { return c.get() == cursor; }) -
           Cursors.begin();
  };
  for (const auto& join : Joins) {
    if (join->JoinedField->NonKey != 0) continue;
    if (position(join->Located) < position(join->Driving)) {
      std::swap(join->Located, join->Driving);
      std::swap(join->KeyField, join->JoinedField);
    }
  }
  return true;
}

}  // namespace Zantor::Sql
