// The stack evaluator over programs built instruction by instruction, with the
// field values of two cursors of a statement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/system_time.h"
#include "platform/dbi/sql/evaluator.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/tests/sql_tables.h"
#include "platform/dbi/sql/tests/tsv_tables.h"

namespace Zantor::Sql {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct Outcome {
  bool answer;
  int32_t status;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.answer ? "true" : "false") << "/" << ErrorClassName(outcome.status);
}

const Outcome kTrue{true, kErrNoErr};
const Outcome kFalse{false, kErrNoErr};
const Outcome kCritical{false, kErrCritical};
const Outcome kStackError{false, kErrStackError};

class EvaluatorTest : public ::testing::Test {
 protected:
  // X is table 0, Y table 1.
  static constexpr uint32_t kA = 0, kS = 1, kT = 2, kV = 3, kD = 4, kF = 5, kU = 6, kB = 0x10000;

  void SetUp() override {
    AddTsvTable(tables_, "X", "A:INT64\tS:STRING\tT:DATETIME\tV:VECTOR\tD:DOUBLE\tF:BOOL\tU:UINT16\n");
    AddTsvTable(tables_, "Y", "B:INT64\n");
    ASSERT_TRUE(statement_.Analysis.AddTable("X"));
    ASSERT_TRUE(statement_.Analysis.AddTable("Y"));
    x_ = statement_.Analysis.CursorAt(0);
    y_ = statement_.Analysis.CursorAt(1);
    x_->HasRow = true;
    y_->HasRow = true;
    program().Source = &counting_;
  }

  CStackProgram& program() { return statement_.Program; }
  CTableRecordBuffer& x() { return x_->RecordBuffer; }
  void Push(uint32_t field, int32_t type, bool gmt = false) { program().EmitPush(field, type, gmt); }
  void Int(int64_t value) { program().EmitInt64(value); }
  void Str(const std::u16string& text) { program().EmitString(text); }
  void Op(int32_t opcode) { program().Emit(opcode); }
  // value op constant
  void Compare(uint32_t field, int32_t type, int32_t opcode, int64_t constant) {
    Push(field, type);
    Int(constant);
    Op(opcode);
  }

  Outcome Run() {
    TSqlError error;
    const bool answer = ExecuteStackProgram(program(), error);
    EXPECT_TRUE(statement_.Stack.empty());
    return {answer, error.error_class};
  }
  // Builds a program with `build`, runs it and clears it.
  Outcome Run(const std::function<void()>& build) {
    program().Clear();
    build();
    const Outcome outcome = Run();
    program().Clear();
    return outcome;
  }
  // The same over a FALSE, so that an operator that fails and pushes nothing
  // leaves one item and the run ends with its own class.
  Outcome RunOver(const std::function<void()>& build) {
    return Run([&] {
      program().EmitBool(false);
      build();
    });
  }

  CSQLTableSet tables_;
  CSQLStatement statement_{&tables_};
  CountingSource counting_{statement_.Analysis};
  CTableCursor* x_ = nullptr;
  CTableCursor* y_ = nullptr;
};

TEST_F(EvaluatorTest, EmptyProgramAcceptsEveryRow) {
  EXPECT_EQ(Run(), kTrue);
  x_->HasRow = false;
  EXPECT_EQ(Run(), kTrue);
  EXPECT_EQ(program().Result, nullptr);
}

TEST_F(EvaluatorTest, NullOperandEndsTheRunWithFalse) {
  ASSERT_TRUE(x().SetInt64(kA, 1));
  EXPECT_EQ(Run([&] { Compare(kA, kTypeInt64, kOpEqual, 1); }), kTrue);
  x().NewRow();
  EXPECT_EQ(Run([&] { Compare(kA, kTypeInt64, kOpEqual, 1); }), kFalse);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Op(kOpIsNull); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Op(kOpNotNull); }), kFalse);
  // The whole run ends: an OR with TRUE does not save it.
  EXPECT_EQ(Run([&] { Compare(kA, kTypeInt64, kOpEqual, 1), program().EmitBool(true), Op(kOpOr); }), kFalse);
  EXPECT_EQ(Run([&] { Push(kS, kTypeString), Op(kOpUpper), Op(kOpIsNull); }), kFalse);
}

