#include "platform/actions/model/parameter_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {
namespace {

constexpr TPlxGuid kGuid = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}};

std::string Narrow(const std::u16string& text) { return Zantor::WideToUtf8(text); }

Zantor::TZantorDateTime SomeTime() { return Zantor::TZantorDateTime(13'000'000'000'000, -60); }

TPlxParameterValue DataSetValue() {
  TPlcDataSetRecord records[] = {{1, 2, 3, 4, 5, SysAllocString(u"a")}, {6, 7, 8, 9, 10, SysAllocString(u"b")}};
  TPlxParameterValue value;
  value.SetDataSet(records, 2);
  for (auto& r : records) SysFreeString(r.name);
  return value;
}

// What each getter gives; nullopt: the getter fails and leaves its output alone.
struct TExpected {
  std::optional<bool> as_bool;
  std::optional<int32_t> as_int32;
  std::optional<int64_t> as_int64;
  std::optional<double> as_double;
  std::optional<std::u16string> as_text;
};

void ExpectGetters(const TPlxParameterValue& value, const TExpected& expected, const std::string& label) {
  SCOPED_TRACE(label);
  bool b = true;
  int32_t i32 = 77;
  int64_t i64 = 77;
  double d = 77.5;
  std::u16string text = u"untouched";
  ASSERT_EQ(value.AsBool(b), expected.as_bool.has_value());
  EXPECT_EQ(b, expected.as_bool.value_or(true));
  ASSERT_EQ(value.AsInt32(i32), expected.as_int32.has_value());
  EXPECT_EQ(i32, expected.as_int32.value_or(77));
  ASSERT_EQ(value.AsInt64(i64), expected.as_int64.has_value());
  EXPECT_EQ(i64, expected.as_int64.value_or(77));
  ASSERT_EQ(value.AsDouble(d), expected.as_double.has_value());
  EXPECT_EQ(d, expected.as_double.value_or(77.5));
  ASSERT_EQ(value.AsText(text), expected.as_text.has_value());
  EXPECT_EQ(Narrow(text), Narrow(expected.as_text.value_or(u"untouched")));
  const char* ansi = "untouched";
  EXPECT_EQ(value.AsTextA(ansi), expected.as_text.has_value());
  EXPECT_STREQ(ansi, Narrow(expected.as_text.value_or(u"untouched")).c_str());
}

