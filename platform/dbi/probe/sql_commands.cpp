// Commands of the local SQL engine: the scanner's tokens and clause texts,
// and the test tables of a folder.
#include <bit>
#include <cstring>
#include <iostream>
#include <string>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/stack_item.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

// One line per token: id, display name, value, start position (TAB-separated);
// then the final status and the five clause texts in brackets.
void SqlTokens(const Args& args) {
  NeedArgs(args, 1);
  const sql::CSQLLanguage language;
  sql::CSQLScanner scanner(language);
  scanner.Init(args[0].c_str());
  sql::CSqlToken token;
  for (;;) {
    scanner.NextToken(token);
    if (token.id == sql::kTokNone) break;
    std::string value;
    if (token.id == sql::kTokIntNumb) {
      value = std::to_string(token.int_value);
    } else if (token.id == sql::kTokStr || token.id == sql::kTokFltNumb) {
      value = Zantor::WideToUtf8(token.text);
    } else if (sql::TokenName(token.id) != nullptr || token.id == sql::kTokIdent) {
      value = token.ident;
    }
    std::cout << token.id << '\t' << sql::TokenDisplayName(token.id) << '\t' << value << '\t'
              << scanner.TokenStart() << "\n";
  }
  std::cout << sql::ErrorClassName(scanner.Status()) << "\n";
  for (int clause = 0; clause < sql::CSQLScanner::kClauseCount; ++clause) {
    std::cout << '[' << scanner.ClauseText(static_cast<sql::CSQLScanner::Clause>(clause)) << "]\n";
  }
}

// Per table of the folder's TSV files, in name order: its name and row count
// (TAB-separated), then one line per field in its header form after a TAB. A
// bad file is named on stderr with its fault (exit code 1).
void SqlTables(const Args& args) {
  NeedArgs(args, 1);
  sql::CSQLTableSet tables;
  std::string error;
  if (!sql::LoadTsvFolder(tables, args[0], &error)) {
    std::cerr << error << "\n";
    throw ExitCode(1);
  }
  for (size_t i = 0; i < tables.TableCount(); ++i) {
    const auto& table = static_cast<const sql::CMemoryTable&>(*tables.Table(i));
    std::cout << table.Name << '\t' << table.RowCount() << "\n";
    for (const auto& field : table.Fields) std::cout << '\t' << sql::TsvFieldHeader(*field) << "\n";
  }
}

// A value cell of a WITH condition as text: the number, or its text.
std::string CellText(const sql::TSqlValueCell& cell, int32_t type) {
  if (type == sql::kTypeString) return '"' + Zantor::WideToUtf8(cell.text) + '"';
  if (type == sql::kTypeFloat || type == sql::kTypeDouble) return std::to_string(cell.AsDouble());
  return std::to_string(cell.number);
}

std::string ConditionText(const sql::CFieldCondition& condition) {
  std::string text = std::to_string(condition.kind) + '\t' + condition.table->Name + '.' + condition.field->Name;
  const int32_t type = condition.value_type;
  if (condition.kind >= sql::kCondEqual && condition.kind <= sql::kCondLess) text += '\t' + CellText(condition.value, type);
  if (condition.kind >= sql::kCondBetween && condition.kind <= 15) {
    text += '\t' + CellText(condition.lower, type) + '\t' + CellText(condition.upper, type);
  }
  for (const auto& single : condition.singles) text += '\t' + CellText(single, type);
  for (const auto& [from, to] : condition.ranges) text += '\t' + CellText(from, type) + " TO " + CellText(to, type);
  return text;
}

std::string OperandText(const sql::CStackInstruction& instruction) {
  if (instruction.OpCode == sql::kOpPush) return std::to_string(instruction.Operand);
  if (instruction.OpCode == sql::kOpExist || instruction.OpCode == sql::kOpValue) {
    return '"' + Zantor::WideToUtf8(instruction.Text) + '"';
  }
  if (instruction.OpCode != sql::kOpPushC) return "";
  if (instruction.ValueType == sql::kTypeString) return '"' + Zantor::WideToUtf8(instruction.Text) + '"';
  if (instruction.ValueType == sql::kTypeDouble) {
    return instruction.Text.empty() ? std::to_string(std::bit_cast<double>(instruction.Operand))
                                    : Zantor::WideToUtf8(instruction.Text);
  }
  return std::to_string(instruction.Operand);
}

