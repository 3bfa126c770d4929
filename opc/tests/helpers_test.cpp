#include "opc/opc_helpers.h"

#include <gtest/gtest.h>

#include "opc/opc_trace.h"

namespace opc {
namespace {

TEST(OPCHelpersTest, TaskMemoryCopies) {
  auto* block = static_cast<uint8_t*>(OPCAllocZeroed(48));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(block[i], 0);
  CoTaskMemFree(block);
  void* none = OPCAllocZeroed(0);
  EXPECT_NE(none, nullptr);
  CoTaskMemFree(none);
  char16_t* empty = OPCStrDup(static_cast<const char16_t*>(nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  CoTaskMemFree(empty);
  HalcyraComFailAllocation(1);
  EXPECT_EQ(OPCStrDup(std::u16string(u"abc")), nullptr);
}

TEST(OPCHelpersTest, SplitItemIDDropsEmptyParts) {
  std::vector<std::u16string> parts{u"old"};
  SplitItemID(u".a..b.", parts);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u"b"}));
  SplitItemID(u"a.b.c", parts);
  EXPECT_EQ(parts.size(), 3u);
  SplitItemID(u"...", parts);
  EXPECT_TRUE(parts.empty());
  SplitItemID(u"", parts);
  EXPECT_TRUE(parts.empty());
}

TEST(OPCHelpersTest, CanConvertVarTypeTable) {
  struct Case {
    VARTYPE requested, canonical;
    bool result;
  } const cases[] = {
      {VT_BSTR, VT_I4, true},   {VT_I4, VT_BSTR, false}, {VT_I4, VT_BOOL, false}, {VT_EMPTY, VT_BOOL, true},
      {VT_R8, VT_I4, true},     {VT_I2, VT_R4, true},    {VT_BSTR, VT_DATE, true}, {VT_BOOL, VT_I4, true},
      {VT_UI4, VT_UI2, true},   {VT_I4, VT_I4, true},    {VT_I4, VT_VARIANT, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanConvertVarType(c.requested, c.canonical), c.result) << c.requested << " from " << c.canonical;
  }
}

TEST(OPCHelpersTest, MatchWildcardTable) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool case_sensitive;
    bool result;
  } const cases[] = {
      {u"Camera12", u"cam*#", false, true},   {u"Camera12", u"cam*#", true, false},
      {u"Camera12", u"Camera1[0-9]", false, true}, {u"Camera12", u"Camera1[!0-9]", false, false},
      {u"Camera12", u"Camera?", false, false}, {u"a", u"[-a]", true, true},
      {u"b", u"[-a]", true, false},           {u"!", u"[-a]", true, true},
      {u"x", u"[a-", true, false},            {u"x", u"[a-]", true, false},
      {u"x", u"[xyz", true, false},           {u"", u"*", true, true},
      {u"abc", u"a*c*", true, true},          {u"abc", u"", true, false},
      {u"Input 7", u"Input #", true, true},   {u"Input x", u"Input #", true, false},
      {u"b", u"[!a]", false, true},           {u"A", u"[!a]", false, false},
      {u"K\u00e4fig", u"K\u00c4F*", false, true}, {u"K\u00e4fig", u"K\u00c4F*", true, false},
      {u"\u0441\u0442\u0430\u0442", u"\u0421\u0422*", false, true}, {u"x", u"[", false, false},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text), pattern(c.pattern);
    EXPECT_EQ(MatchWildcard(c.text, c.pattern, c.case_sensitive), c.result)
        << std::string(text.begin(), text.end()) << " ~ " << std::string(pattern.begin(), pattern.end());
  }
}

TEST(OPCHelpersTest, DatesAndCodes) {
  const uint64_t epoch = 94353120000000000ull;
  EXPECT_EQ(FileTimeToDate(FILETIME{static_cast<uint32_t>(epoch), static_cast<uint32_t>(epoch >> 32)}), 0.0);
  const uint64_t later = epoch + 864000000000ull * 3 / 2;
  EXPECT_DOUBLE_EQ(FileTimeToDate(FILETIME{static_cast<uint32_t>(later), static_cast<uint32_t>(later >> 32)}), 1.5);
  EXPECT_GT(OPCNowAsDate(), 45000.0);
  EXPECT_EQ(HResultToHex(0), "00000000");
  EXPECT_EQ(HResultToHex(static_cast<HRESULT>(0xC0040007)), "c0040007");
  EXPECT_EQ(HResultToHex(static_cast<HRESULT>(2147500037u)), "80004005");
  EXPECT_EQ(GuidToAnsiString(GUID{0x63D5F432, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}}),
            "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}");
  EXPECT_EQ(WideToAnsi(u"Gr\u00FC\u00DF", 3), "Gr\xC3\xBC");
  EXPECT_EQ(WideToAnsi(nullptr), "");
}

TEST(OPCHelpersTest, ErrorTextsWithoutLineBreaks) {
  char16_t* text = OPCErrorString(0x409, E_INVALIDARG);
  ASSERT_NE(text, nullptr);
  const std::u16string value(text);
  EXPECT_FALSE(value.empty());
  EXPECT_NE(value.back(), u'\n');
  EXPECT_NE(value.back(), u'\r');
  CoTaskMemFree(text);
  // German has no texts here, so the neutral language answers.
  text = OPCErrorString(0x407, E_INVALIDARG);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), value);
  CoTaskMemFree(text);
  EXPECT_EQ(OPCErrorString(0x409, static_cast<HRESULT>(0xC0040007)), nullptr);
}

}  // namespace
}  // namespace opc