TEST_F(EvaluatorTest, OperandWithoutRowCountsAsTrue) {
  y_->HasRow = false;
  const auto x_or_y = [&](int32_t logical) {
    return [&, logical] {
      Compare(kA, kTypeInt64, kOpEqual, 1);
      Compare(kB, kTypeInt64, kOpEqual, 2);
      Op(logical);
    };
  };
  for (const int64_t a : {1, 2}) {
    ASSERT_TRUE(x().SetInt64(kA, a));
    EXPECT_EQ(Run(x_or_y(kOpOr)), kTrue) << "X = " << a;
    EXPECT_EQ(Run(x_or_y(kOpAnd)), (Outcome{a == 1, kErrNoErr})) << "X = " << a;
    x().NewRow();
  }
  // A final NoRow comparison accepts; its item is kept marked.
  EXPECT_EQ(Run([&] { Compare(kB, kTypeInt64, kOpEqual, 2); }), kTrue);
  program().EmitPush(kB, kTypeInt64);
  program().EmitInt64(2);
  program().Emit(kOpEqual);
  EXPECT_EQ(Run(), kTrue);
  ASSERT_NE(program().Result, nullptr);
  EXPECT_TRUE(program().Result->NoRow);
  EXPECT_FALSE(program().Result->BoolValue());
}

TEST_F(EvaluatorTest, DivisionByZeroGivesFalse) {
  ASSERT_TRUE(x().SetInt64(kA, 5));
  ASSERT_TRUE(x().SetDouble(kD, 2.5));
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Int(0), Op(kOpDiv), Int(1), Op(kOpEqual); }), kFalse);
  EXPECT_EQ(Run([&] { Push(kD, kTypeDouble), Int(0), Op(kOpDiv), Int(1), Op(kOpEqual); }), kFalse);
  for (const double zero : {0.0, -0.0}) {
    EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), program().EmitDouble(zero), Op(kOpDiv), Int(1), Op(kOpEqual); }),
              kFalse);
  }
  EXPECT_EQ(Run([&] { Push(kD, kTypeDouble), Int(2), Op(kOpMul), Int(5), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), program().EmitDouble(2), Op(kOpDiv), program().EmitDouble(2.5),
                      Op(kOpEqual); }),
            kTrue);
}

TEST_F(EvaluatorTest, IntegerArithmeticWrapsWithoutTrapping) {
  struct Case {
    int64_t a;
    int32_t opcode;
    int64_t b;
    int64_t result;
  };
  const Case cases[] = {
      {kMax, kOpAdd, 1, kMin}, {kMin, kOpSub, 1, kMax}, {kMin, kOpDiv, -1, kMin},
      {kMin, kOpMul, -1, kMin}, {7, kOpDiv, -2, -3},    {-7, kOpDiv, 2, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&] { Int(c.a), Int(c.b), Op(c.opcode), Int(c.result), Op(kOpEqual); }), kTrue)
        << c.a << " " << OpCodeName(c.opcode) << " " << c.b;
  }
  EXPECT_EQ(Run([&] { Int(kMin), Op(kOpNeg), Int(kMin), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { program().EmitDouble(1.5), Op(kOpNeg), program().EmitDouble(-1.5), Op(kOpEqual); }), kTrue);
}

TEST_F(EvaluatorTest, StringsCompareWithoutCase) {
  struct Case {
    std::u16string a;
    int32_t opcode;
    std::u16string b;
    bool result;
  };
  const Case cases[] = {
      {u"abc", kOpEqual, u"ABC", true}, {u"AB", kOpLower, u"ABC", true}, {u"ABC", kOpLower, u"AB", false},
      {u"b", kOpGreater, u"A", true},   {u"abc", kOpNotEqu, u"aBc", false}, {u"a", kOpGrtEqu, u"A", true},
      {u"\u00e4", kOpEqual, u"\u00c4", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&] { Str(c.a), Str(c.b), Op(c.opcode); }), (Outcome{c.result, kErrNoErr}))
        << OpCodeName(c.opcode);
  }
  ASSERT_TRUE(x().SetString(kS, u"Ab"));
  EXPECT_EQ(Run([&] { Push(kS, kTypeString), Str(u"c"), Op(kOpConct), Str(u"ABC"), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kS, kTypeString), Op(kOpUpper), Str(u"AB"), Op(kOpEqual); }), kTrue);
  // A non-BOOL result ends with Critical; the kept result has its text.
  EXPECT_EQ(Run([&] { Push(kS, kTypeString), Str(u"c"), Op(kOpConct); }), kCritical);
  program().EmitPush(kS, kTypeString);
  EXPECT_EQ(Run(), kCritical);
  ASSERT_NE(program().Result, nullptr);
  EXPECT_EQ(program().Result->Text, u"Ab");
  EXPECT_TRUE(program().Result->HasText);
}

