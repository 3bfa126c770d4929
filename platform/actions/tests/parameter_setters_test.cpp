#include "platform/actions/model/parameter_setters.h"

#include <gtest/gtest.h>

#include "compat/com/com.h"
#include "platform/actions/model/plx_exception.h"

namespace PlxPLC {
namespace {

TEST(ParameterSetters, OptionalFormsRemoveForNull) {
  TPlxParameterMap map;
  map.SetString(u"Value", u"text");
  const int32_t number = 5;
  SetOptionalInt32Parameter(map, u"VALUE", &number);
  EXPECT_EQ(map.GetType(u"value"), pvtInt32);
  SetOptionalInt32Parameter(map, u"value", nullptr);
  EXPECT_FALSE(map.Has(u"value"));

  map.SetInt32(u"Area", 1);
  const TPlcRect rect{1, 2, 3, 4};
  SetOptionalRectParameter(map, u"Area", &rect);
  const int64_t* bytes = nullptr;
  ASSERT_TRUE(GetOptionalRectParameter(map, u"area", &bytes));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, 0x0004000300020001);
  SetOptionalRectParameter(map, u"Area", nullptr);
  EXPECT_FALSE(GetOptionalRectParameter(map, u"area", &bytes));
  EXPECT_EQ(bytes, nullptr);
  map.SetDouble(u"Area", 1.0);
  EXPECT_TRUE(GetOptionalRectParameter(map, u"area", &bytes));
  EXPECT_EQ(bytes, nullptr);

  const uint8_t byte = 2;
  SetOptionalBoolParameter(map, u"Flag", &byte);
  int32_t stored = 0;
  ASSERT_TRUE(map.GetInt32(u"flag", stored));
  EXPECT_EQ(stored, 2);
  EXPECT_EQ(map.GetType(u"flag"), pvtBool);

  const int64_t big = 1LL << 33;
  const double real = 0.5;
  const Zantor::TZantorDateTime time(1000, 0);
  const TResourceID resource{{1, 2, 3, {4}}, nullptr};
  SetOptionalInt64Parameter(map, u"Big", &big);
  SetOptionalDoubleParameter(map, u"Real", &real);
  SetOptionalDateTimeParameter(map, u"Time", &time);
  SetOptionalResourceParameter(map, u"Resource", &resource);
  EXPECT_EQ(map.GetType(u"big"), pvtInt64);
  EXPECT_EQ(map.GetType(u"real"), pvtDouble);
  EXPECT_EQ(map.GetType(u"time"), pvtDateTime);
  EXPECT_EQ(map.GetType(u"resource"), pvtResource);
  for (const char16_t* name : {u"Big", u"Real", u"Time", u"Resource"}) {
    SetOptionalInt64Parameter(map, name, nullptr);
    EXPECT_FALSE(map.Has(name));
  }
}

TEST(ParameterSetters, EnumerationsAndAnsiTexts) {
  TPlxParameterMap map;
  const int32_t client = 2;
  SetOptionalPlcClientTypeParameter(map, u"ClientType", &client);
  EXPECT_EQ(map.GetEnumType(u"clienttype"), 4136);
  EXPECT_EQ(map.GetType(u"clienttype"), pvtInt32);
  SetVideoSensorKindParameter(map, u"Kind", 3);
  EXPECT_EQ(map.GetEnumType(u"kind"), kEnumVideoSensorKind);
  EXPECT_EQ(kEnumVideoSensorKind, 4104);
  SetOptionalVideoSensorKindParameter(map, u"Kind", nullptr);
  EXPECT_FALSE(map.Has(u"kind"));
  SetSMSRequestTypeParameter(map, u"Request", 1);
  EXPECT_EQ(map.GetEnumType(u"request"), 4186);

  SetAnsiStringParameter(map, u"Text", "");
  EXPECT_EQ(map.GetType(u"text"), pvtWideString);
  SetAnsiStringParameter(map, u"Text", "Straße \xff");
  std::u16string text;
  ASSERT_TRUE(map.GetText(u"text", text));
  EXPECT_EQ(text, u"Straße \uFFFD");
  const char* ansi = nullptr;
  ASSERT_TRUE(GetAnsiStringParameter(map, u"TEXT", &ansi));
  EXPECT_STREQ(ansi, "Straße \xEF\xBF\xBD");
  SetAnsiStringParameter(map, u"Text", nullptr);
  EXPECT_FALSE(GetAnsiStringParameter(map, u"text", &ansi));
  EXPECT_EQ(ansi, nullptr);
  map.SetGuid(u"Id", TPlxGuid{});
  ansi = "kept";
  ASSERT_TRUE(GetAnsiStringParameter(map, u"id", &ansi));
  EXPECT_STREQ(ansi, "00000000-0000-0000-0000-000000000000");
}

TEST(ParameterSetters, RecordViewsPointIntoTheValue) {
  TPlxParameterMap map;
  map.SetMediaChannel(u"Camera", {7, u"Gate", 2});
  const void* record = nullptr;
  ASSERT_TRUE(GetOptionalRecordParameter(map, u"camera", &record));
  const auto* channel = static_cast<const TMediaChannelID*>(record);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->id, 7);
  EXPECT_EQ(channel->number, 2);
  EXPECT_EQ(std::u16string(channel->name), u"Gate");
  map.SetResource(u"Resource", {{9, 0, 0, {}}, u"R"});
  ASSERT_TRUE(GetOptionalRecordParameter(map, u"resource", &record));
  EXPECT_EQ(static_cast<const TResourceID*>(record)->id.Data1, 9u);
  map.SetInt32(u"Number", 1);
  EXPECT_TRUE(GetOptionalRecordParameter(map, u"number", &record));
  EXPECT_EQ(record, nullptr);
  EXPECT_FALSE(GetOptionalRecordParameter(map, u"missing", &record));
  EXPECT_EQ(record, nullptr);
}

