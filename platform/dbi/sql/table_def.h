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
class CSQLStatement;

class CTableDef {
 public:
  // Index stays -1 until the table set registers the table.
  explicit CTableDef(std::string_view name);
  CTableDef(const CTableDef&) = delete;
  CTableDef& operator=(const CTableDef&) = delete;
  virtual ~CTableDef();

  // Mode 0 re-reads the record at `record_id`, 1 moves to the next record
  // (from -1 the first), 2 to the prior one (from -2 the last); off an end
  // `record_id` becomes -2 or -1 and nothing is found. Only a record that passes
  // the statement's record test is found; it is loaded into the cursor's
  // buffer. False when a read failed or the search was aborted.
  virtual bool Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement,
                    CTableCursor& cursor) = 0;
  // The record whose primary key equals `*key` when it passes the record test.
  // Where no record has the key (or none is given), with `outer` a record with
  // every field absent when that passes.
  // False when a read failed or the search was aborted.
  virtual bool Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, CSQLStatement& statement,
                      CTableCursor& cursor) = 0;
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
