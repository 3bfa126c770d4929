#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/testing/memory_table.h"

// A catalogue with the six backup tables (memory tables without rows), and
// WITH conditions compiled by the engine's parser against them.
class BackupCatalog {
 public:
  explicit BackupCatalog(bool card = false) {
    const auto schemas = BackupTableSchemas();
    const auto routines = BackupRegisterRoutines(card);
    for (size_t id = 0; id < schemas.size(); ++id) {
      routines[id](catalog, new Zantor::Sql::CMemoryTable(schemas[id].name));
    }
  }

  // The first condition of "SELECT * FROM <table> WITH <text>"; a text that
  // does not compile fails the test.
  Zantor::Sql::CFieldCondition Condition(const std::string& table, const std::string& text) {
    Zantor::Sql::CSQLStatement statement(&catalog.Tables());
    const std::string source = "SELECT * FROM " + table + " WITH " + text;
    statement.Compile(catalog.Language(), source.c_str());
    EXPECT_EQ(statement.ErrorClass, Zantor::Sql::kErrNoErr) << source;
    if (statement.Analysis.Conditions.empty()) return {};
    return *statement.Analysis.Conditions.front();
  }

  Zantor::Sql::CSQLCatalog catalog{u"backup"};
};

// One condition text and whether a summary can match it.
struct CanMatchCase {
  const char* condition;
  bool can_match;
};

// A record's stored bytes.
template <typename Record>
std::vector<uint8_t> RecordBytes(const Record& record) {
  std::vector<uint8_t> bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

// Stored IDs and times of records.
inline TDbeInt48 StoredId(uint64_t value) {
  return TDbeInt48::FromBits(value);
}

inline TStoredDateTime StoredTime(uint64_t milliseconds, int16_t bias) {
  TStoredDateTime t;
  t.Low = uint32_t(milliseconds);
  t.High = uint16_t(milliseconds >> 32);
  t.Bias = bias;
  return t;
}

// Bytes that differ from their neighbours, for payloads.
inline std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7 + 3);
  return data;
}

constexpr uint64_t kMiB = 1024 * 1024;
