#pragma once

#include <cstdint>
#include <string>

#include "platform/dbi/sql/language.h"

// Turns a query text (UTF-8) into tokens and keeps the raw text of each clause.

namespace Zantor::Sql {

// The token the scanner produces; the parse state embeds it.
struct CSqlToken {
  int32_t id = 0;
  std::string ident;  // IDENT and keywords: upper-cased, at most 32 characters
  int64_t int_value = 0;
  double float_value = 0;
  std::u16string text;  // STR: the literal; FLTNUMB: the number text
};

class CSQLScanner {
 public:
  enum Clause { kSelectText, kFromText, kWhereText, kOrderText, kWithText, kClauseCount };
  static constexpr size_t kMaxIdentLength = 32;
  static constexpr size_t kMaxNumberLength = 255;

  explicit CSQLScanner(const CSQLLanguage& language) : language_(language) {}
  // The receiving clause text points into the object.
  CSQLScanner(const CSQLScanner&) = delete;
  CSQLScanner& operator=(const CSQLScanner&) = delete;

  // A null text counts as empty.
  void Init(const char* text);
  void NextToken(CSqlToken& token);

  int32_t Status() const { return status_; }
  uint32_t TokenStart() const { return token_start_; }
  int32_t CurrentClause() const { return clause_; }
  const std::string& ClauseText(Clause clause) const { return clause_texts_[clause]; }
  // The text given to Init.
  const std::string& Source() const { return source_; }
  // Byte offset of the current token's first character for error reports.
  uint32_t ErrorPosition() const;

 private:
  char ReadChar();
  void PushBack();
  void ScanIdentifier(CSqlToken& token);
  void ScanOperator(CSqlToken& token);
  void ScanString(CSqlToken& token);
  void ScanNumber(CSqlToken& token);
  void RunNumberAction(int32_t action, char c, std::string& text, CSqlToken& token);
  void SwitchClause(int32_t keyword);

  const CSQLLanguage& language_;
  std::string source_;
  uint32_t read_position_ = 0;
  uint32_t token_start_ = 0;
  int32_t status_ = 32;
  char current_ = ' ';
  char pushed_back_ = 0;
  bool has_push_back_ = false;
  int32_t clause_ = 1;
  std::string clause_texts_[kClauseCount];
  std::string* receiving_ = &clause_texts_[kSelectText];
};

}  // namespace Zantor::Sql
