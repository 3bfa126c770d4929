#include "platform/dbi/sql/evaluator.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/system_time.h"
#include "platform/dbi/sql/evaluator_rules.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/like_pattern.h"
#include "platform/dbi/sql/text_case.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

bool IsNumeric(const CStackItem& item) {
  return item.Type == kTypeInt64 || item.Type == kTypeDouble;
}

double AsDouble(const CStackItem& item) {
  return item.Type == kTypeInt64 ? static_cast<double>(item.Int64Value()) : item.DoubleValue();
}

// The pairs EQUAL compares: two BOOLs (only with `bools`), two STRINGs ignoring
// case, two DATETIMEs or two INT64s as signed numbers, and doubles for any
// other numeric pair (unordered when either is not a number).
Order Compare(const CStackItem& a, const CStackItem& b, bool bools = false) {
  if (a.Type == kTypeBool && b.Type == kTypeBool) {
    return bools ? OrderOf(a.BoolValue(), b.BoolValue()) : Order::kIncomparable;
  }
  if (a.Type == kTypeString && b.Type == kTypeString) return OrderOf(UpperText(a.Text), UpperText(b.Text));
  if (a.Type == b.Type && (a.Type == kTypeInt64 || a.Type == kTypeDateTime)) {
    return OrderOf(a.Int64Value(), b.Int64Value());
  }
  if (IsNumeric(a) && IsNumeric(b)) {
    const double x = AsDouble(a);
    const double y = AsDouble(b);
    if (std::isnan(x) || std::isnan(y)) return Order::kUnordered;
    return OrderOf(x, y);
  }
  return Order::kIncomparable;
}

class Evaluator {
 public:
  explicit Evaluator(CStackProgram& program) : program_(program), stack_(program.Stack) {}

  bool Run(int32_t& status);

 private:
  void Execute(const CStackInstruction& instruction);
  void Advance(const CStackInstruction& instruction);

  std::optional<CStackItem> Pop();
  // The operand rules; false when they already settled the result.
  bool PopOne(int32_t opcode, CStackItem& a);
  bool PopTwo(bool logical, CStackItem& a, CStackItem& b);
  bool Settle(const CStackItem& item);
  void Stop();
  void Critical() { status_ = kErrCritical; }

  void Push(const CStackInstruction& instruction);
  void PushConstant(const CStackInstruction& instruction);
  void Unary(int32_t opcode);
  void Logical(int32_t opcode);
  void Comparison(int32_t opcode);
  void Arithmetic(int32_t opcode);
  void Concat();
  void Like(int32_t opcode);
  void Between();
  void In();

  CStackProgram& program_;
  CStackItems& stack_;
  int32_t status_ = kErrNoErr;
  size_t pc_ = 0;
};

std::optional<CStackItem> Evaluator::Pop() {
  if (stack_.empty()) {
    status_ = kErrStackUndrflw;
    return std::nullopt;
  }
  CStackItem item = std::move(stack_.back());
  stack_.pop_back();
  return item;
}

void Evaluator::Stop() {
  stack_.clear();
  stack_.push_back(CStackItem::Bool(false));
  status_ = kErrStopExec;
}

// A NoRow operand gives a false NoRow BOOL; a NULL one stops the run.
bool Evaluator::Settle(const CStackItem& item) {
  if (item.NoRow) {
    stack_.push_back(CStackItem::Bool(false, true));
    return false;
  }
  if (item.IsNull) {
    Stop();
    return false;
  }
  return true;
}

bool Evaluator::PopOne(int32_t opcode, CStackItem& a) {
  std::optional<CStackItem> item = Pop();
  if (!item) return false;
  a = std::move(*item);
  if (a.NoRow || (opcode != kOpIsNull && opcode != kOpNotNull)) return Settle(a);
  return true;
}

