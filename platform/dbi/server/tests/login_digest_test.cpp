// The login digest and its constant.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/tests/password_test_support.h"

namespace {

class LoginDigestTest : public PasswordTest {};

TEST_F(LoginDigestTest, DigestOfDigestsWithTheConfiguredConstant) {
  SetString("LoginDigestKey", "0123456789abcdef0123456789ABCDEF");
  // H(H(H("abc")) + H("R-7f3a") + H(K)) and H(H("") + H("") + H(K)), computed with hashlib.
  EXPECT_EQ(LoginDigest(DigestText(u"abc"), u"R-7f3a"),
            u"847b0cd0fd3c2b2080dbec424943040aa8925f54dd42f47e52cbf6aa1494c023"
            u"54c5839410e6d10bf7728714b2f02754c68ab9e2565bd459fcac6375c56d36a8");
  EXPECT_EQ(LoginDigest(u"", u""),
            u"5f08e6f49bfaf544f743f4d28e09aee70f763759cbc76d430fa8e366992c36df"
            u"b955f843878474e2e12eec64af681d511e69b172092e94480aeec5a74f51e5ee");
}

TEST_F(LoginDigestTest, ConstantIsASettingWithABuiltInDefault) {
  const std::u16string built_in = LoginDigest(u"p", u"r");
  EXPECT_EQ(LoginDigest(u"p", u"r"), built_in);
  EXPECT_NE(LoginDigest(u"p", u"s"), built_in);
  SetString("LoginDigestKey", "ffffffffffffffffffffffffffffffff");
  EXPECT_NE(LoginDigest(u"p", u"r"), built_in);
}

TEST_F(LoginDigestTest, MisshapenConstantIsRefusedNotReplaced) {
  const std::string secret = "0123456789abcdef0123456789abcde";
  const struct {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"31 characters", [&] { SetString("LoginDigestKey", secret); }},
      {"33 characters", [&] { SetString("LoginDigestKey", secret + "ff"); }},
      {"not hexadecimal", [&] { SetString("LoginDigestKey", secret + "g"); }},
      {"binary", [&] { SetBinary("LoginDigestKey", secret + "f"); }},
      {"dword", [&] { SetDword("LoginDigestKey", 7); }},
  };
  for (const auto& c : cases) {
    c.write();
    try {
      LoginDigest(u"p", u"r");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.ClassValue(), Zantor::kClassInvalidParameter) << c.what;
      EXPECT_NE(e.Message().find("LoginDigestKey"), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(secret), std::string::npos) << "the value is never shown";
    }
  }
}

}  // namespace
