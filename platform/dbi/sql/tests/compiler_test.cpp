// The compiler's internals: the layout of the syntax graphs, the parse state,
// the SQL type names, the compile-time type check, and WITH conditions on
// field types that the TSV tables do not have.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/compiler.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/parse_state.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/sql_type_names.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

using CInt16FieldDef = CSimpleFieldDef<int16_t, kTypeInt16>;
using CFloatFieldDef = CSimpleFieldDef<float, kTypeFloat>;

bool InRange(const CSQLLanguage& language, const CSyntaxNode* node, int first, int end) {
  return node == nullptr || (node >= &language.Node(first) && node < &language.Node(end));
}

TEST(SyntaxGraphTest, EachGraphStaysInItsNodesAndStartsAtItsFirst) {
  const CSQLLanguage language;
  struct Range {
    int first;
    int end;
  };
  for (const Range range : {Range{0, 110}, Range{110, 282}}) {
    int used = 0;
    for (int i = range.first; i < range.end; ++i) {
      const CSyntaxNode& node = language.Node(i);
      if (node.number == -1) continue;
      ++used;
      EXPECT_EQ(node.number, i - range.first);
      EXPECT_TRUE(InRange(language, node.success, range.first, range.end)) << i;
      EXPECT_TRUE(InRange(language, node.alternative, range.first, range.end)) << i;
      // Sub-graphs are rules of the same graph, or the expression graph's start.
      if (node.symbol == 0) {
        ASSERT_NE(node.sub_graph, nullptr) << i;
        EXPECT_TRUE(InRange(language, node.sub_graph, range.first, range.end) ||
                    node.sub_graph == &language.Node(CSQLLanguage::kExpressionGraph))
            << i;
      }
    }
    EXPECT_NE(language.Node(range.first).number, -1);
    EXPECT_GT(used, 50);
  }
  // The statement starts with [NOTOPT] SELECT.
  const CSyntaxNode& start = language.Node(0);
  EXPECT_EQ(start.symbol, 41);
  EXPECT_EQ(start.action, 101);
  ASSERT_NE(start.alternative, nullptr);
  EXPECT_EQ(start.alternative->symbol, kTokSelect);
  EXPECT_EQ(start.success, start.alternative);
}

TEST(ParseStateTest, SlotsAreCutAndResetsKeepTheirParts) {
  CParseState state;
  state.SetSlot(2, std::string(40, 'A'));
  EXPECT_EQ(state.Slot(2), std::string(32, 'A'));
  state.ascending = 0;
  state.minus = 1;
  state.gmt = 1;
  state.time_zone_given = 1;
  state.join_kind = 2;
  state.list_counter = 5;
  state.token.id = kTokIdent;
  state.second_text = u"/a";
  state.ResetRegisters();
  EXPECT_EQ(state.Slot(2), "");
  EXPECT_EQ(state.ascending, 1);
  EXPECT_EQ(state.minus + state.gmt + state.time_zone_given + state.join_kind + state.list_counter, 0);
  EXPECT_EQ(state.token.id, kTokIdent);
  EXPECT_EQ(state.second_text, u"/a");
  state.Reset();
  EXPECT_EQ(state.token.id, 0);
  EXPECT_EQ(state.second_text, u"");
}

TEST(SqlTypeNameTest, NamesSizesAndKeyword) {
  const struct {
    const char16_t* text;
    int32_t type;
  } cases[] = {
      {u"nvarchar(MAX)", kTypeString}, {u"NVARCHAR ( 50 )", kTypeString}, {u" \tint ", kTypeInt64},
      {u"nvarchar(4001)", 0},          {u"nvarchar(4000)", kTypeString}, {u"nvarchar(max)", 0},
      {u"decimal(10,2)", 0},           {u"decimal(38)", kTypeInt64},     {u"decimal(0)", 0},
      {u"float(53)", kTypeDouble},     {u"float(54)", 0},                {u"Money", kTypeDouble},
      {u"time(0)", kTypeDateTime},     {u"datetime2(8)", 0},             {u"date", kTypeDateTime},
      {u"text(5)", 0},                 {u"varchar(MAX)", kTypeString},   {u"char(MAX)", 0},
      {u"varchar(8000)", kTypeString}, {u"nvarchar(", 0},                {u"nvarchar()", 0},
      {u"nvarchar(+5)", 0},            {u"bigints", 0},                  {u"", 0},
      {u"nchar(99999999999)", 0},      {u"datetimeoffset", kTypeDateTime},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypeOfSqlTypeName(c.text), c.type) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = AddTsvTable(tables_, "T", "ID:INT64:key\tA:INT32\tTIME:DATETIME\tS:STRING\n1\t1\t13354106400000/0\tx\n");
    tables_.RegisterField(new CInt16FieldDef(table_, "S16"));
    tables_.RegisterField(new CFloatFieldDef(table_, "FL"));
    tables_.RegisterField(new CBlobFieldDef<TZbkBlobDesc>(table_, "BL"));
  }

  int32_t Compile(const std::string& text) {
    statement_.Compile(language_, text.c_str());
    return statement_.ErrorClass;
  }
  std::vector<int32_t> OpCodes() const {
    std::vector<int32_t> opcodes;
    for (const auto& instruction : statement_.Program.Instructions) opcodes.push_back(instruction->OpCode);
    return opcodes;
  }

  CSQLLanguage language_;
  CSQLTableSet tables_;
  CTableDef* table_ = nullptr;
  CSQLStatement statement_{&tables_};
};

