// The scanner's tokens, statuses and clause texts, and the error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

struct Scanned {
  std::vector<CSqlToken> tokens;
  int32_t status = 0;
};

Scanned Scan(const CSQLLanguage& language, const std::string& text) {
  CSQLScanner scanner(language);
  scanner.Init(text.c_str());
  Scanned scanned;
  for (;;) {
    CSqlToken token;
    scanner.NextToken(token);
    if (token.id == kTokNone) break;
    scanned.tokens.push_back(token);
  }
  scanned.status = scanner.Status();
  return scanned;
}

class ScannerTest : public ::testing::Test {
 protected:
  CSQLLanguage language_;
};

TEST_F(ScannerTest, TokenIdsAndFinalStatus) {
  struct Case {
    std::string text;
    std::vector<int32_t> ids;
    int32_t status;
  };
  const std::string ident32(32, 'a');
  const Case cases[] = {
      {"select * from t", {1, 52, 3, 64}, kErrEofSource},
      {"exist EXIST Value", {45, 45, 46}, kErrEofSource},
      {ident32, {64}, kErrEofSource},
      {ident32 + "b", {}, kErrIdentLen},
      {"0x1f", {66}, kErrEofSource},
      {"0X1f", {}, kErrNumSyntax},
      {"5x1", {}, kErrNumSyntax},
      {"0x", {66}, kErrEofSource},
      {"0x" + std::string(17, 'f'), {}, kErrNumOverflow},
      {"9223372036854775808", {}, kErrNumOverflow},
      {"-5", {51, 66}, kErrEofSource},
      {"1.5 1.5e3 1E+3 1e-3", {67, 67, 67, 67}, kErrEofSource},
      {"1.", {}, kErrNumSyntax},
      {"1.e5", {}, kErrNumSyntax},
      {"1e400", {}, kErrNumOverflow},
      {"12abc", {}, kErrNumSyntax},
      {"1.2.3", {}, kErrNumSyntax},
      {"12_", {}, kErrNumSyntax},
      {"\"abc", {}, kErrStr},
      {"'x'", {}, kErrUnknownChar},
      {"a<>b a<=b a>=b a||b", {64, 56, 64, 64, 54, 64, 64, 55, 64, 64, 57, 64}, kErrEofSource},
      {"a<b>c", {64, 48, 64, 49, 64}, kErrEofSource},
      {"a|b", {64}, kErrUnknownChar},
      {"a!=b", {64}, kErrUnknownChar},
      {"a\xC3\xA4", {64}, kErrUnknownChar},
      {"(a,b.c)[1]/2+3", {58, 64, 60, 64, 61, 64, 59, 62, 66, 63, 53, 66, 50, 66}, kErrEofSource},
      {"", {}, kErrEofSource},
      {" \t\r\n", {}, kErrEofSource},
      {"a<", {64, 48}, kErrEofSource},
  };
  for (const Case& c : cases) {
    const Scanned scanned = Scan(language_, c.text);
    std::vector<int32_t> ids;
    for (const CSqlToken& token : scanned.tokens) ids.push_back(token.id);
    EXPECT_EQ(ids, c.ids) << c.text;
    EXPECT_EQ(scanned.status, c.status) << c.text << ": " << ErrorClassName(scanned.status);
  }
}

TEST_F(ScannerTest, IdentifiersAreUpperCasedAndKeywordsFound) {
  const Scanned scanned = Scan(language_, "select a_1 FROM mediaChannels");
  ASSERT_EQ(scanned.tokens.size(), 4u);
  EXPECT_EQ(scanned.tokens[0].ident, "SELECT");
  EXPECT_EQ(scanned.tokens[1].ident, "A_1");
  EXPECT_EQ(scanned.tokens[3].ident, "MEDIACHANNELS");
}

TEST_F(ScannerTest, IntegerValues) {
  struct Case {
    std::string text;
    int64_t value;
  };
  const Case cases[] = {
      {"0x1f", 31},
      {"0x", 0},
      {"0x" + std::string(16, 'F'), -1},
      {"0x00000000000000000001", 1},
      {"0xE", 14},
      {"007", 7},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"00009223372036854775807", INT64_MAX},
  };
  for (const Case& c : cases) {
    const Scanned scanned = Scan(language_, c.text);
    ASSERT_EQ(scanned.tokens.size(), 1u) << c.text;
    EXPECT_EQ(scanned.tokens[0].id, kTokIntNumb) << c.text;
    EXPECT_EQ(scanned.tokens[0].int_value, c.value) << c.text;
  }
}

TEST_F(ScannerTest, FloatValuesAndTexts) {
  struct Case {
    std::string text;
    double value;
    std::u16string number_text;
  };
  const Case cases[] = {
      {"1.5", 1.5, u"1.5"},
      {"1.5e3", 1500, u"1.5E3"},
      {"1E+3", 1000, u"1E3"},
      {"1e-3", 0.001, u"1E-3"},
      {"1.5e-3", 0.0015, u"1.5E-3"},
  };
  for (const Case& c : cases) {
    const Scanned scanned = Scan(language_, c.text);
    ASSERT_EQ(scanned.tokens.size(), 1u) << c.text;
    EXPECT_EQ(scanned.tokens[0].id, kTokFltNumb) << c.text;
    EXPECT_DOUBLE_EQ(scanned.tokens[0].float_value, c.value) << c.text;
    EXPECT_EQ(scanned.tokens[0].text, c.number_text) << c.text;
  }
}

