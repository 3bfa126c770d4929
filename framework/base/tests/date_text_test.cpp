#include "framework/base/date_text.h"

#include <gtest/gtest.h>

#include "framework/base/date_time.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace Zantor {
namespace {

constexpr DateTextForm kCurrent = DateTextForm::kCurrent;
constexpr DateTextForm kOlder = DateTextForm::kOlder;

std::string Slash(const SystemTime& t) {
  char text[64];
  return std::string(text, DateTimeToStrA(text, sizeof text, t, dtsmFormatSlash, kCurrent));
}

SystemTime Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SystemTime t;
  t.year = uint16_t(y), t.month = uint16_t(mo), t.day = uint16_t(d);
  t.hour = uint16_t(h), t.minute = uint16_t(mi), t.second = uint16_t(s), t.milliseconds = uint16_t(ms);
  return t;
}

// Runs `f` and returns "code|message" of the EZantorDateTime it raises.
template <typename F>
std::string Failure(F f) {
  try {
    f();
  } catch (const EZantorDateTime& e) {
    EXPECT_EQ(e.ClassValue(), 5);
    return std::to_string(e.ErrorCode()) + "|" + e.Message();
  }
  return "no failure";
}

TEST(ParseDateTime, ReadsDatesTimesAndPrecision) {
  struct Case {
    const char16_t* text;
    const char* expected;
    int precision;
  };
  const Case cases[] = {
      {u"2000-02-29T23:59:59.5", "2000/02/29 23:59:59,005", 0},
      {u"  2024/3/5", "2024/03/05 00:00:00,000", 3},
      {u"2024/03/05   ", "2024/03/05 00:00:00,000", 3},
      {u"2024/03/05    7:08", "2024/03/05 07:08:00,000", 2},
      {u"2024-03-05 07:08:09", "2024/03/05 07:08:09,000", 1},
      {u"2024-03-05 07:08:09,123  ", "2024/03/05 07:08:09,123", 0},
      {u"1601/01/01", "1601/01/01 00:00:00,000", 3},
      {u"9999-12-31T23:59:59.999", "9999/12/31 23:59:59,999", 0},
  };
  for (const Case& c : cases) {
    int precision = -1;
    const SystemTime t = ParseDateTimeString(c.text, nullptr, &precision, kCurrent);
    EXPECT_EQ(Slash(t), c.expected) << WideToUtf8(c.text);
    EXPECT_EQ(precision, c.precision) << WideToUtf8(c.text);
    EXPECT_EQ(t.day_of_week, 0);
  }
}

TEST(ParseDateTime, RaisesPartCodes) {
  struct Case {
    const char16_t* text;
    const char* expected;
  };
  const Case cases[] = {
      {u"1600-01-01", "3|Invalid year part in date/time string. Expected a number from 1601 to 9999."},
      {u"10000-01-01", "3|Invalid year part in date/time string. Expected a number from 1601 to 9999."},
      {u"1900-02-29", "5|Invalid day part in date/time string. Expected a number from 1 to 28."},
      {u"2000-13-01", "4|Invalid month part in date/time string. Expected a number from 1 to 12."},
      {u"2024/03-05", "10|'/' expected."},
      {u"2024.03.05", "10|'/' or '-' expected."},
      {u"2024-03-05T", "14|Time expected after T separator."},
      {u"2024-03-05T 10:00", "14|Time expected after T separator."},
      {u"2024-03-05X10:00", "10|' ' or 'T' expected."},
      {u"2024-03-05 x", "12|End of date/time string or \"Hour\" expected."},
      {u"2024-03-05 24:00", "6|Invalid hour part in date/time string. Expected a number from 0 to 23."},
      {u"2024-03-05 10", "10|':' expected."},
      {u"2024-03-05 10:60", "7|Invalid minute part in date/time string. Expected a number from 0 to 59."},
      {u"2024-03-05 10:00 x", "12|End of date/time string or \":Seconds\" expected."},
      {u"2024-03-05 10:00:61", "8|Invalid second part in date/time string. Expected a number from 0 to 59."},
      {u"2024-03-05 10:00:00x", "12|End of date/time string or \",Milliseconds or .Milliseconds\" expected."},
      {u"2024-03-05 10:00:00.1234", "12|End of date/time string or \",Milliseconds or .Milliseconds\" expected."},
      {u"2024-03-05 10:00:00.", "9|Invalid millisecond part in date/time string. Expected a number from 0 to 999."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Failure([&] { ParseDateTimeString(c.text, nullptr, nullptr, kCurrent); }), c.expected)
        << WideToUtf8(c.text);
  }
}

