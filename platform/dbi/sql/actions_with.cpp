// Actions of the WITH list, and the WITH conditions compiled into the program.
#include <cmath>

#include "platform/dbi/sql/compiler.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/sql_type_names.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/text_case.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

constexpr int32_t kClauseWith = 37;
constexpr int32_t kNeverTested = 0x7FFFFFFF;


bool InRange(int32_t type, const TSqlValueCell& cell) {
  const int64_t v = cell.number;
  switch (type) {
    case kTypeUInt8:
      return v >= 0 && v <= 255;
    case kTypeUInt16:
      return v >= 0 && v <= 65535;
    case kTypeUInt32:
      return v >= 0 && v <= 4294967295LL;
    case kTypeInt16:
      return v >= -32767 && v <= 32767;
    case kTypeInt32:
      return v >= -2147483647LL && v <= 2147483647LL;
    case kTypeFloat:
      return std::fabs(cell.AsDouble()) <= 3.4028234663852886e38;
    default:
      return true;
  }
}

// The literal of action 93 into the condition's comparison value.
void WithLiteral(CActionContext& c, CFieldCondition& condition) {
  CParseState& s = c.State;
  const int32_t type = condition.value_type;
  TSqlValueCell& cell = condition.value;
  int32_t literal = 0;
  switch (s.token.id) {
    case 17:
    case 18:
      literal = kTypeBool;
      break;
    case kTokStr:
      literal = kTypeString;
      break;
    case kTokIntNumb:
      literal = kTypeInt64;
      break;
    case kTokFltNumb:
      literal = kTypeDouble;
      break;
    default:
      return c.Fail(kErrCritical);
  }
  const bool minus = s.minus != 0;
  s.minus = 0;
  bool accepted = literal == type;
  if (!accepted && (literal == kTypeInt64 || literal == kTypeDouble) && IsNumeric(type)) {
    if (literal == kTypeDouble && type != kTypeFloat && type != kTypeDouble) return c.Fail(kErrIncompTypes);
    accepted = true;
  }
  if (!accepted && literal == kTypeString && type == kTypeDateTime) {
    int64_t file_time = 0;
    if (!TextToFileTime(s.token.text, &file_time)) return c.Fail(kErrDateTime);
    cell.number = file_time;
    cell.text.clear();
    return;
  }
  if (!accepted && type == kTypeVector && literal == kTypeInt64) accepted = true;
  if (!accepted) return c.Fail(kErrIncompTypes);
  cell.text.clear();
  switch (literal) {
    case kTypeBool:
      cell.number = s.token.id == 17 ? 1 : 0;
      break;
    case kTypeString:
      cell.number = 0;
      cell.text = UpperText(s.token.text);
      break;
    case kTypeInt64:
      if (type == kTypeFloat || type == kTypeDouble) {
        const double value = static_cast<double>(s.token.int_value);
        cell.SetDouble(minus ? -value : value);
      } else {
        cell.number = minus ? static_cast<int64_t>(0 - static_cast<uint64_t>(s.token.int_value)) : s.token.int_value;
      }
      break;
    default:
      cell.SetDouble(minus ? -s.token.float_value : s.token.float_value);
      break;
  }
  if (!InRange(type, cell)) c.Fail(kErrNumOverflow);
}

bool IsXmlStringField(const CFieldCondition& condition) {
  return condition.field != nullptr && condition.field->Type == kTypeString && condition.field->IsXml != 0;
}

void EmitCell(CStackProgram& program, const TSqlValueCell& cell, int32_t type, int32_t& status) {
  if (IsInteger(type) || type == kTypeVector) {
    program.EmitInt64(cell.number);
  } else if (type == kTypeFloat || type == kTypeDouble) {
    program.EmitDouble(cell.AsDouble());
  } else if (type == kTypeString) {
    program.EmitString(cell.text);
  } else if (type == kTypeDateTime) {
    program.EmitDateTime(cell.number);
  } else {
    status = kErrCritical;
  }
}

// Opcodes of the comparison kinds 2 to 7.
constexpr int32_t kCompareOps[] = {kOpEqual, kOpNotEqu, kOpGrtEqu, kOpLowEqu, kOpGreater, kOpLower};

bool CompileCondition(const CFieldCondition& condition, CSelectAnalysis& analysis, CStackProgram& program,
                      int32_t& status) {
  uint32_t field_id = 0;
  int32_t type = 0;
  if (condition.table == nullptr || condition.field == nullptr ||
      !analysis.ResolveField(condition.table->Name, condition.field->Name, 1, kWhereList, &field_id, &type)) {
    status = kErrCritical;
    return false;
  }
  program.EmitPush(field_id, type, condition.gmt);
  if (condition.xml_method != kXmlNone) {
    CStackInstruction& xml = program.Emit(condition.xml_method, kTypeString);
    xml.Text = condition.xml_path;
    xml.TypeName = condition.type_name;
  }
  const int32_t kind = condition.kind;
  const int32_t value_type = condition.value_type;
  if (kind == kCondIsNull) {
    program.Emit(kOpIsNull);
  } else if (kind == kCondIsNotNull) {
    program.Emit(kOpNotNull);
  } else if (kind >= kCondEqual && kind <= kCondLess) {
    EmitCell(program, condition.value, value_type, status);
    program.Emit(kCompareOps[kind - kCondEqual]);
  } else if (kind >= kCondBetween && kind <= 15) {
    EmitCell(program, condition.lower, value_type, status);
    EmitCell(program, condition.upper, value_type, status);
    const int32_t interval = (kind - kCondBetween) % 4;  // 1 upper open, 2 lower open, 3 both
    int64_t flags = kind >= kCondNotBetween ? 1 : 0;
    if (interval >= 2) flags += 2;
    if (interval == 1 || interval == 3) flags += 4;
    program.EmitInt64(flags);
    program.Emit(kOpBetween);
  } else if (kind == kCondIn || kind == kCondNotIn) {
    for (const TSqlValueCell& single : condition.singles) {
      EmitCell(program, single, value_type, status);
      program.EmitInt64(1);
    }
    for (const auto& [from, to] : condition.ranges) {
      EmitCell(program, from, value_type, status);
      EmitCell(program, to, value_type, status);
      program.EmitInt64(2);
    }
    program.EmitInt64(static_cast<int64_t>(3 * condition.ranges.size() + 2 * condition.singles.size()));
    program.Emit(kOpIn);
    if (kind == kCondNotIn) program.Emit(kOpNot);
  }
  return status == kErrNoErr;
}

}  // namespace

