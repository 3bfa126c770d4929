#pragma once

#include <cstdint>
#include <string>

// The error record every entry point of the SQL engine fills, and its text.

namespace Zantor::Sql {

struct TSqlError {
  int32_t error_class = 32;  // ParserErrors
  int32_t reserved = 0;      // always 0
  int32_t expected_token = 0;
  uint32_t position = 0;     // byte offset into the query text
  std::string text;
};

// "" for NoErr and EofSource, else "Error: class=ParserErrors, type=<class>,
// parameters=<expected token>(Expected Token), position=<position>".
std::string FormatParserError(int32_t error_class, uint32_t position, int32_t expected_token);
// With `reset` the record becomes NoErr, zeros and an empty text.
void SetParserError(int32_t error_class, uint32_t position, int32_t expected_token, TSqlError& error,
                    bool reset = false);

}  // namespace Zantor::Sql