TEST(ParseDateTime, KeepsPartsReadBeforeAFailure) {
  SystemTime t;
  EXPECT_THROW(ParseDateTimeString(u"2024-03-05 10:99", &t, nullptr, nullptr, kCurrent), EZantorDateTime);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.hour, 10);
}

TEST(ParseDateTime, ConsumedCountStopsAfterTheTime) {
  int consumed = 0;
  ParseDateTimeString(u" 2024-03-05 10:00:00,000 GMT+01:00", &consumed, nullptr, kCurrent);
  EXPECT_EQ(consumed, 24);
}

TEST(ParseDateTime, OlderFormIsStricter) {
  EXPECT_EQ(Failure([] { ParseDateTimeString(u"2024-03-05", nullptr, nullptr, kOlder); }), "10|'/' expected.");
  EXPECT_EQ(Failure([] { ParseDateTimeString(u"2024/03/05T10:00", nullptr, nullptr, kOlder); }),
            "10|' ' expected.");
  EXPECT_EQ(Failure([] { ParseDateTimeString(u"2024/03/05 10:00:00.5", nullptr, nullptr, kOlder); }),
            "12|End of date/time string or \",Milliseconds\" expected.");
  EXPECT_EQ(Slash(ParseDateTimeString(u"2024/03/05 10:00:00,5", nullptr, nullptr, kOlder)),
            "2024/03/05 10:00:00,005");
}

TEST(HexDateTime, ReadsRawFileTimes) {
  uint64_t value = 0;
  EXPECT_TRUE(ParseHexDateTime(u"$01D9aBcD  ", &value));
  EXPECT_EQ(value, 0x01D9ABCDu);
  int consumed = 0;
  EXPECT_TRUE(ParseHexDateTime(u"$ff)", &value, &consumed));
  EXPECT_EQ(consumed, 3);
  EXPECT_FALSE(ParseHexDateTime(u"ff", &value));
  EXPECT_FALSE(ParseHexDateTime(u"$", &value));
  EXPECT_FALSE(ParseHexDateTime(u"$000", &value));
  EXPECT_EQ(Failure([&] { ParseHexDateTime(u"$12 x", &value); }), "12|End of date/time string expected.");
}

