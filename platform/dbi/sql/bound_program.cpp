#include "platform/dbi/sql/bound_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/dbi/sql/evaluator_rules.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/like_pattern.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/stack_program.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/text_case.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

enum State : uint8_t { kHas, kNull, kNoRow };

// UTF-16 units that may lie unaligned; `upper` marks a text that already is
// in the upper-cased form comparisons use (a constant).
struct TText {
  const uint8_t* bytes;
  uint32_t count;
  bool upper;

  char16_t At(uint32_t i) const {
    char16_t unit;
    std::memcpy(&unit, bytes + size_t{i} * sizeof(char16_t), sizeof(unit));
    return unit;
  }
  char16_t Compared(uint32_t i) const { return upper ? At(i) : UpperUnit(At(i)); }
};

TText TextOf(const std::u16string& text, bool upper) {
  return {reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), upper};
}

bool IsNumericType(int32_t type) {
  return type == kTypeInt64 || type == kTypeDouble;
}

double RealOf(int64_t integer, double real, int32_t type) {
  return type == kTypeInt64 ? static_cast<double>(integer) : real;
}

// The type an item of `type` carries once it holds a value.
int32_t ItemType(int32_t type) {
  switch (type) {
    case kTypeUInt8:
    case kTypeUInt16:
    case kTypeUInt32:
    case kTypeInt16:
    case kTypeInt32:
      return kTypeInt64;
    case kTypeFloat:
      return kTypeDouble;
    default:
      return type;
  }
}

// The pairs the stack evaluator's comparison orders (BOOLs only with `bools`).
bool Comparable(int32_t a, int32_t b, bool bools) {
  if (a == kTypeBool && b == kTypeBool) return bools;
  if (a == kTypeString && b == kTypeString) return true;
  if (a == b && (a == kTypeInt64 || a == kTypeDateTime)) return true;
  return IsNumericType(a) && IsNumericType(b);
}

// The same comparison with its operands exchanged.
int32_t Mirrored(int32_t opcode) {
  switch (opcode) {
    case kOpLower:
      return kOpGreater;
    case kOpGreater:
      return kOpLower;
    case kOpLowEqu:
      return kOpGrtEqu;
    case kOpGrtEqu:
      return kOpLowEqu;
    default:
      return opcode;
  }
}

Order CompareTexts(const TText& a, const TText& b) {
  const uint32_t common = std::min(a.count, b.count);
  for (uint32_t i = 0; i < common; ++i) {
    const char16_t x = a.Compared(i);
    const char16_t y = b.Compared(i);
    if (x != y) return x < y ? Order::kLess : Order::kGreater;
  }
  return OrderOf(a.count, b.count);
}

// LIKE patterns that need no matcher: literal units only, or literal units
// followed by stars.
enum PatternKind : uint8_t { kPatternGeneral, kPatternExact, kPatternPrefix };

PatternKind KindOfPattern(const std::u16string& pattern, size_t* literal) {
  size_t n = 0;
  while (n < pattern.size() && pattern[n] != u'*' && pattern[n] != u'?' && pattern[n] != u'[') ++n;
  *literal = n;
  if (n == pattern.size()) return kPatternExact;
  for (size_t i = n; i < pattern.size(); ++i) {
    if (pattern[i] != u'*') return kPatternGeneral;
  }
  return kPatternPrefix;
}

}  // namespace

// Left uninitialised where it is declared (a run makes many): every
// producer sets the state and the member of its type; Value() is all zero.
struct CBoundProgram::Value {
  State state;
  bool boolean;
  int64_t integer;  // INT64, DATETIME
  double real;      // DOUBLE
  TText text;       // STRING
  const uint8_t* vector;  // VECTOR: the stored uint32 count and int64 elements

  static Value Bool(bool value) {
    Value v;
    v.state = kHas;
    v.boolean = value;
    return v;
  }
  static Value NoRowBool() {
    Value v;
    v.state = kNoRow;
    v.boolean = false;
    return v;
  }
  uint32_t VectorCount() const {
    uint32_t count;
    std::memcpy(&count, vector, sizeof(count));
    return count;
  }
  int64_t VectorElement(uint32_t i) const {
    int64_t element;
    std::memcpy(&element, vector + sizeof(uint32_t) + size_t{i} * sizeof(int64_t), sizeof(element));
    return element;
  }
  static Value Int64(int64_t value) {
    Value v;
    v.state = kHas;
    v.integer = value;
    return v;
  }
};

