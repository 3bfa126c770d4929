#include "platform/dbi/sql/compiler.h"

#include <vector>

#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

struct CWalk {
  CSQLScanner& Scanner;
  CActionContext& Context;
  const CSyntaxNode* Nesting;  // the rule every nested expression level enters
  int32_t Expected = 0;
};

// Tries the alternatives in order; a consumed token is never given back. A
// sub-graph call keeps its node on a stack of its own rather than the
// thread's, so that deep nesting is refused with a class, not a crash.
bool WalkGraph(const CSyntaxNode* node, CWalk& walk) {
  bool matched = false;
  CParseState& state = walk.Context.State;
  std::vector<const CSyntaxNode*> callers;
  int32_t levels = 0;
  for (;;) {
    if (walk.Context.Status != kErrNoErr) return matched;
    if (node == nullptr) {
      // The (sub-)graph ended; its caller goes on by its outcome.
      if (callers.empty()) return matched;
      node = callers.back();
      callers.pop_back();
      if (node->sub_graph == walk.Nesting) --levels;
      node = matched ? node->success : node->alternative;
      continue;
    }
    if (node->symbol == 0) {
      if (node->sub_graph == walk.Nesting && ++levels > kMaxExpressionNesting + 1) {
        walk.Expected = kTokNestingLimit;
        walk.Context.Fail(kErrSyntax);
        return false;
      }
      callers.push_back(node);
      node = node->sub_graph;
      matched = false;
      continue;
    }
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
    node = matched ? node->success : node->alternative;
  }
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
  CWalk walk{*Scanner, context, language.NestingRule()};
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