TEST_F(ScannerTest, NumberTextLimit) {
  EXPECT_EQ(Scan(language_, "1." + std::string(253, '0')).tokens.size(), 1u);
  EXPECT_EQ(Scan(language_, "1." + std::string(254, '0')).status, kErrNumSyntax);
}

TEST_F(ScannerTest, StringLiterals) {
  struct Case {
    std::string text;
    std::u16string value;
  };
  const Case cases[] = {
      {"\"a\"\"b\"", u"a\"b"},
      {"\"\"", u""},
      {"\"a\tb\nc\"", u"a b c"},
      {"\"\xC3\xA4\xE2\x82\xAC\"", u"\u00E4\u20AC"},
      {"\"a\xFF" "b\"", u"a\uFFFDb"},
      {"\"\xE2\x82z\xC3\"", u"\uFFFD\uFFFDz\uFFFD"},  // one U+FFFD per invalid byte
      {"\"'x'\"", u"'x'"},
  };
  for (const Case& c : cases) {
    const Scanned scanned = Scan(language_, c.text);
    ASSERT_EQ(scanned.tokens.size(), 1u) << c.text;
    EXPECT_EQ(scanned.tokens[0].id, kTokStr);
    EXPECT_EQ(scanned.tokens[0].text, c.value) << c.text;
    EXPECT_EQ(scanned.status, kErrEofSource);
  }
}