bool Evaluator::PopTwo(bool logical, CStackItem& a, CStackItem& b) {
  std::optional<CStackItem> top = Pop();
  if (!top) return false;
  std::optional<CStackItem> below = Pop();
  if (!below) return false;
  a = std::move(*below);
  b = std::move(*top);
  if (!logical && (a.NoRow || b.NoRow)) {
    stack_.push_back(CStackItem::Bool(false, true));
    return false;
  }
  if (a.IsNull || b.IsNull) {
    Stop();
    return false;
  }
  return true;
}

void Evaluator::Push(const CStackInstruction& instruction) {
  const uint8_t* address = nullptr;
  bool no_row = false;
  if (program_.Source == nullptr ||
      !program_.Source->FieldValue(static_cast<uint32_t>(instruction.Operand), &address, &no_row)) {
    Critical();
    return;
  }
  const int32_t type = instruction.ValueType;
  if (no_row || address == nullptr) {
    stack_.emplace_back(nullptr, type, nullptr, !no_row, no_row);
  } else if (type == kTypeDateTime) {
    const int64_t file_time = CDateTimeFieldDef::FileTime(address, instruction.Gmt);
    stack_.push_back(CStackItem::DateTime(file_time));
  } else if (type == kTypeString) {
    // The stored count bounds the text; it ends at the first zero unit.
    uint16_t count;
    std::memcpy(&count, address, sizeof(count));
    std::u16string text(count, u'\0');
    std::memcpy(text.data(), address + sizeof(count), count * sizeof(char16_t));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    stack_.emplace_back(std::move(text));
  } else {
    stack_.emplace_back(address, type);
  }
}

void Evaluator::PushConstant(const CStackInstruction& instruction) {
  if (instruction.ValueType == kTypeString) {
    stack_.emplace_back(instruction.Text);
  } else if (instruction.ValueType == kTypeVector) {
    Critical();  // an 8-byte operand holds no vector
  } else {
    stack_.emplace_back(&instruction.Operand, instruction.ValueType);
  }
}

void Evaluator::Unary(int32_t opcode) {
  CStackItem a(nullptr, 0);
  if (!PopOne(opcode, a)) return;
  switch (opcode) {
    case kOpNeg:
      if (a.Type == kTypeInt64) {
        stack_.push_back(CStackItem::Int64(IntegerResult(kOpSub, 0, a.Int64Value())));
      } else if (a.Type == kTypeDouble) {
        stack_.push_back(CStackItem::Double(-a.DoubleValue()));
      } else {
        Critical();
      }
      return;
    case kOpNot:
      if (a.Type != kTypeBool) return Critical();
      stack_.push_back(CStackItem::Bool(!a.BoolValue()));
      return;
    case kOpUpper:
      if (a.Type != kTypeString) return Critical();
      stack_.emplace_back(UpperText(a.Text));
      return;
    case kOpIsNull:
    case kOpNotNull:
      stack_.push_back(CStackItem::Bool(a.IsNull == (opcode == kOpIsNull)));
      return;
    case kOpExist:
      if (a.Type != kTypeString) return Critical();
      stack_.push_back(CStackItem::Int64(0));
      return;
    case kOpValue:
      return Critical();  // XML values are evaluated only by the platform server
    default:  // kOpExYear to kOpExMSec
      if (a.Type != kTypeDateTime) return Critical();
      stack_.push_back(CStackItem::Int64(CalendarPart(opcode, a.Int64Value())));
      return;
  }
}

void Evaluator::Logical(int32_t opcode) {
  CStackItem a(nullptr, 0);
  CStackItem b(nullptr, 0);
  if (!PopTwo(true, a, b)) return;
  if (a.Type != kTypeBool || b.Type != kTypeBool) return Critical();
  const bool x = a.NoRow || a.BoolValue();
  const bool y = b.NoRow || b.BoolValue();
  stack_.push_back(CStackItem::Bool(opcode == kOpOr ? x || y : x && y));
}

