#include "framework/base/text_format.h"

#include <gtest/gtest.h>

namespace Zantor::Text {
namespace {

struct FormatCase {
  const char* format;
  std::vector<std::string> args;
  std::string expected;
};

TEST(TextFormat, ProducesTexts) {
  const FormatCase cases[] = {
      {"a{{b}}c", {}, "a{b}c"},
      {"{0}{1}", {"x", "y"}, "xy"},
      {"{0,5}|{1,-5}|{0,600}", {"ab", "cd"}, "   ab|cd   |ab"},
      {"{0,2}", {"abcdef"}, "abcdef"},
      {"{0,512}", {""}, std::string(512, ' ')},
      {"{0,513}", {"x"}, "x"},
      {"{0,99999999999999999999}", {"x"}, "x"},
      {"{0,0007}", {"x"}, "x"},
      {"{0,007}", {"x"}, "      x"},
      {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
      {"{{{0}", {"z"}, "{z"},
      {"x{{", {}, "x{"},
      {"no braces", {}, "no braces"},
      {"", {}, ""},
  };
  for (const FormatCase& c : cases) {
    std::string out = "pre:";
    Format(c.format, out, c.args.data(), c.args.size());
    EXPECT_EQ(out, "pre:" + c.expected) << c.format;
  }
}

TEST(TextFormat, NullFormatAppendsNothing) {
  std::string out = "keep";
  Format(static_cast<const char*>(nullptr), out, nullptr, 0);
  EXPECT_EQ(out, "keep");
}

struct ErrorCase {
  const char* format;
  size_t count;
  const char* text;
  int32_t position;
};

TEST(TextFormat, RaisesWithPosition) {
  const ErrorCase cases[] = {
      {"abc}", 1, "Text::Format illegal end of format string:", 3},
      {"abc{0", 1, "Text::Format illegal begin of format string:", 3},
      {"{0,}", 1, "Text::Format illegal format string :", 0},
      {"{x}", 1, "Text::Format illegal format string :", 0},
      {"{0 }", 1, "Text::Format illegal format string :", 0},
      {"ab{10,3}", 11, "Text::Format illegal format string :", 2},
      {"{0,-}", 1, "Text::Format illegal format string :", 0},
      {"{0,1x}", 1, "Text::Format illegal format string :", 0},
      {"{1}", 1, "Text::Format illegal argument number :", 0},
      {"{1,3}", 1, "Text::Format illegal argument number (,):", 0},
      {"{{0}", 1, "Text::Format illegal end of format string:", 3},
      {"{}", 1, "Text::Format illegal format string :", 0},
  };
  const std::vector<std::string> args(11, "v");
  for (const ErrorCase& c : cases) {
    std::string out;
    try {
      Format(c.format, out, args.data(), c.count);
      ADD_FAILURE() << c.format << " did not raise";
    } catch (const InvalidFormatStringException& e) {
      EXPECT_EQ(e.Message(), std::string(c.text) + " : " + c.format) << c.format;
      EXPECT_EQ(e.Position(), c.position) << c.format;
      EXPECT_EQ(e.ClassValue(), 0);
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_EQ(e.ClassText(), "Zantor::Text::InvalidFormatStringException");
    }
  }
}

TEST(TextFormat, WideFormCountsUtf16Units) {
  const std::u16string args[] = {u"\u00e4\U0001F600"};
  std::u16string out;
  Format(u"\U0001F600{0,4}", out, args, 1);
  EXPECT_EQ(out, u"\U0001F600 \u00e4\U0001F600");
  try {
    Format(u"\U0001F600}", out, args, 1);
    ADD_FAILURE();
  } catch (const InvalidFormatStringException& e) {
    EXPECT_EQ(e.Position(), 2);
    EXPECT_EQ(e.WideMessage(), u"Text::Format illegal end of format string: : \U0001F600}");
    EXPECT_EQ(e.Format(), u"\U0001F600}");
  }
}

TEST(TextFormat, ConvertsArgumentsByKind) {
  const void* pointer = reinterpret_cast<const void*>(uintptr_t{0xABCDEF12});
  EXPECT_EQ(Format("{0}|{1}|{2}|{3}", int32_t{-5}, uint16_t{65535}, std::u16string(u"w\u00fc"), pointer),
            "-5|65535|w\u00fc|00000000ABCDEF12");
  EXPECT_EQ(Format(u"{0} ({1})", std::string("name"), int64_t{-9000000000}), u"name (-9000000000)");
  EXPECT_EQ(Format("{0}", "plain"), "plain");
}

}  // namespace
}  // namespace Zantor::Text
