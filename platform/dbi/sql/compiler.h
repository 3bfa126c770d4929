#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbi/sql/parse_state.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/stack_program.h"

// What a parser action works on, and the actions by clause.

namespace Zantor::Sql {

class CSQLTableSet;

struct CActionContext {
  CParseState& State;
  CStackProgram& Program;
  CSelectAnalysis& Analysis;
  CSQLTableSet& Catalog;
  int32_t Clause;   // the scanner's current clause: 3, 4, 13 or 37
  int32_t& Status;  // NoErr until an action fails
  void Fail(int32_t error_class) { Status = error_class; }
};

// Runs action `action`; an unknown number sets Critical.
void RunAction(int32_t action, CActionContext& context);
// Each answers false for an action it does not own.
bool SelectFromAction(int32_t action, CActionContext& context);
bool WithAction(int32_t action, CActionContext& context);
bool ExpressionAction(int32_t action, CActionContext& context);

// The WITH conditions that the tables do not test, appended to the program.
void CompileWithConditions(CSelectAnalysis& analysis, CStackProgram& program, int32_t& status);
// The compile-time type check of the instruction just emitted.
void TypeCheck(CStackProgram& program, int32_t& status);
// A "$" and hexadecimal raw file time, or the framework's date/time text,
// followed only by blanks, tabs, CR and LF.
bool TextToFileTime(std::u16string_view text, int64_t* file_time);

}  // namespace Zantor::Sql
