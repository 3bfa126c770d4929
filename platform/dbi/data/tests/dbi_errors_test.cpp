#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/tests/raised.h"

namespace {

using raised_test::Raised;

// The framework exception that raise must raise, with no description.
Raised MustRaise(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Description(), "");
    return {e.ClassValue(), e.ErrorCode(), e.Message(), e.ClassText()};
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(DbiErrors, RaisersBuildClassCodeAndMessage) {
  struct Case {
    std::function<void()> raise;
    Raised expected;
  } cases[] = {
      {[] { RaiseInvalidParameter("PlxServer_SetConnectParams", "TPlxServerConnectParams.Size"); },
       {1010, 0, "Command 'PlxServer_SetConnectParams' called with invalid parameter 'TPlxServerConnectParams.Size'.",
        "EDBI"}},
      {[] { RaiseSqlResult(-2147467259); }, {1006, -2147467259, "SQL server error: -2147467259", "EDBISqlError"}},
      {[] { RaiseNotImplemented("Ping"); }, {1000, 0, "Command not implemented: Ping", "EDBI"}},
      {[] { RaiseServerConnectionRequired(); }, {1003, 0, "Server connection required for this operation.", "EDBI"}},
      {[] { RaiseSqlError(17, "no such table"); }, {1006, 17, "no such table", "EDBISqlError"}},
      {[] { RaiseEDBI(kTextInvalidBookmark, kInvalidBookmark); }, {1007, 11, "Invalid bookmark.", "EDBI"}},
      {[] { RaiseEDBIW(u"Field Ä not found."); }, {1007, 2, "Field Ä not found.", "EDBI"}},
      {[] { RaiseTooManyBookmarkTables(); },
       {0, 0, "Too many bookmark tables. Implementation limit exceeded.", "Zantor::ZantorException"}},
  };
  for (const Case& c : cases) {
    const Raised got = MustRaise(c.raise);
    EXPECT_EQ(got.error_class, c.expected.error_class) << c.expected.message;
    EXPECT_EQ(got.code, c.expected.code) << c.expected.message;
    EXPECT_EQ(got.message, c.expected.message);
    EXPECT_EQ(got.class_text, c.expected.class_text);
  }
}

TEST(DbiErrors, SqlResultRaisesOnlyForNegativeValues) {
  EXPECT_NO_THROW(RaiseSqlResult(0));
  EXPECT_NO_THROW(RaiseSqlResult(1));
  EXPECT_THROW(RaiseSqlResult(-1), EDBISqlError);
}

TEST(DbiErrors, SqlAndFileErrorsAreNoEDBIAndCopyThemselves) {
  try {
    throw EDbiFileError("file broken", 5, 77);
  } catch (const EDBI&) {
    FAIL() << "EDbiFileError is an EDBI";
  } catch (const EDbiFileError& e) {
    const EDbiFileError copy = e;
    EXPECT_EQ(copy.Message(), "file broken");
    EXPECT_EQ(copy.ErrorCode(), 5);
    EXPECT_EQ(copy.ClassValue(), 77);
  }
  const EDBISqlError sql("bad", 3);
  const EDBISqlError copy = sql;
  EXPECT_EQ(copy.ClassValue(), 1006);
  EXPECT_EQ(copy.ErrorCode(), 3);
  EXPECT_EQ(copy.Message(), "bad");
  const EDBINotConnected not_connected(u"A", u"h");
  const EDBI& base = not_connected;
  EXPECT_EQ(base.ClassValue(), 1001);
  EXPECT_EQ(base.Message(), "Connection A [h] not connected.");
}

}  // namespace