TEST_F(EvaluatorTest, LikePatterns) {
  struct Case {
    std::u16string text;
    std::u16string pattern;
    bool matches;
  };
  const Case cases[] = {
      {u"abc", u"A*", true},     {u"A", u"A*", true},        {u"BA", u"A*", false},
      {u"ABC", u"a?c", true},    {u"AC", u"a?c", false},     {u"bX", u"[a-c]x", true},
      {u"dX", u"[a-c]x", false}, {u"ax", u"[!a]x", false},   {u"bx", u"[!a]x", true},
      {u"50%", u"50%", true},    {u"500", u"50%", false},    {u"50", u"50%", false},
      {u"a_c", u"A_C", true},    {u"abc", u"A_C", false},    {u"a", u"[ab", false},
      {u"[ab", u"[ab", false},   {u"", u"[ab", false},       {u"]", u"[]a]", true},
      {u"a", u"[]a]", true},     {u"-", u"[a-]", true},      {u"b", u"[a-]", false},
      {u"z", u"[z-a]", true},    {u"-", u"[z-a]", true},     {u"m", u"[z-a]", false},
      {u"abc", u"*", true},      {u"", u"*", true},          {u"", u"", true},
      {u"a", u"", false},        {u"abcbc", u"a*bc", true},  {u"abcb", u"a*bc", false},
      {u"ab", u"ab**", true},    {u"xyz", u"*y*", true},     {u"x*z", u"x[*]z", true},
      {u"xaz", u"x[*]z", false}, {u"abc", u"ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&] { Str(c.text), Str(c.pattern), Op(kOpLike); }), (Outcome{c.matches, kErrNoErr}))
        << "\"" << std::string(c.text.begin(), c.text.end()) << "\" LIKE \""
        << std::string(c.pattern.begin(), c.pattern.end()) << "\"";
  }
  EXPECT_EQ(Run([&] { Str(u"ax"), Str(u"[!a]x"), Op(kOpNotLike); }), kTrue);
  EXPECT_EQ(RunOver([&] { Int(1), Str(u"1"), Op(kOpLike); }), kCritical);
}

TEST_F(EvaluatorTest, DateTimeDaysAndFields) {
  // 2024-03-05 10:00 UTC, bias -60 (local 11:00).
  const int64_t utc_ms = DaysFromCivil(2024, 3, 5) * kMillisecondsPerDay + 10 * 3600000;
  ASSERT_TRUE(x().SetDateTime(kT, static_cast<uint64_t>(utc_ms), -60));
  const int64_t utc = utc_ms * 10000;
  const int64_t day = 864000000000;
  const auto equals = [&](int64_t expected) {
    program().EmitDateTime(expected);
    Op(kOpEqual);
  };
  EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, true), Int(1), Op(kOpAdd), equals(utc + day); }), kTrue);
  EXPECT_EQ(Run([&] { Int(1), Push(kT, kTypeDateTime, true), Op(kOpAdd), equals(utc + day); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, true), Int(2), Op(kOpSub), equals(utc - 2 * day); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, false), equals(utc + 60 * 60 * 10000000LL); }), kTrue);
  EXPECT_EQ(RunOver([&] { Int(1), Push(kT, kTypeDateTime, true), Op(kOpSub); }), kCritical);
  // Far too many days: the processor's conversion result, no undefined behaviour.
  EXPECT_EQ(Run([&] { program().EmitDateTime(0), Int(kMax), Op(kOpAdd), equals(kMin); }), kTrue);

  EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, true), Op(kOpExHour), Int(10), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, false), Op(kOpExHour), Int(11), Op(kOpEqual); }), kTrue);
  const std::pair<int32_t, int64_t> fields[] = {{kOpExYear, 2024}, {kOpExMonth, 3}, {kOpExDay, 5},
                                                {kOpExMin, 0},     {kOpExSec, 0},   {kOpExMSec, 0}};
  for (const auto& [opcode, value] : fields) {
    EXPECT_EQ(Run([&] { Push(kT, kTypeDateTime, true), Op(opcode), Int(value), Op(kOpEqual); }), kTrue)
        << OpCodeName(opcode);
  }
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Op(kOpExYear); }), kFalse);  // absent A stops first

  program().EmitDateTime(-1);
  Op(kOpExYear);
  try {
    Run();
    FAIL() << "an unsplittable file time was split";
  } catch (const SystemException& error) {
    EXPECT_NE(std::string(error.what()).find("Zantor::FileTimeToSystemTime"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(statement_.Stack.empty());
}

TEST_F(EvaluatorTest, VectorOperands) {
  const auto between = [&](int64_t low, int64_t high, int64_t flags) {
    return [=, this] { Push(kV, kTypeVector), Int(low), Int(high), Int(flags), Op(kOpBetween); };
  };
  const auto in_range = [&](int64_t from, int64_t to) {
    return [=, this] { Push(kV, kTypeVector), Int(from), Int(to), Int(2), Int(3), Op(kOpIn); };
  };
  const auto compare = [&](int32_t opcode, int64_t value) {
    return [=, this] { Compare(kV, kTypeVector, opcode, value); };
  };
  const std::vector<int64_t> three_seven = {3, 7};
  ASSERT_TRUE(x().SetVector(kV, three_seven));
  EXPECT_EQ(Run(compare(kOpEqual, 7)), kTrue);
  EXPECT_EQ(Run(compare(kOpNotEqu, 7)), kFalse);
  EXPECT_EQ(Run(compare(kOpNotEqu, 5)), kTrue);
  EXPECT_EQ(Run(compare(kOpGreater, 6)), kTrue);
  EXPECT_EQ(Run(compare(kOpLower, 3)), kFalse);
  EXPECT_EQ(Run([&] { Int(5), Push(kV, kTypeVector), Op(kOpLower); }), kTrue);  // 5 < 7
  EXPECT_EQ(Run(between(4, 8, 6)), kTrue);                                     // (4, 8)
  EXPECT_EQ(Run(between(3, 7, 6)), kFalse);                                    // (3, 7)
  EXPECT_EQ(Run(between(4, 8, 7)), kFalse);                                    // NOT (4, 8)
  EXPECT_EQ(Run(in_range(5, 6)), kFalse);
  EXPECT_EQ(Run(in_range(6, 9)), kTrue);
  EXPECT_EQ(Run([&] { Push(kV, kTypeVector), Int(7), Int(1), Int(2), Op(kOpIn); }), kTrue);

  x().NewRow();
  ASSERT_TRUE(x().SetVector(kV, {}));
  EXPECT_EQ(Run(compare(kOpEqual, 1)), kFalse);
  EXPECT_EQ(Run(compare(kOpNotEqu, 1)), kTrue);
  EXPECT_EQ(Run(between(0, 9, 0)), kFalse);
  EXPECT_EQ(Run(between(0, 9, 1)), kTrue);
  EXPECT_EQ(Run(in_range(0, 9)), kFalse);
  EXPECT_EQ(RunOver([&] { Push(kV, kTypeVector), program().EmitDouble(1), Op(kOpEqual); }), kCritical);
}

TEST_F(EvaluatorTest, ShortCircuitSkipsTheDecidedOperand) {
  ASSERT_TRUE(x().SetString(kS, u"t"));
  // 1 = 2 AND UPPER(S) = "T": the first EQUAL names the AND (7).
  const auto build = [&](int64_t right, int32_t logical) {
    return [=, this] {
      Int(1), Int(right);
      program().Emit(kOpEqual).Target = 7;
      Push(kS, kTypeString), Op(kOpUpper), Str(u"T"), Op(kOpEqual);
      Op(logical);
    };
  };
  EXPECT_EQ(Run(build(2, kOpAnd)), kFalse);
  EXPECT_EQ(counting_.reads[kS], 0);
  EXPECT_EQ(Run(build(1, kOpOr)), kTrue);
  EXPECT_EQ(counting_.reads[kS], 0);
  EXPECT_EQ(Run(build(1, kOpAnd)), kTrue);
  EXPECT_EQ(counting_.reads[kS], 1);
  EXPECT_EQ(Run(build(2, kOpOr)), kTrue);
  EXPECT_EQ(counting_.reads[kS], 2);

  // The skipped run leaves exactly its one result.
  build(2, kOpAnd)();
  EXPECT_EQ(Run(), kFalse);
  ASSERT_NE(program().Result, nullptr);
  EXPECT_EQ(program().Result->Type, kTypeBool);

  // A NoRow operand decides nothing: the right side still runs.
  y_->HasRow = false;
  EXPECT_EQ(Run([&] {
              Push(kB, kTypeInt64), Int(2);
              program().Emit(kOpEqual).Target = 7;
              Push(kS, kTypeString), Op(kOpUpper), Str(u"X"), Op(kOpEqual);
              Op(kOpAnd);
            }),
            kFalse);
  EXPECT_EQ(counting_.reads[kS], 3);
}

TEST_F(EvaluatorTest, InLists) {
  ASSERT_TRUE(x().SetString(kS, u"abc"));
  ASSERT_TRUE(x().SetDouble(kD, 1.5));
  ASSERT_TRUE(x().SetInt64(kA, 4));
  // S IN ("x", "ABC")
  EXPECT_EQ(Run([&] { Push(kS, kTypeString), Str(u"x"), Int(1), Str(u"ABC"), Int(1), Int(4), Op(kOpIn); }), kTrue);
  // D IN (1 TO 2), A IN (1 TO 2, 4), A IN (5)
  EXPECT_EQ(Run([&] { Push(kD, kTypeDouble), Int(1), Int(2), Int(2), Int(3), Op(kOpIn); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Int(1), Int(2), Int(2), Int(4), Int(1), Int(5), Op(kOpIn); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Int(5), Int(1), Int(2), Op(kOpIn); }), kFalse);
  // The first match ends the search: the string after it is never compared.
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Str(u"a"), Int(1), Int(4), Int(1), Int(4), Op(kOpIn); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Str(u"a"), Int(1), Int(2), Op(kOpIn); }), kStackError);
  // Beneath the list the value; the IN leaves one item over what was below.
  EXPECT_EQ(Run([&] { program().EmitBool(true), Push(kA, kTypeInt64), Int(4), Int(1), Int(2), Op(kOpIn), Op(kOpAnd); }),
            kTrue);
  y_->HasRow = false;
  EXPECT_EQ(Run([&] { Push(kB, kTypeInt64), Int(4), Int(1), Int(2), Op(kOpIn); }), kTrue);  // NoRow
}

