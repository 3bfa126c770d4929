#include "dialogs/plavik/model/value_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "dialogs/plavik/model/tests/sample_guid.h"

namespace PlxPLC {
namespace {

using testing::SameGuid;

class ValueTexts : public testing::InstalledCatalogue {};

using Bytes = std::array<uint8_t, 8>;

Zantor::TZantorDateTime FromBytes(const Bytes& bytes) {
  uint64_t raw = 0;
  for (int i = 5; i >= 0; --i) raw = raw << 8 | bytes[static_cast<size_t>(i)];
  return Zantor::TZantorDateTime(static_cast<int64_t>(raw), static_cast<int16_t>(bytes[6] | bytes[7] << 8));
}

Bytes ToBytes(const Zantor::TZantorDateTime& value) {
  Bytes bytes{};
  const uint64_t raw = value.UTCMilliseconds();
  for (size_t i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
  const auto bias = static_cast<uint16_t>(value.Bias());
  bytes[6] = static_cast<uint8_t>(bias);
  bytes[7] = static_cast<uint8_t>(bias >> 8);
  return bytes;
}

std::u16string Written(const Zantor::TZantorDateTime& value, int32_t size = 64) {
  char16_t buffer[64];
  if (!DateTimeToText(buffer, size, value)) return u"(failed)";
  return buffer;
}

const Bytes kGateBytes = {0x03, 0xEC, 0xED, 0x02, 0xF9, 0x0B, 0xC4, 0xFF};  // bias -60, UTC 2018-02-26 13:05:09.123

TEST_F(ValueTexts, ADateTimeIsWrittenInItsOwnZoneAndReadsBackToTheSameBytes) {
  EXPECT_EQ(Written(FromBytes(kGateBytes)), u"2018/02/26 14:05:09,123 GMT+01:00");
  EXPECT_EQ(Written(FromBytes(kGateBytes), 34), u"2018/02/26 14:05:09,123 GMT+01:00");
  EXPECT_EQ(Written(FromBytes(kGateBytes), 33), u"(failed)") << "no room for the zero";
  EXPECT_EQ(Written(FromBytes(kGateBytes), -1), u"(failed)");

  const std::u16string text = u"2018/02/26 14:05:09,123 GMT+01:00";
  Zantor::TZantorDateTime read;
  ASSERT_TRUE(TextToDateTime(text.c_str(), static_cast<int32_t>(text.size()), read));
  EXPECT_EQ(ToBytes(read), kGateBytes);
}

TEST_F(ValueTexts, TheOffsetIsTheNegatedBias) {
  const uint64_t utc = FromBytes(kGateBytes).UTCMilliseconds();
  EXPECT_EQ(Written(Zantor::TZantorDateTime(static_cast<int64_t>(utc), 90)), u"2018/02/26 11:35:09,123 GMT-01:30");
  EXPECT_EQ(Written(Zantor::TZantorDateTime(static_cast<int64_t>(utc), 0)), u"2018/02/26 13:05:09,123 GMT+00:00");
  EXPECT_EQ(Written(Zantor::TZantorDateTime(static_cast<int64_t>(utc), -90)), u"2018/02/26 14:35:09,123 GMT+01:30");
  EXPECT_EQ(Written(Zantor::TZantorDateTime(0, 60)), u"(failed)") << "local time before 1601";
}

TEST_F(ValueTexts, TextsTheReaderTakesAndRefuses) {
  const Bytes kFeb3 = {0xA0, 0x87, 0xDF, 0x8A, 0xF8, 0x0B, 0x5A, 0x00};  // 2018-02-03 04:05 local, bias 90
  struct Case {
    std::u16string text;
    bool taken;
  } cases[] = {
      {u"2018/2/3 4:05 GMT-01:30", true},
      {u"2018-02-03T04:05 GMT-01:30", true},
      {u"2018/02/03 04:05 -01:30", true},
      {u"2018/02/03 04:05 utc-01:30  ", true},
      {u"2018/02/30 04:05 GMT-01:30", false},
      {u"x", false},
      {u"2018/02-03 04:05 GMT+00:00", false},
      {u"2018/02/03 04:05", false},
      {u"2018-02-03T GMT+01:00", false},
      {u"1601/01/01 00:00 +01:00", false},
      {u"2018/02/03 04:05 GMT-01:30 and more", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Zantor::TZantorDateTime value = FromBytes(kGateBytes);
    EXPECT_EQ(TextToDateTime(c.text.c_str(), static_cast<int32_t>(c.text.size()), value), c.taken);
    EXPECT_EQ(ToBytes(value), c.taken ? kFeb3 : kGateBytes);
  }
}

TEST_F(ValueTexts, OnlyTheUnitsGivenAreRead) {
  const std::u16string text = u"2018/2/3 4:05 GMT-01:30";
  Zantor::TZantorDateTime value = FromBytes(kGateBytes);
  EXPECT_FALSE(TextToDateTime(text.c_str(), static_cast<int32_t>(text.size()) - 3, value)) << "the zone cut short";
  EXPECT_EQ(ToBytes(value), kGateBytes);
  EXPECT_TRUE(TextToDateTime(text.c_str(), -1, value)) << "to the zero";
  const std::u16string with_more = u"2018/2/3 4:05 GMT-01:30xyz";
  EXPECT_TRUE(TextToDateTime(with_more.c_str(), static_cast<int32_t>(text.size()), value));
}

TEST_F(ValueTexts, NoTextGivesThePresentMoment) {
  Zantor::TZantorDateTime before;
  before.SetNow();
  Zantor::TZantorDateTime value = FromBytes(kGateBytes);
  ASSERT_TRUE(TextToDateTime(u"2018", 0, value));
  Zantor::TZantorDateTime after;
  after.SetNow();
  EXPECT_LE(before.UTCMilliseconds(), value.UTCMilliseconds());
  EXPECT_LE(value.UTCMilliseconds(), after.UTCMilliseconds());
  EXPECT_EQ(value.Bias(), after.Bias());
  value = FromBytes(kGateBytes);
  ASSERT_TRUE(TextToDateTime(nullptr, 12, value));
  EXPECT_LE(before.UTCMilliseconds(), value.UTCMilliseconds());
}


TEST_F(ValueTexts, GuidsWithOrWithoutBracesInEitherCase) {
  for (const std::u16string text : {u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", u"6b29fc40-ca47-1067-b31d-00dd010662da"}) {
    TPlxGuid guid{};
    ASSERT_TRUE(TextToGuid(text.c_str(), static_cast<int32_t>(text.size()), guid));
    EXPECT_TRUE(SameGuid(guid, testing::kSampleGuid));
  }
  char16_t buffer[40];
  ASSERT_TRUE(GuidToText(buffer, 40, testing::kSampleGuid));
  EXPECT_EQ(std::u16string(buffer), u"6b29fc40-ca47-1067-b31d-00dd010662da");
  ASSERT_TRUE(GuidToText(buffer, 10, testing::kSampleGuid));
  EXPECT_EQ(std::u16string(buffer), u"6b29fc40-") << "cut to the buffer";
}

TEST_F(ValueTexts, RefusedGuidsLeaveTheValue) {
  for (const std::u16string text : {u"{6B29FC40-CA47-1067-B31D-00DD010662DA", u"6B29FC40-CA47-1067-B31D-00DD010662D",
                                    u"6B29FC40_CA47-1067-B31D-00DD010662DA", u" 6B29FC40-CA47-1067-B31D-00DD010662DA",
                                    u"x"}) {
    TPlxGuid guid = testing::kSampleGuid;
    guid.Data1 = 7;
    EXPECT_FALSE(TextToGuid(text.c_str(), static_cast<int32_t>(text.size()), guid));
    EXPECT_EQ(guid.Data1, 7u);
  }
  const std::u16string text = u"6B29FC40-CA47-1067-B31D-00DD010662DA";
  TPlxGuid guid{};
  EXPECT_FALSE(TextToGuid(text.c_str(), 35, guid)) << "one unit short";
  TPlxGuid none = testing::kSampleGuid;
  EXPECT_TRUE(TextToGuid(text.c_str(), 0, none));
  EXPECT_TRUE(SameGuid(none, TPlxGuid{}));
}

}  // namespace
}  // namespace PlxPLC
