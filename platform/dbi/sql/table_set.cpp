#include "platform/dbi/sql/table_set.h"

#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

CTableDef* CSQLTableSet::RegisterTable(CTableDef* table) {
  table->Index = static_cast<int32_t>(ClipCount(tables_.size()));
  tables_.emplace_back(table);
  names_[table->Name] = table;
  return table;
}

CFieldDef* CSQLTableSet::RegisterField(CFieldDef* field) {
  CTableDef* table = field->Table;
  field->Index = static_cast<int32_t>(ClipCount(table->FieldCount()));
  field->Id = static_cast<int32_t>(static_cast<uint32_t>(table->Index) << 16 | static_cast<uint32_t>(field->Index));
  table->AddField(field);
  return field;
}

void CSQLTableSet::ClearTables() noexcept {
  names_.clear();
  tables_.clear();
}

CTableDef* CSQLTableSet::FindTable(std::string_view name) const {
  const auto found = names_.find(UpperName(name));
  return found == names_.end() ? nullptr : found->second;
}

CFieldDef* CSQLTableSet::FindField(std::string_view table_name, std::string_view field_name) const {
  const CTableDef* table = FindTable(table_name);
  return table == nullptr ? nullptr : table->FindField(field_name);
}

bool CSQLTableSet::AnyTableHasField(std::string_view field_name) const {
  const std::string upper = UpperName(field_name);
  for (const auto& table : tables_) {
    if (table->FieldMap.count(upper) != 0) return true;
  }
  return false;
}

bool CSQLTableSet::FieldNames(uint32_t field_id, std::string* table_name, std::string* field_name) const {
  const uint32_t table_index = field_id >> 16;
  const uint32_t field_index = field_id & 0xFFFF;
  if (table_index >= tables_.size()) return false;
  const CTableDef& table = *tables_[table_index];
  if (table.Index != static_cast<int32_t>(table_index) || field_index >= table.FieldCount()) return false;
  *table_name = table.Name;
  *field_name = table.Fields[field_index]->Name;
  return true;
}

}  // namespace Zantor::Sql
