#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A statement's WHERE program bound once to the statement's cursors: a tree
// of typed nodes in which every field is read at its cursor and field index,
// constants are decoded (and upper-cased where they are compared as text)
// and operand types are settled, so that a row is tested without a value
// stack, without allocation and without looking anything up.
//
// A bound program answers as ExecuteStackProgram does on the same rows:
// NULL operands stop the run with false, operands of tables without a current
// row pass the NoRow mark on, AND and OR short-circuit where the program's
// targets say so. Bind refuses a program whose outcome the stack evaluator
// settles only while it runs (operand types that do not fit an operator,
// `value`, lists that are not made of constants, short-circuit targets that
// are not the operand's AND or OR, nesting deeper than kMaxDepth); such a
// program stays with the stack evaluator.

namespace Zantor::Sql {

class CSelectAnalysis;
class CStackProgram;
class CTableCursor;

class CBoundProgram {
 public:
  static constexpr int32_t kMaxDepth = 200;

  // Null when the program is empty, reads its fields through another source
  // than `analysis`, or holds something only the stack evaluator runs.
  static std::unique_ptr<CBoundProgram> Bind(const CStackProgram& program, const CSelectAnalysis& analysis);
  CBoundProgram(const CBoundProgram&) = delete;
  CBoundProgram& operator=(const CBoundProgram&) = delete;
  ~CBoundProgram();

  // Whether the current rows are accepted; the ParserErrors class of the run
  // (NoErr) goes into `status`. Raises what the stack evaluator raises.
  bool Run(int32_t& status);

 public:
  struct Node;
  struct Value;

 private:
  CBoundProgram();
  // False when the run stops (a NULL operand, a division by zero).
  bool Eval(int32_t index, Value& out);
  bool EvalCompare(Node& node, Value& out);
  bool EvalFieldCompare(Node& node, Value& out);
  bool EvalLike(Node& node, Value& out);
  bool EvalBetween(Node& node, Value& out);
  bool EvalIn(Node& node, Value& out);

  std::vector<Node> nodes_;
  int32_t root_ = -1;
};

}  // namespace Zantor::Sql
