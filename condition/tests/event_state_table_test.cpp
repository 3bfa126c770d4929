#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/event_state_table.h"

namespace {

struct Report {
  std::string server;
  std::u16string event;
  int32_t state;
};

void Send(TForeignEventTable& table, const std::vector<Report>& reports) {
  std::vector<TTaviEventStateUpdate> updates;
  for (const Report& report : reports) updates.push_back({report.server.c_str(), report.event.c_str(), report.state});
  table.SetStates(static_cast<uint32_t>(updates.size()), updates.data());
}

void Install(TForeignEventTable& table, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::lock_guard<std::recursive_mutex> hold(table.Lock());
  table.Clear();
  for (const auto& [server, event] : pairs) table.Register(server, event);
  table.Rebuild();
}

TEST(EventStateTable, CellsStartUnknownAndFollowReports) {
  TMrvEventHandler table;
  Install(table, {{"S1", "E"}, {"", "E"}, {"S2", "Other"}});
  int32_t* exact = table.StateCell("S1", "E");
  int32_t* any = table.StateCell("", "e");
  ASSERT_NE(exact, nullptr);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(*exact, kForeignEventStateUnknown);
  EXPECT_EQ(*any, kForeignEventStateUnknown);
  EXPECT_EQ(table.StateCell("S3", "E"), nullptr);

  Send(table, {{"S1", u"E", 0}});
  EXPECT_EQ(*exact, 0);
  EXPECT_EQ(*any, 0);
  // Other case, same pair; the any-server cell takes every server's report.
  Send(table, {{"s1", u"e", 1}, {"S2", u"E", 0}});
  EXPECT_EQ(*exact, 1);
  EXPECT_EQ(*any, 0);
  EXPECT_EQ(*table.StateCell("S2", "Other"), kForeignEventStateUnknown);
  Send(table, {});
  EXPECT_EQ(*exact, 1);
}

TEST(EventStateTable, RebuildAppliesRememberedStatesInKeyOrder) {
  TMrvEventHandler table;
  // Reported before any condition tests the event: remembered only.
  Send(table, {{"Alpha", u"E", 0}, {"Beta", u"E", 1}, {"Gamma", u"F", 0}});
  Install(table, {{"", "E"}, {"alpha", "E"}, {"Nobody", "E"}});
  EXPECT_EQ(*table.StateCell("", "E"), 1);  // Beta comes after Alpha
  EXPECT_EQ(*table.StateCell("ALPHA", "e"), 0);
  EXPECT_EQ(*table.StateCell("Nobody", "E"), kForeignEventStateUnknown);
  // The next import starts from the same remembered states.
  Install(table, {{"Gamma", "F"}});
  EXPECT_EQ(*table.StateCell("gamma", "f"), 0);
  EXPECT_EQ(table.StateCell("", "E"), nullptr);
}

TEST(EventStateTable, NonAsciiEventNamesMatchAcrossEncodings) {
  TPlavikEventHandler table;
  Install(table, {{"", "T\xc3\xbcr"}});
  Send(table, {{"X", u"T\u00fcr", 0}});
  EXPECT_EQ(*table.StateCell("", "T\xc3\xbcr"), 0);
}

}  // namespace