TEST_F(CompilerTest, WithLiteralRanges) {
  const struct {
    const char* condition;
    int32_t error_class;
  } cases[] = {
      {"T.S16 = -32768", kErrNumOverflow}, {"T.S16 = -32767", kErrNoErr}, {"T.S16 = 32768", kErrNumOverflow},
      {"T.FL = 3.5E38", kErrNumOverflow},  {"T.FL = -3.4E38", kErrNoErr},  {"T.FL = 7", kErrNoErr},
      {"T.A = TRUE", kErrIncompTypes},     {"T.S = 5", kErrIncompTypes},  {"T.BL = 1", kErrIncompTypes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compile(std::string("SELECT ID FROM T WITH ") + c.condition), c.error_class) << c.condition;
  }
  ASSERT_EQ(Compile("SELECT ID FROM T WITH T.FL = -7 AND T.S = \"abc\""), kErrNoErr);
  const auto& conditions = statement_.Analysis.Conditions;
  EXPECT_EQ(conditions[0]->value.AsDouble(), -7.0);
  EXPECT_EQ(conditions[1]->value.text, u"ABC");
}

TEST_F(CompilerTest, BlobConditionsAreAlwaysInTheProgram) {
  ASSERT_EQ(Compile("SELECT ID FROM T WITH T.BL IS NOT NULL AND T.ID = 1"), kErrNoErr);
  EXPECT_EQ(OpCodes(), (std::vector<int32_t>{kOpPush, kOpNotNull}));
  ASSERT_EQ(statement_.Analysis.Cursors.size(), 1u);
  EXPECT_EQ(statement_.Analysis.Cursors[0]->Conditions.size(), 1u);  // only T.ID
  ASSERT_EQ(Compile("SELECT ID FROM T WHERE A > 0 WITH T.BL IS NULL"), kErrNoErr);
  EXPECT_EQ(OpCodes(), (std::vector<int32_t>{kOpPush, kOpPushC, kOpGreater, kOpPush, kOpIsNull, kOpAnd}));
}

TEST_F(CompilerTest, ACompilationStartsFromAResetStatement) {
  ASSERT_EQ(Compile("SELECT ID FROM T WHERE A = 1 AND A = 2 WITH T.ID = 1"), kErrNoErr);
  ASSERT_EQ(Compile("SELECT ID FROM T WHERE A = 1"), kErrNoErr);
  EXPECT_EQ(OpCodes(), (std::vector<int32_t>{kOpPush, kOpPushC, kOpEqual}));
  EXPECT_TRUE(statement_.Analysis.Conditions.empty());
  EXPECT_TRUE(statement_.Stack.empty());
}

// Brackets, NOT, minus and function arguments each nest up to the limit; one
// level more is refused at the first token inside it.
TEST_F(CompilerTest, ExpressionsNestUpToTheLimitAndNoFurther) {
  const auto repeat = [](const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  const struct {
    const char* name;
    std::function<std::string(int)> where;
    std::string opener;  // the text that opens each level
    std::string before;  // what comes before the first level
  } cases[] = {
      {"brackets", [&](int n) { return repeat("(", n) + "A = 1" + repeat(")", n); }, "(", ""},
      {"NOT", [&](int n) { return repeat("NOT ", n) + "TRUE"; }, "NOT ", ""},
      {"minus", [&](int n) { return "A = " + repeat("- ", n) + "1"; }, "- ", "A = "},
      {"UPPER", [&](int n) { return "S = " + repeat("UPPER(", n) + "S" + repeat(")", n); }, "UPPER(", "S = "},
  };
  const std::string head = "SELECT ID FROM T WHERE ";
  for (const auto& c : cases) {
    EXPECT_EQ(Compile(head + c.where(kMaxExpressionNesting)), kErrNoErr) << c.name;
    EXPECT_EQ(Compile(head + c.where(kMaxExpressionNesting + 1)), kErrSyntax) << c.name;
    EXPECT_EQ(statement_.ExpectedToken, kTokNestingLimit) << c.name;
    EXPECT_EQ(statement_.ErrorPosition,
              head.size() + c.before.size() + (kMaxExpressionNesting + 1) * c.opener.size())
        << c.name;
  }
  EXPECT_EQ(FormatParserError(kErrSyntax, 23, kTokNestingLimit),
            "Error: class=ParserErrors, type=Syntax, parameters=nesting deeper than 1000 levels, position=23");
}

// A statement of 100,000 brackets on a thread with the stack of a pool
// thread (256 KiB) is refused, not a stack overflow.
TEST_F(CompilerTest, DeepNestingOnASmallStackIsAParseError) {
  const std::string text = "SELECT ID FROM T WHERE " + std::string(100000, '(') + "A = 1" + std::string(100000, ')');
  struct Run {
    std::function<int32_t()> compile;
    int32_t error_class = -1;
  } run{[&] { return Compile(text); }};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* context) -> void* {
                  auto* r = static_cast<Run*>(context);
                  r->error_class = r->compile();
                  return nullptr;
                },
                &run),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.error_class, kErrSyntax);
  EXPECT_EQ(statement_.ErrorPosition, 23u + 1001u);
}

