#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/text_convert.h"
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

// The recording gate, bound from its own folder.
class RecordingGate : public ::testing::Test {
 protected:
  RecordingGate() {
    module_ = dlopen(FAKE_GATE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module_, nullptr) << dlerror();
    take_ = reinterpret_cast<void (*)(std::vector<std::u16string>*)>(dlsym(module_, "FakeGate_TakeSent"));
  }
  ~RecordingGate() override {
    if (module_ != nullptr) dlclose(module_);
  }
  std::vector<std::u16string> Sent() {
    std::vector<std::u16string> sent;
    take_(&sent);
    return sent;
  }

  void* module_ = nullptr;
  void (*take_)(std::vector<std::u16string>*) = nullptr;
};

TEST_F(RecordingGate, EachTextArrivesAsABstrOfItsOwnLengthUpToItsFirstZero) {
  ASSERT_NE(take_, nullptr);
  const std::string name = FAKE_GATE_LIBRARY;
  HalcyraActionGateTravoWrapper wrapper(reinterpret_cast<const void*>(take_), name.substr(name.rfind('/') + 1));
  ASSERT_TRUE(wrapper.Loaded());
  wrapper.DistributeAction("Before(1)", 9);  // no gate before Start
  wrapper.Start();
  ASSERT_TRUE(wrapper.HasInterface());
  Sent();

  const std::string long_text = "CustomAction(1,\"" + std::string(3000, 'x') + "\")";
  const std::string zero("Open\0Rest", 9);
  struct Case {
    std::string text;
    std::u16string seen;
  } const cases[] = {
      {long_text, Zantor::AnsiToWide(long_text) + u"|z"},
      {"Short(2)", u"Short(2)|z"},  // after a longer text: nothing of it is left
      {"Text \xc3\xa4 \xf0\x9f\x98\x80", u"Text \u00e4 \U0001F600|z"},
      {zero, u"Open|z"},
      {"A", u"A|z"},
  };
  for (const Case& c : cases) wrapper.DistributeAction(c.text.data(), int32_t(c.text.size()));
  wrapper.DistributeAction("", 0);
  wrapper.DistributeAction(nullptr, 5);
  const std::vector<std::u16string> sent = Sent();
  ASSERT_EQ(sent.size(), std::size(cases));
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], cases[i].seen) << i;
}

}  // namespace
}  // namespace travo
