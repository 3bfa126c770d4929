// The bound programs against the stack evaluator, which defines what a
// condition means: generated WHERE conditions and NOTOPT WITH lists compiled
// by the statement compiler, and generated instruction sequences that the
// compiler would never emit, on rows with NULLs, extreme integers, NaN and
// signed zeros, texts in both cases, date/times with their biases and
// vectors, with and without a current row in either table. Every program
// that binds must answer as the stack evaluator does on every row pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/sql/bound_program.h"
#include "platform/dbi/sql/evaluator.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

// 2020-01-01 00:00 UTC in milliseconds since 1601.
constexpr int64_t kStartMs = 13222656000000;
constexpr int64_t kDayMs = 86400000;

const char kTableX[] =
    "A:INT64:key\tB:INT32\tU:UINT8\tW:UINT16\tN:UINT32\tD:DOUBLE\tS:STRING\tT:DATETIME\tV:VECTOR\tF:BOOL\n"
    "1\t5\t7\t300\t4000000000\t2.5\tabc\t13222656000000/0\t3;7\t1\n"
    "2\t-5\t255\t65535\t0\t-0\tABC\t13222656000000/-60\t\t0\n"
    "3\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
    "4\t2147483647\t0\t0\t4294967295\tnan\t\t281474976710655/32767\t5;5;5\t1\n"
    "5\t-2147483648\t1\t1\t1\tinf\ta*c\t13222742400000/330\t-1;0;9223372036854775807\t0\n"
    "9223372036854775807\t0\t128\t7\t7\t-inf\t\xC3\xA4rger\t13300000000000/-120\t7\t1\n"
    "-9223372036854775808\t7\t3\t9\t9\t1e300\tStra\xC3\x9F" "e\t1/0\t-9223372036854775808\t0\n"
    "8\t100\t50\t500\t5000\t0.25\tBeta gate\t13222660000000/60\t1;2;3;4;5;6;7;8\t1\n"
    "9\t3\t3\t3\t3\t3\tb\t13222656000001/0\t3\t\\N\n";
const char kTableY[] =
    "K:INT64:key\tC:INT64\tR:STRING\tE:DATETIME\n"
    "1\t7\tA*\t13222656000000/60\n"
    "2\t\\N\tabc\t\\N\n"
    "3\t-1\t\\N\t13222700000000/0\n";

struct ProgramOutcome {
  bool answer = false;
  int32_t status = kErrNoErr;
  bool raised = false;
  bool operator==(const ProgramOutcome&) const = default;
};

std::string Text(const ProgramOutcome& outcome) {
  if (outcome.raised) return "raised";
  return std::string(outcome.answer ? "true/" : "false/") + ErrorClassName(outcome.status);
}

class ConditionGenerator {
 public:
  explicit ConditionGenerator(uint32_t seed) : random_(seed) {}

  std::string Bool(int depth) {
    if (depth > 3) return Pick({"X.F", "TRUE", "FALSE", "X.A = 1", "Y.C IS NULL"});
    switch (Below(16)) {
      case 0:
        return Int(depth + 1) + Comparison() + Int(depth + 1);
      case 1:
        return Number(depth + 1) + Comparison() + Number(depth + 1);
      case 2:
        return Texts(depth + 1) + Comparison() + Texts(depth + 1);
      case 3:
        return Times(depth + 1) + Comparison() + (Below(2) ? Times(depth + 1) : DateLiteral());
      case 4:
        return Below(2) ? "X.V" + Comparison() + Int(depth + 1) : Int(depth + 1) + Comparison() + "X.V";
      case 5:
        return Pick({"X.F", "TRUE", "FALSE", "(X.F = TRUE)", "(X.F <> (Y.C IS NULL))"});
      case 6:
        return "NOT (" + Bool(depth + 1) + ")";
      case 7:
      case 8:
        return "(" + Bool(depth + 1) + (Below(2) ? " AND " : " OR ") + Bool(depth + 1) + ")";
      case 9:
        return Any(depth + 1) + (Below(2) ? " IS NULL" : " IS NOT NULL");
      case 10:
        return Texts(depth + 1) + (Below(3) == 0 ? " NOT LIKE " : " LIKE ") + Pattern();
      case 11:
        return Between(depth);
      case 12:
        return In(depth);
      case 13:
        return "(" + Bool(depth + 1) + ")";
      case 14:
        return "EXTRACT" + Pick({"YEAR", "MONTH", "DAY", "HOUR", "MIN", "SEC", "MSEC"}) + "(" + Times(depth + 1) +
               ")" + Comparison() + Pick({"2020", "1", "0", "12", "59", "X.U"});
      default:
        return Any(depth + 1) + (Below(2) ? " IS NULL AND " : " IS NOT NULL OR ") + Bool(depth + 1);
    }
  }