TEST(Bias, ParsesAndWrites) {
  EXPECT_EQ(StrToBias(u"+05:30", nullptr, kCurrent), -330);
  EXPECT_EQ(StrToBias(u" gmt -03:30 ", nullptr, kCurrent), 210);
  EXPECT_EQ(StrToBias(u"UTC+14:00", nullptr, kCurrent), -840);
  EXPECT_EQ(StrToBias(u"00:00", nullptr, kCurrent), 0);
  EXPECT_EQ(Failure([] { StrToBias(u"15:00", nullptr, kCurrent); }),
            "6|Invalid hour part in date/time string. Expected a number from 0 to 14.");
  EXPECT_EQ(Failure([] { StrToBias(u"+01:00 x", nullptr, kCurrent); }), "12|End of date/time string expected.");
  EXPECT_EQ(Failure([] { StrToBias(u"+0100", nullptr, kCurrent); }), "10|':' expected.");
  EXPECT_EQ(Failure([] { StrToBias(u"+01:00", nullptr, kOlder); }), "11|UTC or GMT in date/time string expected.");
  EXPECT_EQ(Failure([] { StrToBias(u"GMT+14:00", nullptr, kOlder); }),
            "6|Invalid hour part in date/time string. Expected a number from 0 to 13.");

  EXPECT_EQ(BiasToStr(-330, "", kCurrent), "+05:30");
  EXPECT_EQ(BiasToStr(0, nullptr, kCurrent), "+00:00");
  EXPECT_EQ(BiasToStr(210, " GMT", kCurrent), " GMT-03:30");
  EXPECT_EQ(BiasToStr(-330, "", kOlder), "GMT+05:30");
  char small[6];
  try {
    BiasToStr(small, sizeof small, -330, "", kCurrent);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_EQ(uint32_t(e.ErrorCode()), 0x8007007Au);
    EXPECT_NE(e.Message().find("in Zantor::BiasToStr"), std::string::npos);
  }
  // The wide form: the same text behind a UTF-16 prefix.
  char16_t wide[16];
  EXPECT_EQ(BiasToStr(wide, 16, int16_t(60), u"UTC \u00e4", kCurrent), 11u);
  EXPECT_EQ(std::u16string(wide), u"UTC \u00e4-01:00");
  EXPECT_EQ(BiasToStr(wide, 16, int16_t(-570), nullptr, kOlder), 9u);
  EXPECT_EQ(std::u16string(wide), u"GMT+09:30");
  for (size_t size : {size_t(0), size_t(6)}) {
    try {
      BiasToStr(wide, size, int16_t(-330), u"", kCurrent);
      ADD_FAILURE() << size;
    } catch (const SystemException& e) {
      EXPECT_EQ(uint32_t(e.ErrorCode()), size == 0 ? 0x80070057u : 0x8007007Au);
      EXPECT_NE(e.Message().find("in Zantor::BiasToStr"), std::string::npos);
    }
  }
}

TEST(DateTimeToStr, FixedFormatsByMode) {
  struct Case {
    uint32_t mode;
    SystemTime time;
    const char* expected;
  };
  const SystemTime t = Time(2024, 3, 5, 12, 0, 5, 250);
  const Case cases[] = {
      {0x10000, t, "2024/03/05 12:00:05,250"},
      {0x20000, t, "2024-03-05 12:00:05.250"},
      {0x22000, t, "'2024-03-05 12:00:05.250'"},
      {0x12001, t, "\"2024/03/05\""},
      {0x10002, t, "12:00:05,250"},
      {0x10200, t, "2024/03/05 12:00"},
      {0x10800, t, "2024/03/05 12:00:05"},
      {0x11000, t, "2024/03/05 12:00:05,250"},
      {0x11000, Time(2024, 3, 5, 12, 0, 5), "2024/03/05 12:00:05"},
      {0x11000, Time(2024, 3, 5, 12), "2024/03/05 12:00"},
      {0x21800, Time(2024, 3, 5, 12), "2024-03-05 12:00"},
  };
  for (const Case& c : cases) {
    char narrow[64];
    EXPECT_EQ(std::string(narrow, DateTimeToStrA(narrow, sizeof narrow, c.time, c.mode, kCurrent)), c.expected)
        << std::hex << c.mode;
    char16_t wide[64];
    EXPECT_EQ(std::u16string(wide, DateTimeToStrW(wide, 64, c.time, c.mode, kCurrent)), AnsiToWide(c.expected));
  }
  char text[64];
  EXPECT_EQ(Failure([&] { DateTimeToStrA(text, sizeof text, t, 0x10003, kCurrent); }),
            "2|Invalid value of TZantorDateTimeStrMode & dtsmModeMask");
  EXPECT_EQ(Failure([&] { DateTimeToStrA(text, sizeof text, t, 0x30000, kCurrent); }),
            "2|Invalid value of TZantorDateTimeStrMode & dtsmFormatMask");
  EXPECT_EQ(Failure([&] { DateTimeToStrA(text, sizeof text, t, 0x20000, kOlder); }),
            "2|Invalid value of TZantorDateTimeStrMode.");
  EXPECT_EQ(std::string(text, DateTimeToStrA(text, sizeof text, t, 0x11200, kOlder)), "2024/03/05 12:00:05,250");
}

