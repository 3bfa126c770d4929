#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/dbi/sql/parse_state.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/stack_item.h"
#include "platform/dbi/sql/stack_program.h"
#include "platform/dbi/sql/vocabulary.h"

// The run part of a statement: its query description, its WHERE program and
// the nested-loop row search over its cursors in search order.

namespace Zantor::Sql {

class CBoundProgram;
class CSQLSession;
class CSQLTableSet;
class CTableCursor;
class CTableRecordBuffer;

class CSQLStatement {
 public:
  explicit CSQLStatement(CSQLTableSet* catalog);
  CSQLStatement(const CSQLStatement&) = delete;
  CSQLStatement& operator=(const CSQLStatement&) = delete;
  ~CSQLStatement();

  // The next complete row from where the cursors stand: the result columns,
  // or null when there is none (an evaluation error stays in `error`).
  CResultColumn* const* Seek(bool backward, bool exact, bool relative, TSqlError& error);
  // The search at `depth` and below; the innermost cursor advances first.
  void SearchRow(size_t depth, bool backward, bool exact, bool relative, TSqlError& error);
  // The record test of the table readers: the cursor's conditions on the
  // candidate, then the WHERE program with the candidate as the cursor's
  // current row (its has-row flag and active buffer restored afterwards).
  // Bit i of `holding` tells that the reader already knows the candidate to
  // satisfy condition i (by its key bounds, say), which is then not tested again.
  bool TestRecord(CTableCursor& cursor, CTableRecordBuffer& candidate, uint64_t holding = 0);
  // Asked before each search and after each delivered row; a statement
  // without a session is never aborted.
  bool Aborted() const;
  // The WHERE program on the current rows, as ExecuteStackProgram answers,
  // through its bound form where it has one; the class in `status`.
  bool Evaluate(int32_t& status);
  // Binds the program and tells the cursors their joins and wanted fields;
  // done before a search or evaluation whenever the program or the query
  // description changed since.
  void PrepareRun();
  bool RunPrepared() const {
    return run_prepared_ && Program.Revision == program_revision_ && Analysis.Revision == analysis_revision_ &&
           Program.Source == program_source_;
  }
  // Resets the statement and compiles `text` (compiler.cpp); true for NoErr.
  // The class, error position and expected token stay for the error record.
  bool Compile(const CSQLLanguage& language, const char* text);

  CSQLTableSet* Catalog;
  CSQLSession* Session = nullptr;
  CStackItems Stack;
  CSelectAnalysis Analysis;
  CStackProgram Program;
  int32_t EvalError = kErrNoErr;
  bool RowFound = false;
  CParseState Parse;
  std::unique_ptr<CSQLScanner> Scanner;
  int32_t ErrorClass = kErrNoErr;
  uint32_t ErrorPosition = 0;
  int32_t ExpectedToken = 0;

 private:
  std::unique_ptr<CBoundProgram> bound_;
  bool run_prepared_ = false;
  uint64_t program_revision_ = 0;
  uint64_t analysis_revision_ = 0;
  const CFieldSource* program_source_ = nullptr;
};

}  // namespace Zantor::Sql
