// The catalogue's sessions: handles, look-ups, closing, and the statements of
// filtered sessions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

// T: ID key, X, B and C.
constexpr const char* kTable =
    "ID:INT64:key\tX:INT64\tB:INT64\tC:INT64\n"
    "1\t1\t2\t1\n"
    "2\t1\t3\t1\n"
    "3\t0\t2\t1\n"
    "4\t1\t2\t0\n"
    "5\t1\t2\t1\n";
constexpr const char* kBase = "SELECT ID, X FROM T WHERE B=2 ORDER BY ID WITH T.C = 1";

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override { AddTsvTable(catalog_.Tables(), "T", kTable); }

  ReferencePointer<CSQLSession> Open(const char* text) {
    ReferencePointer<CSQLSession> session;
    TSqlError error;
    EXPECT_TRUE(catalog_.OpenSession(text, session, error)) << text << ": " << error.text;
    EXPECT_EQ(error.error_class, kErrNoErr);
    return session;
  }
  uint32_t OpenHandle() { return Open("SELECT ID FROM T")->Handle; }

  // The IDs of every row, forward.
  static std::vector<int64_t> Ids(CSQLSession& session) {
    std::vector<int64_t> ids;
    for (int32_t mode = CSQLSession::kFetchFirst;; mode = CSQLSession::kFetchCurrent) {
      int32_t count = 1;
      int64_t position = 0;
      CResultColumns columns = nullptr;
      TSqlError error;
      TSQLBookmark bookmark;
      EXPECT_TRUE(session.Fetch(mode, count, position, columns, nullptr, error, bookmark));
      if (columns == nullptr) return ids;
      ids.push_back(std::stoll(TsvValueText(columns[0]->Buffer->FieldData(columns[0]->FieldIndex), kTypeInt64)));
    }
  }

  static std::string ScannerSource(const CSQLSession& session) { return session.Statement.Scanner->Source(); }

  CSQLCatalog catalog_{u"local"};
};