TEST(ParameterSetters, FlatValueRecords) {
  TPlxParameterMap map;
  TPlxValueRecord record{};
  record.Type = 13;
  SetParameterFromValueRecord(map, u"Odd", record);
  EXPECT_TRUE(map.Has(u"odd"));
  EXPECT_EQ(map.GetType(u"odd"), 0);
  TPlxValueRecord untouched{};
  untouched.Type = 77;
  untouched.Value.Int64 = 1234;
  EXPECT_TRUE(GetParameterAsValueRecord(map, u"odd", untouched));
  EXPECT_EQ(untouched.Type, 77);
  EXPECT_EQ(untouched.Value.Int64, 1234);
  EXPECT_FALSE(GetParameterAsValueRecord(map, u"missing", untouched));

  record = TPlxValueRecord{};
  SetValueRecordText(record, u"first");
  EXPECT_EQ(record.Type, pvtWideString);
  SetValueRecordText(record, u"second");
  EXPECT_EQ(std::u16string(record.Text), u"second");
  SetParameterFromValueRecord(map, u"Text", record);
  TPlxValueRecord back{};
  ASSERT_TRUE(GetParameterAsValueRecord(map, u"text", back));
  EXPECT_EQ(std::u16string(back.Text), u"second");
  SysFreeString(back.Text);
  SysFreeString(record.Text);
}

TEST(PlxPLCException, CarriesClassCodeAndMessage) {
  const PlxPLCException error(u"Wrong decode method", kPlxErrorWrongAction);
  EXPECT_EQ(error.ClassValue(), 1008);
  EXPECT_EQ(error.ErrorCode(), 3);
  EXPECT_EQ(error.WideMessage(), u"Wrong decode method");
  EXPECT_STREQ(error.what(), "Wrong decode method");
  EXPECT_EQ(error.Description(), "");
  const PlxPLCException copy(error);
  EXPECT_EQ(copy.ErrorCode(), 3);
}

}  // namespace
}  // namespace PlxPLC
