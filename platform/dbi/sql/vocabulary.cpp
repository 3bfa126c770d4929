#include "platform/dbi/sql/vocabulary.h"

#include <iterator>

namespace Zantor::Sql {

namespace {

// Index = token id - 1; id 2 has no text.
const char* const kKeywords[] = {
    "SELECT",      nullptr,      "FROM",        "WHERE",      "INNER",       "JOIN",         "AND",
    "OR",          "COUNT",      "MIN",         "MAX",        "AVG",         "ORDER",        "BY",
    "ASC",         "DESC",       "TRUE",        "FALSE",      "NOT",         "CURRENTDATE",  "CURRENTTIME",
    "EXTRACTYEAR", "EXTRACTMONTH", "EXTRACTDAY", "EXTRACTHOUR", "EXTRACTMIN", "EXTRACTSEC",   "EXTRACTMSEC",
    "UPPER",       "IS",         "NULL",        "LIKE",       "ON",          "LEFT",         "RIGHT",
    "OUTER",       "WITH",       "IN",          "TO",         "BETWEEN",     "NOTOPT",       "UTC",
    "GMT",         "LOCAL",      "exist",       "value",
};
static_assert(std::size(kKeywords) == 46);

// Index = token id - 47.
const char* const kOthers[] = {
    "=",     "<",   ">",       "+",       "-",     "*",      "/",   "<=",    ">=",    "<>",     "||",     "(",
    ")",     ",",   ".",       "[",       "]",     "IDENT",  "STR", "INTNUMB", "FLTNUMB", "DIGIT", "HEXDIG",
    "EXPON", "HEX", "SPACE",   "COLON",   "STREND", "EMPTY",
};
static_assert(std::size(kOthers) == 75 - 46);

const char* const kErrorClasses[] = {
    "Critical",    "StackUndrflw", "StackError",  "Str",          "IdentLen",    "UnknownChar",   "NumSyntax",
    "NumOverflow", "InvalidCmdEnd", "InvalRsltType", "IncompTypes", "DateTime",  "InvalidField",  "InvalSelField",
    "UnknownTable", "JoinErr1",    "JoinErr2",    "MissPrimKey",  "DuplicJoin",  "InvalJoin",     "WrongOuter",
    "OuterJoin",   "InvalBookmark", "Bookm2Big",  "Syntax",       "NoIndex",     "MissOperand",   "InvalCurHan",
    "NotExecAble", "WrongBlobRef", "MissWhere",   "StopExec",     "NoErr",       "EofSource",
};
static_assert(std::size(kErrorClasses) == 34);

// Index = type - 1.
const char* const kValueTypes[] = {"BOOL",  "UINT8",  "UINT16", "UINT32",   "INT16", "INT32", "INT64",
                                   "FLOAT", "DOUBLE", "STRING", "DATETIME", "BLOB",  "VECTOR"};

// Index = opcode - 1 for 1 to 31.
const char* const kOpCodes[] = {
    "PUSH",   "PUSHC", "NEG",   "NOT",    "EXYEAR",  "EXMONTH", "EXDAY",   "EXHOUR",  "EXMIN",   "EXSEC", "EXMSEC",
    "UPPER",  "NOTNULL", "ISNULL", "OR",  "AND",     "EQUAL",   "LOWER",   "GREATER", "LOWEQU",  "GRTEQU", "NOTEQU",
    "ADD",    "SUB",   "MUL",   "DIV",    "CONCT",   "NOTLIKE", "LIKE",    "BETWEEN", "IN",
};
static_assert(std::size(kOpCodes) == 31);

template <size_t N>
const char* Lookup(const char* const (&table)[N], int32_t index, const char* other) {
  if (index < 0 || static_cast<size_t>(index) >= N || table[index] == nullptr) return other;
  return table[index];
}

}  // namespace

const char* TokenName(int32_t token) {
  return Lookup(kKeywords, token - 1, nullptr);
}

const char* TokenDisplayName(int32_t token) {
  if (token == kTokNone) return "NULL";
  if (const char* keyword = TokenName(token)) return keyword;
  return Lookup(kOthers, token - kTokEqual, "<UNKNOWNTOKEN>");
}

const char* ErrorClassName(int32_t error_class) {
  return Lookup(kErrorClasses, error_class, "UnknownError");
}

const char* ValueTypeName(int32_t type) {
  return Lookup(kValueTypes, type - 1, "<UNKNOWNTYPE>");
}

const char* OpCodeName(int32_t opcode) {
  switch (opcode) {
    case 65:
      return "CURRENTDATE";
    case 66:
      return "CURRENTTIME";
    case 106:
      return "exist";
    case 107:
      return "value";
    default:
      return Lookup(kOpCodes, opcode - 1, "*** Invalid OpCode ***");
  }
}

}  // namespace Zantor::Sql
