#pragma once

#include <cstdint>
#include <map>
#include <string>

// The syntax graphs and keyword map that every statement of a catalogue reads.

namespace Zantor::Sql {

// One node of a syntax graph. The symbol is a token id to match, 75 (EMPTY,
// matches without input) or 0 (a call of the graph at `sub_graph`). An absent
// successor ends the graph.
struct CSyntaxNode {
  int32_t number = -1;  // local number within its graph; -1 marks a free node
  int32_t symbol = 0;
  int32_t action = 0;
  CSyntaxNode* success = nullptr;
  CSyntaxNode* alternative = nullptr;
  CSyntaxNode* sub_graph = nullptr;
};

// Orders texts with a-z folded to A-Z, byte by byte.
struct KeywordLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class CSQLLanguage {
 public:
  static constexpr int kNodeCount = 300;
  static constexpr int kStatementGraph = 0;     // nodes 0 to 109
  static constexpr int kExpressionGraph = 110;  // nodes 110 to 281
  static constexpr int kNumberGraph = 282;      // nodes 282 to 299

  CSQLLanguage();
  // Nodes point at one another inside the object.
  CSQLLanguage(const CSQLLanguage&) = delete;
  CSQLLanguage& operator=(const CSQLLanguage&) = delete;

  const CSyntaxNode& Node(int index) const { return nodes_[index]; }
  CSyntaxNode& Node(int index) { return nodes_[index]; }
  // Sets node `base + local` with successors given as local numbers of the
  // same graph (-1 for none); the sub-graph as an absolute node index (-1 none).
  void SetNode(int base, int local, int32_t symbol, int32_t action, int success, int alternative,
               int sub_graph = -1);
  // The keyword's token id, or 0.
  int32_t FindKeyword(const std::string& text) const;
  // The expression rule that each level of nesting (brackets, NOT, minus,
  // function arguments) enters once more.
  const CSyntaxNode* NestingRule() const { return nesting_rule_; }
  void SetNestingRule(const CSyntaxNode* node) { nesting_rule_ = node; }

 private:
  void BuildNumberGraph();
  // The statement and expression graphs (grammar.cpp).
  void BuildSyntaxGraphs();

  CSyntaxNode nodes_[kNodeCount];
  const CSyntaxNode* nesting_rule_ = nullptr;
  std::map<std::string, int32_t, KeywordLess> keywords_;
};

}  // namespace Zantor::Sql
