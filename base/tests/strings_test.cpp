#include "base/basic_string.h"
#include "base/format_string.h"
#include "base/static_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BasicStringTest, NewStringsShareTheEmptyRecord) {
  CBasicString a;
  CBasicString b;
  EXPECT_TRUE(a.SharesRecordWith(b));
  EXPECT_EQ(a.RefCount(), 0);
  EXPECT_STREQ(a.Text(), "");
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 0);
}

TEST(BasicStringTest, CapacityIsLengthRoundedDownTo16Plus16) {
  struct Case {
    int length;
    int capacity;
  };
  const Case cases[] = {{1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {100, 112}};
  for (const Case& c : cases) {
    CBasicString s;
    s.SetText(std::string(static_cast<size_t>(c.length), 'x').c_str());
    EXPECT_EQ(s.Capacity(), c.capacity) << "length " << c.length;
    EXPECT_GT(s.Capacity(), s.Length());
    EXPECT_EQ(CBasicString::CapacityFor(c.length), c.capacity);
  }
}

TEST(BasicStringTest, AssignOverwritesInPlaceOnlyWhenOwnedAndLargeEnough) {
  CBasicString s("0123456789");  // capacity 16
  const char* record = s.Text();
  EXPECT_EQ(s.SetText("abcdefghijklmnop"), 16);
  EXPECT_EQ(s.Text(), record) << "16 characters fit a record of capacity 16";
  EXPECT_EQ(s.Capacity(), 16);
  s.SetText("abcdefghijklmnopq");
  EXPECT_NE(s.Text(), record) << "17 characters need a new record";
  EXPECT_EQ(s.Capacity(), 32);

  CBasicString shared(s);
  const char* before = s.Text();
  s.SetText("x");
  EXPECT_NE(s.Text(), before) << "a shared record is never written";
  EXPECT_STREQ(shared.Text(), "abcdefghijklmnopq");
}

TEST(BasicStringTest, CopiesShareUntilOneIsWritten) {
  CBasicString a("shared text");
  CBasicString b(a);
  CBasicString c;
  c = a;
  EXPECT_TRUE(a.SharesRecordWith(b));
  EXPECT_TRUE(a.SharesRecordWith(c));
  EXPECT_EQ(a.RefCount(), 3);

  b.Append("!", 1);
  EXPECT_STREQ(b.Text(), "shared text!");
  EXPECT_STREQ(a.Text(), "shared text");
  EXPECT_STREQ(c.Text(), "shared text");
  EXPECT_FALSE(a.SharesRecordWith(b));
  EXPECT_EQ(a.RefCount(), 2);
  EXPECT_EQ(b.RefCount(), 1);

  c += " more";
  EXPECT_STREQ(a.Text(), "shared text");
  EXPECT_EQ(a.RefCount(), 1);
}

TEST(BasicStringTest, AppendGrowsAcrossTheCapacity) {
  CBasicString s;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string piece = std::to_string(i) + ",";
    s += piece.c_str();
    expected += piece;
    ASSERT_STREQ(s.Text(), expected.c_str());
    ASSERT_EQ(s.Length(), static_cast<int>(expected.size()));
    ASSERT_GE(s.Capacity(), s.Length());
  }
  s.Append("abc", 2);
  expected += "ab";
  EXPECT_STREQ(s.Text(), expected.c_str());
  s.Append(nullptr, 3);
  s.Append("x", 0);
  EXPECT_STREQ(s.Text(), expected.c_str());
}

TEST(BasicStringTest, SelfAppendAndSelfAssignKeepTheText) {
  CBasicString s("abcdefghijklmn");  // 14 of 16: the second half does not fit
  s += s;
  EXPECT_STREQ(s.Text(), "abcdefghijklmnabcdefghijklmn");
  CBasicString& alias = s;
  s = alias;
  EXPECT_STREQ(s.Text(), "abcdefghijklmnabcdefghijklmn");
  s.SetText(s.Text() + 3);  // text from inside the own record
  EXPECT_STREQ(s.Text(), "defghijklmnabcdefghijklmn");
  CBasicString t("0123456789abcdefghij");
  CBasicString keep(t);
  t.SetText(t.Text() + 10);  // shared record: copied before it is let go
  EXPECT_STREQ(t.Text(), "abcdefghij");
  EXPECT_STREQ(keep.Text(), "0123456789abcdefghij");
}

