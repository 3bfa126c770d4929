// A query text compiled against three small tables: the compilation ends with
// a known error class and an error position inside the text (Syntax for
// expressions nested beyond the limit), a compiled
// statement leaves the compile-time stack empty with every short-circuit
// target pointing forward to an AND or OR, and its row search ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

void AddTable(sql::CSQLTableSet& tables, const char* name, const char* text) {
  sql::TTsvTable table;
  std::string error;
  if (!sql::ParseTsvTable(text, &table, &error)) abort();
  sql::RegisterTsvTable(tables, name, std::move(table));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sql::CSQLLanguage language;
  sql::CSQLTableSet tables;
  AddTable(tables, "T", "ID:INT64:key\tF:INT32\tG:UINT8\tS:STRING:xml\tTIME:DATETIME\tV:VECTOR\tB:BOOL\tD:DOUBLE\n"
                        "1\t5\t2\ta\t13354106400000/-60\t1;2\t1\t0.5\n2\t\\N\t30\t\\N\t\\N\t\\N\t0\t-1\n");
  AddTable(tables, "U", "UID:INT64:key\tTID:INT64\tX:INT64\tN:STRING\n7\t1\t3\tx\n8\t2\t4\ty\n");
  AddTable(tables, "W", "WID:UINT16:key\tX:INT64\n1\t1\n");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t length = std::char_traits<char>::length(text.c_str());
  sql::CSQLStatement statement(&tables);
  const bool compiled = statement.Compile(language, text.c_str());
  const int32_t error_class = statement.ErrorClass;
  if (error_class < sql::kErrCritical || error_class > sql::kErrNoErr || error_class == sql::kErrStopExec) abort();
  if (compiled != (error_class == sql::kErrNoErr)) abort();
  if (length != 0 && statement.ErrorPosition >= length) abort();
  // Nesting beyond the limit is a syntax error, never a deeper walk.
  if (statement.ExpectedToken == sql::kTokNestingLimit && error_class != sql::kErrSyntax) abort();
  if (!compiled) return 0;
  if (!statement.Stack.empty()) abort();
  const auto& instructions = statement.Program.Instructions;
  for (size_t i = 0; i < instructions.size(); ++i) {
    const int32_t target = instructions[i]->Target;
    if (target == -1) continue;
    if (target <= static_cast<int32_t>(i) || static_cast<size_t>(target) >= instructions.size()) abort();
    const int32_t opcode = instructions[static_cast<size_t>(target)]->OpCode;
    if (opcode != sql::kOpAnd && opcode != sql::kOpOr) abort();
  }
  for (const auto& cursor : statement.Analysis.Cursors) cursor->Reset(false);
  for (int rows = 0; rows <= 16; ++rows) {
    sql::TSqlError error;
    if (statement.Seek(false, false, false, error) == nullptr) return 0;
  }
  abort();  // at most 2 x 2 x 1 rows
}
