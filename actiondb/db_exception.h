// Exceptions of the action database engine. Every failure inside the engine is an
// EException; DB_Exception carries one of the engine's error codes (db_error_codes.h).
#pragma once

#include <cstdint>
#include <string>

#include "actiondb/db_error_codes.h"
#include "base/exception.h"

constexpr int32_t DB_EXCEPTION_KIND = 1;

class DB_Exception : public EException {
 public:
  // The text stays the single blank " " for errors reported by their code alone.
  explicit DB_Exception(int32_t code, const char* text = " ") : EException(text, code, DB_EXCEPTION_KIND) {}
};

// Raises DB_Exception with the code and the text " ".
[[noreturn]] void DB_Raise(int32_t code);

// Raises a system error (kind 100) for errno value err, named by a path or an
// operation: the name, a line feed and the system's message.
[[noreturn]] void DB_RaiseSystem(int err, const char* name);

// Raises the collection error for an index outside a list (kind 200, code -1).
[[noreturn]] void DB_RaiseIndexOutOfRange();


// The text of a code of that category: the system's message for a system error
// (errno values share numbers with the engine's codes), else the engine's table.
const char* DB_ErrorTextOf(int32_t code, int32_t category);

// One line for the exception: "code (text)", then ", " and what the message
// adds (a system error's file or operation; nothing for the blank " ").
std::string DB_Describe(const EException& e);
