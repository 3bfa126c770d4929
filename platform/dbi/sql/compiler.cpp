#include "platform/dbi/sql/compiler.h"

#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

struct CWalk {
  CSQLScanner& Scanner;
  CActionContext& Context;
  int32_t Expected = 0;
};

// Tries the alternatives in order; a consumed token is never given back.
bool WalkGraph(const CSyntaxNode* node, CWalk& walk) {
  bool matched = false;
  CParseState& state = walk.Context.State;
  while (node != nullptr && walk.Context.Status == kErrNoErr) {
    if (node->symbol == 0) {
      matched = WalkGraph(node->sub_graph, walk);
    } else {
      if (node->symbol != kTokEmpty) walk.Expected = node->symbol;
      if (node->symbol == state.token.id) {
        matched = true;
        walk.Context.Clause = walk.Scanner.CurrentClause();
        RunAction(node->action, walk.Context);
        walk.Scanner.NextToken(state.token);
      } else {
        matched = node->symbol == kTokEmpty;
        if (matched) {
          walk.Context.Clause = walk.Scanner.CurrentClause();
          RunAction(node->action, walk.Context);
        }
      }
    }
    node = matched ? node->success : node->alternative;
  }
  return matched;
}

}  // namespace

void RunAction(int32_t action, CActionContext& context) {
  if (action == 0) return;
  if (SelectFromAction(action, context) || WithAction(action, context) || ExpressionAction(action, context)) return;
  context.Fail(kErrCritical);
}

bool TextToFileTime(std::u16string_view text, int64_t* file_time) {
  int consumed = 0;
  uint64_t raw = 0;
  if (ParseHexDateTime(text, &raw, &consumed)) {
    *file_time = static_cast<int64_t>(raw);
  } else {
    try {
      SystemTime time;
      int precision = 0;
      ParseDateTimeString(text, &time, &consumed, &precision);
      FileTime converted;
      if (!SystemTimeToFileTime(time, &converted)) return false;
      *file_time = static_cast<int64_t>(converted.Value());
    } catch (const ZantorException&) {
      return false;
    }
  }
  if (consumed < 0 || static_cast<size_t>(consumed) > text.size()) return false;
  for (const char16_t c : text.substr(static_cast<size_t>(consumed))) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

bool CSQLStatement::Compile(const CSQLLanguage& language, const char* text) {
  Parse.Reset();
  Analysis.Reset();
  Program.Clear();
  Stack.clear();
  Scanner = std::make_unique<CSQLScanner>(language);
  Scanner->Init(text);
  Scanner->NextToken(Parse.token);
  int32_t status = kErrNoErr;
  CActionContext context{Parse, Program, Analysis, *Catalog, Scanner->CurrentClause(), status};
  CWalk walk{*Scanner, context};
  const bool matched = WalkGraph(&language.Node(CSQLLanguage::kStatementGraph), walk);
  ErrorPosition = Scanner->ErrorPosition();
  ExpectedToken = walk.Expected;
  const int32_t scanner_status = Scanner->Status();
  if (!matched) {
    ErrorClass = (scanner_status == kErrNoErr || scanner_status == kErrEofSource) ? kErrSyntax : scanner_status;
  } else {
    ErrorClass = scanner_status == kErrEofSource ? kErrNoErr : kErrInvalidCmdEnd;
  }
  if (status != kErrNoErr && (ErrorClass == kErrNoErr || ErrorClass == kErrInvalidCmdEnd)) ErrorClass = status;
  return ErrorClass == kErrNoErr;
}

}  // namespace Zantor::Sql