TEST(ParameterValue, ConversionTableOfTheGetters) {
  TPlxParameterValue v;
  ExpectGetters(v, {}, "never set");

  v.SetBool(true);
  ExpectGetters(v, {true, 1, 1, 1.0, u"1"}, "Bool");
  v.SetBool(false);
  ExpectGetters(v, {false, 0, 0, 0.0, u"0"}, "Bool false");
  v.SetInt32(-5);
  ExpectGetters(v, {true, -5, -5, -5.0, u"-5"}, "Int32");
  v.SetInt64(0x100000007);
  ExpectGetters(v, {true, 7, 0x100000007, 4294967303.0, u"4294967303"}, "Int64");
  v.SetInt64(-1);
  ExpectGetters(v, {true, -1, -1, -1.0, u"-1"}, "Int64 -1");
  v.SetDouble(-2.75);
  ExpectGetters(v, {true, -2, -2, -2.75, u"-2.75"}, "Double");
  v.SetDouble(0.0);
  ExpectGetters(v, {false, 0, 0, 0.0, u"0."}, "Double 0");
  v.SetString(u"12abc");
  ExpectGetters(v, {true, 12, 12, 12.0, u"12abc"}, "WideString");
  v.SetString(u"abc");
  ExpectGetters(v, {true, 0, 0, 0.0, u"abc"}, "WideString abc");
  v.SetString(u" -7x");
  ExpectGetters(v, {true, -7, -7, -7.0, u" -7x"}, "WideString -7");
  v.SetString(u"99999999999");
  ExpectGetters(v, {true, 2147483647, 99999999999, 99999999999.0, u"99999999999"}, "WideString large");
  v.SetString(static_cast<const char16_t*>(nullptr));
  ExpectGetters(v, {false, 0, 0, 0.0, u""}, "WideString empty");
  v.SetDateTime(SomeTime());
  ExpectGetters(v, {true, 1, 1, 1.0, Zantor::AnsiToWide(SomeTime().ToText())}, "DateTime");
  v.SetGuid(kGuid);
  ExpectGetters(v, {{}, {}, {}, {}, u"00112233-4455-6677-8899-aabbccddeeff"}, "Guid");
  v.SetEventType({9, u"Alarm"});
  ExpectGetters(v, {true, {}, 9, {}, u"Alarm"}, "EventType");
  v.SetEventType({9, nullptr});
  ExpectGetters(v, {false, {}, 9, {}, u""}, "EventType without name");
  v.SetMediaChannel({17, u"CAM 1", 4});
  ExpectGetters(v, {true, 4, 17, {}, u"CAM 1"}, "MediaChannel");
  v.SetMediaChannel({17, u"", 4});
  ExpectGetters(v, {false, 4, 17, {}, u""}, "MediaChannel without name");
  v.SetResource({kGuid, u"R1"});
  ExpectGetters(v, {true, {}, {}, {}, u"R1"}, "Resource");
  v.SetRect({1, 2, 3, 4});
  ExpectGetters(v, {{}, {}, 0x0004000300020001, {}, u"{1, 2, 3, 4}"}, "Rect");
  ExpectGetters(DataSetValue(), {true, {}, {}, {}, u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"}, "DataSet");
}

TEST(ParameterValue, DateTimeKeepsItsEightBytesAndTextRoundTrips) {
  TPlxParameterValue v;
  v.SetDateTime(SomeTime());
  std::u16string text;
  ASSERT_TRUE(v.AsText(text));
  Zantor::TZantorDateTime back;
  back.SetFromString(Narrow(text));
  EXPECT_EQ(back.UTCMilliseconds(), SomeTime().UTCMilliseconds());
  EXPECT_EQ(back.Bias(), -60);

  v.SetInt64(0x0102030405060708);
  Zantor::TZantorDateTime time;
  ASSERT_TRUE(v.GetDateTime(time));
  uint8_t bytes[8];
  std::memcpy(bytes, &time, 8);
  const uint8_t expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 8));

  v.SetDouble(1.0);
  EXPECT_FALSE(v.GetDateTime(time));
}

TEST(ParameterValue, RecordGettersAcceptTheirTypesOnly) {
  TPlxParameterValue v;
  v.SetInt64(0x0004000300020001);
  TPlcRect rect{};
  ASSERT_TRUE(v.GetRect(rect));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.bottom, 4);
  TPlxGuid guid{};
  EXPECT_FALSE(v.GetGuid(guid));

  v.SetResource({kGuid, u"R1"});
  ASSERT_TRUE(v.GetGuid(guid));
  EXPECT_EQ(0, std::memcmp(&guid, &kGuid, sizeof guid));
  TResourceID resource{};
  ASSERT_TRUE(v.GetResource(resource));
  EXPECT_EQ(std::u16string(resource.name), u"R1");
  TEventTypeID event{42, nullptr};
  EXPECT_FALSE(v.GetEventType(event));
  EXPECT_EQ(event.id, 42);
  TMediaChannelID channel{43, nullptr, 44};
  EXPECT_FALSE(v.GetMediaChannel(channel));
  EXPECT_EQ(channel.number, 44);
  const TPlcDataSetRecord* records = nullptr;
  int32_t count = -1;
  EXPECT_FALSE(v.GetDataSet(records, count));
  EXPECT_EQ(count, -1);

  v.SetMediaChannel({17, u"CAM 1", 4});
  ASSERT_TRUE(v.GetMediaChannel(channel));
  EXPECT_EQ(channel.id, 17);
  EXPECT_EQ(channel.number, 4);
  EXPECT_EQ(std::u16string(channel.name), u"CAM 1");
  EXPECT_FALSE(v.GetRect(rect));
}

