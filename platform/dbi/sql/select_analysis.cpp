#include "platform/dbi/sql/select_analysis.h"

#include <algorithm>

#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

namespace {

// A field is entered once; a later entry leaves the first value.
void AddEntry(CFieldList& list, CFieldDef* field, int32_t value) {
  const bool present =
      std::any_of(list.begin(), list.end(), [field](const CFieldEntry& entry) { return entry.Field == field; });
  if (!present) list.push_back({field, value});
}

}  // namespace

CTableCursor* CSelectAnalysis::CursorOf(const CTableDef* table) const {
  for (const auto& cursor : Cursors) {
    if (cursor->Table == table) return cursor.get();
  }
  return nullptr;
}

bool CSelectAnalysis::AddTable(std::string_view table_name) {
  CTableDef* table = Catalog->FindTable(table_name);
  if (table == nullptr) return false;
  if (CursorOf(table) == nullptr) Cursors.push_back(std::make_unique<CTableCursor>(table));
  ++Revision;
  return true;
}

bool CSelectAnalysis::AddSelectItem(std::optional<std::string_view> table_name, std::string_view field_name) {
  const bool known = table_name ? Catalog->FindField(*table_name, field_name) != nullptr
                                : Catalog->AnyTableHasField(field_name);
  if (!known) return false;
  CSelectItem item;
  if (table_name) item.Table = std::string(*table_name);
  item.Field = std::string(field_name);
  SelectItems.push_back(std::move(item));
  return true;
}

bool CSelectAnalysis::AddAllFieldsItem(std::string_view table_name) {
  if (Catalog->FindTable(table_name) == nullptr) return false;
  CSelectItem item;
  item.Table = std::string(table_name);
  item.AllFields = true;
  SelectItems.push_back(std::move(item));
  return true;
}

bool CSelectAnalysis::ResolveField(std::optional<std::string_view> table_name, std::string_view field_name,
                                   int32_t value, int32_t list_kind, uint32_t* field_id, int32_t* type) {
  if (field_name.empty()) return false;
  const std::string upper_table = table_name ? UpperName(*table_name) : std::string();
  CFieldDef* found = nullptr;
  for (const auto& cursor : Cursors) {
    if (table_name && cursor->Table->Name != upper_table) continue;
    if (CFieldDef* field = cursor->Table->FindField(field_name)) found = field;
  }
  if (found == nullptr) return false;
  *field_id = static_cast<uint32_t>(found->Id);
  *type = found->Type;
  ++Revision;
  switch (list_kind) {
    case kWhereList:
      AddEntry(WhereFields, found, 1);
      break;
    case kOrderList:
      AddEntry(OrderFields, found, value);
      break;
    case kSelectList:
      AddEntry(SelectFields, found, 1);
      break;
    default:
      break;
  }
  return true;
}

bool CSelectAnalysis::BuildResultColumns() {
  uint32_t field_id;
  int32_t type;
  if (SelectAll) {
    for (const auto& cursor : Cursors) {
      const size_t count = ClipCount(cursor->Table->FieldCount());
      for (size_t i = 0; i < count; ++i) {
        CFieldDef* field = cursor->Table->Fields[i].get();
        if (!field->Hidden) AddEntry(SelectFields, field, 1);
      }
    }
  } else {
    for (const CSelectItem& item : SelectItems) {
      if (!item.AllFields) {
        if (!ResolveField(item.Table, item.Field.value_or(""), 1, kSelectList, &field_id, &type)) return false;
        continue;
      }
      const CTableDef* table = Catalog->FindTable(item.Table.value_or(""));
      if (table == nullptr) return false;
      const size_t count = ClipCount(table->FieldCount());
      for (size_t i = 0; i < count; ++i) {
        const CFieldDef& field = *table->Fields[i];
        if (!field.Hidden && !ResolveField(table->Name, field.Name, 1, kSelectList, &field_id, &type)) return false;
      }
    }
  }
  ++Revision;
  result_columns_.clear();
  result_array_.assign(1, nullptr);
  for (const CFieldEntry& entry : SelectFields) {
    const CFieldDef& field = *entry.Field;
    CTableCursor* cursor = nullptr;
    for (const auto& candidate : Cursors) {
      if (candidate->Table->Index == field.Table->Index) {
        cursor = candidate.get();
        break;
      }
    }
    if (cursor == nullptr) return false;
    auto column = std::make_unique<CResultColumn>();
    column->Buffer = &cursor->RecordBuffer;
    column->TableName = cursor->Table->Name.c_str();
    column->FieldName = field.Name.c_str();
    column->FieldIndex = field.Index;
    column->FieldId = static_cast<uint32_t>(field.Id);
    column->TableIndex = cursor->Table->Index;
    column->Type = field.Type;
    column->MaxLength = field.MaxLength;
    column->NonKey = field.NonKey;
    column->IsXml = field.IsXml;
    result_array_.insert(result_array_.end() - 1, column.get());
    result_columns_.push_back(std::move(column));
  }
  return true;
}

bool CSelectAnalysis::AddJoin(CFieldDef* key_field, CFieldDef* joined_field, int32_t kind,
                              std::string_view join_table_name) {
  CTableCursor* located = CursorOf(key_field->Table);
  CTableCursor* driving = CursorOf(joined_field->Table);
  if (located == nullptr || driving == nullptr) return false;
  for (const auto& join : Joins) {
    if ((join->Located == located && join->Driving == driving) ||
        (join->Located == driving && join->Driving == located)) {
      return false;
    }
  }
  auto join = std::make_unique<CJoinDescriptor>();
  join->Located = located;
  join->KeyField = key_field;
  join->Driving = driving;
  join->JoinedField = joined_field;
  join->Kind = kind;
  join->Named = driving->Table->Name == UpperName(join_table_name) ? driving : located;
  Joins.push_back(std::move(join));
  ++Revision;
  return true;
}

CFieldCondition& CSelectAnalysis::NewCondition() {
  Conditions.push_back(std::make_unique<CFieldCondition>());
  return *Conditions.back();
}

CTableCursor* CSelectAnalysis::CursorAt(size_t position) const {
  return position < Cursors.size() ? Cursors[position].get() : nullptr;
}

void CSelectAnalysis::DistributeConditions() {
  ++Revision;
  for (const auto& cursor : Cursors) {
    for (const auto& condition : Conditions) {
      const CFieldDef* field = condition->field;
      if (field != nullptr && field->Table == cursor->Table && field->NonKey != 0x7FFFFFFF) {
        cursor->Conditions.push_back(*condition);
      }
    }
    std::stable_sort(cursor->Conditions.begin(), cursor->Conditions.end(),
                     [](const CFieldCondition& a, const CFieldCondition& b) {
                       return a.field->NonKey < b.field->NonKey;
                     });
  }
}

void CSelectAnalysis::Reset() {
  ++Revision;
  Optimise = true;
  SelectAll = false;
  SelectFields.clear();
  WhereFields.clear();
  OrderFields.clear();
  SelectItems.clear();
  result_columns_.clear();
  result_array_.assign(1, nullptr);
  Joins.clear();
  Conditions.clear();
  Cursors.clear();
}

bool CSelectAnalysis::FieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const {
  for (const auto& cursor : Cursors) {
    if (cursor->GetFieldValue(field_id, address, no_row)) return true;
  }
  return false;
}

}  // namespace Zantor::Sql
