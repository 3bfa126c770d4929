#include "platform/dbi/sql/graph_builder.h"

#include <stdexcept>

#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

TRuleItem Group(TRuleItem::Kind kind, std::initializer_list<TRuleItem> items) {
  TRuleItem item;
  item.kind = kind;
  item.items = items;
  return item;
}

}  // namespace

TRuleItem Tok(int32_t symbol, int32_t action) {
  TRuleItem item;
  item.kind = TRuleItem::kToken;
  item.symbol = symbol;
  item.action = action;
  return item;
}

TRuleItem Eps(int32_t action) {
  TRuleItem item;
  item.kind = TRuleItem::kEmpty;
  item.symbol = kTokEmpty;
  item.action = action;
  return item;
}

TRuleItem Call(int rule) {
  TRuleItem item;
  item.kind = TRuleItem::kCall;
  item.rule = rule;
  return item;
}

TRuleItem CallNode(int node) {
  return Call(-1 - node);
}

TRuleItem Seq(std::initializer_list<TRuleItem> items) {
  return Group(TRuleItem::kSequence, items);
}
TRuleItem Choice(std::initializer_list<TRuleItem> items) {
  return Group(TRuleItem::kChoice, items);
}
TRuleItem Opt(std::initializer_list<TRuleItem> items) {
  return Group(TRuleItem::kOptional, items);
}
TRuleItem Rep(std::initializer_list<TRuleItem> items) {
  return Group(TRuleItem::kRepeat, items);
}

CGraphBuilder::CGraphBuilder(CSQLLanguage& language, int first, int end)
    : language_(language), first_(first), end_(end), next_(first) {}

CSyntaxNode* CGraphBuilder::NewNode(int32_t symbol, int32_t action, CSyntaxNode* success, CSyntaxNode* failure) {
  if (next_ >= end_) throw std::logic_error("syntax graph does not fit its nodes");
  CSyntaxNode& node = language_.Node(next_);
  node.number = next_ - first_;
  ++next_;
  node.symbol = symbol;
  node.action = action;
  node.success = success;
  node.alternative = failure;
  node.sub_graph = nullptr;
  return &node;
}

// `success` follows a match, `failure` a failure of the item's first element.
CSyntaxNode* CGraphBuilder::Build(const TRuleItem& item, CSyntaxNode* success, CSyntaxNode* failure) {
  switch (item.kind) {
    case TRuleItem::kToken:
    case TRuleItem::kEmpty:
      return NewNode(item.symbol, item.action, success, failure);
    case TRuleItem::kCall: {
      CSyntaxNode* node = NewNode(0, 0, success, failure);
      calls_.emplace_back(node, item.rule);
      return node;
    }
    case TRuleItem::kSequence:
    case TRuleItem::kOptional: {
      if (item.kind == TRuleItem::kOptional) failure = success = Continuation(success);
      CSyntaxNode* next = success;
      for (size_t i = item.items.size(); i-- > 1;) next = Build(item.items[i], next, nullptr);
      return Build(item.items[0], next, failure);
    }
    case TRuleItem::kChoice: {
      CSyntaxNode* next = failure;
      for (size_t i = item.items.size(); i-- > 0;) next = Build(item.items[i], success, next);
      return next;
    }
    case TRuleItem::kRepeat: {
      // The body loops back to its own entry, which is known only once built.
      CSyntaxNode* mark = &loop_marks_.emplace_back();
      TRuleItem body = item;
      body.kind = TRuleItem::kSequence;
      CSyntaxNode* entry = Build(body, mark, Continuation(success));
      for (int i = first_; i < next_; ++i) {
        CSyntaxNode& node = language_.Node(i);
        if (node.success == mark) node.success = entry;
        if (node.alternative == mark) node.alternative = entry;
      }
      return entry;
    }
  }
  return nullptr;
}

// Skipping an optional part or leaving a repetition at the end of a rule must
// still match: such exits lead to the graph's one EMPTY end node.
CSyntaxNode* CGraphBuilder::Continuation(CSyntaxNode* success) {
  if (success != nullptr) return success;
  if (end_node_ == nullptr) end_node_ = NewNode(kTokEmpty, 0, nullptr, nullptr);
  return end_node_;
}

void CGraphBuilder::Rule(int rule, const TRuleItem& body) {
  rules_[rule] = Build(body, nullptr, nullptr);
}

void CGraphBuilder::Redirect(CSyntaxNode* from, CSyntaxNode* to) {
  for (int i = first_; i < end_; ++i) {
    CSyntaxNode& node = language_.Node(i);
    if (node.success == from) node.success = to;
    if (node.alternative == from) node.alternative = to;
    if (node.sub_graph == from) node.sub_graph = to;
  }
}

// Exchanges two nodes, keeping every reference and the local numbers in step.
void CGraphBuilder::Swap(CSyntaxNode* a, CSyntaxNode* b) {
  if (a == b) return;
  CSyntaxNode* mark = &loop_marks_.emplace_back();
  Redirect(a, mark);
  Redirect(b, a);
  Redirect(mark, b);
  std::swap(*a, *b);
  std::swap(a->number, b->number);
}

void CGraphBuilder::Finish(int start) {
  for (const auto& [node, rule] : calls_) {
    if (rule >= 0) node->sub_graph = rules_.at(rule);
  }
  // The start rule's first node becomes the graph's first node; calls of a
  // graph by its first node are linked after that.
  CSyntaxNode* entry = rules_.at(start);
  CSyntaxNode* head = &language_.Node(first_);
  start_entry_ = entry;
  Swap(entry, head);
  for (auto [node, rule] : calls_) {
    if (rule >= 0) continue;
    if (node == entry || node == head) node = node == entry ? head : entry;
    node->sub_graph = &language_.Node(-1 - rule);
  }
}

CSyntaxNode* CGraphBuilder::RuleEntry(int rule) const {
  CSyntaxNode* node = rules_.at(rule);
  // Finish exchanged the start rule's node with the graph's first.
  CSyntaxNode* head = &language_.Node(first_);
  if (node == start_entry_) return head;
  if (node == head) return start_entry_;
  return node;
}

}  // namespace Zantor::Sql
