#include "platform/actions/model/parameter_map.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace PlxPLC {
namespace {

using TEntry = std::tuple<std::u16string, int32_t, int32_t>;

std::vector<TEntry> Entries(const TPlxParameterMap& map) {
  std::vector<TEntry> entries;
  map.Enumerate([&](const std::u16string& name, int32_t type, int32_t enum_type) {
    entries.emplace_back(name, type, enum_type);
  });
  return entries;
}

TEST(ParameterMap, NamesAreFoundWithoutRegardToCase) {
  TPlxParameterMap map;
  map.SetInt32(u"Camera", 1);
  map.SetString(u"camera", u"front");
  ASSERT_EQ(map.Count(), 1u);
  EXPECT_EQ(Entries(map), (std::vector<TEntry>{{u"camera", pvtWideString, 0}}));
  std::u16string text;
  ASSERT_TRUE(map.GetText(u"CAMERA", text));
  EXPECT_EQ(text, u"front");
  EXPECT_TRUE(map.Has(u"CaMeRa"));

  map.SetString(u"CAMERA", nullptr);
  EXPECT_FALSE(map.Has(u"camera"));
  EXPECT_FALSE(map.GetText(u"camera", text));
  EXPECT_EQ(map.GetType(u"camera"), 0);
  EXPECT_EQ(map.GetEnumType(u"camera"), 0);
  EXPECT_EQ(map.Remove(u"camera"), 0u);
  map.SetBool(u"x", true);
  EXPECT_EQ(map.Remove(u"X"), 1u);
  EXPECT_EQ(map.Count(), 0u);
}

TEST(ParameterMap, EnumerateVisitsKeyOrderWithTheNamesAsSet) {
  TPlxParameterMap map;
  map.SetDouble(u"Zoom", 1.5);
  map.SetInt32(u"camera", 3, 0x1004);
  map.SetBool(u"ÄBC", false);
  EXPECT_EQ(Entries(map),
            (std::vector<TEntry>{{u"camera", pvtInt32, 0x1004}, {u"Zoom", pvtDouble, 0}, {u"ÄBC", pvtBool, 0}}));
  EXPECT_EQ(map.GetEnumType(u"CAMERA"), 0x1004);
}

TEST(ParameterMap, TypedGettersConvertOrFail) {
  TPlxParameterMap map;
  map.SetMediaChannel(u"Camera", {17, u"CAM 1", 4});
  map.SetRect(u"Area", {1, 2, 3, 4});
  int32_t number = 0;
  ASSERT_TRUE(map.GetInt32(u"camera", number));
  EXPECT_EQ(number, 4);
  double d = 9.0;
  EXPECT_FALSE(map.GetDouble(u"camera", d));
  EXPECT_EQ(d, 9.0);
  EXPECT_FALSE(map.GetDouble(u"missing", d));
  TMediaChannelID channel{};
  ASSERT_TRUE(map.GetMediaChannel(u"CAMERA", channel));
  EXPECT_EQ(std::u16string(channel.name), u"CAM 1");
  TPlcRect rect{};
  ASSERT_TRUE(map.GetRect(u"area", rect));
  EXPECT_EQ(rect.right, 3);
  const char* text = nullptr;
  ASSERT_TRUE(map.GetTextA(u"area", text));
  EXPECT_STREQ(text, "{1, 2, 3, 4}");

  // A setter given a name that points into the map keeps it.
  ASSERT_TRUE(map.GetMediaChannel(u"camera", channel));
  channel.number = 8;
  map.SetMediaChannel(u"Camera", channel);
  ASSERT_TRUE(map.GetMediaChannel(u"camera", channel));
  EXPECT_EQ(std::u16string(channel.name), u"CAM 1");
  EXPECT_EQ(channel.number, 8);
  const TPlxParameter* parameter = map.Find(u"camera");
  ASSERT_NE(parameter, nullptr);
  map.Set(parameter->Name(), parameter->Value());
  EXPECT_EQ(map.Find(u"camera")->Name(), u"Camera");
}

TEST(ParameterMap, EqualityCopyAndClear) {
  TPlxParameterMap a;
  a.SetInt32(u"Speed", 5);
  a.SetString(u"Name", u"x");
  TPlxParameterMap b;
  b.Copy(a);
  EXPECT_TRUE(a.Equal(b));
  b.SetString(u"NAME", u"x");  // other case of the name, same key and value
  EXPECT_TRUE(a.Equal(b));
  b.Remove(u"speed");
  EXPECT_FALSE(a.Equal(b));
  EXPECT_FALSE(b.Equal(a));
  b.SetInt64(u"Speed", 5);  // same number, other type
  EXPECT_FALSE(a.Equal(b));
  b.SetInt32(u"Other", 5);
  b.Remove(u"speed");
  EXPECT_FALSE(a.Equal(b));
  b.Clear();
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_TRUE(b.Equal(TPlxParameterMap()));

  // A parameter assigned to itself stays as it was.
  TPlxParameter parameter(u"P", TPlxParameterValue());
  parameter.Value().SetString(u"v");
  const char* cached = nullptr;
  ASSERT_TRUE(parameter.Value().AsTextA(cached));
  TPlxParameter& same = parameter;
  parameter = same;
  EXPECT_EQ(parameter.Name(), u"P");
  const char* again = nullptr;
  ASSERT_TRUE(parameter.Value().AsTextA(again));
  EXPECT_EQ(again, cached);
}

}  // namespace
}  // namespace PlxPLC