TEST(ParameterValue, AnsiTextStaysUntilTheValueChanges) {
  TPlxParameterValue v;
  v.SetString(u"Kamera Süd am Haupteingang");
  const char* first = nullptr;
  const char* second = nullptr;
  ASSERT_TRUE(v.AsTextA(first));
  ASSERT_TRUE(v.AsTextA(second));
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "Kamera Süd am Haupteingang");

  v.SetString(u"Nord");
  ASSERT_TRUE(v.AsTextA(second));
  EXPECT_STREQ(second, "Nord");

  v.SetInt32(42);
  ASSERT_TRUE(v.AsTextA(first));
  ASSERT_TRUE(v.AsTextA(second));
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "42");

  // A copy carries its own cache.
  const TPlxParameterValue copy = v;
  ASSERT_TRUE(copy.AsTextA(second));
  EXPECT_NE(first, second);
  EXPECT_STREQ(second, "42");
}

TEST(ParameterValue, BstrIsANewCopy) {
  TPlxParameterValue v;
  v.SetMediaChannel({1, u"CAM 1", 2});
  BSTR text = nullptr;
  ASSERT_TRUE(v.AsBSTR(text));
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(std::u16string(text), u"CAM 1");
  SysFreeString(text);
  v.SetGuid(kGuid);
  ASSERT_TRUE(v.AsBSTR(text));
  EXPECT_EQ(std::u16string(text), u"00112233-4455-6677-8899-aabbccddeeff");
  SysFreeString(text);
  TPlxParameterValue empty;
  text = nullptr;
  EXPECT_FALSE(empty.AsBSTR(text));
  EXPECT_EQ(text, nullptr);
}

TEST(ParameterValue, SettersResetTheRecordAndOnlySetInt32KeepsACode) {
  TPlxParameterValue v(0x1003);
  EXPECT_EQ(v.Type(), pvtNone);
  EXPECT_EQ(v.EnumType(), 0x1003);
  v.SetInt32(2, 0x1008);
  EXPECT_EQ(v.EnumType(), 0x1008);
  v.SetMediaChannel({17, u"CAM 1", 4});
  v.SetEventType({5, u"E"});
  TMediaChannelID channel{};
  EXPECT_FALSE(v.GetMediaChannel(channel));
  int32_t number = 99;
  EXPECT_FALSE(v.AsInt32(number));
  EXPECT_EQ(v.EnumType(), 0);
  v.SetInt32(3, 0x1008);
  v.SetBool(true);
  EXPECT_EQ(v.EnumType(), 0);
}

TEST(ParameterValue, SettersKeepNamesThatPointIntoTheValue) {
  TPlxParameterValue v;
  v.SetMediaChannel({17, u"a channel name too long for the small string buffer", 4});
  TMediaChannelID channel{};
  ASSERT_TRUE(v.GetMediaChannel(channel));
  channel.number = 5;
  v.SetMediaChannel(channel);
  ASSERT_TRUE(v.GetMediaChannel(channel));
  EXPECT_EQ(std::u16string(channel.name), u"a channel name too long for the small string buffer");
  EXPECT_EQ(channel.number, 5);

  v.SetEventType({3, u"an event type name that is long enough to live on the heap"});
  TEventTypeID event{};
  ASSERT_TRUE(v.GetEventType(event));
  v.SetEventType(event);
  ASSERT_TRUE(v.GetEventType(event));
  EXPECT_EQ(std::u16string(event.name), u"an event type name that is long enough to live on the heap");

  v.SetResource({kGuid, u"a resource name that is long enough to live on the heap"});
  TResourceID resource{};
  ASSERT_TRUE(v.GetResource(resource));
  v.SetResource(resource);
  ASSERT_TRUE(v.GetResource(resource));
  EXPECT_EQ(std::u16string(resource.name), u"a resource name that is long enough to live on the heap");

  std::u16string text;
  // Records handed out by GetDataSet written back into the same value.
  TPlxParameterValue data = DataSetValue();
  const TPlcDataSetRecord* records = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(data.GetDataSet(records, count));
  data.SetDataSet(records, count);
  ASSERT_TRUE(data.AsText(text));
  EXPECT_EQ(text, u"1 2 3 4 5 'a', 6 7 8 9 10 'b'");
}

