/*
 * Checks how error codes become text: a lookup by code, a lookup by code and category, and the
 * description of a caught exception. It also checks the code table itself and what the two kinds
 * of exception carry, the database's own and the system's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "actiondb/db_exception.h"
#include "actiondb/flat_file.h"
#include "test_support.h"

TEST(ErrorCodes, TextsOfKnownCodes) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "OK"},
      {10, "CREATE ERROR"},
      {11, "NOT TAVI DATABASE"},
      {13, "WRITE BEYOND EOF"},
      {20, "TAVIDB.DLL NOT FOUND"},
      {103, "FILEPAGE: ACCESS VIOLATION"},
      {154, "MAPPEDPAGE: UNMAP INVALID"},
      {320, "LOG: NO FREE PAGES AVAILABLE"},
      {401, "REGISTRY ERROR"},
      {599, "QUERY: ERROR"},
      {922, "START: RING MODE THREAD PROBLEM"},
      {954, "UNKNOWN EXCEPTION"},
  };
  for (const Case& c : cases) EXPECT_STREQ(DB_ErrorText(c.code), c.text) << c.code;
}

TEST(ErrorCodes, UnknownCodesGiveTheInvalidText) {
  // Covers gaps inside the table's range, such as 153 just below 154, as well as negative numbers
  // and both ends of the integer range.
  for (int32_t code : {153, -1, 1000, 1, 955, 100, INT32_MIN, INT32_MAX})
    EXPECT_STREQ(DB_ErrorText(code), "INVALID ERROR CODE") << code;
}

// errno values share numbers with the engine's codes: the category decides.
TEST(ErrorCodes, SystemErrorsAreNamedByTheSystem) {
  struct Case {
    int32_t code;
    int32_t category;
    const char* text;
  };
  // Code 13 appears twice: as a system error it is a refused permission, as a database error a
  // write beyond the end. Code 28 has a text only in the system category.
  const Case cases[] = {
      {28, EXCEPTION_CATEGORY_SYSTEM, "No space left on device"},
      {5, EXCEPTION_CATEGORY_SYSTEM, "Input/output error"},
      {13, EXCEPTION_CATEGORY_SYSTEM, "Permission denied"},
      {13, DB_EXCEPTION_KIND, "WRITE BEYOND EOF"},
      {28, DB_EXCEPTION_KIND, "INVALID ERROR CODE"},
      {302, DB_EXCEPTION_KIND, "TABPOOL: FILE IS FULL"},
  };
  for (const Case& c : cases) EXPECT_STREQ(DB_ErrorTextOf(c.code, c.category), c.text) << c.code;

  struct Line {
    // The exception is thrown inside the loop's try block, so each entry brings its own way of
    // raising it.
    std::function<void()> raise;
    std::string line;
  };
  const Line lines[] = {
      {[] { DB_RaiseSystem(28, "/data/TaviDB.mdb"); }, "28 (No space left on device), /data/TaviDB.mdb"},
      {[] { DB_Raise(DBERR_TABPOOL_FILE_IS_FULL); }, "302 (TABPOOL: FILE IS FULL)"},
      {[] { throw DB_Exception(DBERR_REGISTRY_ERROR, "slot"); }, "401 (REGISTRY ERROR), slot"},
  };
  for (const Line& l : lines) {
    try {
      l.raise();
      ADD_FAILURE() << l.line;
    } catch (const EException& e) {
      // The detail follows after a comma only if there is one: the plain database error, whose
      // message is a single blank, ends at the bracket.
      EXPECT_EQ(DB_Describe(e), l.line);
    }
  }
}

TEST(ErrorCodes, TableIsCompleteAndConsistent) {
  // Adding or removing a code means changing this number as well.
  ASSERT_EQ(DB_ErrorTableSize, 54u);
  std::set<int32_t> codes;
  for (size_t i = 0; i < DB_ErrorTableSize; ++i) {
    const DB_ErrorEntry& e = DB_ErrorTable[i];
    // The insert reports false for a code already seen, so duplicates fail here. The lookup below
    // must then give this very entry's text.
    EXPECT_TRUE(codes.insert(e.code).second) << e.code;
    EXPECT_STREQ(DB_ErrorText(e.code), e.text);
    EXPECT_GT(std::strlen(e.text), 0u);
  }
  EXPECT_EQ(codes.count(153), 0u);
  EXPECT_EQ(DBERR_NOT_TAVI_DATABASE, 11);
  EXPECT_EQ(DBERR_LOG_NO_FREE_PAGES, 320);
}

TEST(ErrorCodes, DatabaseExceptionCarriesCodeKindAndBlank) {
  try {
    DB_Raise(DBERR_TABPOOL_FILE_IS_FULL);
    FAIL();
  } catch (const EException& e) {
    EXPECT_EQ(e.Code(), 302);
    EXPECT_EQ(e.Category(), 1);
    EXPECT_STREQ(e.Message(), " ");
    // Caught by its base class, yet it must still be the derived type, because handlers tell the
    // two kinds apart by it.
    EXPECT_NE(dynamic_cast<const DB_Exception*>(&e), nullptr);
  }
}

TEST(ErrorCodes, OpeningAMissingFileIsASystemError) {
  TempDir dir;
  std::string path = dir.File("missing.mdb");
  TDB_FlatFile file;
  try {
    file.Open(path.c_str(), 5);
    // The derived type has to be caught first; after the base handler it would never be reached.
    FAIL();
  } catch (const DB_Exception&) {
    FAIL() << "a system error is not a database error";
  } catch (const EException& e) {
    EXPECT_EQ(e.Category(), 100);
    // The system's number for a file that does not exist.
    EXPECT_EQ(e.Code(), 2);
    std::string text = e.Message();
    // The message is the path, a line break and then some text, whose wording is left open.
    EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;
    EXPECT_GT(text.size(), path.size() + 1);
  }
}
