#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/table_def.h"

// The registered tables of a catalogue, in registration order, with their
// indexes and packed field ids (table index << 16 | field index).

namespace Zantor::Sql {

class CSQLTableSet {
 public:
  CSQLTableSet() = default;
  CSQLTableSet(const CSQLTableSet&) = delete;
  CSQLTableSet& operator=(const CSQLTableSet&) = delete;
  ~CSQLTableSet() { ClearTables(); }

  // Takes ownership; index = tables already registered (at most 65535).
  CTableDef* RegisterTable(CTableDef* table);
  // Appends to the field's own table, which owns it from then on.
  CFieldDef* RegisterField(CFieldDef* field);
  void ClearTables() noexcept;

  CTableDef* FindTable(std::string_view name) const;
  CFieldDef* FindField(std::string_view table_name, std::string_view field_name) const;
  bool AnyTableHasField(std::string_view field_name) const;
  // The names of a packed field id; false when it names no registered field.
  bool FieldNames(uint32_t field_id, std::string* table_name, std::string* field_name) const;

  size_t TableCount() const { return tables_.size(); }
  CTableDef* Table(size_t index) const { return tables_[index].get(); }

 private:
  std::vector<std::unique_ptr<CTableDef>> tables_;
  std::map<std::string, CTableDef*> names_;
};

}  // namespace Zantor::Sql