TEST(ParameterValue, DataSetRecordsComeFromTheStoredText) {
  const TPlxParameterValue v = DataSetValue();
  const TPlcDataSetRecord* records = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(v.GetDataSet(records, count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[0].value1, 1);
  EXPECT_EQ(records[0].value5, 5);
  EXPECT_EQ(std::u16string(records[0].name), u"a");
  EXPECT_EQ(records[1].value4, 9);
  EXPECT_EQ(std::u16string(records[1].name), u"b");
  const TPlcDataSetRecord* again = nullptr;
  ASSERT_TRUE(v.GetDataSet(again, count));
  EXPECT_EQ(again, records);

  TPlxParameterValue broken;
  broken.SetString(u"1 2 3");
  ASSERT_TRUE(broken.ChangeType(pvtDataSet, 0));
  ASSERT_TRUE(broken.GetDataSet(records, count));
  EXPECT_EQ(count, 0);

  TPlxParameterValue empty;
  empty.SetDataSet(nullptr, 3);
  ASSERT_TRUE(empty.GetDataSet(records, count));
  EXPECT_EQ(count, 0);
}

TEST(ParameterValue, ChangeType) {
  TPlxParameterValue v;
  v.SetInt32(5);
  ASSERT_TRUE(v.ChangeType(pvtMediaChannel, 0x1004));
  TMediaChannelID channel{};
  ASSERT_TRUE(v.GetMediaChannel(channel));
  EXPECT_EQ(channel.id, 0);
  EXPECT_EQ(channel.number, 5);
  EXPECT_EQ(std::u16string(channel.name), u"");
  EXPECT_EQ(v.EnumType(), 0x1004);

  v.SetDouble(1.5);
  EXPECT_FALSE(v.ChangeType(pvtEventType, 0x1004));
  double d = 0;
  ASSERT_TRUE(v.AsDouble(d));
  EXPECT_EQ(v.Type(), pvtDouble);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(v.EnumType(), 0);

  v.SetString(u"x");
  ASSERT_TRUE(v.ChangeType(pvtResource, 0));
  TResourceID resource{kGuid, nullptr};
  ASSERT_TRUE(v.GetResource(resource));
  const TPlxGuid null_guid{};
  EXPECT_EQ(0, std::memcmp(&resource.id, &null_guid, sizeof resource.id));
  EXPECT_EQ(std::u16string(resource.name), u"x");

  v.SetInt32(7);
  ASSERT_TRUE(v.ChangeType(pvtInt32, 0x1005));
  EXPECT_EQ(v.EnumType(), 0x1005);
  int32_t i = 0;
  ASSERT_TRUE(v.AsInt32(i));
  EXPECT_EQ(i, 7);
}

TEST(ParameterValue, ChangeTypeRules) {
  const auto from_string = [](const char16_t* text) {
    TPlxParameterValue v;
    v.SetString(text);
    return v;
  };
  const auto from_int32 = [](int32_t value) {
    TPlxParameterValue v;
    v.SetInt32(value);
    return v;
  };
  std::u16string text;

  TPlxParameterValue v = from_string(u"12");
  ASSERT_TRUE(v.ChangeType(pvtInt32, 0x1001));
  EXPECT_EQ(v.Type(), pvtInt32);
  EXPECT_EQ(v.EnumType(), 0x1001);

  v = from_int32(-3);
  ASSERT_TRUE(v.ChangeType(pvtEventType, 0));
  TEventTypeID event{};
  ASSERT_TRUE(v.GetEventType(event));
  EXPECT_EQ(event.id, -3);
  EXPECT_EQ(std::u16string(event.name), u"");
  int32_t number = 0;
  EXPECT_FALSE(v.AsInt32(number));

  v = from_string(u"Alarm");
  ASSERT_TRUE(v.ChangeType(pvtEventType, 0));
  ASSERT_TRUE(v.GetEventType(event));
  EXPECT_EQ(event.id, 0);
  EXPECT_EQ(std::u16string(event.name), u"Alarm");

  v.SetInt64(0x100000005);
  ASSERT_TRUE(v.ChangeType(pvtMediaChannel, 0));
  TMediaChannelID channel{};
  ASSERT_TRUE(v.GetMediaChannel(channel));
  EXPECT_EQ(channel.number, 5);
  EXPECT_EQ(channel.id, 0);

  v = from_string(u"Cam");
  ASSERT_TRUE(v.ChangeType(pvtMediaChannel, 0));
  ASSERT_TRUE(v.GetMediaChannel(channel));
  EXPECT_EQ(channel.number, 0);
  EXPECT_EQ(std::u16string(channel.name), u"Cam");

  v = from_string(u"1 2 3 4 5 'a'");
  ASSERT_TRUE(v.ChangeType(pvtDataSet, 0));
  const TPlcDataSetRecord* records = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(v.GetDataSet(records, count));
  EXPECT_EQ(count, 1);

  v.SetResource({kGuid, u"R"});
  ASSERT_TRUE(v.ChangeType(pvtGuid, 0));
  ASSERT_TRUE(v.AsText(text));
  EXPECT_EQ(text, u"00112233-4455-6677-8899-aabbccddeeff");
  ASSERT_TRUE(v.ChangeType(pvtWideString, 0));
  EXPECT_EQ(v.Type(), pvtWideString);

  v.SetInt64(0x0004000300020001);
  ASSERT_TRUE(v.ChangeType(pvtRect, 0));
  ASSERT_TRUE(v.AsText(text));
  EXPECT_EQ(text, u"{1, 2, 3, 4}");
  v.SetInt64(0);
  ASSERT_TRUE(v.ChangeType(pvtDateTime, 0));
  EXPECT_EQ(v.Type(), pvtDateTime);
  v = from_string(u"");
  ASSERT_TRUE(v.ChangeType(pvtBool, 0));
  bool b = true;
  ASSERT_TRUE(v.AsBool(b));
  EXPECT_FALSE(b);

  // Each of these fails and leaves the value as it was.
  TPlxParameterValue double_value;
  double_value.SetDouble(1.5);
  TPlxParameterValue event_value;
  event_value.SetEventType({1, u"E"});
  const struct {
    int32_t type;
    TPlxParameterValue value;
  } failures[] = {
      {pvtResource, from_int32(1)},     {pvtDataSet, from_int32(1)},
      {pvtGuid, from_int32(1)},         {pvtRect, from_int32(1)},
      {pvtDateTime, from_int32(1)},     {13, from_int32(1)},
      {pvtMediaChannel, double_value},  {pvtEventType, double_value},
      {pvtDouble, event_value},         {pvtWideString, TPlxParameterValue()},
      {pvtInt32, TPlxParameterValue()},
  };
  for (const auto& f : failures) {
    TPlxParameterValue changed = f.value;
    EXPECT_FALSE(changed.ChangeType(f.type, 0x1001)) << f.type;
    EXPECT_EQ(changed.Type(), f.value.Type());
    EXPECT_EQ(changed.EnumType(), f.value.EnumType());
  }
}

TEST(ParameterValue, EqualsIsExactAndMatchesFollowsTheTemplate) {
  TPlxParameterValue pattern;
  TPlxParameterValue channel;
  pattern.SetMediaChannel({0, u"Cam 1", 0});
  channel.SetMediaChannel({17, u"CAM 1", 4});
  EXPECT_TRUE(pattern.Matches(channel));
  EXPECT_FALSE(pattern.Equals(channel));
  pattern.SetMediaChannel({0, u"other", 4});
  EXPECT_TRUE(pattern.Matches(channel));  // by number before the name
  pattern.SetMediaChannel({18, u"CAM 1", 4});
  EXPECT_FALSE(pattern.Matches(channel));  // by id first

  EXPECT_FALSE(TPlxParameterValue().Equals(TPlxParameterValue()));
  EXPECT_FALSE(TPlxParameterValue().Matches(TPlxParameterValue()));

  TPlxParameterValue a;
  TPlxParameterValue b;
  a.SetString(u"Abc");
  b.SetString(u"aBC");
  EXPECT_TRUE(a.Matches(b));
  EXPECT_FALSE(a.Equals(b));
  b.SetString(u"Abc");
  EXPECT_TRUE(a.Equals(b));

  a.SetEventType({0, u"ALARM"});
  b.SetEventType({12, u"alarm"});
  EXPECT_TRUE(a.Matches(b));
  a.SetEventType({11, u"alarm"});
  EXPECT_FALSE(a.Matches(b));

  a.SetResource({TPlxGuid{}, u"r1"});
  b.SetResource({kGuid, u"R1"});
  EXPECT_TRUE(a.Matches(b));
  a.SetResource({kGuid, u"other"});
  EXPECT_TRUE(a.Matches(b));
  EXPECT_FALSE(a.Equals(b));

  // Same numbers, other types.
  a.SetInt32(1);
  b.SetBool(true);
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(a.Matches(b));
  // The enumeration type code is not compared.
  b.SetInt32(1, 0x1002);
  EXPECT_TRUE(a.Equals(b));
  a.SetDouble(0.5);
  b.SetDouble(0.5);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(a.Matches(b));
}

TEST(ParameterValue, ExportFillsTheFlatRecord) {
  TPlxParameterValue v;
  v.SetResource({kGuid, u"R1"});
  TPlxValueRecord record{};
  ASSERT_TRUE(v.Export(record));
  uint8_t raw[sizeof record];
  std::memcpy(raw, &record, sizeof record);
  int32_t type = 0;
  std::memcpy(&type, raw, 4);
  EXPECT_EQ(type, 10);
  EXPECT_EQ(0, std::memcmp(raw + 8, &kGuid, 16));
  const char16_t* name = nullptr;
  std::memcpy(&name, raw + 24, sizeof name);
  EXPECT_EQ(std::u16string(name), u"R1");

  v.SetMediaChannel({17, u"CAM 1", 4});
  ASSERT_TRUE(v.Export(record));
  std::memcpy(raw, &record, sizeof record);
  int64_t id = 0;
  int32_t number = 0;
  std::memcpy(&id, raw + 8, 8);
  std::memcpy(&name, raw + 16, sizeof name);
  std::memcpy(&number, raw + 24, 4);
  EXPECT_EQ(id, 17);
  EXPECT_EQ(std::u16string(name), u"CAM 1");
  EXPECT_EQ(number, 4);

  v.SetBool(true);
  ASSERT_TRUE(v.Export(record));
  std::memcpy(raw, &record, sizeof record);
  EXPECT_EQ(raw[8], 1);

  // A type-0 value exports nothing.
  record.Type = 99;
  EXPECT_FALSE(TPlxParameterValue().Export(record));
  EXPECT_EQ(record.Type, 99);

  // Texts travel as the record's BSTR, which the next export replaces.
  v.SetString(u"first");
  ASSERT_TRUE(v.Export(record));
  EXPECT_EQ(std::u16string(record.Text), u"first");
  v.SetInt32(3, 0x1007);
  ASSERT_TRUE(v.Export(record));
  EXPECT_EQ(record.EnumType, 0x1007);
  EXPECT_EQ(record.Value.Int32, 3);
  TPlxParameterValue data = DataSetValue();
  ASSERT_TRUE(data.Export(record));
  EXPECT_EQ(record.Type, pvtDataSet);
  EXPECT_EQ(std::u16string(record.Text), u"1 2 3 4 5 'a', 6 7 8 9 10 'b'");
  SysFreeString(record.Text);
}

TEST(ParameterValue, ImportRestoresWhatExportWrote) {
  std::vector<TPlxParameterValue> values(13);
  values[1].SetBool(true);
  values[2].SetInt32(-9, 0x1010);
  values[3].SetInt64(-1234567890123);
  values[4].SetDouble(2.5);
  values[5].SetString(u"Text");
  values[6].SetDateTime(SomeTime());
  values[7].SetGuid(kGuid);
  values[8].SetEventType({4, u"E"});
  values[9].SetMediaChannel({5, u"M", 6});
  values[10].SetResource({kGuid, u"R"});
  values[11].SetRect({-1, 2, -3, 4});
  values[12] = DataSetValue();
  for (int type = 1; type <= 12; ++type) {
    TPlxValueRecord record{};
    ASSERT_TRUE(values[type].Export(record));
    TPlxParameterValue back;
    back.Import(record);
    EXPECT_EQ(back.Type(), type);
    EXPECT_TRUE(back.Equals(values[type])) << type;
    EXPECT_EQ(back.EnumType(), values[type].EnumType());
    SysFreeString(record.Text);
  }

  TPlxValueRecord record{};
  record.Type = 13;
  record.Value.Int32 = 5;
  TPlxParameterValue v;
  v.SetInt32(1);
  v.Import(record);
  EXPECT_EQ(v.Type(), pvtNone);

  // Null names and a null BSTR give empty texts.
  record = TPlxValueRecord{};
  record.Type = pvtMediaChannel;
  record.Value.MediaChannel = {3, nullptr, 4};
  v.Import(record);
  std::u16string text = u"x";
  ASSERT_TRUE(v.AsText(text));
  EXPECT_EQ(text, u"");
  record = TPlxValueRecord{};
  record.Type = pvtWideString;
  v.Import(record);
  EXPECT_EQ(v.Type(), pvtWideString);
  ASSERT_TRUE(v.AsText(text));
  EXPECT_EQ(text, u"");
}

TEST(ParameterValue, ConcurrentReadersSeeTheSameTextAndRecords) {
  const TPlxParameterValue shared = DataSetValue();
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared, &failures, t] {
      for (int i = 0; i < 10000; ++i) {
        const char* text = nullptr;
        const TPlcDataSetRecord* records = nullptr;
        int32_t count = 0;
        if (!shared.AsTextA(text) || std::strcmp(text, "1 2 3 4 5 'a', 6 7 8 9 10 'b'") != 0) ++failures[t];
        if (!shared.GetDataSet(records, count) || count != 2 || records[1].value5 != 10 || records[1].name[0] != u'b' ||
            records[0].name[0] != u'a') {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << t;
}

// Numbers by address: the stored field for the value's own type, else the
// converted number beside the value, so the stored bytes never change.
TEST(ParameterValue, KeptNumbersPointAtTheStoredFieldOrAConvertedCopy) {
  TPlxParameterValue boolean;
  boolean.SetBoolByte(2);
  ASSERT_NE(boolean.KeptInt32(), nullptr);
  EXPECT_EQ(*boolean.KeptInt32(), 2) << "the byte as stored";

  TPlxParameterValue time;
  time.SetDateTime(SomeTime());
  const int64_t* as_int64 = time.KeptInt64();
  ASSERT_NE(as_int64, nullptr);
  EXPECT_EQ(*as_int64, 1);
  Zantor::TZantorDateTime read;
  ASSERT_TRUE(time.GetDateTime(read));
  EXPECT_EQ(read.UTCMilliseconds(), SomeTime().UTCMilliseconds()) << "the DateTime keeps its bytes";
  EXPECT_EQ(time.DateTimeBytes(), time.DateTimeBytes());
  ASSERT_NE(time.DateTimeBytes(), nullptr);
  EXPECT_NE(static_cast<const void*>(time.DateTimeBytes()), static_cast<const void*>(as_int64));

  TPlxParameterValue real;
  real.SetDouble(7.75);
  const int32_t* first = real.KeptInt32();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(real.KeptInt32(), first) << "the same address on the next call";
  EXPECT_EQ(*first, 7);
  EXPECT_DOUBLE_EQ(*real.KeptDouble(), 7.75);
  real.SetInt64(-3);
  EXPECT_EQ(*real.KeptInt64(), -3);
  EXPECT_EQ(*real.KeptInt32(), -3);
  EXPECT_EQ(real.KeptInt32(), first) << "converted copies stay at their address";

  TPlxParameterValue guid;
  guid.SetGuid(kGuid);
  EXPECT_EQ(guid.KeptInt32(), nullptr);
  EXPECT_EQ(guid.KeptInt64(), nullptr);
  EXPECT_EQ(guid.KeptDouble(), nullptr);
  EXPECT_EQ(guid.DateTimeBytes(), nullptr);
}

}  // namespace
}  // namespace PlxPLC