TEST_F(ScannerTest, ClauseTexts) {
  struct Case {
    std::string text;
    std::vector<std::string> clauses;  // select, from, where, order, with
  };
  const Case cases[] = {
      {"SELECT A FROM T WHERE X=1 WITH Y.Z=2", {" A ", " T ", " X=1 ", "", " Y.Z=2"}},
      {"NOTOPT SELECT * FROM T ORDER BY A", {" * ", " T ", "", " BY A", ""}},
      {"select a from t where b=\"x\ty\" order by a with c=1", {" a ", " t ", " b=\"x y\" ", " by a ", " c=1"}},
      {"SELECT", {"T", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    CSQLScanner scanner(language_);
    scanner.Init(c.text.c_str());
    CSqlToken token;
    do {
      scanner.NextToken(token);
    } while (token.id != kTokNone);
    for (int clause = 0; clause < CSQLScanner::kClauseCount; ++clause) {
      EXPECT_EQ(scanner.ClauseText(static_cast<CSQLScanner::Clause>(clause)), c.clauses[clause])
          << c.text << " clause " << clause;
    }
  }
}

TEST_F(ScannerTest, TokenStartAndErrorPosition) {
  CSQLScanner scanner(language_);
  scanner.Init("ab  <= !");
  CSqlToken token;
  scanner.NextToken(token);
  EXPECT_EQ(scanner.TokenStart(), 1u);
  scanner.NextToken(token);
  EXPECT_EQ(token.id, kTokLessEqual);
  EXPECT_EQ(scanner.TokenStart(), 5u);
  EXPECT_EQ(scanner.ErrorPosition(), 4u);
  scanner.NextToken(token);
  EXPECT_EQ(scanner.Status(), kErrUnknownChar);
  EXPECT_EQ(scanner.ErrorPosition(), 7u);

  scanner.Init(nullptr);
  scanner.NextToken(token);
  EXPECT_EQ(scanner.Status(), kErrEofSource);
  EXPECT_EQ(scanner.ErrorPosition(), 0u);
}

TEST_F(ScannerTest, StatusStaysAfterTheEnd) {
  CSQLScanner scanner(language_);
  scanner.Init("a");
  CSqlToken token;
  scanner.NextToken(token);
  EXPECT_EQ(token.id, kTokIdent);
  EXPECT_EQ(scanner.Status(), kErrNoErr);
  scanner.NextToken(token);
  EXPECT_EQ(token.id, kTokNone);
  EXPECT_EQ(scanner.Status(), kErrEofSource);
  scanner.NextToken(token);
  EXPECT_EQ(scanner.Status(), kErrEofSource);
}

TEST(VocabularyTest, DisplayNames) {
  EXPECT_STREQ(TokenDisplayName(0), "NULL");
  EXPECT_STREQ(TokenDisplayName(1), "SELECT");
  EXPECT_STREQ(TokenDisplayName(2), "<UNKNOWNTOKEN>");
  EXPECT_EQ(TokenName(2), nullptr);
  EXPECT_STREQ(TokenDisplayName(44), "LOCAL");
  EXPECT_STREQ(TokenDisplayName(45), "exist");
  EXPECT_STREQ(TokenDisplayName(46), "value");
  EXPECT_EQ(TokenName(47), nullptr);
  EXPECT_STREQ(TokenDisplayName(47), "=");
  EXPECT_STREQ(TokenDisplayName(57), "||");
  EXPECT_STREQ(TokenDisplayName(63), "]");
  EXPECT_STREQ(TokenDisplayName(64), "IDENT");
  EXPECT_STREQ(TokenDisplayName(75), "EMPTY");
  EXPECT_STREQ(TokenDisplayName(76), "<UNKNOWNTOKEN>");
  EXPECT_STREQ(TokenDisplayName(-1), "<UNKNOWNTOKEN>");
  EXPECT_STREQ(ErrorClassName(0), "Critical");
  EXPECT_STREQ(ErrorClassName(24), "Syntax");
  EXPECT_STREQ(ErrorClassName(33), "EofSource");
  EXPECT_STREQ(ErrorClassName(34), "UnknownError");
  EXPECT_STREQ(ErrorClassName(-1), "UnknownError");
  EXPECT_STREQ(ValueTypeName(0), "<UNKNOWNTYPE>");
  EXPECT_STREQ(ValueTypeName(1), "BOOL");
  EXPECT_STREQ(ValueTypeName(13), "VECTOR");
  EXPECT_STREQ(ValueTypeName(14), "<UNKNOWNTYPE>");
  EXPECT_STREQ(OpCodeName(0), "*** Invalid OpCode ***");
  EXPECT_STREQ(OpCodeName(1), "PUSH");
  EXPECT_STREQ(OpCodeName(31), "IN");
  EXPECT_STREQ(OpCodeName(32), "*** Invalid OpCode ***");
  EXPECT_STREQ(OpCodeName(65), "CURRENTDATE");
  EXPECT_STREQ(OpCodeName(66), "CURRENTTIME");
  EXPECT_STREQ(OpCodeName(106), "exist");
  EXPECT_STREQ(OpCodeName(107), "value");
  EXPECT_STREQ(OpCodeName(108), "*** Invalid OpCode ***");
}

TEST(VocabularyTest, EveryKeywordScansToItsId) {
  const CSQLLanguage language;
  for (int32_t id = 1; id <= 46; ++id) {
    const char* name = TokenName(id);
    if (name == nullptr) continue;
    EXPECT_EQ(language.FindKeyword(name), id) << name;
    const Scanned scanned = Scan(language, std::string(name) + " ");
    ASSERT_EQ(scanned.tokens.size(), 1u) << name;
    EXPECT_EQ(scanned.tokens[0].id, id) << name;
  }
  EXPECT_EQ(language.FindKeyword("selects"), 0);
}

TEST(LanguageTest, NumberGraphAndFreeNodes) {
  const CSQLLanguage language;
  EXPECT_EQ(language.Node(0).number, 0);  // the statement graph's start
  EXPECT_EQ(language.Node(281).number, -1);
  const CSyntaxNode& first = language.Node(CSQLLanguage::kNumberGraph);
  EXPECT_EQ(first.number, 0);
  EXPECT_EQ(first.symbol, kTokDigit);
  EXPECT_EQ(first.success, &language.Node(283));
  EXPECT_EQ(first.alternative, nullptr);
  const CSyntaxNode& last = language.Node(299);
  EXPECT_EQ(last.number, 17);
  EXPECT_EQ(last.action, 38);
  const CSyntaxNode& minus = language.Node(282 + 14);
  EXPECT_EQ(minus.success, &language.Node(282 + 12));
  EXPECT_EQ(minus.alternative, &language.Node(282 + 12));
}

TEST(ParserErrorTest, FormatParserError) {
  EXPECT_EQ(FormatParserError(24, 17, 3),
            "Error: class=ParserErrors, type=Syntax, parameters=FROM(Expected Token), position=17");
  EXPECT_EQ(FormatParserError(32, 5, 3), "");
  EXPECT_EQ(FormatParserError(33, 5, 3), "");
  EXPECT_EQ(FormatParserError(40, 1, 64),
            "Error: class=ParserErrors, type=UnknownError, parameters=IDENT(Expected Token), position=1");
  EXPECT_EQ(FormatParserError(6, 4294967295u, 0),
            "Error: class=ParserErrors, type=NumSyntax, parameters=NULL(Expected Token), position=4294967295");
}

TEST(ParserErrorTest, SetParserError) {
  TSqlError error;
  SetParserError(14, 9, 64, error);
  EXPECT_EQ(error.error_class, 14);
  EXPECT_EQ(error.reserved, 0);
  EXPECT_EQ(error.expected_token, 64);
  EXPECT_EQ(error.position, 9u);
  EXPECT_EQ(error.text, "Error: class=ParserErrors, type=UnknownTable, parameters=IDENT(Expected Token), position=9");
  SetParserError(14, 9, 64, error, true);
  EXPECT_EQ(error.error_class, 32);
  EXPECT_EQ(error.expected_token, 0);
  EXPECT_EQ(error.position, 0u);
  EXPECT_EQ(error.text, "");
}

}  // namespace
}  // namespace Zantor::Sql