// The type check after each emitted instruction, on the statement's stack.
class TypeCheckTest : public CompilerTest {
 protected:
  void Emit(int32_t opcode, int32_t type = 0, int64_t operand = 0) {
    statement_.Program.Emit(opcode, type, operand);
    TypeCheck(statement_.Program, status_);
  }
  void EmitText(const char16_t* text) {
    statement_.Program.EmitString(text);
    TypeCheck(statement_.Program, status_);
  }
  int32_t Top() const { return statement_.Stack.empty() ? 0 : statement_.Stack.back().Type; }

  int32_t status_ = kErrNoErr;
};

TEST_F(TypeCheckTest, ArithmeticTypes) {
  Emit(kOpPush, kTypeInt32, 1);
  Emit(kOpPushC, kTypeDouble);
  Emit(kOpAdd);
  EXPECT_EQ(Top(), kTypeDouble);
  Emit(kOpPush, kTypeUInt8, 2);
  Emit(kOpPushC, kTypeInt64);
  Emit(kOpMul);
  EXPECT_EQ(Top(), kTypeInt64);
  Emit(kOpPush, kTypeDateTime, 3);
  Emit(kOpPushC, kTypeInt64);
  Emit(kOpSub);
  EXPECT_EQ(Top(), kTypeDateTime);
  EXPECT_EQ(status_, kErrNoErr);
  Emit(kOpPushC, kTypeInt64);
  Emit(kOpPush, kTypeDateTime, 3);
  Emit(kOpSub);
  EXPECT_EQ(status_, kErrIncompTypes);
}

TEST_F(TypeCheckTest, AConvertibleStringConstantBecomesADateTimeOnce) {
  Emit(kOpPush, kTypeDateTime, 3);
  EmitText(u"$01D3838B5C5E8000 \t");
  Emit(kOpLower);
  EXPECT_EQ(status_, kErrNoErr);
  const CStackInstruction& constant = *statement_.Program.Instructions[1];
  EXPECT_EQ(constant.ValueType, kTypeDateTime);
  EXPECT_EQ(constant.Operand, 0x01D3838B5C5E8000);
  EmitText(u"2018/01/02 03:04:05,000");
  Emit(kOpExYear);
  EXPECT_EQ(Top(), kTypeInt64);
  EmitText(u"$0");
  Emit(kOpExYear);
  EXPECT_EQ(status_, kErrDateTime);
}

TEST_F(TypeCheckTest, MalformedListsAndFunctions) {
  // IN whose marker is no 1 or 2.
  Emit(kOpPush, kTypeInt64, 0);
  Emit(kOpPushC, kTypeInt64, 4);
  Emit(kOpPushC, kTypeInt64, 3);
  Emit(kOpPushC, kTypeInt64, 2);
  Emit(kOpIn);
  EXPECT_EQ(status_, kErrCritical);
  status_ = kErrNoErr;
  statement_.Stack.clear();
  // BETWEEN with too few items.
  Emit(kOpPushC, kTypeInt64, 1);
  Emit(kOpPushC, kTypeInt64, 0);
  Emit(kOpBetween);
  EXPECT_EQ(status_, kErrCritical);
  status_ = kErrNoErr;
  statement_.Stack.clear();
  Emit(kOpPushC, kTypeInt64, 1);
  Emit(kOpPushC, kTypeInt64, 1);
  Emit(kOpCurrentTime);
  EXPECT_EQ(status_, kErrCritical);
  status_ = kErrNoErr;
  Emit(kOpAnd);
  EXPECT_EQ(status_, kErrStackUndrflw);
}

TEST_F(TypeCheckTest, ComparisonRules) {
  const struct {
    int32_t left;
    int32_t right;
    int32_t opcode;
    bool fits;
  } cases[] = {
      {kTypeBool, kTypeBool, kOpEqual, true},       {kTypeBool, kTypeBool, kOpLower, false},
      {kTypeVector, kTypeInt32, kOpEqual, true},    {kTypeUInt16, kTypeVector, kOpGreater, true},
      {kTypeVector, kTypeDouble, kOpEqual, false},  {kTypeString, kTypeInt64, kOpNotEqu, false},
      {kTypeDateTime, kTypeInt64, kOpEqual, false}, {kTypeFloat, kTypeUInt32, kOpLowEqu, true},
  };
  for (const auto& c : cases) {
    status_ = kErrNoErr;
    statement_.Stack.clear();
    Emit(kOpPush, c.left, 0);
    Emit(kOpPush, c.right, 1);
    Emit(c.opcode);
    EXPECT_EQ(status_, c.fits ? kErrNoErr : kErrIncompTypes) << c.left << " " << c.right << " " << c.opcode;
  }
}

}  // namespace
}  // namespace Zantor::Sql