void Evaluator::Comparison(int32_t opcode) {
  CStackItem a(nullptr, 0);
  CStackItem b(nullptr, 0);
  if (!PopTwo(false, a, b)) return;
  const bool bools = opcode == kOpEqual || opcode == kOpNotEqu;
  if ((a.Type == kTypeVector && b.Type == kTypeInt64) || (a.Type == kTypeInt64 && b.Type == kTypeVector)) {
    // Each element in the vector's place: some element holds; for NOTEQU every one.
    const bool vector_left = a.Type == kTypeVector;
    const CStackItem& vector = vector_left ? a : b;
    const CStackItem& other = vector_left ? b : a;
    const bool every = opcode == kOpNotEqu;
    bool result = every;
    for (uint32_t i = 0; i < vector.VectorCount(); ++i) {
      const CStackItem element = CStackItem::Int64(vector.VectorElement(i));
      const Order order = vector_left ? Compare(element, other) : Compare(other, element);
      if (Holds(opcode, order) != every) {
        result = !every;
        break;
      }
    }
    stack_.push_back(CStackItem::Bool(result));
    return;
  }
  const Order order = Compare(a, b, bools);
  if (order == Order::kIncomparable) return Critical();
  stack_.push_back(CStackItem::Bool(Holds(opcode, order)));
}

void Evaluator::Arithmetic(int32_t opcode) {
  CStackItem a(nullptr, 0);
  CStackItem b(nullptr, 0);
  if (!PopTwo(false, a, b)) return;
  if (IsNumeric(a) && IsNumeric(b)) {
    const bool zero = b.Type == kTypeInt64 ? b.Int64Value() == 0 : b.DoubleValue() == 0.0;
    if (opcode == kOpDiv && zero) return Stop();
    if (a.Type == kTypeInt64 && b.Type == kTypeInt64) {
      stack_.push_back(CStackItem::Int64(IntegerResult(opcode, a.Int64Value(), b.Int64Value())));
    } else {
      stack_.push_back(CStackItem::Double(DoubleResult(opcode, AsDouble(a), AsDouble(b))));
    }
    return;
  }
  int64_t file_time;
  int64_t days;
  if (a.Type == kTypeDateTime && b.Type == kTypeInt64 && (opcode == kOpAdd || opcode == kOpSub)) {
    file_time = a.Int64Value();
    days = b.Int64Value();
  } else if (a.Type == kTypeInt64 && b.Type == kTypeDateTime && opcode == kOpAdd) {
    file_time = b.Int64Value();
    days = a.Int64Value();
  } else {
    return Critical();
  }
  const int32_t integer_opcode = opcode == kOpAdd ? kOpAdd : kOpSub;
  stack_.push_back(CStackItem::DateTime(IntegerResult(integer_opcode, file_time, DaysToFileTime(days))));
}

void Evaluator::Concat() {
  CStackItem a(nullptr, 0);
  CStackItem b(nullptr, 0);
  if (!PopTwo(false, a, b)) return;
  if (a.Type != kTypeString || b.Type != kTypeString || !a.HasText || !b.HasText) return Critical();
  stack_.emplace_back(a.Text + b.Text);
}

void Evaluator::Like(int32_t opcode) {
  CStackItem a(nullptr, 0);
  CStackItem b(nullptr, 0);
  if (!PopTwo(false, a, b)) return;
  if (a.Type != kTypeString || b.Type != kTypeString || !a.HasText || !b.HasText) return Critical();
  const bool matches = MatchesLikePattern(UpperText(a.Text), UpperText(b.Text));
  stack_.push_back(CStackItem::Bool(matches == (opcode == kOpLike)));
}

