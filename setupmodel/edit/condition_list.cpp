/*
 * Flattens a relation's condition tree into a postfix list, rebuilds a tree from such a list and
 * fills in the list's entries. Flattening recurses through the tree and appends a node once its
 * operands are in the list. Rebuilding consumes the list from its end, so the recursion meets an
 * operator first and its operands afterwards; the shared index top counts the entries still
 * unread. Resources pass through as plain pointers in both directions.
 */
#include "setupmodel/edit/condition_list.h"

#include <cstddef>

// Assigning a default entry first drops the resource pointer, flags and horizon of the previous
// kind, so no stale pointer survives a change of kind.
void CSimultaneityCondition::SetKind(int32_t kind) {
  *this = CSimultaneityCondition();
  m_kind = kind;
}

void CSimultaneityCondition::SetLeaf(int32_t kind, TRessource* resource, bool negated, int32_t horizon,
                                     bool infinite) {
  // Must run before the assignments below, because it resets every field. The pointer then goes to
  // the one member that fits the kind; a kind other than event or input lands in m_output.
  SetKind(kind);
  (kind == RELATION_EVENT ? m_event : kind == RELATION_INPUT ? m_input : m_output) = resource;
  m_negated = negated;
  m_horizon = horizon;
  m_infinite = infinite;
}

void CSimultaneityCondition::SetEventLeaf(TRessource* event, bool negated, int32_t horizon, bool infinite) {
  SetLeaf(RELATION_EVENT, event, negated, horizon, infinite);
}

void CSimultaneityCondition::SetInputLeaf(TRessource* contact, bool negated, int32_t horizon, bool infinite) {
  SetLeaf(RELATION_INPUT, contact, negated, horizon, infinite);
}

void CSimultaneityCondition::SetOutputLeaf(TRessource* contact, bool negated, int32_t horizon, bool infinite) {
  SetLeaf(RELATION_OUTPUT, contact, negated, horizon, infinite);
}

TRessource* CSimultaneityCondition::Resource() const {
  switch (m_kind) {
    case RELATION_EVENT: return m_event;
    case RELATION_INPUT: return m_input;
    case RELATION_OUTPUT: return m_output;
    default: return nullptr;
  }
}

void FreeFlatList(CSimultaneityConditionList& list) { list.clear(); }

namespace {

// Recurses before it appends, so A AND NOT B gives the entries A, B, NOT, AND.
void AppendNode(const CSimultaneityTree& node, CSimultaneityConditionList& list) {
  if (const auto* binary = dynamic_cast<const CBinaryConditionNode*>(&node)) {
    AppendNode(*binary->Left(), list);
    AppendNode(*binary->Right(), list);
  } else if (const auto* negation = dynamic_cast<const CNOTConditionNode*>(&node)) {
    AppendNode(*negation->Argument(), list);
  }
  auto entry = std::make_unique<CSimultaneityCondition>();
  if (const auto* leaf = dynamic_cast<const CResourceConditionNode*>(&node)) {
    // The tree stores Active and the entry stores the opposite, so the flag is inverted here and
    // inverted back in BuildNode.
    const int32_t kind = leaf->TypeCode();
    if (kind == RELATION_EVENT)
      entry->SetEventLeaf(leaf->Resource(), !leaf->Active, leaf->Horizon, leaf->Infinite);
    else if (kind == RELATION_INPUT)
      entry->SetInputLeaf(leaf->Resource(), !leaf->Active, leaf->Horizon, leaf->Infinite);
    else
      entry->SetOutputLeaf(leaf->Resource(), !leaf->Active, leaf->Horizon, leaf->Infinite);
  } else {
    entry->SetKind(node.TypeCode());
  }
  list.push_back(std::move(entry));
}

// The subtree whose root is the entry below top; top moves past what it used.
std::unique_ptr<CSimultaneityTree> BuildNode(const CSimultaneityConditionList& list, size_t& top) {
  // Running out of entries gives null, which each operator passes up, so one missing operand
  // discards the whole tree; subtrees already built are freed by their unique_ptr.
  if (top == 0) return nullptr;
  const CSimultaneityCondition& entry = *list[--top];
  const bool active = !entry.Negated();
  switch (entry.Kind()) {
    case RELATION_EVENT:
      return std::make_unique<CEventConditionNode>(entry.Event(), active, entry.Horizon(), entry.Infinite());
    case RELATION_INPUT:
      return std::make_unique<CDigitalInputConditionNode>(entry.InputContact(), active, entry.Horizon(),
                                                          entry.Infinite());
    case RELATION_OUTPUT:
      return std::make_unique<CDigitalOutputConditionNode>(entry.OutputContact(), active, entry.Horizon(),
                                                           entry.Infinite());
    case RELATION_TRUE:
      return std::make_unique<CTrueConditionNode>();
    case RELATION_NOT: {
      auto argument = BuildNode(list, top);
      if (argument == nullptr) return nullptr;
      return std::make_unique<CNOTConditionNode>(std::move(argument));
    }
    case RELATION_AND:
    case RELATION_OR:
    case RELATION_XOR: {
      // The entry just below an operator is the root of its right operand, since the left one was
      // appended earlier. For A, B, AND, top falls from 3 to 2 at AND, to 1 at B and to 0 at A.
      auto right = BuildNode(list, top);
      if (right == nullptr) return nullptr;
      auto left = BuildNode(list, top);
      if (left == nullptr) return nullptr;
      if (entry.Kind() == RELATION_AND) return std::make_unique<CANDConditionNode>(std::move(left), std::move(right));
      if (entry.Kind() == RELATION_OR) return std::make_unique<CORConditionNode>(std::move(left), std::move(right));
      return std::make_unique<CXORConditionNode>(std::move(left), std::move(right));
    }
    default:
      return nullptr;
  }
}

}  // namespace

void TreeToFlatList(const CSimultaneityTree* tree, CSimultaneityConditionList& list) {
  FreeFlatList(list);
  if (tree != nullptr) AppendNode(*tree, list);
}

std::unique_ptr<CSimultaneityTree> FlatListToTree(const CSimultaneityConditionList& list) {
  size_t top = list.size();
  return BuildNode(list, top);
}

std::unique_ptr<CSimultaneityTree> CheckedFlatListToTree(const CSimultaneityConditionList& list) {
  auto tree = FlatListToTree(list);
  // BuildNode stops when the last entry's subtree is complete and ignores what lies below it. A,
  // B, NOT builds NOT B with 2 nodes against 3 entries, so the result is null.
  if (tree == nullptr || static_cast<size_t>(tree->NodeCount()) != list.size()) return nullptr;
  return tree;
}
