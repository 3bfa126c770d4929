#include "compat/utf8.h"

#include <gtest/gtest.h>

#include "compat/thread_name.h"

#include <thread>

namespace compat {
namespace {

TEST(Utf8Test, PrefixNeverSplitsASequence) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"ab\xC3\xA4", 3, "ab"},                   // 2-byte sequence cut after its lead byte
      {"ab\xC3\xA4", 4, "ab\xC3\xA4"},
      {"a\xE2\x82\xAC", 2, "a"},                 // 3-byte sequence, cut inside
      {"a\xE2\x82\xAC", 3, "a"},
      {"a\xF0\x9F\x98\x80z", 4, "a"},            // 4-byte sequence, cut inside
      {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
      {"", 0, ""},
      {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"}, // not UTF-8: cut where asked
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(Utf8Prefix(c.text, c.max)), c.expected) << c.text << " / " << c.max;
  }
}

TEST(Utf8Test, Utf16RoundTrip) {
  const std::string text = "T\xC3\xA4vi \xE2\x82\xAC \xF0\x9F\x98\x80";
  std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'T', 0xE4, u'v', u'i', u' ', 0x20AC, u' ', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf8Test, InvalidInputBecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string(1, 0xFFFD));          // truncated
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), std::u16string(1, 0xFFFD));      // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), std::u16string(1, 0xFFFD));  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', 0xD800}), "x\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, u'y'}), "\xEF\xBF\xBDy");
}

TEST(Utf8Test, AppendingKeepsWhatIsThere) {
  // ASCII runs before, between and after other characters, a pair and a lone surrogate.
  const std::u16string texts[] = {u"", u"plain", std::u16string{0xE4, u'x', 0xD83D, 0xDE00, u'y', 0xD800},
                                  std::u16string{u'a', u'b', 0x20AC}};
  for (const std::u16string& wide : texts) {
    std::string narrow = "head\xC3\xA4 ";
    AppendUtf16AsUtf8(wide, narrow);
    EXPECT_EQ(narrow, "head\xC3\xA4 " + Utf16ToUtf8(wide));
    std::u16string back = u"head ";
    AppendUtf8AsUtf16(Utf16ToUtf8(wide), back);
    EXPECT_EQ(back, u"head " + Utf8ToUtf16(Utf16ToUtf8(wide)));
  }
}

// Long ASCII runs with other characters at every place around the block edges.
TEST(Utf8Test, OtherCharactersAnywhereInLongAsciiRuns) {
  for (const size_t length : {1u, 31u, 32u, 33u, 64u, 65u, 100u}) {
    for (size_t at = 0; at <= length; at += (length > 40 ? 7 : 1)) {
      std::string narrow(length, 'a');
      for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>('a' + i % 26);
      std::u16string expected(narrow.begin(), narrow.end());
      narrow.insert(at, "\xC3\xA4");
      expected.insert(at, 1, char16_t{0xE4});
      EXPECT_EQ(Utf8ToUtf16(narrow), expected) << length << " " << at;
      std::u16string appended = u"x";
      AppendUtf8AsUtf16(narrow, appended);
      EXPECT_EQ(appended, u"x" + expected) << length << " " << at;
      EXPECT_EQ(Utf16ToUtf8(expected), narrow) << length << " " << at;
      // A zero unit is ASCII too.
      std::u16string zeros = expected;
      zeros[zeros.size() / 2] = zeros[zeros.size() / 2] == 0xE4 ? 0xE4 : u'\0';
      std::string back = Utf16ToUtf8(zeros);
      EXPECT_EQ(Utf8ToUtf16(back), zeros) << length << " " << at;
    }
  }
}

TEST(ThreadNameTest, NamesAreCutToFifteenBytesOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"Dispatcher", "Dispatcher"},
      {"CServerHousekeepingThread", "CServerHousekee"},
      {"\xC3\x9C" "berwachungsthread", "\xC3\x9C" "berwachungsth"},  // 'Ü' counts two bytes
      {"abcdefghijklmn\xC3\xA4", "abcdefghijklmn"},                 // 'ä' would need bytes 15 and 16
  };
  for (const Case& c : cases) {
    std::string seen;
    bool ok = false;
    std::thread t([&] {
      ok = SetCurrentThreadName(c.name);
      seen = CurrentThreadName();
    });
    t.join();
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace compat
