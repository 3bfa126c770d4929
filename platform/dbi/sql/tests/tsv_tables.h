#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/testing/tsv_table.h"

namespace Zantor::Sql {

// A table from TSV text (header line, rows), registered with `tables`.
inline CMemoryTable* AddTsvTable(CSQLTableSet& tables, std::string_view name, std::string_view text) {
  TTsvTable table;
  std::string error;
  EXPECT_TRUE(ParseTsvTable(text, &table, &error)) << error;
  return RegisterTsvTable(tables, name, std::move(table));
}

inline std::string FixturePath(const std::string& file) {
  return std::string(SQL_FIXTURE_DIR) + "/" + file;
}

}  // namespace Zantor::Sql
