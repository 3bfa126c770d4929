#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/testing/memory_table.h"

// Test tables as typed TSV files. The first line names the fields, one cell
// each, NAME:TYPE[:key][:hidden][:xml][:max=N]:
//   TYPE  BOOL (0 or 1), UINT8, UINT16, UINT32, INT32, INT64 (decimal),
//         DOUBLE, STRING (UTF-8; \\ \t \n \r escaped), DATETIME ("UTCMS/BIAS":
//         UTC milliseconds since 1601 below 2^48, bias in minutes),
//         VECTOR ("1;2;3", empty for none)
//   key   the primary key (one field, of an integer type)
//   xml   and max=N (1 to 65535) only on STRING
// Every further non-empty line is a row with one cell per field; "\N" is an
// absent value. Lines end with LF (a CR before it is dropped). The table is
// named after the file without ".tsv".

namespace Zantor::Sql {

class CFieldDef;
class CSQLTableSet;

struct TTsvField {
  std::string name;
  int32_t type = 0;
  bool key = false;
  bool hidden = false;
  bool xml = false;
  int32_t max_length = 0;
};

struct TTsvTable {
  std::vector<TTsvField> fields;
  std::vector<std::vector<CMemoryCell>> rows;
};

// False with the line number and the fault in `error`.
bool ParseTsvTable(std::string_view text, TTsvTable* table, std::string* error);
// Registers the table, its fields and rows with `tables`.
CMemoryTable* RegisterTsvTable(CSQLTableSet& tables, std::string_view name, TTsvTable table);
// Reads and registers one file; null with "<path>: <fault>" in `error`.
CMemoryTable* LoadTsvTable(CSQLTableSet& tables, const std::string& path, std::string* error);
// Every "*.tsv" of a folder in name order; false at the first bad file.
bool LoadTsvFolder(CSQLTableSet& tables, const std::string& folder, std::string* error);
// A field in its header form.
std::string TsvFieldHeader(const CFieldDef& field);
// One row line of the table's fields (TAB-separated cells); false with the fault.
bool ParseTsvRow(const CTableDef& table, std::string_view line, std::vector<CMemoryCell>* row, std::string* error);
// A stored value (null: absent) as its TSV cell; doubles with 17 digits.
std::string TsvValueText(const uint8_t* data, int32_t type);

}  // namespace Zantor::Sql
