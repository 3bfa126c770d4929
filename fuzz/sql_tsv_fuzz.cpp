// A TSV test table read from any bytes: the reader refuses it with a line
// number or loads it whole, every loaded row has one cell per field, the
// record buffer holds exactly the present cells, and a scan of the table
// through a statement visits every row once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/testing/tsv_table.h"

namespace sql = Zantor::Sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sql::TTsvTable parsed;
  std::string error;
  if (!sql::ParseTsvTable(text, &parsed, &error)) {
    if (error.rfind("line ", 0) != 0 && error != "no header line") abort();
    return 0;
  }
  if (parsed.fields.empty() || parsed.fields.size() > 65535) abort();
  for (const auto& row : parsed.rows) {
    if (row.size() != parsed.fields.size()) abort();
  }
  sql::CSQLTableSet tables;
  sql::CMemoryTable* table = sql::RegisterTsvTable(tables, "T", parsed);
  if (table->FieldCount() != parsed.fields.size() || table->RowCount() != parsed.rows.size()) abort();
  sql::CTableRecordBuffer buffer(table);
  for (size_t r = 0; r < parsed.rows.size(); ++r) {
    table->LoadRow(r, buffer);
    for (size_t f = 0; f < parsed.fields.size(); ++f) {
      if ((buffer.FieldData(static_cast<int32_t>(f)) != nullptr) != parsed.rows[r][f].present) abort();
    }
  }
  sql::CSQLStatement statement(&tables);
  if (!statement.Analysis.AddTable("T")) abort();
  sql::CTableCursor& cursor = *statement.Analysis.CursorAt(0);
  size_t rows = 0;
  bool found = true;
  while (found) {
    if (!table->Move(1, cursor.RecordId, found, statement, cursor)) abort();
    if (found) ++rows;
  }
  if (rows != parsed.rows.size() || cursor.RecordId != sql::kAfterLast) abort();
  return 0;
}