TEST(DateTimeToStr, TooSmallBufferRaisesInsufficientBuffer) {
  const SystemTime t = Time(2024, 3, 5, 12, 0, 5, 250);
  for (size_t size : {size_t(1), size_t(10), size_t(23)}) {
    char text[64];
    try {
      DateTimeToStrA(text, size, t, 0x10000, kCurrent);
      ADD_FAILURE() << size;
    } catch (const SystemException& e) {
      EXPECT_EQ(uint32_t(e.ErrorCode()), 0x8007007Au);
    }
  }
  char exact[24];
  EXPECT_EQ(DateTimeToStrA(exact, sizeof exact, t, 0x10000, kCurrent), 23u);
  EXPECT_STREQ(exact, "2024/03/05 12:00:05,250");
}

TEST(DateTimeToStr, LocaleFormatFollowsLcTime) {
  // The tests run without LC_TIME/LANG, so the C locale's forms apply.
  const SystemTime t = Time(2024, 3, 5, 12, 0, 5, 250);
  char text[64];
  EXPECT_EQ(std::string(text, DateTimeToStrA(text, sizeof text, t, 0, kCurrent)), "03/05/24 12:00:05");
  EXPECT_EQ(std::string(text, DateTimeToStrA(text, sizeof text, t, 0x101, kCurrent)), "Tuesday,  5 March 2024");
  EXPECT_EQ(std::string(text, DateTimeToStrA(text, sizeof text, t, 0x600, kCurrent)), "Tue 12:00");
  EXPECT_EQ(DateTimeToStrA(text, sizeof text, t, 3, kCurrent), 0u);
  try {
    DateTimeToStrA(text, 0, t, 2, kCurrent);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 122);
    EXPECT_NE(e.Message().find("in TZantorDateTime::SystemTimeToStr::GetTimeFormat"), std::string::npos);
  }
  try {
    DateTimeToStrA(text, 9, t, 0, kCurrent);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 122);
    EXPECT_NE(e.Message().find("in TZantorDateTime::SystemTimeToStr"), std::string::npos);
  }
}

TEST(TZantorDateTimeText, SetFromStringAndBack) {
  TZantorDateTime value;
  value.SetFromString("2024/03/05 12:00:00,000 GMT+01:00");
  EXPECT_EQ(value.Bias(), -60);
  // 2024-03-05 11:00 UTC.
  EXPECT_EQ(value.UTCMilliseconds(), 13354110000000u);
  EXPECT_EQ(value.ToText(), "2024/03/05 12:00:00,000 GMT+01:00");
  EXPECT_EQ(Failure([&] { value.SetFromString("2024/03/05 12:00"); }),
            "6|Invalid hour part in date/time string. Expected a number from 0 to 14.");

  TZantorDateTime later(13354110000000 + 1500, 0);
  EXPECT_EQ(later.Subtract100ns(value), 15000000);
  EXPECT_EQ(value.Subtract100ns(later), -15000000);
  EXPECT_EQ(Failure([] { TZantorDateTime(int64_t(1) << 48, 0); }),
            "13|SetUTCMilliseconds(): Internal milliseconds overflow.");
  EXPECT_NO_THROW(TZantorDateTime((int64_t(1) << 48) - 1, 0));
}

TEST(FileTimeText, FormatsSlashForm) {
  const FileTime t = StrToFileTime("2024-03-05 12:00:05.250", kCurrent);
  EXPECT_EQ(FileTimeToText(t, 0), "2024/03/05 12:00:05,250");
  EXPECT_EQ(FileTimeToText(t, 0x21000), "2024/03/05 12:00:05,250");
  EXPECT_EQ(FileTimeToText(t, 0x2000), "\"2024/03/05 12:00:05,250\"");
  try {
    FileTimeToText(FileTime::From(0x8000000000000000ull), 0);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_NE(e.Message().find("in Zantor::FileTimeToSystemTime"), std::string::npos);
  }
}

}  // namespace
}  // namespace Zantor
