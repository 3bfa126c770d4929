#include "platform/dbi/sql/statement_search.h"

#include <cstring>

#include "platform/dbi/sql/bound_program.h"
#include "platform/dbi/sql/evaluator.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"

namespace Zantor::Sql {

namespace {

// Puts a cursor's current row back after a candidate was tested in its place.
class CandidateRow {
 public:
  CandidateRow(CTableCursor& cursor, CTableRecordBuffer& candidate)
      : cursor_(cursor), has_row_(cursor.HasRow), active_(cursor.ActiveBuffer) {
    cursor.HasRow = true;
    cursor.ActiveBuffer = &candidate;
  }
  CandidateRow(const CandidateRow&) = delete;
  CandidateRow& operator=(const CandidateRow&) = delete;
  ~CandidateRow() {
    cursor_.HasRow = has_row_;
    cursor_.ActiveBuffer = active_;
  }

 private:
  CTableCursor& cursor_;
  bool has_row_;
  CTableRecordBuffer* active_;
};

// The 64-bit value of a join field in a cursor's own record, if present.
bool JoinValue(const CTableCursor& cursor, const CFieldDef& field, int64_t* value) {
  const uint8_t* data = cursor.RecordBuffer.FieldData(field.Index);
  if (data == nullptr) return false;
  std::memcpy(value, data, sizeof(*value));
  return true;
}

void Want(CTableCursor& cursor, const CFieldDef* field) {
  if (field != nullptr && field->Table == cursor.Table && field->Index >= 0 &&
      static_cast<size_t>(field->Index) < cursor.WantedFields.size()) {
    cursor.WantedFields[static_cast<size_t>(field->Index)] = 1;
  }
}

}  // namespace

CSQLStatement::CSQLStatement(CSQLTableSet* catalog) : Catalog(catalog), Analysis(catalog), Program(Stack, &Analysis) {}

CSQLStatement::~CSQLStatement() = default;

bool CSQLStatement::Aborted() const {
  return Session != nullptr && Session->Aborted();
}

void CSQLStatement::PrepareRun() {
  bound_ = CBoundProgram::Bind(Program, Analysis);
  for (const auto& cursor : Analysis.Cursors) {
    cursor->LocatedBy.clear();
    for (const auto& join : Analysis.Joins) {
      if (join->Located == cursor.get()) cursor->LocatedBy.push_back(join.get());
    }
    cursor->WantedFields.assign(cursor->Table->FieldCount(), 0);
    for (const CFieldList* list : {&Analysis.SelectFields, &Analysis.WhereFields, &Analysis.OrderFields}) {
      for (const CFieldEntry& entry : *list) Want(*cursor, entry.Field);
    }
    for (const CFieldCondition& condition : cursor->Conditions) Want(*cursor, condition.field);
    for (const auto& condition : Analysis.Conditions) Want(*cursor, condition->field);
    for (const auto& join : Analysis.Joins) {
      Want(*cursor, join->KeyField);
      Want(*cursor, join->JoinedField);
    }
    for (const auto& instruction : Program.Instructions) {
      if (instruction->OpCode != kOpPush) continue;
      const auto field_id = static_cast<uint32_t>(instruction->Operand);
      const size_t field_index = field_id & 0xFFFF;
      if (static_cast<int32_t>(field_id >> 16) == cursor->Table->Index && field_index < cursor->WantedFields.size()) {
        cursor->WantedFields[field_index] = 1;
      }
    }
  }
  run_prepared_ = true;
  program_revision_ = Program.Revision;
  analysis_revision_ = Analysis.Revision;
  program_source_ = Program.Source;
}

bool CSQLStatement::Evaluate(int32_t& status) {
  if (!RunPrepared()) PrepareRun();
  if (bound_) return bound_->Run(status);
  TSqlError error;
  const bool accepted = ExecuteStackProgram(Program, error);
  status = error.error_class;
  return accepted;
}

bool CSQLStatement::TestRecord(CTableCursor& cursor, CTableRecordBuffer& candidate, uint64_t holding) {
  const std::vector<CFieldCondition>& conditions = cursor.Conditions;
  const size_t count = conditions.size();
  const bool all_hold = count < 64 && holding == (uint64_t{1} << count) - 1;
  for (size_t i = 0; i < count && !all_hold; ++i) {
    if (i < 64 && (holding >> i & 1) != 0) continue;
    if (!MatchesCondition(candidate, conditions[i])) return false;
  }
  if (Program.Instructions.empty()) return true;
  const CandidateRow row(cursor, candidate);
  int32_t status = kErrNoErr;
  const bool accepted = Evaluate(status);
  EvalError = status;
  return accepted;
}

CResultColumn* const* CSQLStatement::Seek(bool backward, bool exact, bool relative, TSqlError& error) {
  RowFound = false;
  EvalError = kErrNoErr;
  if (!RunPrepared()) PrepareRun();
  if (!Aborted()) SearchRow(0, backward, exact, relative, error);
  CResultColumn* const* columns = RowFound ? Analysis.ResultColumns() : nullptr;
  EvalError = kErrNoErr;
  return columns;
}

void CSQLStatement::SearchRow(size_t depth, bool backward, bool exact, bool relative, TSqlError& error) {
  auto& cursors = Analysis.Cursors;
  if (depth >= cursors.size()) return;
  CTableCursor& cursor = *cursors[depth];
  const bool last = depth + 1 == cursors.size();
  if (cursor.HasRow && !last) {
    SearchRow(depth + 1, backward, exact, relative, error);
    if (RowFound || error.error_class != kErrNoErr) return;
  }
  while (cursor.FindRow(backward, exact, relative, cursor.LocatedBy, *this)) {
    if (Aborted()) return;
    if (!Analysis.Optimise) {
      int32_t status = kErrNoErr;
      const bool accepted = Program.Instructions.empty() || Evaluate(status);
      EvalError = status;
      if (!accepted) {
        error.error_class = EvalError;
        if (EvalError != kErrNoErr || exact) return;
        continue;
      }
    }
    if (last) {
      RowFound = true;
    } else {
      cursors[depth + 1]->Reset(backward);
      SearchRow(depth + 1, backward, exact, relative, error);
    }
    error.error_class = EvalError;
    if (RowFound || EvalError != kErrNoErr || exact) return;
  }
}

bool CTableCursor::FindRow(bool backward, bool exact, bool relative,
                           const std::vector<const CJoinDescriptor*>& located_by, CSQLStatement& statement) {
  if (!located_by.empty()) {
    // One located row per driving row.
    if (!Located) {
      const CJoinDescriptor& first = *located_by.front();
      int64_t key = 0;
      const bool has_key = JoinValue(*first.Driving, *first.JoinedField, &key);
      const bool outer = first.Kind == kJoinLeft || first.Kind == kJoinRight;
      bool agree = has_key || outer;
      for (size_t i = 1; i < located_by.size() && agree; ++i) {
        int64_t value;
        agree = has_key && JoinValue(*located_by[i]->Driving, *located_by[i]->JoinedField, &value) && value == key;
      }
      if (agree && Table->Locate(has_key ? &key : nullptr, HasRow, RecordId, outer, statement, *this) && HasRow) {
        Located = true;
        return true;
      }
    }
    RecordId = kBeforeFirst;
    if (IsValidRecordId(RestoreRecordId)) {
      RecordId = RestoreRecordId;
      Restore = true;
    }
    HasRow = false;
    Located = false;
    return false;
  }

  if (Restore && !relative) {
    Restore = false;
    if (!Table->Move(0, RecordId, HasRow, statement, *this) || !IsValidRecordId(RecordId)) HasRow = false;
    if (HasRow) return true;
    if (exact) {
      RecordId = kAfterLast;
      return false;
    }
  }
  if (Table->Move(backward ? 2 : 1, RecordId, HasRow, statement, *this) && HasRow && IsValidRecordId(RecordId)) {
    return true;
  }
  HasRow = false;
  return false;
}

}  // namespace Zantor::Sql
