// The flat form of a relation's condition tree that the setup program edits:
// one entry per node in postfix order (operands before their operator), and
// the conversions between the two.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "setupmodel/relations.h"

class TRessource;

// One node of the flat list. The resources are plain pointers into the setup,
// which outlives the list.
class CSimultaneityCondition {
 public:
  static constexpr int32_t kEmpty = 255;

  // Kind kEmpty, everything else cleared.
  void MakeEmpty() { SetKind(kEmpty); }
  // Clears every other field first.
  void SetKind(int32_t kind);
  void SetEventLeaf(TRessource* event, bool negated, int32_t horizon, bool infinite);
  void SetInputLeaf(TRessource* contact, bool negated, int32_t horizon, bool infinite);
  void SetOutputLeaf(TRessource* contact, bool negated, int32_t horizon, bool infinite);

  int32_t Kind() const { return m_kind; }
  bool Negated() const { return m_negated; }
  TRessource* Event() const { return m_event; }
  TRessource* InputContact() const { return m_input; }
  TRessource* OutputContact() const { return m_output; }
  // The resource of an event, input or output leaf; none otherwise.
  TRessource* Resource() const;
  int32_t Horizon() const { return m_horizon; }
  bool Infinite() const { return m_infinite; }
  bool IsLeaf() const { return m_kind == RELATION_EVENT || m_kind == RELATION_INPUT || m_kind == RELATION_OUTPUT; }

 private:
  void SetLeaf(int32_t kind, TRessource* resource, bool negated, int32_t horizon, bool infinite);

  int32_t m_kind = kEmpty;
  bool m_negated = false;
  TRessource* m_event = nullptr;
  TRessource* m_input = nullptr;
  TRessource* m_output = nullptr;
  int32_t m_horizon = 0;
  bool m_infinite = false;
};

// The list owns its entries.
using CSimultaneityConditionList = std::vector<std::unique_ptr<CSimultaneityCondition>>;

// Deletes the entries and empties the list.
void FreeFlatList(CSimultaneityConditionList& list);
// Clears the list, then appends the nodes depth first, each after its
// children (left before right). No tree: an empty list.
void TreeToFlatList(const CSimultaneityTree* tree, CSimultaneityConditionList& list);
// Reads the list as a stack whose top is the last entry: a leaf or TRUE is a
// node, NOT takes one subtree, AND, OR and XOR take the right subtree first,
// then the left. None when the stack runs out or an entry has no kind.
std::unique_ptr<CSimultaneityTree> FlatListToTree(const CSimultaneityConditionList& list);
// The tree of a correct notation: one was built and it used every entry.
// None for an empty list, missing operands or entries left over.
std::unique_ptr<CSimultaneityTree> CheckedFlatListToTree(const CSimultaneityConditionList& list);
