#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/system_time.h"
#include "platform/dbi/data/date_time_sql.h"
#include "platform/dbi/data/paths.h"
#include "platform/dbi/data/record_number.h"
#include "platform/dbi/data/value_text.h"

namespace {

using Zantor::TZantorDateTime;

TEST(RecordNumber, RangeIsOneTo48Bits) {
  for (int64_t bad : {int64_t(0), int64_t(-1), int64_t(1) << 48, INT64_MIN}) {
    try {
      TDbeInt48 value(bad);
      ADD_FAILURE() << bad;
    } catch (const Zantor::ZantorException& e) {
      EXPECT_STREQ(e.what(), "TDbeInt48: Value out of range.");
    }
  }
  EXPECT_EQ(TDbeInt48(1).Value(), 1u);
  EXPECT_EQ(TDbeInt48(TDbeInt48::kMaximum).Value(), (uint64_t(1) << 48) - 1);
}

TEST(RecordNumber, ComparesUnsignedAndStoresSixBytes) {
  const TDbeInt48 high(int64_t(1) << 47);  // top bit of the 48
  const TDbeInt48 low(5);
  EXPECT_TRUE(low < high);
  EXPECT_TRUE(high >= low);
  EXPECT_TRUE(high == (int64_t(1) << 47));
  EXPECT_FALSE(low == int64_t(5) - (int64_t(1) << 48));  // equality is zero-extended
  const TDbeInt48 value(0x123456789ABC);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  EXPECT_EQ(std::string(bytes, bytes + 6), std::string("\xBC\x9A\x78\x56\x34\x12", 6));
}

TEST(ValueText, Numbers) {
  struct {
    double value;
    const char* text;
  } cases[] = {{1.0, "1"}, {0.1234567, "0.123457"}, {0.5, "0.5"}, {1e20, "1e+20"}, {-2.5e-7, "-2.5e-07"},
               {123456.0, "123456"}, {1234567.0, "1.23457e+06"}, {0.0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(Zantor::Text::DoubleToString(c.value), c.text);
  EXPECT_EQ(Zantor::Text::Int64ToString(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Zantor::Text::UInt8ToString(255), "255");
  EXPECT_EQ(Zantor::Text::IntToWideString(-42), u"-42");
  const Zantor::Buffer::PtrType buffer = Zantor::BufferFromBytes("abc", 3);
  EXPECT_EQ(buffer->DataSize(), 3u);
  EXPECT_GE(buffer->Capacity(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->Data()), 3), "abc");
}

TZantorDateTime Utc(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisecond, int16_t bias = 0) {
  Zantor::SystemTime time{};
  time.year = 2021;
  time.month = 3;
  time.day = 4;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.milliseconds = millisecond;
  Zantor::FileTime file{};
  EXPECT_TRUE(Zantor::SystemTimeToFileTime(time, &file));
  return TZantorDateTime(int64_t(file.Value() / 10000), bias);
}

TEST(DateTimeSql, SqlTextIsAsPreciseAsNeeded) {
  EXPECT_EQ(Zantor::ToSqlText(Utc(5, 6, 0, 0)), "\"2021/03/04 05:06\"");
  EXPECT_EQ(Zantor::ToSqlText(Utc(5, 6, 7, 0)), "\"2021/03/04 05:06:07\"");
  EXPECT_EQ(Zantor::ToSqlText(Utc(5, 6, 7, 89, -60)), "\"2021/03/04 05:06:07,089\"");
}

TEST(DateTimeSql, FileTimeAndSystemTime) {
  const TZantorDateTime time = Utc(5, 6, 7, 89, -60);  // UTC+1
  EXPECT_EQ(Zantor::ToFileTime(time, true), int64_t(time.UTCMilliseconds()) * 10000);
  EXPECT_EQ(Zantor::ToFileTime(time, false), (int64_t(time.UTCMilliseconds()) + 3600000) * 10000);
  EXPECT_EQ(Zantor::ToSystemTime(time, false).hour, 6);
  EXPECT_EQ(Zantor::ToSystemTime(time, true).milliseconds, 89);
}

TEST(DateTimeSql, AddSpanRoundsHalvesAwayFromZero) {
  const TZantorDateTime start = Utc(5, 6, 7, 500, 120);
  struct {
    int64_t span;
    int64_t milliseconds;
  } cases[] = {{15000, 2}, {-15000, -2}, {14999, 1}, {-14999, -1}, {4999, 0}, {5000, 1}, {0, 0}};
  for (const auto& c : cases) {
    const TZantorDateTime moved = Zantor::AddSpan(start, c.span);
    EXPECT_EQ(int64_t(moved.UTCMilliseconds()) - int64_t(start.UTCMilliseconds()), c.milliseconds) << c.span;
    EXPECT_EQ(moved.Bias(), 120);
  }
}

TEST(Paths, TrailingSeparatorAndFolder) {
  EXPECT_EQ(Zantor::IncludeTrailingBackslash(nullptr), u"");
  EXPECT_EQ(Zantor::IncludeTrailingBackslash(u""), u"");
  EXPECT_EQ(Zantor::IncludeTrailingBackslash(u"/a"), u"/a/");
  EXPECT_EQ(Zantor::IncludeTrailingBackslash(u"/a/"), u"/a/");
  EXPECT_EQ(Zantor::ExtractFileDir(u"/data/backup/file.zbk"), u"/data/backup/");
  EXPECT_EQ(Zantor::ExtractFileDir(u"file.zbk"), u"file.zbk");
  setenv("HALCYRA_LIB_DIR", "/opt/halcyra/lib", 1);
  EXPECT_EQ(Zantor::PlxVcaLibraryPath(), u"/opt/halcyra/lib/libPlxVCA.so");
  unsetenv("HALCYRA_LIB_DIR");
  Zantor::OverlappedOperation operation;
  operation.Open();
  operation.Finish();
  EXPECT_FALSE(operation.IsOpen());
  for (int kind = 0; kind < 256; ++kind) {
    EXPECT_EQ(Zantor::IsMarkedBackupEntryKind(uint8_t(kind)), kind == 4 || kind == 9 || kind == 11);
  }
}

}  // namespace
