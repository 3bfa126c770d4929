#include "platform/dbi/sql/stack_program.h"

#include <bit>

#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

CStackInstruction& CStackProgram::Emit(int32_t opcode, int32_t value_type, int64_t operand) {
  auto instruction = std::make_unique<CStackInstruction>();
  instruction->OpCode = opcode;
  instruction->ValueType = value_type;
  instruction->Number = static_cast<int32_t>(Instructions.size());
  instruction->Operand = operand;
  Instructions.push_back(std::move(instruction));
  ++Emitted;
  ++Revision;
  return *Instructions.back();
}

CStackInstruction& CStackProgram::EmitPush(uint32_t field_id, int32_t value_type, bool gmt) {
  CStackInstruction& instruction = Emit(kOpPush, value_type, field_id);
  instruction.Gmt = gmt;
  return instruction;
}

CStackInstruction& CStackProgram::EmitBool(bool value) {
  return Emit(kOpPushC, kTypeBool, value ? 1 : 0);
}

CStackInstruction& CStackProgram::EmitInt64(int64_t value) {
  return Emit(kOpPushC, kTypeInt64, value);
}

CStackInstruction& CStackProgram::EmitDouble(double value) {
  return Emit(kOpPushC, kTypeDouble, std::bit_cast<int64_t>(value));
}

CStackInstruction& CStackProgram::EmitDateTime(int64_t file_time) {
  return Emit(kOpPushC, kTypeDateTime, file_time);
}

CStackInstruction& CStackProgram::EmitString(std::u16string text) {
  CStackInstruction& instruction = Emit(kOpPushC, kTypeString);
  instruction.Text = std::move(text);
  return instruction;
}

void CStackProgram::Clear() {
  Instructions.clear();
  Result.reset();
  Emitted = 0;
  LowerOpen = false;
  UpperOpen = false;
  ++Revision;
}

}  // namespace Zantor::Sql
