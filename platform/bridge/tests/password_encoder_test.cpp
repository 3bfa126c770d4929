// The password encoder over the in-process platform, whose stored form is
// "N" and the text backwards.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/bridge/bridge_library.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_platform.h"

namespace bridge_test {
namespace {

constexpr char kUntouched[] = "untouched";

TEST(EncodePass, TheFormAndItsZeroOrNothing) {
  FakePlatform fake;
  Plx::BridgeLibrary bridge(fake.Calls());
  const struct {
    const char* plain;
    bool give_buffer;
    int32_t size;
    bool ok;
    const char* written;  // else the buffer stays as it was
    const char* line;
  } cases[] = {
      {"abc", true, 1024, true, "Ncba", nullptr},
      {"abc", true, 5, true, "Ncba", nullptr},
      {"abc", true, 4, false, nullptr, "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: password buffer to small"},
      {"", true, 2, true, "N", nullptr},
      {nullptr, true, 1024, false, nullptr,
       "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: no password or no password buffer"},
      {"abc", false, 1024, false, nullptr,
       "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: no password or no password buffer"},
      {"abc", true, 0, false, nullptr,
       "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: no password or no password buffer"},
      {"abc", true, -5, false, nullptr,
       "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: no password or no password buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plain != nullptr ? c.plain : "(null)") + " " + std::to_string(c.size));
    char buffer[1024];
    std::memcpy(buffer, kUntouched, sizeof kUntouched);
    const int64_t mark = LineMark();
    EXPECT_EQ(bridge.EncodePass(c.plain, c.give_buffer ? buffer : nullptr, c.size), c.ok);
    EXPECT_STREQ(buffer, c.written != nullptr ? c.written : kUntouched);
    EXPECT_EQ(BridgeLines(mark), c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
  // Up to the zero, the platform's own key, the portable form.
  EXPECT_EQ(fake.Count("PlxDBI_EncodeStringA -1 null 0 2"), fake.Count("PlxDBI_EncodeStringA"));
}

TEST(EncodePass, PlatformFailureLeavesTheBufferAlone) {
  FakePlatform fake;
  Plx::BridgeLibrary bridge(fake.Calls());
  fake.Fail("PlxDBI_EncodeStringA", "PlxDBI_EncodeStringA: An error occurred during encoding.");
  char buffer[64];
  std::memcpy(buffer, kUntouched, sizeof kUntouched);
  const int64_t mark = LineMark();
  EXPECT_FALSE(bridge.EncodePass("abc", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, kUntouched);
  EXPECT_EQ(BridgeLines(mark), std::vector<std::string>{"ERROR TaviPlavik: TaviPlavikEncodePass PlxDBI_EncodeStringA: "
                                                        "An error occurred during encoding."});
}

}  // namespace
}  // namespace bridge_test
