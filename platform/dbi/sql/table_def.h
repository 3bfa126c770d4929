#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbi/sql/field_condition.h"
#include "platform/dbi/sql/field_def.h"

// A table the engine can query: its field definitions and the operations the
// row search calls.

namespace Zantor::Sql {

class CTableCursor;

class CTableDef {
 public:
  // Index stays -1 until the table set registers the table.
  explicit CTableDef(std::string_view name);
  CTableDef(const CTableDef&) = delete;
  CTableDef& operator=(const CTableDef&) = delete;
  virtual ~CTableDef();

  // Mode 0 re-reads the record at the cursor's record id, 1 moves to the next
  // record (from -1 the first), 2 to the prior one (from -2 the last); off an
  // end the record id becomes -2 or -1 and there is no row.
  virtual bool Move(CTableCursor& cursor, int32_t mode) = 0;
  // Positions the cursor on the record with the given primary key value.
  virtual bool Locate(CTableCursor& cursor, const uint8_t* key) = 0;
  virtual int32_t Reserved() { return 0; }
  // The conditions handed to the table; no table keeps a filter.
  virtual void* FilterHook(const std::vector<CFieldCondition>&) { return nullptr; }

  // By upper-cased name, or null.
  CFieldDef* FindField(std::string_view name) const;
  size_t FieldCount() const { return Fields.size(); }
  // Takes ownership; the table set sets the field's index and id first.
  void AddField(CFieldDef* field);

  std::vector<std::unique_ptr<CFieldDef>> Fields;
  std::map<std::string, CFieldDef*> FieldMap;
  std::string Name;
  int32_t Index = -1;
};

}  // namespace Zantor::Sql
