// Actions of the WHERE expression: emission and the compile-time type check.
#include <optional>

#include "platform/dbi/sql/compiler.h"
#include "platform/dbi/sql/sql_type_names.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

// Actions 106 and 108 emit code only while the clause has this value; elsewhere they just check
// the token.
constexpr int32_t kClauseWhere = 4;


// Checks the instruction emitted last by replaying its effect on a stack of types: operands are
// popped, their types compared, and the result type is pushed. The stack lives in the program and
// carries over from one check to the next, so each emission needs exactly one check before the
// following one. Errors go to the status; the operands popped by then are not put back.
class CTypeCheck {
 public:
  CTypeCheck(CStackProgram& program, int32_t& status)
      : program_(program), stack_(program.Stack), status_(status), instruction_(*program.Instructions.back()) {}

  void Run();

 private:
  // False (StackUndrflw) on an empty stack.
  bool Pop(CStackItem& item) {
    if (stack_.empty()) {
      status_ = kErrStackUndrflw;
      return false;
    }
    item = std::move(stack_.back());
    stack_.pop_back();
    return true;
  }
  // The item remembers the instruction that produced it; Convert, In and the AND/OR case find
  // their way back to the emitted code through it.
  void Push(int32_t type) { stack_.emplace_back(nullptr, type, &instruction_, true); }
  void Mismatch() {
    // An earlier error wins: when Convert has set kErrDateTime for a bad date text, the general
    // mismatch must not hide it.
    if (status_ == kErrNoErr) status_ = kErrIncompTypes;
  }
  CStackInstruction* Producer(const CStackItem& item) {
    if (item.Instruction == nullptr) return nullptr;
    // Number has to equal the index in Instructions, or the callers would change the wrong
    // instruction.
    return program_.Instructions[static_cast<size_t>(item.Instruction->Number)].get();
  }
  // A STRING constant whose text converts to a file time becomes a DATETIME
  // constant; a text that does not convert sets DateTime.
  bool Convert(CStackItem& item) {
    CStackInstruction* producer = Producer(item);
    // Only a pushed constant can be rewritten. A string from a field or a concatenation returns
    // false with the status unchanged, and the caller then reports the mismatch.
    if (item.Type != kTypeString || !item.HasText || producer == nullptr || producer->OpCode != kOpPushC) {
      return false;
    }
    int64_t file_time = 0;
    if (!TextToFileTime(item.Text, &file_time)) {
      status_ = kErrDateTime;
      return false;
    }
    // The instruction already emitted is changed along with the item, so the program and the type
    // stack agree. A value compared several times is then converted only once.
    producer->ValueType = kTypeDateTime;
    producer->Operand = file_time;
    producer->Text.clear();
    item.Type = kTypeDateTime;
    item.HasText = false;
    return true;
  }
  bool DateTimeOrConvertible(CStackItem& item) { return item.Type == kTypeDateTime || Convert(item); }
  // The BETWEEN and IN rule; `bool_too` for EQUAL and NOTEQU.
  bool Comparable(CStackItem& a, CStackItem& b, bool bool_too, bool vector_both_ways) {
    if (bool_too && a.Type == kTypeBool && b.Type == kTypeBool) return true;
    if (a.Type == kTypeString && b.Type == kTypeString) return true;
    if (a.Type == kTypeDateTime && b.Type == kTypeDateTime) return true;
    if (IsNumeric(a.Type) && IsNumeric(b.Type)) return true;
    if (a.Type == kTypeDateTime && b.Type == kTypeString) return Convert(b);
    if (b.Type == kTypeDateTime && a.Type == kTypeString) return Convert(a);
    // A vector on the left may meet an integer. The reverse needs vector_both_ways, which the
    // comparison operators pass, so BETWEEN and IN refuse a vector as bound or element.
    if (a.Type == kTypeVector && IsInteger(b.Type)) return true;
    return vector_both_ways && b.Type == kTypeVector && IsInteger(a.Type);
  }
  void Between();
  void In();
  void Arithmetic(int32_t opcode);

