// The flat postfix list of a relation's condition: the notation check, the
// order of the operands, the leaves' fields both ways, and the relation list's
// look-ups and name proposals.
#include "setupmodel/edit/condition_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/edit/relation_edit.h"
#include "setupmodel/events.h"
#include "setupmodel/server_setup.h"

namespace {

class ConditionList : public ::testing::Test {
 protected:
  ConditionList() {
    for (auto [id, name] : {std::pair{1, "a"}, std::pair{2, "b"}}) {
      auto* event = new CTaviEvent(&setup.ServerInterface(), id, name, "", true, setup.ServerFactory());
      EXPECT_TRUE(setup.Events().Add(event));
      events.push_back(event);
    }
  }
  // One entry per item: a kind, or an event leaf for "a" and "b".
  CSimultaneityConditionList List(const std::vector<std::string>& items) {
    CSimultaneityConditionList list;
    for (const std::string& item : items) {
      auto entry = std::make_unique<CSimultaneityCondition>();
      if (item == "a" || item == "b")
        entry->SetEventLeaf(events[item == "a" ? 0 : 1], false, 1000, true);
      else
        entry->SetKind(item == "AND" ? RELATION_AND : item == "OR" ? RELATION_OR : item == "XOR" ? RELATION_XOR
                       : item == "NOT" ? RELATION_NOT : RELATION_TRUE);
      list.push_back(std::move(entry));
    }
    return list;
  }
  // The tree as text: and(a, b), not(a), true.
  static std::string Text(const CSimultaneityTree* node) {
    if (node == nullptr) return "none";
    if (const auto* leaf = dynamic_cast<const CResourceConditionNode*>(node)) return leaf->Resource()->GetName();
    if (const auto* negation = dynamic_cast<const CNOTConditionNode*>(node))
      return "not(" + Text(negation->Argument()) + ")";
    if (const auto* binary = dynamic_cast<const CBinaryConditionNode*>(node)) {
      const char* name = node->TypeCode() == RELATION_AND ? "and" : node->TypeCode() == RELATION_OR ? "or" : "xor";
      return std::string(name) + "(" + Text(binary->Left()) + ", " + Text(binary->Right()) + ")";
    }
    return "true";
  }
  static std::vector<std::string> Rows(const CSimultaneityConditionList& list) {
    std::vector<std::string> rows;
    for (const auto& entry : list)
      rows.push_back(entry->Resource() != nullptr ? entry->Resource()->GetName() : std::to_string(entry->Kind()));
    return rows;
  }

  CServerSetupObject setup;
  std::vector<CTaviEvent*> events;
};

TEST_F(ConditionList, NotationCheckAcceptsOnlyListsThatUseEveryEntry) {
  const struct {
    std::vector<std::string> items;
    std::string tree;
  } cases[] = {
      {{"a", "b", "AND"}, "and(a, b)"},
      {{"b", "a", "AND"}, "and(b, a)"},
      {{"a", "NOT"}, "not(a)"},
      {{"a", "b", "XOR", "NOT", "TRUE", "OR"}, "or(not(xor(a, b)), true)"},
      {{"TRUE"}, "true"},
      {{}, "none"},
      {{"AND", "a", "b"}, "none"},
      {{"a", "b"}, "none"},
      {{"a", "AND"}, "none"},
      {{"NOT"}, "none"},
  };
  for (const auto& c : cases) {
    const auto list = List(c.items);
    EXPECT_EQ(Text(CheckedFlatListToTree(list).get()), c.tree) << ::testing::PrintToString(c.items);
  }
}

TEST_F(ConditionList, TheUncheckedConversionTakesTheTopAndLeavesTheRest) {
  // EVENT a, EVENT b: the top entry alone makes a tree of one node, which the check refuses.
  const auto list = List({"a", "b"});
  EXPECT_EQ(Text(FlatListToTree(list).get()), "b");
}

TEST_F(ConditionList, TreeToListGivesThePostfixRowsBackWithTheLeafFields) {
  auto tree = std::make_unique<CORConditionNode>(
      std::make_unique<CANDConditionNode>(std::make_unique<CEventConditionNode>(events[0], false, 300, false),
                                          std::make_unique<CEventConditionNode>(events[1], true, 400, true)),
      std::make_unique<CNOTConditionNode>(std::make_unique<CTrueConditionNode>()));
  CSimultaneityConditionList list = List({"TRUE"});
  TreeToFlatList(tree.get(), list);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"a", "b", "2", "1", "3", "4"}));
  EXPECT_TRUE(list[0]->Negated());
  EXPECT_EQ(list[0]->Horizon(), 300);
  EXPECT_FALSE(list[0]->Infinite());
  EXPECT_FALSE(list[1]->Negated());
  EXPECT_TRUE(list[1]->Infinite());
  auto again = CheckedFlatListToTree(list);
  EXPECT_EQ(Text(again.get()), "or(and(a, b), not(true))");
  const auto* leaf = dynamic_cast<const CResourceConditionNode*>(
      static_cast<const CBinaryConditionNode*>(static_cast<const CBinaryConditionNode*>(again.get())->Left())->Left());
  ASSERT_NE(leaf, nullptr);
  EXPECT_FALSE(leaf->Active);
  EXPECT_EQ(leaf->Horizon, 300);
  TreeToFlatList(nullptr, list);
  EXPECT_TRUE(list.empty());
}

