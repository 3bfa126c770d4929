#include "setup/actioneditor/text_case.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCase, SimpleUpperCaseMappingOfEachUnit) {
  struct TCase {
    std::u16string A, B;
    bool Same;
  };
  const TCase cases[] = {
      {u"StartAlarm", u"startalarm", true},
      {u"\u00fcberwachung", u"\u00dcBERWACHUNG", true},  // ü, Ü
      {u"\u03c3\u03c2", u"\u03a3\u03a3", true},          // σ and final ς both map to Σ
      {u"stra\u00dfe", u"STRASSE", false},               // ß has no one-unit upper case
      {u"StartAlar", u"StartAlarm", false},
      {u"", u"", true},
      {u"\xd83d\xde00", u"\xd83d\xde00", true},  // a surrogate pair stays as it is
      {u"i", u"\u0130", false},                  // no Turkish dotted capital I
  };
  for (const TCase& c : cases) EXPECT_EQ(SameTextNoCase(c.A, c.B), c.Same) << std::string(c.A.begin(), c.A.end());
  EXPECT_EQ(UpperCaseText(u"Zone \u00e4\u00f6\u00fc 7"), u"ZONE \u00c4\u00d6\u00dc 7");
}

TEST(TextCase, Utf8TextsCompareInTheirUtf16Form) {
  EXPECT_TRUE(SameTextNoCase(std::string_view("\xc3\xbc"
                                              "ber"),
                             std::string_view("\xc3\x9c"
                                              "BER")));
  EXPECT_FALSE(SameTextNoCase(std::string_view("abc"), std::string_view("abd")));
}

}  // namespace