TEST(BasicStringTest, EmptyRecordSurvivesAnyNumberOfReleases) {
  for (int i = 0; i < 1000; ++i) {
    CBasicString a;
    CBasicString b(a);
    b = a;
    a.SetText("");
    a.SetText(nullptr);
    CBasicString c(std::move(b));
  }
  CBasicString s("x");
  s.SetText("");
  EXPECT_EQ(s.RefCount(), 0);
  EXPECT_TRUE(s.SharesRecordWith(CBasicString()));
  EXPECT_STREQ(CBasicString().Text(), "");
}

TEST(BasicStringTest, ComparisonsExactAndWithoutCase) {
  CBasicString s("Camera 12");
  EXPECT_TRUE(s.Equals("Camera 12"));
  EXPECT_FALSE(s.Equals("camera 12"));
  EXPECT_TRUE(s.NotEquals("Camera 1"));
  EXPECT_TRUE(s.EqualsNoCase("CAMERA 12"));
  EXPECT_FALSE(s.EqualsNoCase("CAMERA 1"));
  EXPECT_TRUE(s.NotEqualsNoCase("camera 13"));
  EXPECT_TRUE(s.Equals(CBasicString("Camera 12")));
  EXPECT_TRUE(s.EqualsNoCase(CBasicString("cAMERA 12")));
  EXPECT_FALSE(s.EqualsNoCase(CBasicString("cAMERA 12 ")));
  EXPECT_TRUE(CBasicString().Equals(nullptr));
  EXPECT_TRUE(CBasicString().Equals(""));
}

TEST(BasicStringTest, ConcatenationMakesANewString) {
  const CBasicString left("left");
  const CBasicString joined = left + "+right";
  EXPECT_STREQ(joined.Text(), "left+right");
  EXPECT_STREQ(left.Text(), "left");
}

TEST(BasicStringTest, CopiesReleasedOnOtherThreads) {
  CBasicString original("text shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&original] {
      for (int i = 0; i < 10000; ++i) {
        CBasicString copy(original);
        CBasicString other;
        other = copy;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(original.RefCount(), 1);
  EXPECT_STREQ(original.Text(), "text shared between threads");
}

TEST(ReplaceCharTest, ReplacesEveryOccurrence) {
  char text[] = "a\nb\nc\n";
  EXPECT_EQ(ReplaceChar(text, '\n', ' '), 3);
  EXPECT_STREQ(text, "a b c ");
  char empty[] = "";
  EXPECT_EQ(ReplaceChar(empty, 'a', 'b'), 0);
  EXPECT_EQ(ReplaceChar(nullptr, 'a', 'b'), 0);
}

TEST(StaticStringTest, ConstructionTerminatesBothEnds) {
  char buffer[9];
  std::memset(buffer, 'x', sizeof(buffer));
  CStaticString s(buffer, 8);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[8], '\0');
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 8);
}

TEST(StaticStringTest, CopiesCutToTheCapacity) {
  CStringXXX<32> s;
  const std::string forty(40, 'a');
  EXPECT_EQ(s.SetText(forty.c_str()), 32);
  EXPECT_EQ(s.Length(), 32);
  EXPECT_EQ(std::string(s.Text()), std::string(32, 'a'));

  CStringXXX<64> wide(forty.c_str());
  EXPECT_EQ(wide.Length(), 40);
  s = wide;
  EXPECT_EQ(s.Length(), 32);
  s = "short";
  EXPECT_STREQ(s.Text(), "short");
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.Length(), 0);
}