  // NOTOPT WITH conditions, compiled into the program.
  std::string WithCondition() {
    switch (Below(8)) {
      case 0:
        return Pick({"X.A", "X.B", "X.U", "X.W", "X.N", "Y.C", "Y.K"}) + Comparison() + IntLiteral();
      case 1:
        return "X.D" + Comparison() + Pick({"2.5", "-0.25", "0", "1E300", "3"});
      case 2:
        return Pick({"X.S", "Y.R"}) + Comparison() + StringLiteral();
      case 3:
        return Pick({"UTC(X.T)", "LOCAL(X.T)", "GMT(Y.E)"}) + Comparison() + DateLiteral();
      case 4:
        return Pick({"X.A", "X.S", "UTC(X.T)", "X.V", "Y.C", "Y.R"}) + (Below(2) ? " IS NULL" : " IS NOT NULL");
      case 5:
        return Pick({"X.B", "X.V", "Y.C"}) + (Below(2) ? " NOT IN " : " IN ") + "(" + IntLiteral() + ", " +
               IntLiteral() + " TO " + IntLiteral() + ")";
      case 6:
        return Pick({"X.B", "X.V", "X.A"}) + (Below(2) ? " NOT BETWEEN " : " BETWEEN ") + Pick({"[", "("}) +
               IntLiteral() + ", " + IntLiteral() + Pick({"]", ")"});
      default:
        return "X.S" + std::string(Below(2) ? " BETWEEN " : " NOT BETWEEN ") + "[" + StringLiteral() + ", " +
               StringLiteral() + "]";
    }
  }

 private:
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
  std::string Pick(std::initializer_list<const char*> choices) { return *(choices.begin() + Below(choices.size())); }
  std::string Comparison() { return Pick({" = ", " <> ", " < ", " > ", " <= ", " >= "}); }

  std::string IntLiteral() {
    return Pick({"0", "1", "-1", "3", "5", "7", "255", "65535", "4294967295", "9223372036854775807",
                 "-9223372036854775807", "2147483647", "-2147483648", "100"});
  }
  std::string StringLiteral() {
    return Pick({"\"abc\"", "\"ABC\"", "\"\"", "\"b\"", "\"a\"\"b\"", "\"\xC3\x84RGER\"", "\"STRASSE\"",
                 "\"stra\xC3\x9F" "e\"", "\"Beta\"", "\"a*c\"", "\"z\""});
  }
  std::string DateLiteral() {
    const int64_t ms = kStartMs + static_cast<int64_t>(Below(5)) * kDayMs / 2 - 3600000 + Below(3);
    char text[32];
    std::snprintf(text, sizeof(text), "\"$%llX\"", static_cast<unsigned long long>(ms * 10000));
    return text;
  }
  std::string Pattern() {
    if (Below(6) == 0) return Pick({"Y.R", "X.S", "UPPER(Y.R)"});
    return Pick({"\"A*\"", "\"a?c\"", "\"[a-c]*\"", "\"[!a]*\"", "\"*B*\"", "\"abc\"", "\"*\"", "\"\"", "\"[\"",
                 "\"\xC3\xA4*\"", "\"a*c\"", "\"[]a]*\"", "\"*e\"", "\"?\"", "\"STRA*\"", "\"b\""});
  }

