#pragma once

#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/stack_program.h"

// The stack evaluator: runs a program on the rows its field source stands on.
//
// A NULL operand ends the whole run with false (StopExec, reported as NoErr)
// except under ISNULL and NOTNULL; an operand whose table has no current row
// gives a false BOOL marked NoRow, which AND, OR and the final answer count as
// true; strings compare without regard to case.

namespace Zantor::Sql {

// True when the row combination is accepted; the ParserErrors class of the
// run (NoErr normally) goes into `error.error_class`. Raises only the system
// error of an unsplittable file time and out-of-memory.
bool ExecuteStackProgram(CStackProgram& program, TSqlError& error);

}  // namespace Zantor::Sql