// A result value: "\\N" when absent, else its value as the evaluator reads it.
std::string ValueText(const sql::CResultColumn& column) {
  const uint8_t* data = column.Buffer->FieldData(column.FieldIndex);
  if (data == nullptr) return "\\N";
  if (column.Type == sql::kTypeString) {
    uint16_t count;
    std::memcpy(&count, data, sizeof(count));
    std::u16string text(count, u'\0');
    std::memcpy(text.data(), data + sizeof(count), count * sizeof(char16_t));
    return Zantor::WideToUtf8(text);
  }
  if (column.Type == sql::kTypeDateTime) return std::to_string(sql::CDateTimeFieldDef::FileTime(data, true));
  const sql::CStackItem item(data, column.Type);
  switch (item.Type) {
    case sql::kTypeBool:
      return item.BoolValue() ? "1" : "0";
    case sql::kTypeDouble:
      return std::to_string(item.DoubleValue());
    case sql::kTypeVector: {
      std::string text;
      for (uint32_t i = 0; i < item.VectorCount(); ++i) text += (i ? ";" : "") + std::to_string(item.VectorElement(i));
      return text;
    }
    default:
      return std::to_string(item.Int64Value());
  }
}

// Compiles a statement against the folder's tables. Lines (TAB-separated):
//   outcome CLASS POSITION EXPECTED-TOKEN ERROR-TEXT
//   instr NUMBER OPCODE TYPE OPERAND TARGET GMT TYPENAME   (TYPE "-" for none; the
//     operand of exist and value is the XML path)
//   column TABLE.FIELD TYPE
//   cursor TABLE, then "condition KIND TABLE.FIELD VALUES..." per condition
//   row VALUE...    (the rows of the search, when the statement compiled)
void SqlCompile(const Args& args) {
  NeedArgs(args, 2);
  sql::CSQLTableSet tables;
  std::string error;
  if (!sql::LoadTsvFolder(tables, args[0], &error)) {
    std::cerr << error << "\n";
    throw ExitCode(1);
  }
  const sql::CSQLLanguage language;
  sql::CSQLStatement statement(&tables);
  const bool compiled = statement.Compile(language, args[1].c_str());
  std::cout << "outcome\t" << sql::ErrorClassName(statement.ErrorClass) << '\t' << statement.ErrorPosition << '\t'
            << sql::TokenDisplayName(statement.ExpectedToken) << '\t'
            << sql::FormatParserError(statement.ErrorClass, statement.ErrorPosition, statement.ExpectedToken) << "\n";
  for (const auto& instruction : statement.Program.Instructions) {
    std::cout << "instr\t" << instruction->Number << '\t' << sql::OpCodeName(instruction->OpCode) << '\t'
              << (instruction->ValueType == 0 ? "-" : sql::ValueTypeName(instruction->ValueType)) << '\t'
              << OperandText(*instruction) << '\t' << instruction->Target << '\t' << (instruction->Gmt ? 1 : 0)
              << '\t' << Zantor::WideToUtf8(instruction->TypeName) << "\n";
  }
  const sql::CSelectAnalysis& analysis = statement.Analysis;
  for (size_t i = 0; i < analysis.ResultColumnCount(); ++i) {
    const sql::CResultColumn& column = *analysis.ResultColumns()[i];
    std::cout << "column\t" << column.TableName << '.' << column.FieldName << '\t' << sql::ValueTypeName(column.Type)
              << "\n";
  }
  for (const auto& cursor : analysis.Cursors) {
    std::cout << "cursor\t" << cursor->Table->Name << "\n";
    for (const auto& condition : cursor->Conditions) std::cout << "condition\t" << ConditionText(condition) << "\n";
  }
  if (!compiled) return;
  for (const auto& cursor : analysis.Cursors) cursor->Reset(false);
  for (;;) {
    sql::TSqlError search_error;
    sql::CResultColumn* const* columns = statement.Seek(false, false, false, search_error);
    if (search_error.error_class != sql::kErrNoErr) {
      std::cout << "search\t" << sql::ErrorClassName(search_error.error_class) << "\n";
      return;
    }
    if (columns == nullptr) return;
    std::cout << "row";
    for (; *columns != nullptr; ++columns) std::cout << '\t' << ValueText(**columns);
    std::cout << "\n";
  }
}

const Command kCommands[] = {
    {"sql-tokens", "<text>", SqlTokens},
    {"sql-tables", "<folder>", SqlTables},
    {"sql-compile", "<folder> <text>", SqlCompile},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
