#pragma once

#include <cstdint>
#include <limits>

#include "platform/dbi/sql/vocabulary.h"

// The value rules the stack evaluator and the bound programs share: the
// outcome of a comparison, which comparison operators it satisfies, integer
// and double arithmetic, days as file time, and the calendar parts.

namespace Zantor::Sql {

enum class Order { kLess, kEqual, kGreater, kUnordered, kIncomparable };

template <typename T>
Order OrderOf(const T& a, const T& b) {
  if (a < b) return Order::kLess;
  if (b < a) return Order::kGreater;
  return Order::kEqual;
}

// Whether `order` satisfies the comparison operator (EQUAL to NOTEQU).
inline bool Holds(int32_t opcode, Order order) {
  switch (opcode) {
    case kOpEqual:
      return order == Order::kEqual;
    case kOpNotEqu:
      return order != Order::kEqual;
    case kOpLower:
      return order == Order::kLess;
    case kOpGreater:
      return order == Order::kGreater;
    case kOpLowEqu:
      return order == Order::kLess || order == Order::kEqual;
    default:  // kOpGrtEqu
      return order == Order::kGreater || order == Order::kEqual;
  }
}

inline bool IsAtMost(Order order) {
  return order == Order::kLess || order == Order::kEqual;
}

inline constexpr int64_t kFileTimePerDay = int64_t{86400} * 10000000;

// Days as 100-ns units, truncated the way the processor converts: a value
// outside int64 gives its "integer indefinite" INT64_MIN.
inline int64_t DaysToFileTime(int64_t days) {
  const double units = static_cast<double>(days) * static_cast<double>(kFileTimePerDay);
  if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(units);
}

// INT64 arithmetic wraps in two's complement; MIN / -1 gives MIN.
inline int64_t IntegerResult(int32_t opcode, int64_t a, int64_t b) {
  const uint64_t x = static_cast<uint64_t>(a);
  const uint64_t y = static_cast<uint64_t>(b);
  switch (opcode) {
    case kOpAdd:
      return static_cast<int64_t>(x + y);
    case kOpSub:
      return static_cast<int64_t>(x - y);
    case kOpMul:
      return static_cast<int64_t>(x * y);
    default:  // kOpDiv, b not 0
      return b == -1 ? static_cast<int64_t>(0 - x) : a / b;
  }
}

inline double DoubleResult(int32_t opcode, double a, double b) {
  switch (opcode) {
    case kOpAdd:
      return a + b;
    case kOpSub:
      return a - b;
    case kOpMul:
      return a * b;
    default:
      return a / b;
  }
}

// What an instruction does, by its opcode.
enum class OpClass {
  kPush, kConstant, kUnary, kLogical, kComparison, kArithmetic, kConcat, kLike, kBetween, kIn, kNone,
};

inline OpClass ClassOfOpcode(int32_t opcode) {
  switch (opcode) {
    case kOpPush:
      return OpClass::kPush;
    case kOpPushC:
      return OpClass::kConstant;
    case kOpNeg:
    case kOpNot:
    case kOpExYear:
    case kOpExMonth:
    case kOpExDay:
    case kOpExHour:
    case kOpExMin:
    case kOpExSec:
    case kOpExMSec:
    case kOpUpper:
    case kOpNotNull:
    case kOpIsNull:
    case kOpExist:
    case kOpValue:
      return OpClass::kUnary;
    case kOpOr:
    case kOpAnd:
      return OpClass::kLogical;
    case kOpEqual:
    case kOpLower:
    case kOpGreater:
    case kOpLowEqu:
    case kOpGrtEqu:
    case kOpNotEqu:
      return OpClass::kComparison;
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv:
      return OpClass::kArithmetic;
    case kOpConct:
      return OpClass::kConcat;
    case kOpLike:
    case kOpNotLike:
      return OpClass::kLike;
    case kOpBetween:
      return OpClass::kBetween;
    case kOpIn:
      return OpClass::kIn;
    default:  // CURRENTDATE, CURRENTTIME and unknown opcodes
      return OpClass::kNone;
  }
}

// The calendar part of a file time that EXYEAR to EXMSEC push; a file time
// that cannot be split raises the system error "Zantor::FileTimeToSystemTime".
int64_t CalendarPart(int32_t opcode, int64_t file_time);

}  // namespace Zantor::Sql