TEST_F(EvaluatorTest, InCountBeyondTheStackIsCritical) {
  // The value would lie below the stack: Critical, the one item left as it was.
  EXPECT_EQ(Run([&] { Int(5), Int(1), Op(kOpIn); }), kCritical);
  EXPECT_EQ(Run([&] { Int(5), Int(9), Op(kOpIn); }), kCritical);
  EXPECT_EQ(Run([&] { program().EmitBool(true), Int(1), Op(kOpIn); }), (Outcome{true, kErrCritical}));
  // The same faults with more items left end with StackError.
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(1), Int(7), Op(kOpIn); }), kStackError);
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(1), Int(3), Op(kOpIn); }), kStackError);
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(1), Int(-1), Op(kOpIn); }), kStackError);
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(3), Int(2), Op(kOpIn); }), kStackError);  // marker 3
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(2), Int(2), Op(kOpIn); }), kStackError);  // a range of one item
  EXPECT_EQ(Run([&] { Int(5), Int(5), Int(1), Int(2), Op(kOpIn); }), kTrue);
}

TEST_F(EvaluatorTest, BetweenBounds) {
  struct Case {
    int64_t value;
    int64_t flags;
    bool result;
  };
  const Case cases[] = {{1, 0, true}, {5, 0, true}, {1, 2, false}, {5, 4, false}, {3, 6, true},
                        {7, 0, false}, {7, 1, true}, {3, 1, false}, {0, 2, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&] { Int(c.value), Int(1), Int(5), Int(c.flags), Op(kOpBetween); }), (Outcome{c.result, kErrNoErr}))
        << c.value << " flags " << c.flags;
  }
  EXPECT_EQ(Run([&] { program().EmitDouble(1.5), Int(1), Int(2), Int(0), Op(kOpBetween); }), kTrue);
  EXPECT_EQ(Run([&] { Str(u"b"), Str(u"A"), Str(u"C"), Int(0), Op(kOpBetween); }), kTrue);
  EXPECT_EQ(RunOver([&] { Int(1), Str(u"A"), Str(u"C"), Int(0), Op(kOpBetween); }), kCritical);
  EXPECT_EQ(Run([&] { Int(1), Int(5), Int(0), Op(kOpBetween); }), kStackError);
  EXPECT_EQ(Run([&] { Int(1), Int(1), Int(5), Str(u"0"), Op(kOpBetween); }), kStackError);
  y_->HasRow = false;
  EXPECT_EQ(Run([&] { Push(kB, kTypeInt64), Int(1), Int(5), Int(0), Op(kOpBetween); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kA, kTypeInt64), Int(1), Int(5), Int(0), Op(kOpBetween); }), kFalse);  // NULL
}

