#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textserver/gate_binding.h"

namespace travo {
namespace {

struct Seen {
  void* user;
  std::string text;
};
std::vector<Seen> g_seen;

bool Take(void* user, const char* text, int32_t length) {
  g_seen.push_back({user, std::string(text, size_t(length))});
  return false;  // the result is ignored
}

TEST(GateBinding, GateTextsGoToTheLastRegisteredCallback) {
  g_seen.clear();
  SetGateTarget(nullptr, nullptr);
  char16_t dropped[] = u"Dropped";
  GateActionCallback(dropped);  // no callback yet
  EXPECT_TRUE(g_seen.empty());

  int user = 0;
  SetGateTarget(&user, &Take);
  char16_t cross[] = u"CrossSwitch(3,4,0)";
  char16_t umlaut[] = u"Text \u00e4";
  GateActionCallback(cross);
  GateActionCallback(umlaut);
  GateActionCallback(nullptr);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].user, &user);
  EXPECT_EQ(g_seen[0].text, "CrossSwitch(3,4,0)");
  EXPECT_EQ(g_seen[1].text, "Text \xc3\xa4");  // the system code page is UTF-8
  EXPECT_EQ(g_seen[2].text, "");
  SetGateTarget(nullptr, nullptr);
}

TEST(GateBinding, WithoutTheLibraryNothingIsBoundOrForwarded) {
  HalcyraActionGateTravoWrapper wrapper(reinterpret_cast<const void*>(&Take), "libNoSuchGate.so");
  EXPECT_FALSE(wrapper.Loaded());
  wrapper.Start();
  EXPECT_FALSE(wrapper.HasInterface());
  wrapper.DistributeAction("OpenContact(5)", 14);
}

}  // namespace
}  // namespace travo