  CStackProgram& program_;
  CStackItems& stack_;
  int32_t& status_;
  CStackInstruction& instruction_;
};

void CTypeCheck::Arithmetic(int32_t opcode) {
  CStackItem b(nullptr, 0), a(nullptr, 0);
  // The right operand was pushed last and comes off first.
  if (!Pop(b) || !Pop(a)) return;
  if (IsNumeric(a.Type) && IsNumeric(b.Type)) {
    // Two integers give INT64 for division too; one floating operand makes the result DOUBLE.
    return Push(IsInteger(a.Type) && IsInteger(b.Type) ? kTypeInt64 : kTypeDouble);
  }
  if (opcode == kOpAdd || opcode == kOpSub) {
    // The integer side is tested first, so a text is not converted, and raises no date error, when
    // the other operand rules the pair out. DATETIME plus or minus an integer is valid, but an
    // integer on the left only with plus.
    if (IsInteger(b.Type) && DateTimeOrConvertible(a)) return Push(kTypeDateTime);
    if (opcode == kOpAdd && IsInteger(a.Type) && DateTimeOrConvertible(b)) return Push(kTypeDateTime);
  }
  Mismatch();
}

void CTypeCheck::Between() {
  CStackItem flags(nullptr, 0), upper(nullptr, 0), lower(nullptr, 0), value(nullptr, 0);
  if (!Pop(flags)) return;
  // The size is checked here so that the three pops below cannot fail.
  if (flags.Type != kTypeInt64 || stack_.size() < 3) {
    status_ = kErrCritical;
    return;
  }
  Pop(upper);
  Pop(lower);
  Pop(value);
  if (!Comparable(value, lower, false, false) || !Comparable(value, upper, false, false)) return Mismatch();
  Push(kTypeBool);
}

// From the top the stack holds the total, then groups of a marker (1 or 2) above that many
// elements, and below them the tested value. The total counts markers too: one single element and
// one pair give (1 + 1) + (2 + 1) = 5.
void CTypeCheck::In() {
  CStackItem count_item(nullptr, 0);
  if (!Pop(count_item)) return;
  const CStackInstruction* count_source = count_item.Instruction;
  const int64_t count = count_source == nullptr ? -1 : count_source->Operand;
  // The total must be smaller than the stack size, which leaves room for the tested value beneath
  // the list.
  if (count_item.Type != kTypeInt64 || count < 0 || static_cast<uint64_t>(count) >= stack_.size()) {
    status_ = kErrCritical;
    return;
  }
  // Stays in place during the loop, which pops only items above it. Once converted to DATETIME, it
  // keeps that type for the remaining elements.
  CStackItem& value = stack_[stack_.size() - 1 - static_cast<size_t>(count)];
  int64_t taken = 0;
  while (taken < count) {
    CStackItem marker(nullptr, 0);
    Pop(marker);
    const int64_t elements = marker.Instruction == nullptr ? 0 : marker.Instruction->Operand;
    // The last test keeps a group from reaching into the tested value: a total of 2 with marker 2
    // would need 3 items.
    if (marker.Type != kTypeInt64 || (elements != 1 && elements != 2) || taken + 1 + elements > count) {
      status_ = kErrCritical;
      return;
    }
    taken += 1 + elements;
    for (int64_t i = 0; i < elements; ++i) {
      CStackItem element(nullptr, 0);
      Pop(element);
      if (!Comparable(value, element, false, false)) return Mismatch();
    }
  }
  CStackItem popped(nullptr, 0);
  Pop(popped);
  Push(kTypeBool);
}

