#include "platform/bridge/text_compare.h"

#include <gtest/gtest.h>

#include "platform/bridge/bridge_errors.h"

namespace bridge_test {
namespace {

TEST(TextCompare, LengthFirstThenCharactersWithoutCase) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"plx1", "PLX1", 0},
      {"", "", 0},
      {"zz", "aaa", -1},          // fewer bytes first
      {"b", "A", 1},              // then letters without case
      {"Äpfel", "äPFEL", 0},      // beyond ASCII
      {"straße", "STRASSE", 1},   // equal byte length: ß is a character of its own, after s
      {"K", "\xE2\x84\xAA", -1},  // the Kelvin sign has three bytes: never equal to K
      {"\xC3\xA9x", "abc", 1},    // equal byte length, fewer characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int result = Plx::CompareNoCase(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
    const int back = Plx::CompareNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(TextCompare, TextThatIsNotUtf8RaisesAtEqualLength) {
  for (const char* bad : {"pl\xFF\x32", "pl\xC0\xAF", "p\xED\xA0\x80", "plx\xC3"}) {
    SCOPED_TRACE(bad);
    try {
      Plx::CompareNoCase("plx1", bad);
      ADD_FAILURE() << "no error";
    } catch (const Plx::SystemException& e) {
      EXPECT_EQ(e.CallName(), "CompareString");
      EXPECT_EQ(e.Code(), 1113);
      EXPECT_NE(e.Message().find("in CompareString"), std::string::npos) << e.Message();
    }
  }
  EXPECT_LT(Plx::CompareNoCase("a", "pl\xFF\x32"), 0) << "other lengths need no characters";
}

}  // namespace
}  // namespace bridge_test
