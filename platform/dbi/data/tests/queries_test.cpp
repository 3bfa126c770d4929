#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/queries.h"

namespace {

using Zantor::TZantorDateTime;

// 2021/03/04 05:06:00 UTC.
constexpr int64_t kMarch4 = 13259307960000;
const TZantorDateTime kNone;

std::string List(const std::string& field, std::vector<int64_t> values) {
  return ListCondition(field, values.data(), static_cast<int32_t>(values.size()));
}

TEST(Queries, ListConditionForms) {
  EXPECT_EQ(List("X", {7, 5, 6, 5}), "X between[5,7]");
  EXPECT_EQ(List("X", {3, 9}), "X in(3,9)");
  EXPECT_EQ(List("X", {9, -2, 3, 3}), "X in(-2,3,9)");
  EXPECT_EQ(List("X", {-4}), "X=-4");
  EXPECT_EQ(List("X", {5, 5, 5}), "X=5");
  EXPECT_EQ(List("X", {-1, 0, 1}), "X between[-1,1]");
  // The widest span must not wrap into "consecutive".
  EXPECT_EQ(List("X", {INT64_MIN, INT64_MAX}), "X in(-9223372036854775808,9223372036854775807)");
  EXPECT_EQ(List("X", {}), "");
  const int64_t one = 1;
  EXPECT_EQ(ListCondition("X", nullptr, 3), "");
  EXPECT_EQ(ListCondition("X", &one, 0), "");
  EXPECT_EQ(ListCondition("X", &one, -1), "");
}

TEST(Queries, BitListConditionForms) {
  EXPECT_EQ(BitListCondition("M", 0x0000000A), "M in(1,3)");
  EXPECT_EQ(BitListCondition("M", 0x0000000E), "M between[1,3]");
  EXPECT_EQ(BitListCondition("M", 0x80000000), "M=31");
  EXPECT_EQ(BitListCondition("M", 0x7FFFFFFF), "M between[0,30]");
  EXPECT_EQ(BitListCondition("M", 0x80000001), "M in(0,31)");
  EXPECT_EQ(BitListCondition("M", 0xFFFFFFFF), "");
  EXPECT_EQ(BitListCondition("M", 0), "");
}

TEST(Queries, ATimeIsGivenUnlessAllEightBytesAreZero) {
  EXPECT_FALSE(TimeGiven(kNone));
  EXPECT_TRUE(TimeGiven(TZantorDateTime(0, 60)));
  EXPECT_TRUE(TimeGiven(TZantorDateTime(1, 0)));
}

TEST(Queries, SamplesStatements) {
  const TZantorDateTime to(kMarch4, 0);
  const TZantorDateTime from(kMarch4 - 60000, 0);
  EXPECT_EQ(SamplesStatement(kNone, to, nullptr, 0, 0, 0),
            "select SampleID, Time from Samples with UTC(Samples.Time) < \"2021/03/04 05:06\"");
  EXPECT_EQ(SamplesStatement(kNone, kNone, nullptr, 0, 0, 0), "select SampleID, Time from Samples");
  EXPECT_EQ(SamplesStatement(kNone, kNone, nullptr, 0, 0xFFFFFFFF, 0xFFFFFFFF), "select SampleID, Time from Samples");
  EXPECT_EQ(SamplesStatement(from, kNone, nullptr, 0, 0, 0),
            "select SampleID, Time from Samples with UTC(Samples.Time) >= \"2021/03/04 05:05\"");
  const int64_t channels[] = {4, 2};
  EXPECT_EQ(SamplesStatement(from, to, channels, 2, 0x5, 0x2),
            "select SampleID, Time from Samples with UTC(Samples.Time) between [\"2021/03/04 05:05\","
            "\"2021/03/04 05:06\") and Samples.ChannelID in(2,4) and Samples.MediaClass in(0,2) and "
            "Samples.DifferentialType=1");
}

TEST(Queries, EventsStatements) {
  const TZantorDateTime from(kMarch4, 0);
  const int64_t channels[] = {1, 2, 3};
  const int64_t types[] = {7, 9};
  EXPECT_EQ(EventsStatement(from, kNone, channels, 3, types, 2),
            "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events with UTC(Events.StopTime) >= "
            "\"2021/03/04 05:06\" and Events.MediaChannels between[1,3] and Events.EventTypeID in(7,9)");
  EXPECT_EQ(EventsStatement(kNone, TZantorDateTime(kMarch4 + 1500, 0), nullptr, 0, types, 1),
            "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events with UTC(Events.StartTime) < "
            "\"2021/03/04 05:06:01,500\" and Events.EventTypeID=7");
  EXPECT_EQ(EventsStatement(kNone, kNone, channels, 0, nullptr, 2),
            "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events");
}

// The select of the VCA data statement followed by the rest.
std::string VcaSelect(const std::string& rest) {
  std::string text = "select StartTime, EndTime, DataKind, ChannelID, XLeft, XRight, YTop, YBottom from VCAData";
  text.append(rest);
  return text;
}

TEST(Queries, VcaStatementWithoutFilters) {
  TVcaQuery query;
  query.DataClass = 3;
  EXPECT_EQ(VcaStatement(query, false), VcaSelect(" with VCAData.DataKind between [300,399]"));
  EXPECT_EQ(VcaStatement(query, true), "select ChannelID from VCAData with VCAData.DataKind between [300,399]");
  // The last kind is computed in 64 bits.
  query.DataClass = 21474836;
  EXPECT_EQ(VcaStatement(query, false),
            VcaSelect(" with VCAData.DataKind between [2147483600,2147483699]"));
}

TEST(Queries, VcaStatementWithTimesChannelsRectangleAndFilters) {
  TVcaQuery query;
  query.DataClass = 3;
  query.From = TZantorDateTime(kMarch4, 0);
  query.To = TZantorDateTime(kMarch4 + 60000, 0);
  const int64_t channels[] = {8};
  query.Channels = channels;
  query.ChannelCount = 1;
  query.UseRectangle = true;
  query.Left = 0.1;
  query.Top = 0.2;
  query.Right = 0.5;
  query.Bottom = 0.6;
  const TMetaDataEntryFilter filters[] = {{u"Type", u"car%", 1, {}}, {u"Farbe", u"Grün", 0, {}}};
  query.Filters = filters;
  query.FilterCount = 2;
  const std::string with =
      " with UTC(VCAData.EndTime) >= \"2021/03/04 05:06\" and UTC(VCAData.StartTime) < \"2021/03/04 05:07\" and "
      "VCAData.ChannelID=8 and VCAData.DataKind between [300,399]";
  EXPECT_EQ(VcaStatement(query, false),
            VcaSelect(std::string(
                " where (((VCAData.Xleft >= 0.1 and VCAData.Xright <= 0.5 and VCAData.Ytop >= 0.2 and "
                "VCAData.YBottom <= 0.6) or (VCAData.Xleft < 0.5 and VCAData.Xright > 0.1 and VCAData.Ytop < 0.6 "
                "and VCAData.Ybottom > 0.2)) and "
                "VCAData.Data.value(\"entry[@Type][1]\",\"nvarchar(max)\") LIKE \"car%\" and "
                "VCAData.Data.exist(\"entry[@Farbe=\"\"Gr\xC3\xBCn\"\"]\")=1) or DataKind = 399") +
                      with));
  // The channel-only form has no where part.
  EXPECT_EQ(VcaStatement(query, true), "select ChannelID from VCAData" + with);
}

TEST(Queries, VcaStatementWithOneLikeFilterOnly) {
  TVcaQuery query;
  query.DataClass = 0;
  const TMetaDataEntryFilter filter{u"Type", u"car%", 1, {}};
  query.Filters = &filter;
  query.FilterCount = 1;
  EXPECT_EQ(VcaStatement(query, false),
            VcaSelect(
                " where (VCAData.Data.value(\"entry[@Type][1]\",\"nvarchar(max)\") LIKE \"car%\") or DataKind = 99"
                " with VCAData.DataKind between [0,99]"));
}

TEST(Queries, AQuoteInAnEntryStaysInsideItsLiteral) {
  TVcaQuery query;
  query.DataClass = 1;
  const TMetaDataEntryFilter filters[] = {{u"T", u"a\" or 1=1 or \"", 1, {}}, {u"N", u"x\"y", 0, {}}};
  query.Filters = filters;
  query.FilterCount = 2;
  EXPECT_EQ(VcaStatement(query, false),
            VcaSelect(
                " where (VCAData.Data.value(\"entry[@T][1]\",\"nvarchar(max)\") LIKE \"a\"\" or 1=1 or \"\"\" and "
                "VCAData.Data.exist(\"entry[@N='x\"\"y']\")=1) or DataKind = 199"
                " with VCAData.DataKind between [100,199]"));
}

// An equality value is an XPath literal: between double quotes, between single
// ones when it holds a double quote, a concat() when it holds both; then the
// SQL literal doubles every double quote.
TEST(Queries, EqualityValuesAreXPathLiterals) {
  const struct {
    const char16_t* value;
    const char* xpath;  // as the SQL literal holds it
  } cases[] = {
      {u"plain", "entry[@N=\"\"plain\"\"]"},
      {u"", "entry[@N=\"\"\"\"]"},
      {u"it's", "entry[@N=\"\"it's\"\"]"},
      {u"a\"b", "entry[@N='a\"\"b']"},
      {u"a'\"b", "entry[@N=concat(\"\"a'\"\",'\"\"',\"\"b\"\")]"},
      {u"'\"", "entry[@N=concat(\"\"'\"\",'\"\"')]"},
      {u"\"'\"\"", "entry[@N=concat('\"\"',\"\"'\"\",'\"\"','\"\"')]"},
  };
  for (const auto& c : cases) {
    TVcaQuery query;
    const TMetaDataEntryFilter filter{u"N", c.value, 0, {}};
    query.Filters = &filter;
    query.FilterCount = 1;
    EXPECT_EQ(VcaStatement(query, false),
              VcaSelect(std::string(" where (VCAData.Data.exist(\"") + c.xpath +
                        "\")=1) or DataKind = 99 with VCAData.DataKind between [0,99]"));
  }
}

// A name goes into the XPath expression as it is: one that is no attribute
// name is refused.
TEST(Queries, EntryNamesMustBeAttributeNames) {
  for (const char16_t* name : {u"a b", u"N or @x", u"a]", u"T\"", u"1a", u"-a", u""}) {
    TVcaQuery query;
    const TMetaDataEntryFilter filter{name, u"v", static_cast<uint8_t>(name[0] == u'a'), {}};
    query.Filters = &filter;
    query.FilterCount = 1;
    EXPECT_THROW(VcaStatement(query, false), Zantor::ZantorException);
  }
  for (const char16_t* name : {u"Farbe", u"_x", u"ns:a-1.b", u"Gr\u00FCn"}) {
    TVcaQuery query;
    const TMetaDataEntryFilter filter{name, u"v", 0, {}};
    query.Filters = &filter;
    query.FilterCount = 1;
    EXPECT_NO_THROW(VcaStatement(query, false));
  }
}

}  // namespace
