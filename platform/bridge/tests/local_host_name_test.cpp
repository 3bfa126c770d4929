#include "platform/bridge/local_host_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "compat/utf8.h"

namespace bridge_test {
namespace {

TEST(LocalHostName, TheMachinesNameReadOnce) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(compat::Utf16ToUtf8(Plx::LocalHostName()), std::string(name).substr(0, 63));
  EXPECT_EQ(&Plx::LocalHostName(), &Plx::LocalHostName());
}

TEST(LocalHostName, NeverEmptyAndAtMost63Bytes) {
  EXPECT_EQ(Plx::HostNameText(nullptr), u"localhost");
  EXPECT_EQ(Plx::HostNameText(""), u"localhost");
  EXPECT_EQ(Plx::HostNameText(std::string(70, 'h').c_str()), std::u16string(63, u'h'));
  // A cut never splits a character.
  EXPECT_EQ(Plx::HostNameText((std::string(62, 'h') + "\xC3\xA4").c_str()), std::u16string(62, u'h'));
}

}  // namespace
}  // namespace bridge_test
