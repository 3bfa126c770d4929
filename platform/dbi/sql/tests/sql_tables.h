#pragma once

#include <string_view>

#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"

namespace Zantor::Sql {

// A table for the tests: the row search is not needed here.
class TestTable : public CTableDef {
 public:
  explicit TestTable(std::string_view name) : CTableDef(name) {}
  bool Move(int32_t, int64_t&, bool&, CSQLStatement&, CTableCursor&) override { return false; }
  bool Locate(const int64_t*, bool&, int64_t&, bool, CSQLStatement&, CTableCursor&) override { return false; }
};

}  // namespace Zantor::Sql
