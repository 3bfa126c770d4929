#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/stack_program.h"
#include "platform/dbi/sql/table_cursor.h"

// What a SELECT statement asks for: its FROM tables (one cursor each, in
// search order once the joins are ordered), the joins, the WITH conditions,
// the field lists and the select items, and the result columns.

namespace Zantor::Sql {

class CFieldDef;
class CSQLTableSet;
class CTableRecordBuffer;

enum TJoinKind : int32_t { kJoinInner = 0, kJoinLeft = 1, kJoinRight = 2 };

// The located side is positioned by its key; the driving side supplies the
// key value from its joined field.
struct CJoinDescriptor {
  CTableCursor* Located = nullptr;
  CFieldDef* KeyField = nullptr;
  CTableCursor* Driving = nullptr;
  CFieldDef* JoinedField = nullptr;
  int32_t Kind = kJoinInner;
  CTableCursor* Named = nullptr;  // the side whose table was named after JOIN
};

// One field of the result, read from its cursor's own record buffer.
struct CResultColumn {
  CTableRecordBuffer* Buffer = nullptr;
  const char* TableName = nullptr;
  const char* FieldName = nullptr;
  int32_t FieldIndex = 0;
  uint32_t FieldId = 0;
  int32_t TableIndex = 0;
  int32_t Type = 0;
  int32_t MaxLength = 0;
  int32_t NonKey = 0;
  int32_t IsXml = 0;
};

struct CFieldEntry {
  CFieldDef* Field;
  int32_t Value;  // 1, or the ascending flag of an order field
};
using CFieldList = std::vector<CFieldEntry>;

// A select item as written: table.field, field, or table.* (all fields).
struct CSelectItem {
  std::optional<std::string> Table;
  std::optional<std::string> Field;
  bool AllFields = false;
};

enum TFieldListKind : int32_t { kWhereList = 0, kOrderList = 1, kSelectList = 2 };

class CSelectAnalysis : public CFieldSource {
 public:
  explicit CSelectAnalysis(CSQLTableSet* catalog) : Catalog(catalog) {}
  CSelectAnalysis(const CSelectAnalysis&) = delete;
  CSelectAnalysis& operator=(const CSelectAnalysis&) = delete;
  virtual ~CSelectAnalysis() = default;

  // False for a table the catalogue lacks; a table already in the list keeps
  // its one cursor.
  bool AddTable(std::string_view table_name);
  // Checked against the catalogue (the select list comes before the FROM list).
  bool AddSelectItem(std::optional<std::string_view> table_name, std::string_view field_name);
  // table.*: false for a table the catalogue lacks.
  bool AddAllFieldsItem(std::string_view table_name);
  // The field in the last cursor whose table has it (and has the given name),
  // entered in the list of `list_kind` with `value`.
  bool ResolveField(std::optional<std::string_view> table_name, std::string_view field_name, int32_t value,
                    int32_t list_kind, uint32_t* field_id, int32_t* type);
  // The select fields and one column per field; false for a select item that
  // the FROM tables do not provide.
  bool BuildResultColumns();
  // False for a second join between the same two tables.
  bool AddJoin(CFieldDef* key_field, CFieldDef* joined_field, int32_t kind, std::string_view join_table_name);
  // Cursors in an order in which every table located through a join with a
  // non-key joined field follows its driving table. False with InvalJoin in
  // `error_class` for a cycle; the cursors then stay as they are.
  bool OrderJoins(int32_t& error_class);
  CFieldCondition& NewCondition();
  // The cursor at a position of the search order, or null past the end.
  CTableCursor* CursorAt(size_t position) const;
  // Copies of the WITH conditions on the tables' searchable fields into each
  // cursor's list, primary-key conditions first.
  void DistributeConditions();
  void Reset();

  // The first cursor in search order that answers for the field.
  bool FieldValue(uint32_t field_id, const uint8_t** address, bool* no_row) const override;
  // Null-terminated.
  CResultColumn* const* ResultColumns() const { return result_array_.data(); }
  size_t ResultColumnCount() const { return result_columns_.size(); }

  std::vector<std::unique_ptr<CTableCursor>> Cursors;
  std::vector<std::unique_ptr<CJoinDescriptor>> Joins;
  std::vector<std::unique_ptr<CFieldCondition>> Conditions;
  CFieldList SelectFields;
  CFieldList WhereFields;
  CFieldList OrderFields;
  std::vector<CSelectItem> SelectItems;
  bool SelectAll = false;
  CSQLTableSet* Catalog;
  bool Optimise = true;
  // Counts the changes of the cursors, the joins and the field lists.
  uint64_t Revision = 0;

 private:
  CTableCursor* CursorOf(const CTableDef* table) const;

  std::vector<std::unique_ptr<CResultColumn>> result_columns_;
  std::vector<CResultColumn*> result_array_{nullptr};
};

}  // namespace Zantor::Sql
