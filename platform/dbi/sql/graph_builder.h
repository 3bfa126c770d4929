#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "platform/dbi/sql/language.h"

// Lays grammar rules out as syntax nodes: the first node of each alternative
// carries the later alternatives as its alternative chain, an optional item's
// success and alternative lead to the same node, a repetition loops back
// through its success successor, and a rule is a sub-graph that a node with
// symbol 0 calls.

namespace Zantor::Sql {

struct TRuleItem {
  enum Kind { kToken, kEmpty, kCall, kSequence, kChoice, kOptional, kRepeat };
  Kind kind = kToken;
  int32_t symbol = 0;
  int32_t action = 0;
  int rule = 0;  // kCall: a rule id, or -1 - node for an absolute node
  std::vector<TRuleItem> items;
};

// A token (with the action run when it matches), the empty symbol, a call.
TRuleItem Tok(int32_t symbol, int32_t action = 0);
TRuleItem Eps(int32_t action);
TRuleItem Call(int rule);
TRuleItem CallNode(int node);
TRuleItem Seq(std::initializer_list<TRuleItem> items);
TRuleItem Choice(std::initializer_list<TRuleItem> items);
// [ items ] and { items }: a sequence made optional or repeated.
TRuleItem Opt(std::initializer_list<TRuleItem> items);
TRuleItem Rep(std::initializer_list<TRuleItem> items);

class CGraphBuilder {
 public:
  // Nodes from `first` up to but not including `end`.
  CGraphBuilder(CSQLLanguage& language, int first, int end);
  void Rule(int rule, const TRuleItem& body);
  // Calls are linked to their rules and the first node of `start` becomes
  // node `first`.
  // A graph that does not fit its nodes raises std::logic_error.
  void Finish(int start);
  // The first node of a rule; after Finish.
  CSyntaxNode* RuleEntry(int rule) const;

 private:
  CSyntaxNode* Build(const TRuleItem& item, CSyntaxNode* success, CSyntaxNode* failure);
  void Redirect(CSyntaxNode* from, CSyntaxNode* to);
  CSyntaxNode* Continuation(CSyntaxNode* success);
  void Swap(CSyntaxNode* a, CSyntaxNode* b);
  CSyntaxNode* NewNode(int32_t symbol, int32_t action, CSyntaxNode* success, CSyntaxNode* failure);

  CSQLLanguage& language_;
  int first_;
  int end_;
  int next_;
  std::map<int, CSyntaxNode*> rules_;
  std::vector<std::pair<CSyntaxNode*, int>> calls_;
  std::deque<CSyntaxNode> loop_marks_;
  CSyntaxNode* end_node_ = nullptr;
  CSyntaxNode* start_entry_ = nullptr;  // the start rule's node before Finish moved it
};

}  // namespace Zantor::Sql