// Stack: value, lower, upper, flags (1 NOT, 2 lower open, 4 upper open).
void Evaluator::Between() {
  if (stack_.size() < 4) return Critical();
  const CStackItem flags = *Pop();
  if (flags.Type != kTypeInt64) return Critical();
  const CStackItem upper = *Pop();
  const CStackItem lower = *Pop();
  const CStackItem value = *Pop();
  if (value.NoRow || lower.NoRow || upper.NoRow) {
    stack_.push_back(CStackItem::Bool(false, true));
    return;
  }
  if (value.IsNull || lower.IsNull || upper.IsNull) return Stop();
  const bool negate = (flags.Int64Value() & 1) != 0;
  const bool lower_open = (flags.Int64Value() & 2) != 0;
  const bool upper_open = (flags.Int64Value() & 4) != 0;
  // Whether x lies within the bounds; none when a pair is not comparable.
  const auto within = [&](const CStackItem& x) -> std::optional<bool> {
    const Order low = Compare(x, lower);
    const Order high = Compare(x, upper);
    if (low == Order::kIncomparable || high == Order::kIncomparable) return std::nullopt;
    return (low == Order::kGreater || (!lower_open && low == Order::kEqual)) &&
           (high == Order::kLess || (!upper_open && high == Order::kEqual));
  };
  bool result = false;
  if (value.Type == kTypeVector) {
    for (uint32_t i = 0; i < value.VectorCount() && !result; ++i) {
      const std::optional<bool> inside = within(CStackItem::Int64(value.VectorElement(i)));
      if (!inside) return Critical();
      result = *inside;
    }
  } else {
    const std::optional<bool> inside = within(value);
    if (!inside) return Critical();
    result = *inside;
  }
  stack_.push_back(CStackItem::Bool(result != negate));
}

// Stack: value, then the list as pushed (element, 1 or start, end, 2), then
// the count of list items. The count is checked against the stack first.
void Evaluator::In() {
  std::optional<CStackItem> count_item = Pop();
  if (!count_item) return;
  if (count_item->Type != kTypeInt64) return Critical();
  const int64_t count = count_item->Int64Value();
  if (count < 0 || static_cast<uint64_t>(count) >= stack_.size()) return Critical();
  const size_t value_index = stack_.size() - 1 - static_cast<size_t>(count);
  const CStackItem value = stack_[value_index];
  if (value.NoRow) {
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(value_index), stack_.end());
    stack_.push_back(CStackItem::Bool(false, true));
    return;
  }
  if (value.IsNull) return Stop();
  // Whether some candidate (the value, or each element of a vector) passes.
  const auto any = [&](auto&& test) -> std::optional<bool> {
    if (value.Type != kTypeVector) return test(value);
    for (uint32_t i = 0; i < value.VectorCount(); ++i) {
      const std::optional<bool> passed = test(CStackItem::Int64(value.VectorElement(i)));
      if (!passed || *passed) return passed;
    }
    return false;
  };
  bool found = false;
  for (size_t top = stack_.size(); !found && top > value_index + 1;) {
    const CStackItem& marker = stack_[top - 1];
    const int64_t operands = marker.Type == kTypeInt64 ? marker.Int64Value() : 0;
    if ((operands != 1 && operands != 2) || top - 1 < value_index + 1 + static_cast<size_t>(operands)) {
      return Critical();
    }
    std::optional<bool> passed;
    if (operands == 1) {
      const CStackItem& element = stack_[top - 2];
      passed = any([&](const CStackItem& x) -> std::optional<bool> {
        const Order order = Compare(x, element);
        if (order == Order::kIncomparable) return std::nullopt;
        return order == Order::kEqual;
      });
    } else {
      const CStackItem& end = stack_[top - 2];
      const CStackItem& start = stack_[top - 3];
      passed = any([&](const CStackItem& x) -> std::optional<bool> {
        const Order from = Compare(start, x);
        const Order to = Compare(x, end);
        if (from == Order::kIncomparable || to == Order::kIncomparable) return std::nullopt;
        return IsAtMost(from) && IsAtMost(to);
      });
    }
    if (!passed) return Critical();
    found = *passed;
    top -= 1 + static_cast<size_t>(operands);
  }
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(value_index), stack_.end());
  stack_.push_back(CStackItem::Bool(found));
}