TEST_F(ConditionList, SettingAKindClearsTheOtherFields) {
  CSimultaneityCondition entry;
  EXPECT_EQ(entry.Kind(), CSimultaneityCondition::kEmpty);
  entry.SetInputLeaf(events[0], true, 700, true);
  EXPECT_EQ(entry.Kind(), RELATION_INPUT);
  EXPECT_EQ(entry.InputContact(), events[0]);
  entry.SetOutputLeaf(events[1], false, 5, false);
  EXPECT_EQ(entry.InputContact(), nullptr);
  EXPECT_EQ(entry.OutputContact(), events[1]);
  entry.SetKind(RELATION_AND);
  EXPECT_EQ(entry.Resource(), nullptr);
  EXPECT_EQ(entry.OutputContact(), nullptr);
  EXPECT_EQ(entry.Horizon(), 0);
  EXPECT_FALSE(entry.Negated());
  EXPECT_FALSE(entry.Infinite());
  entry.MakeEmpty();
  EXPECT_EQ(entry.Kind(), CSimultaneityCondition::kEmpty);
}

TEST_F(ConditionList, RelationListLookUpsAndNameProposals) {
  CRelationList& relations = setup.EventRelations;
  EXPECT_EQ(TRelationListEdit::NextGlobalID(relations), 1);
  EXPECT_EQ(TRelationListEdit::NewName(relations, "Event Relation"), "Event Relation");
  auto* first = new CSimultaneityRelation(&setup.ServerInterface(), 7, "Event Relation", "", true,
                                          std::make_unique<CTrueConditionNode>());
  relations.Append(first);
  EXPECT_EQ(TRelationListEdit::NewName(relations, "Event Relation"), "Event Relation(2)");
  relations.Append(new CSimultaneityRelation(&setup.ServerInterface(), 3, "event relation(2)", "", true,
                                             std::make_unique<CTrueConditionNode>()));
  EXPECT_EQ(TRelationListEdit::NewName(relations, "Event Relation"), "Event Relation(3)");
  EXPECT_EQ(TRelationListEdit::NextGlobalID(relations), 8);
  EXPECT_EQ(TRelationListEdit::FindByGlobalID(relations, 7), first);
  EXPECT_EQ(TRelationListEdit::FindByName(relations, "EVENT RELATION"), first);
  EXPECT_EQ(TRelationListEdit::FindByGlobalID(relations, 4), nullptr);
  EXPECT_TRUE(relations.Remove(first));
  EXPECT_EQ(TRelationListEdit::FindByGlobalID(relations, 7), nullptr);
  EXPECT_EQ(relations.Count(), 1);
}

}  // namespace