void CTypeCheck::Run() {
  const int32_t opcode = instruction_.OpCode;
  CStackItem a(nullptr, 0), b(nullptr, 0);
  switch (opcode) {
    case kOpPush:
      return Push(instruction_.ValueType);
    case kOpPushC:
      if (instruction_.ValueType == kTypeString) {
        // The text stays with the item so that a later operator can still turn it into a DATETIME.
        stack_.emplace_back(instruction_.Text, &instruction_);
        return;
      }
      return Push(instruction_.ValueType);
    case kOpNeg:
      if (!Pop(a)) return;
      if (!IsNumeric(a.Type)) return Mismatch();
      return Push(a.Type);
    case kOpNot:
      if (!Pop(a)) return;
      if (a.Type != kTypeBool) return Mismatch();
      return Push(kTypeBool);
    case kOpIsNull:
    case kOpNotNull:
      if (!Pop(a)) return;
      return Push(kTypeBool);
    case kOpExYear:
    case kOpExMonth:
    case kOpExDay:
    case kOpExHour:
    case kOpExMin:
    case kOpExSec:
    case kOpExMSec:
      if (!Pop(a)) return;
      if (!DateTimeOrConvertible(a)) return Mismatch();
      return Push(kTypeInt64);
    case kOpUpper:
      if (!Pop(a)) return;
      if (a.Type != kTypeString) return Mismatch();
      return Push(kTypeString);
    case kOpAnd:
    case kOpOr: {
      if (!Pop(b) || !Pop(a)) return;
      if (a.Type != kTypeBool || b.Type != kTypeBool) return Mismatch();
      CStackInstruction* left = Producer(a);
      if (left == nullptr) {
        status_ = kErrCritical;
        return;
      }
      // The instruction that produced the left operand receives the number of this AND or OR.
      left->Target = instruction_.Number;
      return Push(kTypeBool);
    }
    case kOpConct:
    case kOpLike:
    case kOpNotLike:
      if (!Pop(b) || !Pop(a)) return;
      if (a.Type != kTypeString || b.Type != kTypeString) return Mismatch();
      return Push(opcode == kOpConct ? kTypeString : kTypeBool);
    case kOpEqual:
    case kOpLower:
    case kOpGreater:
    case kOpLowEqu:
    case kOpGrtEqu:
    case kOpNotEqu:
      if (!Pop(b) || !Pop(a)) return;
      // BOOL operands pass for equality and inequality only; ordering them is a mismatch.
      if (!Comparable(a, b, opcode == kOpEqual || opcode == kOpNotEqu, true)) return Mismatch();
      return Push(kTypeBool);
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv:
      return Arithmetic(opcode);
    case kOpBetween:
      return Between();
    case kOpIn:
      return In();
    case kOpExist:
      if (!Pop(a)) return;
      if (a.Type != kTypeString) return Mismatch();
      return Push(kTypeInt64);
    case kOpValue: {
      if (!Pop(a)) return;
      if (a.Type != kTypeString) return Mismatch();
      const int32_t type = TypeOfSqlTypeName(instruction_.TypeName);
      if (type == 0) {
        status_ = kErrInvalRsltType;
        return;
      }
      return Push(type);
    }
    default:
      // Too few operands are reported as an underflow; kErrCritical is set only if both pops
      // succeed.
      if (!Pop(b) || !Pop(a)) return;
      status_ = kErrCritical;
      return;
  }
}

// Emission of the field reference of action 1.
void FieldReference(CActionContext& c) {
  CParseState& s = c.State;
  uint32_t field_id = 0;
  int32_t type = 0;
  // With an identifier as current token, slot 0 (filled by action 105) is the table and the token
  // is the field; otherwise slot 0 is the field.
  const bool qualified = s.token.id == kTokIdent;
  const std::optional<std::string_view> table = qualified ? std::optional(s.Slot(0)) : std::nullopt;
  if (!c.Analysis.ResolveField(table, qualified ? std::string_view(s.token.ident) : s.Slot(0), 1, kWhereList,
                               &field_id, &type)) {
    return c.Fail(kErrInvalidField);
  }
  // A DATETIME field requires a time zone and other types must not have one.
  if ((type == kTypeDateTime) != (s.time_zone_given != 0)) return c.Fail(kErrDateTime);
  c.Program.EmitPush(field_id, type, s.gmt != 0);
  TypeCheck(c.Program, c.Status);
  s.ResetRegisters();
}