void Evaluator::Execute(const CStackInstruction& instruction) {
  const int32_t opcode = instruction.OpCode;
  switch (ClassOfOpcode(opcode)) {
    case OpClass::kPush:
      return Push(instruction);
    case OpClass::kConstant:
      return PushConstant(instruction);
    case OpClass::kUnary:
      return Unary(opcode);
    case OpClass::kLogical:
      return Logical(opcode);
    case OpClass::kComparison:
      return Comparison(opcode);
    case OpClass::kArithmetic:
      return Arithmetic(opcode);
    case OpClass::kConcat:
      return Concat();
    case OpClass::kLike:
      return Like(opcode);
    case OpClass::kBetween:
      return Between();
    case OpClass::kIn:
      return In();
    default:  // CURRENTDATE, CURRENTTIME and unknown opcodes
      return Critical();
  }
}

// A decided operand of an AND or OR is pushed once more and the run goes on at
// that AND or OR, which then combines the value with itself. A target must lie
// after the instruction within the program.
void Evaluator::Advance(const CStackInstruction& instruction) {
  if (status_ != kErrNoErr) return;
  if (instruction.Target == -1) {
    ++pc_;
    return;
  }
  const auto& instructions = program_.Instructions;
  if (instruction.Target <= static_cast<int64_t>(pc_) ||
      static_cast<size_t>(instruction.Target) >= instructions.size() || stack_.empty() ||
      stack_.back().Type != kTypeBool) {
    return Critical();
  }
  const CStackItem& top = stack_.back();
  const int32_t target_opcode = instructions[instruction.Target]->OpCode;
  const bool decides = (target_opcode == kOpOr && top.BoolValue()) || (target_opcode == kOpAnd && !top.BoolValue());
  if (!top.IsNull && !top.NoRow && decides) {
    stack_.push_back(CStackItem::Bool(top.BoolValue()));
    pc_ = static_cast<size_t>(instruction.Target);
  } else {
    ++pc_;
  }
}

bool Evaluator::Run(int32_t& status) {
  const auto& instructions = program_.Instructions;
  while (status_ == kErrNoErr && pc_ < instructions.size()) {
    const CStackInstruction& instruction = *instructions[pc_];
    Execute(instruction);
    Advance(instruction);
  }
  if (status_ == kErrStopExec) status_ = kErrNoErr;
  bool answer = false;
  if (stack_.size() == 1) {
    const CStackItem& item = stack_.front();
    program_.Result = std::make_unique<CStackItem>(item);
    if (item.Type == kTypeBool) {
      answer = item.BoolValue() || item.NoRow;
    } else {
      status_ = kErrCritical;
      answer = item.NoRow;
    }
  } else {
    status_ = kErrStackError;
  }
  status = status_;
  return answer;
}

// Empties the stack on every way out.
struct StackClear {
  CStackItems& stack;
  ~StackClear() { stack.clear(); }
};

}  // namespace

int64_t CalendarPart(int32_t opcode, int64_t file_time) {
  SystemTime time;
  if (!FileTimeToSystemTime(FileTime::From(static_cast<uint64_t>(file_time)), &time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::FileTimeToSystemTime");
  }
  const uint16_t parts[] = {time.year, time.month, time.day, time.hour, time.minute, time.second,
                            time.milliseconds};
  return parts[opcode - kOpExYear];
}

bool ExecuteStackProgram(CStackProgram& program, TSqlError& error) {
  program.Result.reset();
  if (program.Instructions.empty()) {
    error.error_class = kErrNoErr;
    return true;
  }
  program.Stack.clear();
  const StackClear clear{program.Stack};
  int32_t status = kErrNoErr;
  const bool answer = Evaluator(program).Run(status);
  error.error_class = status;
  return answer;
}

}  // namespace Zantor::Sql