void CompileWithConditions(CSelectAnalysis& analysis, CStackProgram& program, int32_t& status) {
  const bool had_where = !program.Instructions.empty();
  size_t compiled = 0;
  for (const auto& condition : analysis.Conditions) {
    if (analysis.Optimise && (condition->field == nullptr || condition->field->NonKey != kNeverTested)) continue;
    if (!CompileCondition(*condition, analysis, program, status)) return;
    if (compiled++ > 0) program.Emit(kOpAnd);
  }
  if (had_where && compiled > 0) program.Emit(kOpAnd);
}

bool WithAction(int32_t action, CActionContext& c) {
  CParseState& s = c.State;
  CSelectAnalysis& a = c.Analysis;
  CFieldCondition* condition = a.Conditions.empty() ? nullptr : a.Conditions.back().get();
  // Actions on the current condition need one.
  const bool on_condition = (action >= 77 && action <= 100 && action != 79 && action != 96 && action != 97) ||
                            (c.Clause == kClauseWith && (action == 106 || action == 108));
  if (on_condition && condition == nullptr) {
    c.Fail(kErrCritical);
    return true;
  }
  switch (action) {
    case 76:
    case 79:
      a.NewCondition();
      break;
    case 101:
      a.Optimise = false;
      break;
    case 103:
    case 104:
      s.ResetRegisters();
      s.time_zone_given = 1;
      s.gmt = action == 103 ? 1 : 0;
      break;
    case 77: {
      CTableDef* table = c.Catalog.FindTable(s.token.ident);
      bool in_from = false;
      for (const auto& cursor : a.Cursors) in_from = in_from || (table != nullptr && cursor->Table == table);
      if (!in_from) return c.Fail(kErrUnknownTable), true;
      condition->table = table;
      break;
    }
    case 78: {
      condition->gmt = s.gmt != 0;
      CFieldDef* field = condition->table == nullptr ? nullptr : condition->table->FindField(s.token.ident);
      if (field == nullptr) return c.Fail(kErrInvalidField), true;
      condition->field = field;
      condition->value_type = field->Type;
      if ((field->Type == kTypeDateTime) != (s.time_zone_given != 0)) c.Fail(kErrDateTime);
      break;
    }
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85: {
      constexpr int32_t kKinds[] = {kCondEqual, kCondNotEqual, kCondLessEqual, kCondGreaterEqual, kCondLess,
                                    kCondGreater};
      condition->kind = kKinds[action - 80];
      break;
    }
    case 86:
      condition->kind = kCondIsNull;
      break;
    case 87:
      condition->kind = kCondIsNotNull;
      break;
    case 88:
      condition->kind = kCondNotIn;
      break;
    case 89:
      if (condition->kind != kCondNotIn) condition->kind = kCondIn;
      break;
    case 90:
      condition->kind = condition->kind == kCondNotIn ? kCondNotBetween : kCondBetween;
      break;
    case 91:
      if (condition->kind == 8 || condition->kind == 12) condition->kind += 2;
      break;
    case 94:
      condition->lower = condition->value;
      break;
    case 92:
      if (condition->kind >= 8 && condition->kind <= 15 && condition->kind % 2 == 0) condition->kind += 1;
      condition->upper = condition->value;
      break;
    case 95:
      condition->upper = condition->value;
      break;
    case 100:
      condition->lower = condition->value;
      break;
    case 99:
      condition->ranges.emplace_back(condition->lower, condition->value);
      break;
    case 98:
      condition->singles.push_back(condition->value);
      break;
    case 97:
      s.minus = 1;
      break;
    case 93:
      WithLiteral(c, *condition);
      break;
    case 96:
      if (a.Optimise) a.DistributeConditions();
      CompileWithConditions(a, c.Program, c.Status);
      break;
    case 106:
    case 108:
      if (c.Clause != kClauseWith) return false;
      if (!IsXmlStringField(*condition)) return c.Fail(kErrIncompTypes), true;
      if (action == 106) {
        condition->xml_method = kXmlExist;
        condition->xml_path = s.token.text;
        condition->type_name.clear();
        condition->value_type = kTypeInt64;
      } else {
        const int32_t type = TypeOfSqlTypeName(s.token.text);
        if (type == 0) return c.Fail(kErrIncompTypes), true;
        condition->xml_method = kXmlValue;
        condition->xml_path = s.second_text;
        condition->type_name = s.token.text;
        condition->value_type = type;
      }
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace Zantor::Sql