TEST_F(CatalogTest, HandlesStartAtOneAndAreNeverRepeatedWhileInUse) {
  ReferencePointer<CSQLSession> first = Open("SELECT ID FROM T");
  const uint32_t second = OpenHandle();
  const uint32_t third = OpenHandle();
  EXPECT_EQ(first->Handle, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(third, 3u);
  EXPECT_TRUE(catalog_.CloseSession(1));
  EXPECT_FALSE(catalog_.CloseSession(1));
  EXPECT_EQ(OpenHandle(), 4u);

  // Past 0xFFFFFFFF the counter skips 0, takes the free 1 and steps over 2, 3 and 4.
  catalog_.SetLastHandle(0xFFFFFFFE);
  EXPECT_EQ(OpenHandle(), 0xFFFFFFFFu);
  EXPECT_EQ(OpenHandle(), 1u);
  EXPECT_EQ(OpenHandle(), 5u);
  EXPECT_EQ(catalog_.SessionCount(), 6u);
  EXPECT_EQ(catalog_.SourceName(), u"local");
}

TEST_F(CatalogTest, FindSessionAndTheLock) {
  ReferencePointer<CSQLSession> opened = Open("SELECT ID FROM T");
  ReferencePointer<CSQLSession> found;
  TSqlError error;
  const uint64_t locks = catalog_.LockCount();
  EXPECT_FALSE(catalog_.FindSession(0, found, error));
  EXPECT_EQ(error.error_class, kErrInvalCurHan);
  EXPECT_EQ(catalog_.LockCount(), locks) << "handle 0 takes no lock";

  EXPECT_FALSE(catalog_.FindSession(7, found, error));
  EXPECT_EQ(error.error_class, kErrInvalCurHan);
  EXPECT_EQ(error.text, FormatParserError(kErrInvalCurHan, 0, 0));
  EXPECT_EQ(catalog_.LockCount(), locks + 1);

  EXPECT_TRUE(catalog_.FindSession(opened->Handle, found, error));
  EXPECT_EQ(error.error_class, kErrNoErr);
  EXPECT_EQ(found, opened);
  EXPECT_EQ(opened->ReferenceCount(), 3);  // the map, `opened` and `found`
}

TEST_F(CatalogTest, ACompileErrorGivesNoHandle) {
  ReferencePointer<CSQLSession> session;
  TSqlError error;
  EXPECT_FALSE(catalog_.OpenSession("SELECT ID FROM", session, error));
  EXPECT_EQ(error.error_class, kErrSyntax);
  EXPECT_FALSE(error.text.empty());
  EXPECT_FALSE(session);
  EXPECT_FALSE(catalog_.OpenSession("SELECT ID FROM ZZ", session, error));
  EXPECT_EQ(error.error_class, kErrUnknownTable);
  EXPECT_EQ(catalog_.SessionCount(), 0u);
  EXPECT_EQ(OpenHandle(), 1u);
}

TEST_F(CatalogTest, ClosingDropsOnlyTheMapsReference) {
  ReferencePointer<CSQLSession> session = Open("SELECT ID FROM T");
  EXPECT_EQ(session->ReferenceCount(), 2);
  EXPECT_TRUE(catalog_.CloseSession(session->Handle));
  EXPECT_EQ(session->ReferenceCount(), 1);
  ReferencePointer<CSQLSession> found;
  TSqlError error;
  EXPECT_FALSE(catalog_.FindSession(session->Handle, found, error));
  // The holder still moves through the result.
  EXPECT_EQ(Ids(*session).size(), 5u);
}

TEST_F(CatalogTest, FilteredStatementTexts) {
  struct Case {
    const char* base;
    const char* condition;
    const char* first;
    bool stripped;
    const char* combined;  // null: not compiled (stripped, or the first text fails)
  };
  const Case cases[] = {
      {kBase, "STRIPORG WHERE X=1", "SELECT  ID, X  FROM  T  WHERE X=1", true, nullptr},
      {"NOTOPT SELECT ID, X FROM T WHERE B=2", "\t\r\n STRIPORG\t\nwith T.X=1",
       "NOTOPT SELECT  ID, X  FROM  T  with T.X=1", true, nullptr},
      {kBase, "X=1", "SELECT  ID, X  FROM  T  WHERE X=1", false,
       "SELECT  ID, X  FROM  T  WHERE ( B=2 ) AND ( X=1) ORDER  BY ID  WITH  T.C = 1"},
      {"NOTOPT SELECT ID, X FROM T WHERE B=2", "X=1", "NOTOPT SELECT  ID, X  FROM  T  WHERE X=1", false,
       "NOTOPT SELECT  ID, X  FROM  T  WHERE ( B=2) AND ( X=1)"},
      {kBase, "with T.X=1", "SELECT  ID, X  FROM  T  with T.X=1", false,
       "SELECT  ID, X  FROM  T  WHERE ( B=2 ) ORDER  BY ID  WITH  T.C = 1 AND  T.X=1"},
      {kBase, "WHERE X=1 WITH T.ID > 1", "SELECT  ID, X  FROM  T  WHERE X=1 WITH T.ID > 1", false,
       "SELECT  ID, X  FROM  T  WHERE ( B=2 ) AND ( X=1 ) ORDER  BY ID  WITH  T.C = 1 AND  T.ID > 1"},
      // The last clause's text has no blank at its end.
      {"SELECT ID FROM T", "X=1", "SELECT  ID  FROM  T WHERE X=1", false, "SELECT  ID  FROM  T WHERE ( X=1)"},
      {"SELECT ID FROM T", "WITH T.X = 1", "SELECT  ID  FROM  T WITH T.X = 1", false,
       "SELECT  ID  FROM  T WITH  T.X = 1"},
      // No marker without white space after it: the whole text is a WHERE condition.
      {kBase, "STRIPORGX=1", "SELECT  ID, X  FROM  T  WHERE STRIPORGX=1", false, nullptr},
      {kBase, "striporg X=1", "SELECT  ID, X  FROM  T  X=1", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " / " + c.condition);
    ReferencePointer<CSQLSession> base = Open(c.base);
    const CFilterTexts texts = FilterFirstText(base->Statement, c.condition);
    EXPECT_EQ(texts.first, c.first);
    EXPECT_EQ(texts.stripped, c.stripped);
    if (c.combined == nullptr) continue;
    ReferencePointer<CSQLSession> first = new CSQLSession(&catalog_, &catalog_.Language());
    CResultColumns columns = nullptr;
    TSqlError error;
    ASSERT_TRUE(first->Prepare(texts.first.c_str(), columns, error)) << error.text;
    EXPECT_EQ(FilterCombinedText(base->Statement, first->Statement), c.combined);
  }
}

TEST_F(CatalogTest, FilteredSessionsKeepOrReplaceTheBaseConditions) {
  struct Case {
    const char* condition;
    std::vector<int64_t> ids;
    const char* text;  // the statement of the filtered session
  };
  // The base gives 1, 3 and 5 (B=2 and C=1).
  const Case cases[] = {
      {"X=1", {1, 5}, "SELECT  ID, X  FROM  T  WHERE ( B=2 ) AND ( X=1) ORDER  BY ID  WITH  T.C = 1"},
      {"with T.ID >= 3", {3, 5}, "SELECT  ID, X  FROM  T  WHERE ( B=2 ) ORDER  BY ID  WITH  T.C = 1 AND  T.ID >= 3"},
      {"STRIPORG WHERE X=1", {1, 2, 4, 5}, "SELECT  ID, X  FROM  T  WHERE X=1"},
      {"STRIPORG\tWITH T.ID < 3", {1, 2}, "SELECT  ID, X  FROM  T  WITH T.ID < 3"},
  };
  ReferencePointer<CSQLSession> base = Open(kBase);
  EXPECT_EQ(Ids(*base), (std::vector<int64_t>{1, 3, 5}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    ReferencePointer<CSQLSession> session = base;
    TSqlError error;
    ASSERT_TRUE(catalog_.OpenFilteredSession(session, c.condition, *base, error)) << error.text;
    EXPECT_NE(session, base);
    EXPECT_EQ(session->Handle, 0u) << "not registered";
    EXPECT_EQ(ScannerSource(*session), c.text);
    EXPECT_EQ(Ids(*session), c.ids);
  }
  EXPECT_EQ(catalog_.SessionCount(), 1u);
}

// WHERE and WITH count as the clause only as whole words: a condition on a
// column whose name begins with their letters gets its "WHERE " too.
TEST_F(CatalogTest, ConditionsOnNamesThatBeginWithAKeywordsLetters) {
  AddTsvTable(catalog_.Tables(), "W",
              "ID:INT64:key\tWITHDRAWN:INT64\tWHEREFORE:INT64\tWITH_2:INT64\n"
              "1\t1\t0\t0\n"
              "2\t0\t2\t0\n"
              "3\t1\t2\t1\n"
              "4\t0\t0\t1\n");
  const struct {
    const char* condition;
    const char* first;
    std::vector<int64_t> ids;
  } cases[] = {
      {"WITHDRAWN = 1", "SELECT  ID  FROM  W WHERE WITHDRAWN = 1", {1, 3}},
      {" wherefore=2", "SELECT  ID  FROM  W WHERE wherefore=2", {2, 3}},
      {"WITH_2 = 1", "SELECT  ID  FROM  W WHERE WITH_2 = 1", {3, 4}},
      {"Where1 = 0 OR ID = 4", "SELECT  ID  FROM  W WHERE Where1 = 0 OR ID = 4", {}},
      {"WHERE\tWITHDRAWN = 0", "SELECT  ID  FROM  W WHERE\tWITHDRAWN = 0", {2, 4}},
      {"with\tW.ID = 2", "SELECT  ID  FROM  W with\tW.ID = 2", {2}},
      {"with(W.ID = 2)", "SELECT  ID  FROM  W with(W.ID = 2)", {}},
  };
  ReferencePointer<CSQLSession> base = Open("SELECT ID FROM W");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(FilterFirstText(base->Statement, c.condition).first, c.first);
    if (c.ids.empty()) continue;  // not a statement the engine takes: only the text is checked
    ReferencePointer<CSQLSession> session = base;
    TSqlError error;
    ASSERT_TRUE(catalog_.OpenFilteredSession(session, c.condition, *base, error)) << error.text;
    EXPECT_EQ(Ids(*session), c.ids);
  }
}

TEST_F(CatalogTest, AFilterThatDoesNotCompileLeavesTheCallersSession) {
  ReferencePointer<CSQLSession> base = Open(kBase);
  for (const char* condition : {"X = ", "STRIPORG WHERE ZZ = 1", "ORDER BY ID"}) {
    SCOPED_TRACE(condition);
    ReferencePointer<CSQLSession> session = base;
    TSqlError error;
    EXPECT_FALSE(catalog_.OpenFilteredSession(session, condition, *base, error));
    EXPECT_NE(error.error_class, kErrNoErr);
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(session, base);
  }
}

}  // namespace
}  // namespace Zantor::Sql