  std::string Int(int depth) {
    const uint32_t pick = depth > 3 ? Below(2) : Below(9);
    switch (pick) {
      case 0:
        return Pick({"X.A", "X.B", "X.U", "X.W", "X.N", "Y.K", "Y.C"});
      case 1:
        return IntLiteral();
      case 2:
        return "-" + Pick({"X.A", "X.B", "Y.C", "(X.B + 1)"});
      case 3:
      case 4:
        return "(" + Int(depth + 1) + Pick({" + ", " - ", " * ", " / "}) + Int(depth + 1) + ")";
      case 5:
        return "EXTRACT" + Pick({"YEAR", "MONTH", "DAY", "HOUR", "MIN", "SEC", "MSEC"}) + "(" + Times(depth + 1) +
               ")";
      default:
        return Pick({"X.A", "X.B", "X.U", "Y.C", "3"});
    }
  }
  std::string Number(int depth) {
    switch (depth > 3 ? 0 : Below(5)) {
      case 0:
        return Pick({"X.D", "2.5", "-0.25", "1E300", "0.0"});
      case 1:
        return Int(depth + 1);
      default:
        return "(" + Number(depth + 1) + Pick({" + ", " - ", " * ", " / "}) + Number(depth + 1) + ")";
    }
  }
  std::string Texts(int depth) {
    switch (depth > 3 ? 0 : Below(6)) {
      case 0:
      case 1:
        return Pick({"X.S", "Y.R", "X.S"});
      case 2:
        return StringLiteral();
      case 3:
        return "UPPER(" + Texts(depth + 1) + ")";
      default:
        return "(" + Texts(depth + 1) + " || " + Texts(depth + 1) + ")";
    }
  }
  std::string Times(int depth) {
    switch (depth > 3 ? 0 : Below(4)) {
      case 0:
        return Pick({"UTC(X.T)", "LOCAL(X.T)", "GMT(Y.E)", "LOCAL(Y.E)"});
      case 1:
        return "(" + Times(depth + 1) + Pick({" + ", " - "}) + Pick({"1", "X.U", "-2", "Y.C", "100000000000"}) +
               ")";
      case 2:
        return "(" + Pick({"2", "X.U"}) + " + " + Times(depth + 1) + ")";
      default:
        return Pick({"UTC(X.T)", "GMT(Y.E)"});
    }
  }
  std::string Any(int depth) {
    switch (Below(5)) {
      case 0:
        return Int(depth);
      case 1:
        return Texts(depth);
      case 2:
        return Times(depth);
      case 3:
        return Pick({"X.V", "X.F", "X.D"});
      default:
        return Number(depth);
    }
  }
  std::string Between(int depth) {
    const std::string open = Pick({"[", "("});
    const std::string close = Pick({"]", ")"});
    const std::string negate = Below(3) == 0 ? " NOT BETWEEN " : " BETWEEN ";
    switch (Below(5)) {
      case 0:
        return Int(depth + 1) + negate + open + Int(depth + 1) + ", " + Int(depth + 1) + close;
      case 1:
        return "X.V" + negate + open + IntLiteral() + ", " + IntLiteral() + close;
      case 2:
        return Texts(depth + 1) + negate + open + StringLiteral() + ", " + StringLiteral() + close;
      case 3:
        return Times(depth + 1) + negate + open + DateLiteral() + ", " + DateLiteral() + close;
      default:
        return Number(depth + 1) + negate + open + Number(depth + 1) + ", " + Number(depth + 1) + close;
    }
  }
  std::string In(int depth) {
    std::string list;
    const uint32_t kind = Below(5);
    const uint32_t count = 1 + Below(4);
    for (uint32_t i = 0; i < count; ++i) {
      if (i != 0) list += ", ";
      switch (kind) {
        case 0:
        case 1:
          list += IntLiteral() + (Below(3) == 0 ? " TO " + IntLiteral() : "");
          break;
        case 2:
          list += StringLiteral() + (Below(3) == 0 ? " TO " + StringLiteral() : "");
          break;
        case 3:
          list += Pick({"2.5", "-0.25", "3", "0", "1E300"}) + (Below(3) == 0 ? " TO 4" : "");
          break;
        default:
          list += DateLiteral();
          break;
      }
    }
    std::string value;
    switch (kind) {
      case 0:
        value = Int(depth + 1);
        break;
      case 1:
        value = Below(2) ? "X.V" : Int(depth + 1);
        break;
      case 2:
        value = Texts(depth + 1);
        break;
      case 3:
        value = Number(depth + 1);
        break;
      default:
        value = Times(depth + 1);
        break;
    }
    return value + " IN (" + list + ")";
  }

  std::mt19937 random_;
};

class BoundProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x_ = AddTsvTable(tables_, "X", kTableX);
    y_ = AddTsvTable(tables_, "Y", kTableY);
  }

  ProgramOutcome Reference(CSQLStatement& statement) {
    ProgramOutcome outcome;
    try {
      TSqlError error;
      outcome.answer = ExecuteStackProgram(statement.Program, error);
      outcome.status = error.error_class;
    } catch (...) {
      outcome.raised = true;
    }
    return outcome;
  }

  static ProgramOutcome Bound(CBoundProgram& bound) {
    ProgramOutcome outcome;
    try {
      outcome.answer = bound.Run(outcome.status);
    } catch (...) {
      outcome.raised = true;
    }
    return outcome;
  }

  // Both evaluators on every row pair of the statement's two cursors (and
  // without a row in either); the first disagreement, or none.
  std::optional<std::string> Disagreement(CSQLStatement& statement, CBoundProgram& bound) {
    CTableCursor& x = *statement.Analysis.CursorAt(0);
    CTableCursor& y = *statement.Analysis.CursorAt(1);
    const size_t crafted = x_->RowCount();  // a text with a zero unit inside, which ends it
    for (size_t i = 0; i <= crafted + 1; ++i) {
      for (size_t j = 0; j <= y_->RowCount(); ++j) {
        x.HasRow = i <= crafted;
        y.HasRow = j < y_->RowCount();
        if (i < crafted) x_->LoadRow(i, x.RecordBuffer);
        if (i == crafted) {
          x_->LoadRow(0, x.RecordBuffer);
          x.RecordBuffer.SetString(6, std::u16string_view(u"ab\0c", 4));
        }
        if (y.HasRow) y_->LoadRow(j, y.RecordBuffer);
        const ProgramOutcome expected = Reference(statement);
        const ProgramOutcome got = Bound(bound);
        if (!(expected == got)) {
          return "X row " + std::to_string(i) + ", Y row " + std::to_string(j) + ": stack " + Text(expected) +
                 ", bound " + Text(got);
        }
      }
    }
    return std::nullopt;
  }

  CSQLTableSet tables_;
  CSQLLanguage language_;
  CMemoryTable* x_ = nullptr;
  CMemoryTable* y_ = nullptr;
};

TEST_F(BoundProgramTest, GeneratedConditionsAnswerAsTheStackEvaluator) {
  ConditionGenerator generator(20260101);
  int compiled = 0;
  int bound_count = 0;
  for (int attempt = 0; attempt < 1400 && bound_count < 700; ++attempt) {
    const std::string text = attempt % 5 == 4
                                 ? "NOTOPT SELECT X.A FROM X, Y WITH " + generator.WithCondition() + " AND " +
                                       generator.WithCondition()
                                 : "SELECT X.A FROM X, Y WHERE " + generator.Bool(0);
    CSQLStatement statement(&tables_);
    if (!statement.Compile(language_, text.c_str())) continue;
    ++compiled;
    ASSERT_EQ(statement.Analysis.Cursors.size(), 2u) << text;
    std::unique_ptr<CBoundProgram> bound = CBoundProgram::Bind(statement.Program, statement.Analysis);
    if (!bound) continue;
    ++bound_count;
    const std::optional<std::string> disagreement = Disagreement(statement, *bound);
    ASSERT_FALSE(disagreement) << text << "\n" << *disagreement;
  }
  EXPECT_GE(bound_count, 500) << compiled << " compiled";
}

