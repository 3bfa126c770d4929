#include "platform/dbi/sql/parser_error.h"

#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

std::string FormatParserError(int32_t error_class, uint32_t position, int32_t expected_token) {
  if (error_class == kErrNoErr || error_class == kErrEofSource) return {};
  if (expected_token == kTokNestingLimit) {
    return std::string("Error: class=ParserErrors, type=") + ErrorClassName(error_class) +
           ", parameters=nesting deeper than " + std::to_string(kMaxExpressionNesting) + " levels, position=" +
           std::to_string(position);
  }
  return std::string("Error: class=ParserErrors, type=") + ErrorClassName(error_class) +
         ", parameters=" + TokenDisplayName(expected_token) + "(Expected Token), position=" +
         std::to_string(position);
}

void SetParserError(int32_t error_class, uint32_t position, int32_t expected_token, TSqlError& error, bool reset) {
  if (reset) {
    error = TSqlError{};
    return;
  }
  error.error_class = error_class;
  error.reserved = 0;
  error.expected_token = expected_token;
  error.position = position;
  error.text = FormatParserError(error_class, position, expected_token);
}

}  // namespace Zantor::Sql