void Literal(CActionContext& c) {
  CParseState& s = c.State;
  const bool minus = s.minus != 0;
  switch (s.token.id) {
    case kTokStr:
      if (minus) return c.Fail(kErrIncompTypes);
      c.Program.EmitString(s.token.text);
      break;
    case kTokIntNumb:
      // Negating as unsigned avoids signed overflow: the most negative int64 wraps to itself.
      c.Program.EmitInt64(minus ? static_cast<int64_t>(0 - static_cast<uint64_t>(s.token.int_value))
                                : s.token.int_value);
      break;
    case kTokFltNumb: {
      CStackInstruction& instruction = c.Program.EmitDouble(minus ? -s.token.float_value : s.token.float_value);
      instruction.Text = minus ? u"-" + s.token.text : s.token.text;
      break;
    }
    default:
      return c.Fail(kErrCritical);
  }
  // Counts the entries for IN: action 67 zeroes the counter and action 70 emits it as the total.
  ++s.list_counter;
  s.minus = 0;
  TypeCheck(c.Program, c.Status);
}

void EmitXml(CActionContext& c, int32_t opcode, const std::u16string& path, const std::u16string& type_name) {
  CStackInstruction& instruction = c.Program.Emit(opcode, kTypeString);
  instruction.Text = path;
  instruction.TypeName = type_name;
  TypeCheck(c.Program, c.Status);
}

}  // namespace

void TypeCheck(CStackProgram& program, int32_t& status) {
  CTypeCheck(program, status).Run();
}

// Returns false only for an action that is not handled here; errors are reported through the
// context while the result stays true.
bool ExpressionAction(int32_t action, CActionContext& c) {
  CParseState& s = c.State;
  CStackProgram& p = c.Program;
  // These action numbers are used directly as opcodes.
  if ((action >= 3 && action <= 31) || action == 65 || action == 66) {
    p.Emit(action);
    TypeCheck(p, c.Status);
    s.ResetRegisters();
    return true;
  }
  switch (action) {
    case 1:
      FieldReference(c);
      break;
    case 105:
      s.SetSlot(0, s.token.ident);
      break;
    case 2:
      Literal(c);
      break;
    case 63:
    case 64:
      p.EmitBool(action == 63);
      ++s.list_counter;
      TypeCheck(p, c.Status);
      break;
    case 67:
      s.list_counter = 0;
      break;
    case 71:
      s.minus = 1;
      break;
    case 68:
    case 69:
      // The marker follows its elements and counts itself, as In expects.
      p.EmitInt64(action == 68 ? 1 : 2);
      ++s.list_counter;
      TypeCheck(p, c.Status);
      break;
    case 70:
      p.EmitInt64(s.list_counter);
      s.ResetRegisters();
      TypeCheck(p, c.Status);
      break;
    case 72:
      p.LowerOpen = true;
      break;
    case 73:
      p.UpperOpen = true;
      break;
    case 74:
    case 75:
      // Packs the BETWEEN flags: 1 for action 74, 2 for an open lower and 4 for an open upper
      // bound, so action 75 with only the upper bound open gives 4. Both marks are then cleared
      // for the next BETWEEN.
      p.EmitInt64((action == 74 ? 1 : 0) + (p.LowerOpen ? 2 : 0) + (p.UpperOpen ? 4 : 0));
      p.LowerOpen = false;
      p.UpperOpen = false;
      TypeCheck(p, c.Status);
      break;
    case 106:
    case 107:
    case 108:
      if (s.token.id != kTokStr) return c.Fail(kErrIncompTypes), true;
      // Action 107 keeps the path for action 108, whose own token is the type name, so it must run
      // first. Action 106 needs only its own token as path.
      if (action == 107) {
        s.second_text = s.token.text;
      } else if (c.Clause == kClauseWhere) {
        EmitXml(c, action == 106 ? kOpExist : kOpValue, action == 106 ? s.token.text : s.second_text,
                action == 106 ? std::u16string() : s.token.text);
      }
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace Zantor::Sql