struct CBoundProgram::Node {
  enum Kind : uint8_t {
    kField, kConstant, kNeg, kNot, kUpper, kIsNull, kNotNull, kExist, kPart,
    kAnd, kOr, kCompare, kArithmetic, kConcat, kLike, kBetween, kIn,
  };
  struct Element {
    bool range = false;
    int32_t from_node = -1;  // the constants: the single value, or the range's ends
    int32_t to_node = -1;
    Value from{};
    Value to{};
    int32_t from_type = 0;
    int32_t to_type = 0;
  };

  Kind kind = kConstant;
  int32_t type = 0;    // the result's item type
  int32_t opcode = 0;  // the instruction's
  int32_t a = -1;      // operands
  int32_t b = -1;
  int32_t c = -1;
  int32_t depth = 1;
  int32_t instruction = 0;  // the producing instruction
  bool short_circuit = false;
  // kField
  const CTableCursor* cursor = nullptr;
  int32_t field = 0;
  int32_t stored = 0;  // the type the field's data are read as
  bool gmt = false;
  // kConstant, and the constant operand of a field comparison
  Value value{};
  std::u16string text;  // a STRING constant as given, or upper-cased where compared
  // kCompare of a field with a constant: the field's node and the constant's
  int32_t field_node = -1;
  int32_t constant_node = -1;
  int32_t fused_opcode = 0;  // with the field as the left operand
  // kLike with a constant pattern (upper-cased in `text`)
  bool constant_pattern = false;
  PatternKind pattern = kPatternGeneral;
  size_t literal = 0;
  // kBetween
  bool negate = false;
  bool lower_open = false;
  bool upper_open = false;
  // kIn
  std::vector<Element> list;
  // Texts a run makes (UPPER, CONCT, LIKE operands).
  std::u16string scratch;
  std::u16string scratch2;
};

namespace {

using Node = CBoundProgram::Node;

}  // namespace

CBoundProgram::CBoundProgram() = default;
CBoundProgram::~CBoundProgram() = default;

namespace {

// The compare rules of the stack evaluator for operands of the item types
// `ta` and `tb` (never an incomparable pair: Bind refused those).
template <typename V>
Order CompareValues(const V& a, int32_t ta, const V& b, int32_t tb) {
  if (ta == kTypeBool) return OrderOf(a.boolean, b.boolean);
  if (ta == kTypeString) return CompareTexts(a.text, b.text);
  if (ta == tb && (ta == kTypeInt64 || ta == kTypeDateTime)) return OrderOf(a.integer, b.integer);
  const double x = RealOf(a.integer, a.real, ta);
  const double y = RealOf(b.integer, b.real, tb);
  if (std::isnan(x) || std::isnan(y)) return Order::kUnordered;
  return OrderOf(x, y);
}

template <typename T>
T Stored(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof(value));
  return value;
}

// A field's stored value in the current row of its cursor.
template <typename V>
void ReadField(const Node& node, V& out) {
  const CTableCursor& cursor = *node.cursor;
  if (!cursor.HasRow) {
    out.state = kNoRow;
    return;
  }
  const uint8_t* data = cursor.ActiveBuffer->FieldData(node.field);
  if (data == nullptr) {
    out.state = kNull;
    return;
  }
  out.state = kHas;
  switch (node.stored) {
    case kTypeBool:
      out.boolean = data[0] != 0;
      break;
    case kTypeUInt8:
      out.integer = data[0];
      break;
    case kTypeUInt16:
      out.integer = Stored<uint16_t>(data);
      break;
    case kTypeUInt32:
      out.integer = Stored<uint32_t>(data);
      break;
    case kTypeInt16:
      out.integer = Stored<int16_t>(data);
      break;
    case kTypeInt32:
      out.integer = Stored<int32_t>(data);
      break;
    case kTypeInt64:
      out.integer = Stored<int64_t>(data);
      break;
    case kTypeFloat:
      out.real = Stored<float>(data);
      break;
    case kTypeDouble:
      out.real = Stored<double>(data);
      break;
    case kTypeDateTime:
      out.integer = CDateTimeFieldDef::FileTime(data, node.gmt);
      break;
    case kTypeString: {
      // The stored count bounds the text; it ends at the first zero unit.
      uint16_t count;
      std::memcpy(&count, data, sizeof(count));
      TText text{data + sizeof(count), 0, false};
      while (text.count < count && text.At(text.count) != 0) ++text.count;
      out.text = text;
      break;
    }
    case kTypeVector:
      out.vector = data;
      break;
    default:  // BLOB and unknown types carry no value
      break;
  }
}

}  // namespace

