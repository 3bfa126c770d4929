// A query text scanned to its end: the scan ends with EofSource or a scanner
// error (never Critical), every token is a known one, identifiers stay within
// 32 characters, and the clause texts hold no more bytes than were read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sql::CSQLLanguage language;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t length = text.c_str() == nullptr ? 0 : std::char_traits<char>::length(text.c_str());
  sql::CSQLScanner scanner(language);
  scanner.Init(text.c_str());
  sql::CSqlToken token;
  size_t tokens = 0;
  for (;;) {
    scanner.NextToken(token);
    if (token.id == sql::kTokNone) break;
    if (++tokens > length) abort();
    if (token.id < 1 || token.id > sql::kTokFltNumb || token.id == 2) abort();
    if (token.ident.size() > sql::CSQLScanner::kMaxIdentLength) abort();
    if (scanner.TokenStart() == 0 || scanner.TokenStart() > length) abort();
  }
  switch (scanner.Status()) {
    case sql::kErrEofSource:
    case sql::kErrStr:
    case sql::kErrIdentLen:
    case sql::kErrUnknownChar:
    case sql::kErrNumSyntax:
    case sql::kErrNumOverflow:
      break;
    default:
      abort();
  }
  size_t clause_bytes = 0;
  for (int clause = 0; clause < sql::CSQLScanner::kClauseCount; ++clause) {
    clause_bytes += scanner.ClauseText(static_cast<sql::CSQLScanner::Clause>(clause)).size();
  }
  if (clause_bytes > length) abort();
  if (length != 0 && scanner.ErrorPosition() >= length) abort();
  return 0;
}