// Programs the compiler never writes: operand types that do not fit, short
// vectors, misplaced targets, markers and counts that are not constants.
// Those that bind must still answer alike.
TEST_F(BoundProgramTest, GeneratedInstructionSequencesThatBindAnswerAlike) {
  std::mt19937 random(7);
  const auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  struct FieldRef {
    const char* table;
    const char* name;
  };
  const FieldRef fields[] = {{"X", "A"}, {"X", "B"}, {"X", "U"}, {"X", "D"}, {"X", "S"}, {"X", "T"},
                             {"X", "V"}, {"X", "F"}, {"Y", "C"}, {"Y", "R"}, {"Y", "E"}};
  const int32_t opcodes[] = {kOpNeg,   kOpNot,   kOpExYear, kOpExMSec, kOpUpper,  kOpNotNull, kOpIsNull,
                             kOpOr,    kOpAnd,   kOpEqual,  kOpLower,  kOpGreater, kOpLowEqu, kOpGrtEqu,
                             kOpNotEqu, kOpAdd,  kOpSub,    kOpMul,    kOpDiv,    kOpConct,  kOpNotLike,
                             kOpLike,  kOpBetween, kOpIn,   kOpExist};
  int bound_count = 0;
  for (int attempt = 0; attempt < 60000; ++attempt) {
    CSQLStatement statement(&tables_);
    ASSERT_TRUE(statement.Analysis.AddTable("X"));
    ASSERT_TRUE(statement.Analysis.AddTable("Y"));
    CStackProgram& program = statement.Program;
    const uint32_t length = 1 + below(9);
    for (uint32_t k = 0; k < length; ++k) {
      const uint32_t kind = below(10);
      if (kind < 3) {
        const FieldRef& field = fields[below(std::size(fields))];
        const CFieldDef* def = tables_.FindField(field.table, field.name);
        const int32_t type = below(6) == 0 ? static_cast<int32_t>(below(14)) : def->Type;
        program.EmitPush(static_cast<uint32_t>(def->Id), type, below(2) == 0);
      } else if (kind < 6) {
        switch (below(7)) {
          case 0:
            program.EmitInt64(static_cast<int64_t>(below(5)) - 1);
            break;
          case 1:
            program.EmitDouble(below(2) ? 2.5 : 0.0);
            break;
          case 2:
            program.EmitBool(below(2) == 0);
            break;
          case 3:
            program.EmitString(below(2) ? u"ABC" : u"a*");
            break;
          case 4:
            program.EmitDateTime(kStartMs * 10000);
            break;
          case 5:
            program.Emit(kOpPushC, static_cast<int32_t>(below(14)), 300);
            break;
          default:
            program.EmitInt64(below(2) ? 1 : 2);
            break;
        }
      } else {
        program.Emit(opcodes[below(std::size(opcodes))]);
      }
    }
    // Short-circuit targets, mostly where the compiler would put them.
    for (auto& instruction : program.Instructions) {
      if (below(4) == 0) instruction->Target = static_cast<int32_t>(below(static_cast<uint32_t>(length) + 1));
    }
    std::unique_ptr<CBoundProgram> bound = CBoundProgram::Bind(program, statement.Analysis);
    if (!bound) continue;
    ++bound_count;
    const std::optional<std::string> disagreement = Disagreement(statement, *bound);
    ASSERT_FALSE(disagreement) << "attempt " << attempt << ": " << *disagreement;
  }
  EXPECT_GT(bound_count, 300);
}

// A search runs through the bound form where there is one and through the
// stack evaluator where there is none, with the same rows.
TEST_F(BoundProgramTest, SearchesBindWhatBindsAndFindTheSameRows) {
  const auto rows = [&](const char* text) {
    CSQLStatement statement(&tables_);
    EXPECT_TRUE(statement.Compile(language_, text)) << text;
    std::vector<int64_t> keys;
    for (const auto& cursor : statement.Analysis.Cursors) cursor->Reset(false);
    for (int guard = 0; guard < 100; ++guard) {
      TSqlError error;
      CResultColumn* const* columns = statement.Seek(false, false, false, error);
      EXPECT_EQ(error.error_class, kErrNoErr) << text;
      if (columns == nullptr) break;
      int64_t key;
      std::memcpy(&key, columns[0]->Buffer->FieldData(columns[0]->FieldIndex), sizeof(key));
      keys.push_back(key);
    }
    const bool bound = CBoundProgram::Bind(statement.Program, statement.Analysis) != nullptr;
    return std::make_pair(keys, bound);
  };
  const auto [like, like_bound] = rows("SELECT A FROM X WHERE S LIKE \"a*\" OR UPPER(S) = \"B\"");
  EXPECT_TRUE(like_bound);
  EXPECT_EQ(like, (std::vector<int64_t>{1, 2, 5, 9}));
  // `value` is not evaluated locally: only the stack evaluator runs it, and
  // it accepts no row.
  const auto [value, value_bound] = rows("SELECT A FROM X WHERE X.S.value(\"/a\", \"int\") = 1");
  EXPECT_FALSE(value_bound);
  EXPECT_TRUE(value.empty());
}

}  // namespace
}  // namespace Zantor::Sql
