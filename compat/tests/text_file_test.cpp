#include "compat/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "compat/tests/temp_dir.h"

namespace compat::text_file_test {

struct DecodeCase {
  const char* name;
  std::string bytes;
  bool requireUtf8;
  TextRefusal refusal;
  std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, GivesUtf8OrTheRefusal) {
  const DecodeCase& c = GetParam();
  std::string text = "stale";
  EXPECT_EQ(DecodeText(c.bytes, text, c.requireUtf8), c.refusal);
  EXPECT_EQ(text, c.text);
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeTextTest,
    ::testing::Values(
        DecodeCase{"Plain", "a;b\r\n", true, TextRefusal::kNone, "a;b\r\n"},
        DecodeCase{"Utf8Mark", "\xEF\xBB\xBF" "K\xC3\xB6ln", true, TextRefusal::kNone, "K\xC3\xB6ln"},
        DecodeCase{"Utf16LittleEndian", "\xFF\xFE" "K\0\xF6\0\n\0"s, true, TextRefusal::kNone, "K\xC3\xB6\n"},
        DecodeCase{"Utf16BigEndian", "\xFE\xFF" "\0K\0\xF6\xD8\x3D\xDE\x00"s, true, TextRefusal::kNone,
                   "K\xC3\xB6\xF0\x9F\x98\x80"},
        DecodeCase{"Utf16OddLength", "\xFF\xFE" "K\0x"s, true, TextRefusal::kBrokenUtf16, ""},
        DecodeCase{"Utf16LoneSurrogate", "\xFF\xFE" "\x3D\xD8K\0"s, true, TextRefusal::kBrokenUtf16, ""},
        DecodeCase{"Windows1252Refused", "K\xF6ln", true, TextRefusal::kNotUtf8, ""},
        DecodeCase{"Windows1252Passed", "K\xF6ln", false, TextRefusal::kNone, "K\xF6ln"},
        DecodeCase{"EncodedSurrogateRefused", "\xED\xA0\x80", true, TextRefusal::kNotUtf8, ""},
        DecodeCase{"NulKept", "a\0b"s, true, TextRefusal::kNone, "a\0b"s},
        DecodeCase{"ReplacementCharacterIsUtf8", "\xEF\xBF\xBD", true, TextRefusal::kNone, "\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(ReadTextFile, RefusesByTheLimitAndReadsTheMarkedText) {
  testing::TempDir dir;
  const std::string path = dir / "t.csv";
  std::ofstream(path, std::ios::binary) << "\xFF\xFE" << std::string("a\0,\0b\0", 6);
  std::string text;
  EXPECT_EQ(ReadTextFile(path, 7, text, true), TextRefusal::kTooLarge);
  EXPECT_EQ(ReadTextFile(path, 8, text, true), TextRefusal::kNone);
  EXPECT_EQ(text, "a,b");
  int err = 0;
  EXPECT_EQ(ReadTextFile(dir / "none", 8, text, true, &err), TextRefusal::kUnreadable);
  EXPECT_EQ(err, ENOENT);
}

TEST(FirstLineWithNul, CountsEveryKindOfLineEnd) {
  using std::string_literals::operator""s;
  EXPECT_EQ(FirstLineWithNul("a\r\nb\nc\rd"), 0u);
  EXPECT_EQ(FirstLineWithNul("\0"s), 1u);
  EXPECT_EQ(FirstLineWithNul("a\r\nb\nc\rd\0"s), 4u);
  EXPECT_EQ(FirstLineWithNul("a\r\n\r\n\0"s), 3u);
}

}  // namespace compat::text_file_test
