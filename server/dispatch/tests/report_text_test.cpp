// Report texts filled in from the action's context.
#include <gtest/gtest.h>

#include <string>

#include "base/time_stamp.h"
#include "server/dispatch/report_text.h"
#include "dispatch_fixture.h"

namespace {

using TaviAPI_Namespace::TMessageContext;

// 2018-03-04 05:06:07.345 as milliseconds since 0001-01-01.
int64_t SampleTime() {
  const int64_t day = DayNumber(2018, 3, 4);
  return (day - 1) * 86400000LL + ((5 * 60 + 6) * 60 + 7) * 1000LL + 345;
}

std::string Expand(const char* text, const TMessageContext* context, size_t size = REPORT_TEXT_MAX) {
  std::string buffer(size, 'X');
  const size_t written = ExpandReportText(buffer.data(), size, text, context, nullptr);
  EXPECT_EQ(buffer[written], '\0');
  return buffer.substr(0, written);
}

TEST(ReportText, Sequences) {
  const TMessageContext context{SampleTime(), 77, 0, 88, 9};
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"100%%", "100%"},
      {"%XY", "%XY"},
      {"%dy", "18"},
      {"%DY", "2018"},
      {"%dY", "2018"},
      {"%Dy", "18"},
      {"%tu", "5"},
      {"%TU", "345"},
      {"%Tu", "5"},
      {"%tU", "345"},
      {"%an", "-alarm name-"},
      {"%AN", "-alarm name-"},
      {"%aD", "-alarm description-"},
      {"%en|%ED", "-event name-|-event description-"},
      {"%AI/%at/%EI/%ET", "77/0/88/9"},
      {"%DD.%dm. %TH:%tm:%Ts", "04.03. 05:06:07"},
      {"end%", "end%"},
      {"end%A", "end%A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, &context), c.expected) << c.text;
}

TEST(ReportText, SmallBuffers) {
  const TMessageContext context{SampleTime(), 0, 0, 0, 0};
  char one[1] = {'X'};
  EXPECT_EQ(ExpandReportText(one, 1, "abc", &context, nullptr), 0u);
  EXPECT_EQ(one[0], '\0');
  // "-alarm name-" needs 12 places and the zero: it is left out, the rest goes on.
  EXPECT_EQ(Expand("a%ANb", &context, 13), "ab");
  EXPECT_EQ(Expand("a%ANb", &context, 14), "a-alarm name-");
  // An unknown sequence is copied only with room for its three characters.
  EXPECT_EQ(Expand("ab%XY", &context, 5), "ab");
  EXPECT_EQ(ExpandReportText(nullptr, 10, "a", &context, nullptr), 0u);
  EXPECT_EQ(ExpandReportText(one, 0, "a", &context, nullptr), 0u);
  EXPECT_EQ(ExpandReportText(one, 1, nullptr, &context, nullptr), 0u);
}

TEST(ReportText, NamesFromTheSetup) {
  dispatch_test::TestSetup test;
  TSetupRessources& setup = test.Ressources();
  setup.Alarms().Add(setup.Factory().NewAlarm(setup.Context(), 4, "Door", "Front door", true));
  setup.Events().Add(setup.Factory().NewEvent(setup.Context(), 6, "Shift", "", true));
  const TMessageContext known{SampleTime(), 1, 4, 2, 6};
  const TMessageContext unknown{SampleTime(), 1, 5, 2, 7};
  char buffer[100];
  ExpandReportText(buffer, sizeof buffer, "%AN/%AD/%EN/[%ED]", &known, &setup);
  EXPECT_STREQ(buffer, "Door/Front door/Shift/[]");
  ExpandReportText(buffer, sizeof buffer, "%AN/%EN", &unknown, &setup);
  EXPECT_STREQ(buffer, "-alarm name-/-event name-");
}

TEST(ReportText, ZeroTimeIsNow) {
  const TMessageContext context{0, 0, 0, 0, 0};
  const TQsmSystemTime before = GetLocalSystemTime();
  const std::string year = Expand("%DY", &context);
  const TQsmSystemTime after = GetLocalSystemTime();
  EXPECT_TRUE(year == std::to_string(before.Year) || year == std::to_string(after.Year)) << year;
}

}  // namespace
