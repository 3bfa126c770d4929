#include <cstring>
#include <string_view>

#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

bool IsFilterSpace(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

const char* SkipFilterSpace(const char* text) {
  while (IsFilterSpace(*text)) ++text;
  return text;
}

// Whether `text` begins with `word` (ASCII letters in any case).
bool StartsWithWord(const char* text, std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

bool IsIdentifierCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The keyword as a whole word: not the start of an identifier such as WITHDRAWN.
bool StartsWithKeyword(const char* text, std::string_view keyword) {
  return StartsWithWord(text, keyword) && !IsIdentifierCharacter(text[keyword.size()]);
}

const std::string& Clause(const CSQLStatement& statement, CSQLScanner::Clause clause) {
  static const std::string kNone;
  return statement.Scanner ? statement.Scanner->ClauseText(clause) : kNone;
}

// "SELECT " or "NOTOPT SELECT ", the base's select list, " FROM " and its FROM list.
std::string BaseLists(const CSQLStatement& base) {
  return std::string(base.Analysis.Optimise ? "SELECT " : "NOTOPT SELECT ") + Clause(base, CSQLScanner::kSelectText) +
         " FROM " + Clause(base, CSQLScanner::kFromText);
}

}  // namespace

CFilterTexts FilterFirstText(const CSQLStatement& base, const char* condition) {
  CFilterTexts texts;
  texts.first = BaseLists(base) + " ";
  const char* rest = SkipFilterSpace(condition != nullptr ? condition : "");
  if (StartsWithWord(rest, "STRIPORG") && IsFilterSpace(rest[8])) {
    texts.stripped = true;
    texts.first += SkipFilterSpace(rest + 8);
  } else {
    if (!StartsWithKeyword(rest, "WHERE") && !StartsWithKeyword(rest, "WITH")) texts.first += "WHERE ";
    texts.first += rest;
  }
  return texts;
}

std::string FilterCombinedText(const CSQLStatement& base, const CSQLStatement& first) {
  std::string text = BaseLists(base);
  const std::string& base_where = Clause(base, CSQLScanner::kWhereText);
  const std::string& first_where = Clause(first, CSQLScanner::kWhereText);
  if (!base_where.empty()) text += " WHERE (" + base_where + ")";
  if (!first_where.empty()) text += (base_where.empty() ? " WHERE (" : " AND (") + first_where + ")";
  const std::string& base_order = Clause(base, CSQLScanner::kOrderText);
  if (!base_order.empty()) text += " ORDER " + base_order;
  const std::string& base_with = Clause(base, CSQLScanner::kWithText);
  const std::string& first_with = Clause(first, CSQLScanner::kWithText);
  if (!base_with.empty()) text += " WITH " + base_with;
  if (!first_with.empty()) text += (base_with.empty() ? " WITH " : " AND ") + first_with;
  return text;
}

bool CSQLCatalog::OpenFilteredSession(ReferencePointer<CSQLSession>& session, const char* condition,
                                      CSQLSession& base, TSqlError& error) {
  SetParserError(kErrNoErr, 0, 0, error, true);
  const ScopedLock base_lock(base.Lock);
  const CFilterTexts texts = FilterFirstText(base.Statement, condition);
  ReferencePointer<CSQLSession> filtered(new CSQLSession(this, &language_));
  CResultColumns columns = nullptr;
  if (!filtered->Prepare(texts.first.c_str(), columns, error)) return false;
  if (!texts.stripped) {
    const std::string combined = FilterCombinedText(base.Statement, filtered->Statement);
    if (!filtered->Prepare(combined.c_str(), columns, error)) return false;
  }
  session.MoveAssign(filtered);
  return true;
}

}  // namespace Zantor::Sql
