// Wide text equality without regard to case in the process's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/text_equal.h"

namespace Zantor::Text {
namespace {

// Sets LC_CTYPE for a scope.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_;
};

struct Case {
  const char16_t* a;
  const char16_t* b;
  bool in_c;
  bool in_utf8;
};

TEST(TextEqualW, CaseFoldsInTheProcessLocale) {
  const Case cases[] = {
      {u"", u"", true, true},
      {u"Operator", u"oPERATOR", true, true},
      {u"abc", u"abd", false, false},
      {u"abc", u"ab", false, false},
      {u"\u00c4rger", u"\u00e4RGER", false, true},
      {u"\u03a3\u0399\u0393\u039c\u0391", u"\u03c3\u03b9\u03b3\u03bc\u03b1", false, true},
      {u"\u00df", u"SS", false, false},  // lengths differ
      {u"\U0001F600x", u"\U0001F600X", true, true},
      {u"\U00010400", u"\U00010428", false, true},  // a letter pair beyond the basic plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualW(c.a, c.b), c.in_c) << "C: " << std::u16string(c.a).size();
  }
  LocaleScope utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  for (const Case& c : cases) {
    EXPECT_EQ(EqualW(c.a, c.b), c.in_utf8) << "UTF-8: " << std::u16string(c.a).size();
  }
}

TEST(TextEqualW, NullIsEmpty) {
  EXPECT_TRUE(EqualW(nullptr, nullptr));
  EXPECT_TRUE(EqualW(nullptr, u""));
  EXPECT_FALSE(EqualW(u"a", nullptr));
  EXPECT_TRUE(EqualW(std::u16string_view(), std::u16string_view(u"")));
}

TEST(TextEqualW, LoneSurrogatesRaiseCompareString) {
  const std::u16string high_alone = u"a\xD800";
  const std::u16string low_alone = u"\xDC00z";
  const std::u16string high_then_letter = u"\xD800z";
  for (const std::u16string& bad : {high_alone, low_alone, high_then_letter}) {
    try {
      EqualW(bad, u"ab");
      ADD_FAILURE() << "no error";
    } catch (const SystemException& e) {
      EXPECT_EQ(e.ErrorCode(), 87);
      EXPECT_EQ(e.ClassValue(), 2);
      EXPECT_NE(e.Message().find("in CompareString"), std::string::npos) << e.Message();
    }
    // Also as the second text, and even after a difference.
    EXPECT_THROW(EqualW(u"zz", bad), SystemException);
  }
  // Texts of different lengths are not looked at.
  EXPECT_FALSE(EqualW(high_alone, u"abc"));
}

}  // namespace
}  // namespace Zantor::Text