bool CBoundProgram::Run(int32_t& status) {
  status = kErrNoErr;
  Value result;
  if (!Eval(root_, result)) return false;
  if (result.state == kNoRow) return true;
  return result.state == kHas && result.boolean;
}

bool CBoundProgram::Eval(int32_t index, Value& out) {
  Node& node = nodes_[static_cast<size_t>(index)];
  switch (node.kind) {
    case Node::kField:
      ReadField(node, out);
      return true;
    case Node::kConstant:
      out = node.value;
      return true;
    case Node::kAnd:
    case Node::kOr: {
      const bool is_or = node.kind == Node::kOr;
      Value x;
      if (!Eval(node.a, x)) return false;
      if (node.short_circuit && x.state == kHas && x.boolean == is_or) {
        out = Value::Bool(x.boolean);
        return true;
      }
      Value y;
      if (!Eval(node.b, y)) return false;
      if (x.state == kNull || y.state == kNull) return false;
      const bool p = x.state == kNoRow || x.boolean;
      const bool q = y.state == kNoRow || y.boolean;
      out = Value::Bool(is_or ? p || q : p && q);
      return true;
    }
    case Node::kCompare:
      return node.field_node >= 0 ? EvalFieldCompare(node, out) : EvalCompare(node, out);
    case Node::kLike:
      return EvalLike(node, out);
    case Node::kBetween:
      return EvalBetween(node, out);
    case Node::kIn:
      return EvalIn(node, out);
    default:
      break;
  }
  if (node.b < 0) {
    // One operand.
    Value x;
    if (!Eval(node.a, x)) return false;
    if (x.state == kNoRow) {
      out = Value::NoRowBool();
      return true;
    }
    if (node.kind == Node::kIsNull || node.kind == Node::kNotNull) {
      out = Value::Bool((x.state == kNull) == (node.kind == Node::kIsNull));
      return true;
    }
    if (x.state == kNull) return false;
    switch (node.kind) {
      case Node::kNeg:
        out = x;
        if (node.type == kTypeInt64) {
          out.integer = IntegerResult(kOpSub, 0, x.integer);
        } else {
          out.real = -x.real;
        }
        return true;
      case Node::kNot:
        out = Value::Bool(!x.boolean);
        return true;
      case Node::kUpper:
        node.scratch.resize(x.text.count);
        for (uint32_t i = 0; i < x.text.count; ++i) node.scratch[i] = UpperUnit(x.text.At(i));
        out = Value();
        out.text = TextOf(node.scratch, false);
        return true;
      case Node::kExist:
        out = Value::Int64(0);
        return true;
      default:  // kPart
        out = Value::Int64(CalendarPart(node.opcode, x.integer));
        return true;
    }
  }
  // Two operands: arithmetic and concatenation.
  Value x;
  Value y;
  if (!Eval(node.a, x) || !Eval(node.b, y)) return false;
  if (x.state == kNoRow || y.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (x.state == kNull || y.state == kNull) return false;
  const int32_t ta = nodes_[static_cast<size_t>(node.a)].type;
  const int32_t tb = nodes_[static_cast<size_t>(node.b)].type;
  out = Value();
  if (node.kind == Node::kConcat) {
    node.scratch.resize(size_t{x.text.count} + y.text.count);
    if (x.text.count != 0) std::memcpy(node.scratch.data(), x.text.bytes, size_t{x.text.count} * 2);
    if (y.text.count != 0) std::memcpy(node.scratch.data() + x.text.count, y.text.bytes, size_t{y.text.count} * 2);
    out.text = TextOf(node.scratch, false);
    return true;
  }
  if (IsNumericType(ta) && IsNumericType(tb)) {
    const bool zero = tb == kTypeInt64 ? y.integer == 0 : y.real == 0.0;
    if (node.opcode == kOpDiv && zero) return false;
    if (ta == kTypeInt64 && tb == kTypeInt64) {
      out.integer = IntegerResult(node.opcode, x.integer, y.integer);
    } else {
      out.real = DoubleResult(node.opcode, RealOf(x.integer, x.real, ta), RealOf(y.integer, y.real, tb));
    }
    return true;
  }
  // DATETIME and days.
  const bool time_left = ta == kTypeDateTime;
  const int64_t file_time = time_left ? x.integer : y.integer;
  const int64_t days = time_left ? y.integer : x.integer;
  out.integer = IntegerResult(node.opcode == kOpAdd ? kOpAdd : kOpSub, file_time, DaysToFileTime(days));
  return true;
}

bool CBoundProgram::EvalFieldCompare(Node& node, Value& out) {
  Value x;
  x.integer = 0;  // a field of an integer or date/time type sets it
  ReadField(nodes_[static_cast<size_t>(node.field_node)], x);
  if (x.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (x.state == kNull) return false;
  out = Value::Bool(Holds(node.fused_opcode, OrderOf(x.integer, node.value.integer)));
  return true;
}

bool CBoundProgram::EvalCompare(Node& node, Value& out) {
  Value x;
  Value y;
  if (!Eval(node.a, x) || !Eval(node.b, y)) return false;
  if (x.state == kNoRow || y.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (x.state == kNull || y.state == kNull) return false;
  const int32_t ta = nodes_[static_cast<size_t>(node.a)].type;
  const int32_t tb = nodes_[static_cast<size_t>(node.b)].type;
  if (ta == kTypeVector || tb == kTypeVector) {
    // Each element in the vector's place: some element holds; for NOTEQU every one.
    const bool vector_left = ta == kTypeVector;
    const Value& vector = vector_left ? x : y;
    const int64_t other = vector_left ? y.integer : x.integer;
    const bool every = node.opcode == kOpNotEqu;
    bool result = every;
    const uint32_t count = vector.VectorCount();
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t element = vector.VectorElement(i);
      const Order order = vector_left ? OrderOf(element, other) : OrderOf(other, element);
      if (Holds(node.opcode, order) != every) {
        result = !every;
        break;
      }
    }
    out = Value::Bool(result);
    return true;
  }
  out = Value::Bool(Holds(node.opcode, CompareValues(x, ta, y, tb)));
  return true;
}

bool CBoundProgram::EvalLike(Node& node, Value& out) {
  Value x;
  Value y;
  if (!Eval(node.a, x) || !Eval(node.b, y)) return false;
  if (x.state == kNoRow || y.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (x.state == kNull || y.state == kNull) return false;
  const TText& text = x.text;
  bool matches;
  if (node.constant_pattern && node.pattern != kPatternGeneral) {
    const uint32_t literal = static_cast<uint32_t>(node.literal);
    matches = node.pattern == kPatternExact ? text.count == literal : text.count >= literal;
    for (uint32_t i = 0; matches && i < literal; ++i) matches = UpperUnit(text.At(i)) == node.text[i];
  } else {
    node.scratch.resize(text.count);
    for (uint32_t i = 0; i < text.count; ++i) node.scratch[i] = UpperUnit(text.At(i));
    if (node.constant_pattern) {
      matches = MatchesLikePattern(node.scratch, node.text);
    } else {
      node.scratch2.resize(y.text.count);
      for (uint32_t i = 0; i < y.text.count; ++i) node.scratch2[i] = UpperUnit(y.text.At(i));
      matches = MatchesLikePattern(node.scratch, node.scratch2);
    }
  }
  out = Value::Bool(matches == (node.opcode == kOpLike));
  return true;
}

bool CBoundProgram::EvalBetween(Node& node, Value& out) {
  Value value;
  Value lower;
  Value upper;
  if (!Eval(node.a, value) || !Eval(node.b, lower) || !Eval(node.c, upper)) return false;
  if (value.state == kNoRow || lower.state == kNoRow || upper.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (value.state == kNull || lower.state == kNull || upper.state == kNull) return false;
  const int32_t tv = nodes_[static_cast<size_t>(node.a)].type;
  const int32_t tl = nodes_[static_cast<size_t>(node.b)].type;
  const int32_t tu = nodes_[static_cast<size_t>(node.c)].type;
  const auto within = [&](const Value& x, int32_t tx) {
    const Order low = CompareValues(x, tx, lower, tl);
    const Order high = CompareValues(x, tx, upper, tu);
    return (low == Order::kGreater || (!node.lower_open && low == Order::kEqual)) &&
           (high == Order::kLess || (!node.upper_open && high == Order::kEqual));
  };
  bool result = false;
  if (tv == kTypeVector) {
    const uint32_t count = value.VectorCount();
    for (uint32_t i = 0; i < count && !result; ++i) result = within(Value::Int64(value.VectorElement(i)), kTypeInt64);
  } else {
    result = within(value, tv);
  }
  out = Value::Bool(result != node.negate);
  return true;
}

bool CBoundProgram::EvalIn(Node& node, Value& out) {
  Value value;
  if (!Eval(node.a, value)) return false;
  if (value.state == kNoRow) {
    out = Value::NoRowBool();
    return true;
  }
  if (value.state == kNull) return false;
  const int32_t tv = nodes_[static_cast<size_t>(node.a)].type;
  const auto passes = [&](const Value& x, int32_t tx) {
    for (const Node::Element& element : node.list) {
      if (!element.range) {
        if (CompareValues(x, tx, element.from, element.from_type) == Order::kEqual) return true;
      } else if (IsAtMost(CompareValues(element.from, element.from_type, x, tx)) &&
                 IsAtMost(CompareValues(x, tx, element.to, element.to_type))) {
        return true;
      }
    }
    return false;
  };
  bool found = false;
  if (tv == kTypeVector) {
    const uint32_t count = value.VectorCount();
    for (uint32_t i = 0; i < count && !found; ++i) found = passes(Value::Int64(value.VectorElement(i)), kTypeInt64);
  } else {
    found = passes(value, tv);
  }
  out = Value::Bool(found);
  return true;
}

namespace {

// The builder's view of an instruction's result.
class Builder {
 public:
  Builder(std::vector<Node>& nodes, const CSelectAnalysis& analysis) : nodes_(nodes), analysis_(analysis) {}

  // False when the instruction makes the program one for the stack evaluator.
  bool Add(const CStackInstruction& instruction, int32_t pc, const std::vector<std::unique_ptr<CStackInstruction>>& all);
  bool Finish(int32_t* root, const std::vector<std::unique_ptr<CStackInstruction>>& all);

 private:
  Node& At(int32_t index) { return nodes_[static_cast<size_t>(index)]; }
  bool Pop(int32_t* index) {
    if (stack_.empty()) return false;
    *index = stack_.back();
    stack_.pop_back();
    return true;
  }
  int32_t Push(Node node) {
    nodes_.push_back(std::move(node));
    const auto index = static_cast<int32_t>(nodes_.size() - 1);
    stack_.push_back(index);
    return index;
  }
  Node Operator(Node::Kind kind, int32_t type, int32_t opcode, int32_t pc, std::initializer_list<int32_t> operands) {
    Node node;
    node.kind = kind;
    node.type = type;
    node.opcode = opcode;
    node.instruction = pc;
    int32_t* slot[] = {&node.a, &node.b, &node.c};
    size_t k = 0;
    for (const int32_t operand : operands) {
      *slot[k++] = operand;
      node.depth = std::max(node.depth, At(operand).depth + 1);
    }
    return node;
  }
  bool IsConstant(int32_t index, int32_t type) { return At(index).kind == Node::kConstant && At(index).type == type; }
  bool Field(const CStackInstruction& instruction, int32_t pc);
  bool Constant(const CStackInstruction& instruction, int32_t pc);
  bool Unary(int32_t opcode, int32_t pc);
  bool Logical(int32_t opcode, int32_t pc, const std::vector<std::unique_ptr<CStackInstruction>>& all);
  bool Binary(int32_t opcode, int32_t pc);
  bool Between(int32_t pc);
  bool In(int32_t pc);

  std::vector<Node>& nodes_;
  const CSelectAnalysis& analysis_;
  std::vector<int32_t> stack_;
  std::vector<int32_t> decided_;  // instructions whose short-circuit target took them
};

bool Builder::Field(const CStackInstruction& instruction, int32_t pc) {
  const auto field_id = static_cast<uint32_t>(instruction.Operand);
  const uint32_t field_index = field_id & 0xFFFF;
  for (const auto& cursor : analysis_.Cursors) {
    const CTableDef& table = *cursor->Table;
    if (static_cast<int32_t>(field_id >> 16) != table.Index || field_index >= table.FieldCount() ||
        table.Fields[field_index] == nullptr) {
      continue;
    }
    Node node;
    node.kind = Node::kField;
    node.instruction = pc;
    node.cursor = cursor.get();
    node.field = static_cast<int32_t>(field_index);
    node.stored = instruction.ValueType;
    node.type = ItemType(instruction.ValueType);
    node.gmt = instruction.Gmt;
    Push(std::move(node));
    return true;
  }
  return false;
}

bool Builder::Constant(const CStackInstruction& instruction, int32_t pc) {
  Node node;
  node.kind = Node::kConstant;
  node.instruction = pc;
  if (instruction.ValueType == kTypeString) {
    node.type = kTypeString;
    node.text = instruction.Text;
  } else if (instruction.ValueType == kTypeVector) {
    return false;
  } else {
    // Decoded as the stack evaluator decodes it.
    const CStackItem item(&instruction.Operand, instruction.ValueType);
    node.type = item.Type;
    node.value.boolean = item.BoolValue();
    node.value.integer = item.Int64Value();
    node.value.real = item.DoubleValue();
  }
  const int32_t index = Push(std::move(node));
  Node& pushed = At(index);
  if (pushed.type == kTypeString) pushed.value.text = TextOf(pushed.text, false);
  return true;
}

bool Builder::Unary(int32_t opcode, int32_t pc) {
  int32_t a;
  if (!Pop(&a)) return false;
  const int32_t type = At(a).type;
  switch (opcode) {
    case kOpNeg:
      if (!IsNumericType(type)) return false;
      Push(Operator(Node::kNeg, type, opcode, pc, {a}));
      return true;
    case kOpNot:
      if (type != kTypeBool) return false;
      Push(Operator(Node::kNot, kTypeBool, opcode, pc, {a}));
      return true;
    case kOpUpper:
      if (type != kTypeString) return false;
      Push(Operator(Node::kUpper, kTypeString, opcode, pc, {a}));
      return true;
    case kOpIsNull:
    case kOpNotNull:
      Push(Operator(opcode == kOpIsNull ? Node::kIsNull : Node::kNotNull, kTypeBool, opcode, pc, {a}));
      return true;
    case kOpExist:
      if (type != kTypeString) return false;
      Push(Operator(Node::kExist, kTypeInt64, opcode, pc, {a}));
      return true;
    default:  // kOpExYear to kOpExMSec
      if (type != kTypeDateTime) return false;
      Push(Operator(Node::kPart, kTypeInt64, opcode, pc, {a}));
      return true;
  }
}

bool Builder::Logical(int32_t opcode, int32_t pc, const std::vector<std::unique_ptr<CStackInstruction>>& all) {
  int32_t b;
  int32_t a;
  if (!Pop(&b) || !Pop(&a)) return false;
  if (At(a).type != kTypeBool || At(b).type != kTypeBool) return false;
  Node node = Operator(opcode == kOpOr ? Node::kOr : Node::kAnd, kTypeBool, opcode, pc, {a, b});
  const int32_t target = all[static_cast<size_t>(At(a).instruction)]->Target;
  if (target != -1) {
    if (target != pc) return false;
    node.short_circuit = true;
    decided_.push_back(At(a).instruction);
  }
  Push(std::move(node));
  return true;
}

bool Builder::Binary(int32_t opcode, int32_t pc) {
  int32_t b;
  int32_t a;
  if (!Pop(&b) || !Pop(&a)) return false;
  const int32_t ta = At(a).type;
  const int32_t tb = At(b).type;
  if (ClassOfOpcode(opcode) == OpClass::kComparison) {
    const bool vector_pair =
        (ta == kTypeVector && tb == kTypeInt64) || (ta == kTypeInt64 && tb == kTypeVector);
    if (!vector_pair && !Comparable(ta, tb, opcode == kOpEqual || opcode == kOpNotEqu)) return false;
    Node node = Operator(Node::kCompare, kTypeBool, opcode, pc, {a, b});
    // A field of integers or date/times against a constant of its kind.
    const bool integers = !vector_pair && ta == tb && (ta == kTypeInt64 || ta == kTypeDateTime);
    if (integers && At(a).kind == Node::kField && At(b).kind == Node::kConstant) {
      node.field_node = a;
      node.constant_node = b;
      node.fused_opcode = opcode;
    } else if (integers && At(a).kind == Node::kConstant && At(b).kind == Node::kField) {
      node.field_node = b;
      node.constant_node = a;
      node.fused_opcode = Mirrored(opcode);
    }
    if (node.constant_node >= 0) node.value = At(node.constant_node).value;
    // Constant texts compare in their upper-cased form.
    for (const int32_t operand : {a, b}) {
      Node& side = At(operand);
      if (side.kind == Node::kConstant && side.type == kTypeString && !side.value.text.upper) {
        side.text = UpperText(side.text);
        side.value.text = TextOf(side.text, true);
      }
    }
    Push(std::move(node));
    return true;
  }
  switch (opcode) {
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv: {
      int32_t type;
      if (IsNumericType(ta) && IsNumericType(tb)) {
        type = ta == kTypeInt64 && tb == kTypeInt64 ? kTypeInt64 : kTypeDouble;
      } else if ((ta == kTypeDateTime && tb == kTypeInt64 && (opcode == kOpAdd || opcode == kOpSub)) ||
                 (ta == kTypeInt64 && tb == kTypeDateTime && opcode == kOpAdd)) {
        type = kTypeDateTime;
      } else {
        return false;
      }
      Push(Operator(Node::kArithmetic, type, opcode, pc, {a, b}));
      return true;
    }
    case kOpConct:
      if (ta != kTypeString || tb != kTypeString) return false;
      Push(Operator(Node::kConcat, kTypeString, opcode, pc, {a, b}));
      return true;
    case kOpLike:
    case kOpNotLike: {
      if (ta != kTypeString || tb != kTypeString) return false;
      Node node = Operator(Node::kLike, kTypeBool, opcode, pc, {a, b});
      if (At(b).kind == Node::kConstant) {
        node.constant_pattern = true;
        node.text = UpperText(At(b).text);
        node.pattern = KindOfPattern(node.text, &node.literal);
      }
      Push(std::move(node));
      return true;
    }
    default:
      return false;
  }
}

// value, lower, upper, flags (a constant INT64: 1 NOT, 2 lower open, 4 upper open).
bool Builder::Between(int32_t pc) {
  if (stack_.size() < 4) return false;
  int32_t flags = -1;
  int32_t upper = -1;
  int32_t lower = -1;
  int32_t value = -1;
  Pop(&flags);
  Pop(&upper);
  Pop(&lower);
  Pop(&value);
  if (!IsConstant(flags, kTypeInt64)) return false;
  const int32_t tv = At(value).type == kTypeVector ? kTypeInt64 : At(value).type;
  if (!Comparable(tv, At(lower).type, false) || !Comparable(tv, At(upper).type, false)) return false;
  Node node = Operator(Node::kBetween, kTypeBool, kOpBetween, pc, {value, lower, upper});
  const int64_t bits = At(flags).value.integer;
  node.negate = (bits & 1) != 0;
  node.lower_open = (bits & 2) != 0;
  node.upper_open = (bits & 4) != 0;
  for (const int32_t bound : {lower, upper}) {
    Node& side = At(bound);
    if (side.kind == Node::kConstant && side.type == kTypeString && !side.value.text.upper) {
      side.text = UpperText(side.text);
      side.value.text = TextOf(side.text, true);
    }
  }
  Push(std::move(node));
  return true;
}

// value, then per element the constant and marker 1 or the two constants of a
// range and marker 2, then the count of what the list pushed.
bool Builder::In(int32_t pc) {
  int32_t count_node;
  if (!Pop(&count_node) || !IsConstant(count_node, kTypeInt64)) return false;
  const int64_t count = At(count_node).value.integer;
  if (count < 0 || static_cast<uint64_t>(count) >= stack_.size()) return false;
  const size_t value_index = stack_.size() - 1 - static_cast<size_t>(count);
  const int32_t value = stack_[value_index];
  const int32_t tv = At(value).type == kTypeVector ? kTypeInt64 : At(value).type;
  Node node = Operator(Node::kIn, kTypeBool, kOpIn, pc, {value});
  for (size_t top = stack_.size(); top > value_index + 1;) {
    const int32_t marker = stack_[top - 1];
    if (!IsConstant(marker, kTypeInt64)) return false;
    const int64_t operands = At(marker).value.integer;
    if ((operands != 1 && operands != 2) || top - 1 < value_index + 1 + static_cast<size_t>(operands)) return false;
    Node::Element element{};
    element.range = operands == 2;
    const int32_t first = stack_[top - 1 - static_cast<size_t>(operands)];
    const int32_t second = stack_[top - 2];
    for (const int32_t part : {first, second}) {
      if (At(part).kind != Node::kConstant) return false;
      Node& side = At(part);
      if (side.type == kTypeString && !side.value.text.upper) {
        side.text = UpperText(side.text);
        side.value.text = TextOf(side.text, true);
      }
    }
    element.from_node = first;
    element.from_type = At(first).type;
    element.to_node = second;
    element.to_type = At(second).type;
    if (!Comparable(tv, element.from_type, false) || (element.range && !Comparable(tv, element.to_type, false))) {
      return false;
    }
    node.list.push_back(element);
    top -= 1 + static_cast<size_t>(operands);
  }
  stack_.resize(value_index);
  Push(std::move(node));
  return true;
}

bool Builder::Add(const CStackInstruction& instruction, int32_t pc,
                  const std::vector<std::unique_ptr<CStackInstruction>>& all) {
  const int32_t opcode = instruction.OpCode;
  switch (ClassOfOpcode(opcode)) {
    case OpClass::kPush:
      return Field(instruction, pc);
    case OpClass::kConstant:
      return Constant(instruction, pc);
    case OpClass::kUnary:
      // `value` is not evaluated locally: the stack evaluator says so.
      return opcode != kOpValue && Unary(opcode, pc);
    case OpClass::kLogical:
      return Logical(opcode, pc, all);
    case OpClass::kComparison:
    case OpClass::kArithmetic:
    case OpClass::kConcat:
    case OpClass::kLike:
      return Binary(opcode, pc);
    case OpClass::kBetween:
      return Between(pc);
    case OpClass::kIn:
      return In(pc);
    default:  // CURRENTDATE, CURRENTTIME and unknown opcodes
      return false;
  }
}

bool Builder::Finish(int32_t* root, const std::vector<std::unique_ptr<CStackInstruction>>& all) {
  if (stack_.size() != 1 || At(stack_.front()).type != kTypeBool) return false;
  // Every short-circuit target belongs to its operand's AND or OR.
  size_t targets = 0;
  for (const auto& instruction : all) targets += instruction->Target != -1 ? 1 : 0;
  if (targets != decided_.size()) return false;
  for (const Node& node : nodes_) {
    if (node.depth > CBoundProgram::kMaxDepth) return false;
  }
  *root = stack_.front();
  return true;
}

}  // namespace

std::unique_ptr<CBoundProgram> CBoundProgram::Bind(const CStackProgram& program, const CSelectAnalysis& analysis) {
  if (program.Instructions.empty() || program.Source != &analysis) return nullptr;
  std::unique_ptr<CBoundProgram> bound(new CBoundProgram);
  Builder builder(bound->nodes_, analysis);
  const auto& instructions = program.Instructions;
  for (size_t pc = 0; pc < instructions.size(); ++pc) {
    if (!builder.Add(*instructions[pc], static_cast<int32_t>(pc), instructions)) return nullptr;
  }
  if (!builder.Finish(&bound->root_, instructions)) return nullptr;
  // The nodes have their places now: constant texts and list values are taken
  // from them.
  for (Node& node : bound->nodes_) {
    if (node.kind == Node::kConstant && node.type == kTypeString) {
      node.value.text.bytes = reinterpret_cast<const uint8_t*>(node.text.data());
    }
  }
  for (Node& node : bound->nodes_) {
    for (Node::Element& element : node.list) {
      element.from = bound->nodes_[static_cast<size_t>(element.from_node)].value;
      element.to = bound->nodes_[static_cast<size_t>(element.to_node)].value;
    }
  }
  return bound;
}

}  // namespace Zantor::Sql
