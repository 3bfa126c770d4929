// The text conversions' edges: malformed UTF-8 and UTF-16, and date and time
// texts read back from what they format.
#include "dialogs/mirrane/value_conversions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MrvPLC::DateTimeText;
using MrvPLC::ParseDateTimeText;
using MrvPLC::SystemTextToWide;
using MrvPLC::WideToSystemText;

constexpr char16_t kBad = u'\xFFFD';

TEST(SystemTextToWide, EachByteOutsideAWellFormedSequenceBecomesOneReplacement) {
  const struct {
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"\xFF" "A", {kBad, u'A'}},
      {"\xC3\x84pfel", u"\u00C4pfel"},
      {"\x80", {kBad}},
      {"\xC0\x80", {kBad, kBad}},                          // overlong NUL
      {"\xC1\xBF", {kBad, kBad}},                          // overlong
      {"\xE0\x80\x80", {kBad, kBad, kBad}},                // overlong three bytes
      {"\xED\xA0\x80", {kBad, kBad, kBad}},                // a surrogate
      {"\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},      // beyond U+10FFFF
      {"\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}},
      {"\xE2\x82" "A", {kBad, kBad, u'A'}},                // cut short
      {"a\xE2\x82", {u'a', kBad, kBad}},                   // cut at the end
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"\xEF\xBF\xBD", {kBad}},                            // U+FFFD itself
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemTextToWide(c.bytes), c.wide) << "bytes of length " << c.bytes.size();
  }
}

TEST(WideToSystemText, ASurrogateWithoutItsPartnerBecomesAQuestionMark) {
  const struct {
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {u"\u00C4pfel", "\xC3\x84pfel"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {{u'a', char16_t(0xD800)}, "a?"},
      {{char16_t(0xDC00), u'b'}, "?b"},
      {{char16_t(0xDC00), char16_t(0xD800)}, "??"},
      {{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}, "?\xF0\x90\x80\x80"},
      {{char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDE00)}, "\xF0\x9F\x98\x80?"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToSystemText(c.wide), c.bytes);
}

TEST(DateTimeText, EveryBiasReadsBackFromItsText) {
  for (const int16_t bias : {-840, -780, -345, -90, -1, 0, 1, 45, 90, 720}) {
    const Zantor::TZantorDateTime value(13160000000000 + 123, bias);
    const std::u16string text = DateTimeText(value);
    EXPECT_EQ(text.size(), 33u);
    const Zantor::TZantorDateTime back = ParseDateTimeText(text);
    EXPECT_EQ(back.UTCMilliseconds(), value.UTCMilliseconds()) << "bias " << bias;
    EXPECT_EQ(back.Bias(), bias);
  }
}

}  // namespace
