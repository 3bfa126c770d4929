#pragma once

#include <cstdint>

// The numbered vocabularies of the local SQL engine: token ids, error classes,
// value types and stack-program opcodes, each with its display name.

namespace Zantor::Sql {

// Token ids: 1 and 3 to 46 keywords, 47 to 63 operators, 64 to 75 classes.
enum TSqlToken : int32_t {
  kTokNone = 0,
  kTokSelect = 1,
  kTokFrom = 3,
  kTokWhere = 4,
  kTokOrder = 13,
  kTokWith = 37,
  kTokExist = 45,
  kTokValue = 46,
  kTokEqual = 47,
  kTokLess = 48,
  kTokGreater = 49,
  kTokPlus = 50,
  kTokMinus = 51,
  kTokStar = 52,
  kTokSlash = 53,
  kTokLessEqual = 54,
  kTokGreaterEqual = 55,
  kTokNotEqual = 56,
  kTokConcat = 57,
  kTokOpen = 58,
  kTokClose = 59,
  kTokComma = 60,
  kTokDot = 61,
  kTokBracketOpen = 62,
  kTokBracketClose = 63,
  kTokIdent = 64,
  kTokStr = 65,
  kTokIntNumb = 66,
  kTokFltNumb = 67,
  kTokDigit = 68,
  kTokHexDig = 69,
  kTokExpon = 70,
  kTokHex = 71,
  kTokSpace = 72,
  kTokColon = 73,
  kTokStrEnd = 74,
  kTokEmpty = 75,
};

// Levels of nested expressions (brackets, NOT, minus, function arguments) a
// statement may have; a deeper one is refused with class Syntax at the first
// token inside the level beyond and, as its expected token, kTokNestingLimit,
// which is no token.
inline constexpr int32_t kMaxExpressionNesting = 1000;
inline constexpr int32_t kTokNestingLimit = -1;

enum ParserErrors : int32_t {
  kErrCritical = 0,
  kErrStackUndrflw = 1,
  kErrStackError = 2,
  kErrStr = 3,
  kErrIdentLen = 4,
  kErrUnknownChar = 5,
  kErrNumSyntax = 6,
  kErrNumOverflow = 7,
  kErrInvalidCmdEnd = 8,
  kErrInvalRsltType = 9,
  kErrIncompTypes = 10,
  kErrDateTime = 11,
  kErrInvalidField = 12,
  kErrInvalSelField = 13,
  kErrUnknownTable = 14,
  kErrJoinErr1 = 15,
  kErrJoinErr2 = 16,
  kErrMissPrimKey = 17,
  kErrDuplicJoin = 18,
  kErrInvalJoin = 19,
  kErrWrongOuter = 20,
  kErrOuterJoin = 21,
  kErrInvalBookmark = 22,
  kErrBookm2Big = 23,
  kErrSyntax = 24,
  kErrNoIndex = 25,
  kErrMissOperand = 26,
  kErrInvalCurHan = 27,
  kErrNotExecAble = 28,
  kErrWrongBlobRef = 29,
  kErrMissWhere = 30,
  kErrStopExec = 31,
  kErrNoErr = 32,
  kErrEofSource = 33,
};

enum TSqlValueType : int32_t {
  kTypeBool = 1,
  kTypeUInt8 = 2,
  kTypeUInt16 = 3,
  kTypeUInt32 = 4,
  kTypeInt16 = 5,
  kTypeInt32 = 6,
  kTypeInt64 = 7,
  kTypeFloat = 8,
  kTypeDouble = 9,
  kTypeString = 10,
  kTypeDateTime = 11,
  kTypeBlob = 12,
  kTypeVector = 13,
};

// Stack-program opcodes; 3 to 31, 65, 66, 106 and 107 are also the numbers
// of the parser actions that emit them.
enum TStackOpCode : int32_t {
  kOpPush = 1,
  kOpPushC = 2,
  kOpNeg = 3,
  kOpNot = 4,
  kOpExYear = 5,
  kOpExMonth = 6,
  kOpExDay = 7,
  kOpExHour = 8,
  kOpExMin = 9,
  kOpExSec = 10,
  kOpExMSec = 11,
  kOpUpper = 12,
  kOpNotNull = 13,
  kOpIsNull = 14,
  kOpOr = 15,
  kOpAnd = 16,
  kOpEqual = 17,
  kOpLower = 18,
  kOpGreater = 19,
  kOpLowEqu = 20,
  kOpGrtEqu = 21,
  kOpNotEqu = 22,
  kOpAdd = 23,
  kOpSub = 24,
  kOpMul = 25,
  kOpDiv = 26,
  kOpConct = 27,
  kOpNotLike = 28,
  kOpLike = 29,
  kOpBetween = 30,
  kOpIn = 31,
  kOpCurrentDate = 65,
  kOpCurrentTime = 66,
  kOpExist = 106,
  kOpValue = 107,
};

// Types 2 to 7 are the integer types, 2 to 9 the numeric ones.
inline bool IsInteger(int32_t type) {
  return type >= kTypeUInt8 && type <= kTypeInt64;
}
inline bool IsNumeric(int32_t type) {
  return type >= kTypeUInt8 && type <= kTypeDouble;
}

// Keyword text of ids 1 and 3 to 46, else null.
const char* TokenName(int32_t token);
// Keyword, operator or class text; "NULL" for 0; "<UNKNOWNTOKEN>" otherwise.
const char* TokenDisplayName(int32_t token);
const char* ErrorClassName(int32_t error_class);
const char* ValueTypeName(int32_t type);
const char* OpCodeName(int32_t opcode);

}  // namespace Zantor::Sql