TEST(StaticStringTest, CutNeverSplitsAUtf8Sequence) {
  // "abc" followed by U+00E9 (2 bytes), U+20AC (3 bytes), U+1F600 (4 bytes).
  const char* text = "abc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  struct Case {
    int capacity;
    int kept;
  };
  const Case cases[] = {{3, 3}, {4, 3}, {5, 5}, {6, 5}, {7, 5}, {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 12}};
  for (const Case& c : cases) {
    char buffer[16];
    CStaticString s(buffer, c.capacity, text);
    EXPECT_EQ(s.Length(), c.kept) << "capacity " << c.capacity;
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(c.kept));
  }
}

TEST(StaticStringTest, EqualityAndCaseFreeOrder) {
  CStringXXX<32> a("Alpha");
  CStringXXX<32> b("alpha");
  CStringXXX<32> c("Alpha");
  CStringXXX<32> d("alphabet");
  CStringXXX<32> e("beta");
  EXPECT_TRUE(a.Equals(c));
  EXPECT_TRUE(a.Equals(a));
  EXPECT_TRUE(a.NotEquals(b));
  EXPECT_EQ(a.CompareNoCase(b), 0);
  EXPECT_EQ(a.CompareNoCase(d), -1);
  EXPECT_EQ(d.CompareNoCase(a), 1);
  EXPECT_EQ(e.CompareNoCase(d), 1);
  EXPECT_EQ(a.CompareNoCase(e), -1);

  char buffer[33];
  CStaticString view(buffer, 32, "same");
  CStaticString alias(buffer, 32);  // the same buffer: equal without comparing
  EXPECT_TRUE(view.Equals(alias));
}

TEST(StaticStringTest, CopiedStringXXXHasItsOwnBuffer) {
  CStringXXX<32> a("first");
  CStringXXX<32> b(a);
  b = "second";
  EXPECT_STREQ(a.Text(), "first");
  EXPECT_STREQ(b.Text(), "second");
  EXPECT_NE(a.Text(), b.Text());
}

TEST(StaticStringTest, AppendToFillsABoundedOutput) {
  char area[12];
  TTextOutput out{area, area, area + sizeof(area)};
  CStringXXX<32> hello("hello ");
  CStringXXX<32> world("world, again");
  hello.AppendTo(out);
  EXPECT_EQ(out.pos, area + 6);
  world.AppendTo(out);
  EXPECT_EQ(out.pos, area + 11) << "one byte stays for the NUL";
  EXPECT_STREQ(area, "hello world");
  world.AppendTo(out);
  EXPECT_EQ(out.pos, area + 11);
  EXPECT_STREQ(area, "hello world");
}

TEST(FormatStringTest, ResultsAndCuts) {
  char buffer[64];
  EXPECT_EQ(FormatString(buffer, sizeof(buffer), "%s-%d", "id", 42), 5);
  EXPECT_STREQ(buffer, "id-42");

  char small[5];
  EXPECT_EQ(FormatString(small, sizeof(small), "%s", "0123456789"), 4);
  EXPECT_STREQ(small, "0123");

  EXPECT_EQ(FormatString(buffer, 0, "%s", "x"), -1);
  EXPECT_EQ(FormatString(nullptr, 10, "%s", "x"), -1);

  char one[1];
  EXPECT_EQ(FormatString(one, 1, "%s", "abc"), 0);
  EXPECT_EQ(one[0], '\0');

  char exact[6];
  EXPECT_EQ(FormatString(exact, sizeof(exact), "%s", "12345"), 5);
  EXPECT_STREQ(exact, "12345");
}

TEST(FormatStringTest, NeverWritesPastTheSize) {
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(FormatString(buffer, 8, "%s", "a long text that does not fit"), 7);
  EXPECT_STREQ(buffer, "a long ");
  for (size_t i = 8; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
}

TEST(FormatStringTest, CutKeepsWholeUtf8Sequences) {
  char buffer[6];
  // "ab" + U+20AC (3 bytes) + "c": 5 bytes fit, the sign would be split at 4.
  EXPECT_EQ(FormatString(buffer, 5, "ab%sc", "\xE2\x82\xAC"), 2);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(FormatString(buffer, 6, "ab%sc", "\xE2\x82\xAC"), 5);
  EXPECT_STREQ(buffer, "ab\xE2\x82\xAC");
}

}  // namespace