TEST_F(EvaluatorTest, NumbersOfMixedTypes) {
  const double nan = std::nan("");
  const auto doubles = [&](double a, int32_t opcode, double b) {
    return [=, this] { program().EmitDouble(a), program().EmitDouble(b), Op(opcode); };
  };
  EXPECT_EQ(Run(doubles(nan, kOpEqual, nan)), kFalse);
  EXPECT_EQ(Run(doubles(nan, kOpNotEqu, 1)), kTrue);
  EXPECT_EQ(Run(doubles(nan, kOpLower, 1)), kFalse);
  EXPECT_EQ(Run(doubles(nan, kOpGrtEqu, 1)), kFalse);
  EXPECT_EQ(Run([&] { Int(3), program().EmitDouble(3.5), Op(kOpLower); }), kTrue);
  EXPECT_EQ(Run([&] { program().EmitDouble(3.0), Int(3), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { Int(3), Int(2), Op(kOpAdd), program().EmitDouble(0.5), Op(kOpAdd), program().EmitDouble(5.5),
                      Op(kOpEqual); }),
            kTrue);
  // Narrow fields and constants arrive as INT64 and DOUBLE.
  ASSERT_TRUE(x().SetUInt16(kU, 65535));
  ASSERT_TRUE(x().SetBool(kF, true));
  EXPECT_EQ(Run([&] { Compare(kU, kTypeUInt16, kOpEqual, 65535); }), kTrue);
  EXPECT_EQ(Run([&] { Push(kF, kTypeBool), program().EmitBool(true), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { program().Emit(kOpPushC, kTypeInt16, 0xFFFF), Int(-1), Op(kOpEqual); }), kTrue);
  EXPECT_EQ(Run([&] { program().Emit(kOpPushC, kTypeFloat, 0x3FC00000), program().EmitDouble(1.5), Op(kOpEqual); }),
            kTrue);
}

TEST_F(EvaluatorTest, ProgramsThatDoNotFit) {
  // An operator that fails after popping its operands leaves no item: StackError.
  EXPECT_EQ(Run([&] { program().EmitBool(true), program().EmitBool(false), Op(kOpLower); }), kStackError);
  EXPECT_EQ(RunOver([&] { program().EmitBool(true), program().EmitBool(false), Op(kOpLower); }), kCritical);
  EXPECT_EQ(RunOver([&] { program().EmitBool(true), Int(1), Op(kOpEqual); }), kCritical);
  EXPECT_EQ(Run([&] { Int(1); }), kCritical);
  EXPECT_EQ(Run([&] { program().EmitBool(true), program().EmitBool(true); }), kStackError);
  EXPECT_EQ(Run([&] { Op(kOpEqual); }), kStackError);
  EXPECT_EQ(Run([&] { program().EmitBool(true), Op(kOpAnd); }), kStackError);
  EXPECT_EQ(RunOver([&] { Int(1), Op(kOpNot); }), kCritical);
  EXPECT_EQ(RunOver([&] { Str(u"a"), Op(kOpValue); }), kCritical);
  EXPECT_EQ(Run([&] { Str(u"a"), Op(kOpExist), Int(0), Op(kOpEqual); }), kTrue);
  for (const int32_t opcode : {int32_t{kOpCurrentDate}, int32_t{kOpCurrentTime}, int32_t{999}}) {
    EXPECT_EQ(Run([&] { program().EmitBool(true), Op(opcode); }), (Outcome{true, kErrCritical})) << opcode;
  }
  EXPECT_EQ(RunOver([&] { Push(0x20000, kTypeInt64); }), kCritical);  // no table of the statement
  EXPECT_EQ(RunOver([&] { program().Emit(kOpPushC, kTypeVector, 0x7FFFFFFF); }), kCritical);
  // A short-circuit target that does not lie ahead, or an operand that is no BOOL.
  EXPECT_EQ(Run([&] { program().EmitBool(false).Target = 0, program().EmitBool(true), Op(kOpAnd); }), kCritical);
  EXPECT_EQ(Run([&] { program().EmitBool(false).Target = 9, program().EmitBool(true), Op(kOpAnd); }), kCritical);
  EXPECT_EQ(Run([&] { program().EmitInt64(1).Target = 2, program().EmitBool(true), Op(kOpAnd); }), kCritical);
}

}  // namespace
}  // namespace Zantor::Sql
