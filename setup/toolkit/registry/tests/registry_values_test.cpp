/*
 * Checks how registry values are shown as text and how the contents of one key are copied into
 * another. The display tests write values into a lone key and compare the text with what the grid
 * should show. The copy test looks at the types and lengths that arrive in the target. Both
 * display and copy cut long data, and the limits are tested here.
 */
#include "setup/toolkit/registry/registry_values.h"

#include <gtest/gtest.h>

#include "dialogs/common/regional_settings.h"
#include "setupmodel/registry.h"

namespace {

// The child is dereferenced unchecked, so the name must have been written before. Fixed en_US
// settings make the result independent of the machine.
std::string TextOf(TQsmRegNode& key, const char* name) {
  const TFixedRegionalSettings regional("en_US");
  return ValueText(*key.Child(name), regional);
}

}  // namespace

TEST(RegistryValueText, ShowsEachTypeAsTheGridDoes) {
  TQsmRegNode key("k");
  key.WriteChar("b7f", 0x7F);
  key.WriteChar("bc8", static_cast<int8_t>(0xC8));
  key.WriteShort("wffff", -1);
  key.WriteInt("d8", static_cast<int32_t>(0x80000000u));
  key.WriteInt64("qff", -1);
  key.WriteBool("t", true);
  key.WriteBool("f", false);
  key.WriteString("s", "abc");
  key.WriteBytes("bytes", "\x01\x02\x0A", 3);
  key.WriteBytes("none", "", 0);
  EXPECT_EQ(TextOf(key, "b7f"), "127(0x7F)");
  // The hex part has the width of the type: 0xC8 is 200 - 256 = -56 and shows two digits, while
  // the 64-bit -1 below shows sixteen.
  EXPECT_EQ(TextOf(key, "bc8"), "-56(0xC8)");
  EXPECT_EQ(TextOf(key, "wffff"), "-1(0xFFFF)");
  EXPECT_EQ(TextOf(key, "d8"), "-2147483648(0x80000000)");
  EXPECT_EQ(TextOf(key, "qff"), "-1(0xFFFFFFFFFFFFFFFF)");
  EXPECT_EQ(TextOf(key, "t"), "True");
  EXPECT_EQ(TextOf(key, "f"), "False");
  EXPECT_EQ(TextOf(key, "s"), "'abc'");
  EXPECT_EQ(TextOf(key, "bytes"), "3 Bytes [ 01 02 0A ]");
  EXPECT_EQ(TextOf(key, "none"), "0 Bytes [ ]");
}

TEST(RegistryValueText, CutsLongTextsAndBlocks) {
  TQsmRegNode key("k");
  key.WriteString("long", std::string(1500, 'x'));
  std::string block(2000, '\0');
  // The bytes count up and wrap at 256, so byte 1023, the last one shown, is FF.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
  key.WriteBytes("block", block.data(), block.size());
  key.WriteBytes("exact", block.data(), 1024);
  EXPECT_EQ(TextOf(key, "long"), "'" + std::string(1023, 'x') + "'");
  const std::string shown = TextOf(key, "block");
  // rfind with position 0 matches only at the start, so this tests for a prefix.
  ASSERT_EQ(shown.rfind("2000 Bytes [ 00 01 02 ", 0), 0u) << shown.substr(0, 40);
  // A prefix of 13 characters, 1024 bytes at three characters each and the four of "...]" add up
  // to 3089. The count in front still gives the full 2000.
  EXPECT_EQ(shown.size(), std::string("2000 Bytes [ ").size() + 1024 * 3 + 4);
  EXPECT_EQ(shown.substr(shown.size() - 7), "FF ...]");
  const std::string exact = TextOf(key, "exact");
  // A block of exactly 1024 bytes is complete, so it ends without the dots.
  EXPECT_EQ(exact.substr(exact.size() - 4), "FF ]");
}

TEST(RegistryValueText, DateAndTimeInTheRegionalFormats) {
  TQsmRegNode key("k");
  TQsmSystemTime moment;
  moment.Year = 2024;
  moment.Month = 3;
  moment.Day = 9;
  moment.Hour = 14;
  moment.Minute = 5;
  moment.Second = 7;
  TQsmNativeDateTime stamp;
  ASSERT_TRUE(BrokenDownToTimeStamp(moment, stamp));
  key.WriteDateTime("when", stamp);
  const TFixedRegionalSettings regional("en_US");
  // The expected text is built with the same formatter, so the test fixes only the order: date,
  // one blank, time.
  EXPECT_EQ(TextOf(key, "when"),
            regional.FormatDate(TDateValue{2024, 3, 9}) + " " + regional.FormatTime(TTimeValue{14, 5, 7, 0}));
}

TEST(RegistryCopy, WidensSmallIntegersAndCutsTextsAndBlocks) {
  TQsmRegNode source("src");
  source.WriteChar("byte", static_cast<int8_t>(0xC8));
  source.WriteShort("word", static_cast<int16_t>(0x8001));
  source.WriteInt("dword", 7);
  source.WriteInt64("qword", -5);
  source.WriteBool("flag", true);
  source.WriteString("text", std::string(1500, 'y'));
  const std::string block(1500, '\x5A');
  source.WriteBytes("block", block.data(), block.size());
  source.OpenKey("Sub", true)->WriteChar("inner", -1);

  TQsmRegNode target("dst");
  // The target already has a "text" value, which the copy has to replace.
  target.WriteString("text", "old");
  CopyKeyContents(source, target);

  const auto* byte = dynamic_cast<const TQsmRegInt32Value*>(target.Child("byte"));
  ASSERT_NE(byte, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(byte->Value()), 0xFFFFFFC8u);
  const auto* word = dynamic_cast<const TQsmRegInt32Value*>(target.Child("word"));
  ASSERT_NE(word, nullptr);
  // The 16-bit 0x8001 is negative, so widening fills the upper half with ones.
  EXPECT_EQ(static_cast<uint32_t>(word->Value()), 0xFFFF8001u);
  // Only the 8-bit and 16-bit integers change type; 64-bit integers and booleans keep theirs.
  EXPECT_EQ(target.Child("qword")->TypeCode(), setfile::kTypeInt64);
  EXPECT_EQ(target.Child("flag")->TypeCode(), setfile::kTypeBool);
  EXPECT_EQ(static_cast<const TQsmRegTextValue*>(target.Child("text"))->Data(), std::string(1023, 'y'));
  // Blocks are cut at 1024 bytes, one more than the 1023 characters kept of a text.
  EXPECT_EQ(static_cast<const TQsmRegBytesValue*>(target.Child("block"))->Data().size(), 1024u);
  // The subkey was written as "Sub" and is found in lower case. Its byte value is widened too, so
  // the conversion reaches into subkeys.
  const TQsmRegNode* sub = target.OpenKey("sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Child("inner")->TypeCode(), setfile::kTypeInt32);
}
