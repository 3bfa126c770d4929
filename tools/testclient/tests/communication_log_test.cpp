// The communication log: its line form at a given time, the prefixes, the
// limit of its lines, and the button that stops it.
#include <chrono>
#include <ctime>
#include <string>

#include "sending_support.h"

namespace testclient_test {
namespace {

// The local time given, to the millisecond.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                int millisecond) {
  // std::tm counts years from 1900 and months from 0, so February 2024 is stored as 124 and 1. The
  // -1 lets mktime find out whether daylight saving time applies. mktime works in whole seconds,
  // so the milliseconds are added afterwards.
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(millisecond);
}

// The name is padded to 13 characters and ">> " makes 16, so the texts of all kinds start in the
// same column. A number outside 0 to 5, negative ones included, gets the question marks and is
// still logged.
TEST(LogPrefix, EveryKindHasItsSixteenCharactersAndOthersTheQuestionMarks) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "Error        >> "}, {1, "Send         >> "}, {2, "Received     >> "}, {3, "QueryAnswer  >> "},
      {4, "ServerNotify >> "}, {5, "GeneralMsg   >> "}, {6, "??           >> "}, {9, "??           >> "},
      {-1, "??           >> "}};
  for (const auto& [kind, prefix] : cases) {
    EXPECT_EQ(LogPrefix(kind), prefix) << kind;
    EXPECT_EQ(LogPrefix(kind).size(), 16u);
  }
}

TEST_F(TestClientTest, ALineReadsTheInjectedLocalTimeTheKindsPrefixAndTheText) {
  Clock = [] { return LocalTime(2024, 2, 29, 23, 59, 7, 123); };
  auto window = Window();
  window->Log().LogLine(kLogSend, "CrossSwitch(1,1,0)");
  // 9 is no known kind; the line is written all the same, under the question marks.
  window->Log().LogLine(9, "x");
  EXPECT_EQ(window->Form().Get<TMemoState>("Memo_Log").Text,
            "2024-02-29 23:59:07.123 Send         >> CrossSwitch(1,1,0)\n"
            "2024-02-29 23:59:07.123 ??           >> x");
  // One-digit values show the padding: two places for month, day, hour, minute and second, three
  // for the milliseconds.
  Clock = [] { return LocalTime(2031, 1, 2, 3, 4, 5, 6); };
  EXPECT_EQ(LogTimeText(Clock()), "2031-01-02 03:04:05.006 ");
}

TEST_F(SendingTest, ALogOfMoreThan2000LinesIsEmptiedBeforeTheNextLine) {
  TCommunicationLog& log = window_->Log();
  for (int i = 0; i < 2000; ++i) log.LogLine(kLogGeneralMsg, std::to_string(i));
  EXPECT_EQ(log.LineCount(), 2000u);
  // The count is checked before the line is added. This call finds 2000 lines, which is still
  // allowed, and makes it 2001; the next call finds 2001, empties the log and leaves its own line
  // as the only one.
  log.LogLine(kLogGeneralMsg, "2000");
  EXPECT_EQ(log.LineCount(), 2001u);  // 2000 lines are not more than 2000
  EXPECT_EQ(Lines().front(), "GeneralMsg   >> 0");
  log.LogLine(kLogError, "the one");
  EXPECT_EQ(Lines(), Texts{Error("the one")});
}

TEST_F(SendingTest, WithTheLogButtonUpNothingIsLoggedErrorsIncluded) {
  window_->Click("Btn_Log");
  EXPECT_FALSE(Form().Get<TSpeedButtonState>("Btn_Log").Down);
  Command("CrossSwitch(1,1,0)");
  window_->Click("Btn_SendCmd1");
  Command("Foo(");
  window_->Click("Btn_SendCmd1");
  api_.Answer = false;
  Command("CrossSwitch(1,1,0)");
  window_->Click("Btn_SendCmd1");
  EXPECT_EQ(Lines(), Texts{});
  // Two calls for three clicks: "Foo(" does not get past the parser, while the last command
  // reaches the API although Answer is false.
  EXPECT_EQ(api_.Calls, (Texts{"SendMessage(3)", "SendMessage(3)"}));  // sent all the same
  window_->Click("Btn_Log");
  EXPECT_TRUE(Form().Get<TSpeedButtonState>("Btn_Log").Down);
  Command("Foo(");
  window_->Click("Btn_SendCmd1");
  // Logging goes on with the next line; what happened while the button was up is not added later.
  EXPECT_EQ(Lines(), Texts{Error("Parse error!")});
}

TEST_F(SendingTest, ClearEmptiesTheLog) {
  window_->Log().LogLine(kLogSend, "a");
  window_->Log().LogLine(kLogSend, "b");
  window_->Click("Btn_ClearLog");
  EXPECT_EQ(Form().Get<TMemoState>("Memo_Log").Text, "");
  EXPECT_EQ(window_->Log().LineCount(), 0u);
  // A line after clearing starts a fresh log, with no empty line left in front of it.
  window_->Log().LogLine(kLogSend, "c");
  EXPECT_EQ(Lines(), Texts{Send("c")});
}

}  // namespace
}  // namespace testclient_test
