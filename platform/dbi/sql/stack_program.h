#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbi/sql/stack_item.h"

// Instructions and programs of the stack evaluator: a WHERE expression in
// postfix order, operands before their operator.

namespace Zantor::Sql {

struct CStackInstruction {
  int32_t OpCode = 0;     // TStackOpCode
  int32_t ValueType = 0;  // 0 for operators
  int32_t Target = -1;    // the AND or OR this operand's value may decide, or -1
  int32_t Number = 0;     // position in the program
  bool Gmt = false;       // PUSH of a DATETIME field: UTC rather than local time
  std::u16string Text;    // string constant, XML path, or the text of a floating literal
  std::u16string TypeName;  // the type name of `value`
  int64_t Operand = 0;    // PUSH: the packed field id; PUSHC: the constant's bytes
};

// Where PUSH finds a field's value: given a packed field id, false when no
// table of the statement has it; else the value's address (null when the
// record holds none) and whether the field's table has no current row.
class CFieldSource {
 public:
  virtual bool FieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const = 0;

 protected:
  ~CFieldSource() = default;
};

class CStackProgram {
 public:
  CStackProgram(CStackItems& stack, const CFieldSource* source) : Stack(stack), Source(source) {}
  CStackProgram(const CStackProgram&) = delete;
  CStackProgram& operator=(const CStackProgram&) = delete;

  // Appends an instruction numbered by its position.
  CStackInstruction& Emit(int32_t opcode, int32_t value_type = 0, int64_t operand = 0);
  CStackInstruction& EmitPush(uint32_t field_id, int32_t value_type, bool gmt = false);
  CStackInstruction& EmitBool(bool value);
  CStackInstruction& EmitInt64(int64_t value);
  CStackInstruction& EmitDouble(double value);
  CStackInstruction& EmitDateTime(int64_t file_time);
  CStackInstruction& EmitString(std::u16string text);
  // Frees the instructions and the result item; the flags cleared.
  void Clear();

  std::vector<std::unique_ptr<CStackInstruction>> Instructions;
  CStackItems& Stack;
  const CFieldSource* Source;
  std::unique_ptr<CStackItem> Result;  // what the last run left
  int32_t Emitted = 0;
  bool LowerOpen = false;  // the range being compiled
  bool UpperOpen = false;
  // Counts the changes by Emit and Clear, for the bound form's sake.
  uint64_t Revision = 0;
};

}  // namespace Zantor::Sql
