// System timers, events and report texts: their required values, defaults and
// stored forms.
#include <gtest/gtest.h>

#include <string>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

void TimerValues(TQsmRegNode& n) {
  n.WriteInt("TimerID", 3);
  n.WriteString("Name", "T");
  n.WriteString("Description", "");
  n.WriteBool("Enabled", true);
  n.WriteBool("OneTime", false);
  n.WriteBool("Aperiodic", true);
  n.WriteBool("FirstTick", false);
  n.WriteInt("Period", 0);
  n.WriteInt("HalfTime", 10);
}

void EventValues(TQsmRegNode& n) {
  n.WriteInt("EventID", 4);
  n.WriteString("Name", "E");
  n.WriteString("Description", "");
  n.WriteBool("Enabled", true);
  n.WriteBool("AutoStopOnLeave", false);
  n.WriteBool("Retriggerable", true);
  n.WriteBool("RepeateActions", false);
  n.WriteBool("AutoStopAfter", true);
  n.WriteInt("AutoStopTime", 500);
}

void Template(TQsmRegNode& n, int32_t typeId, const char* name) {
  n.WriteInt("@@", typeId);
  n.WriteInt("@!", 0);
  n.WriteString("@", name);
}

TEST(SystemTimer, EveryValueIsRequired) {
  for (const char* missing :
       {"TimerID", "Name", "Description", "Enabled", "OneTime", "Aperiodic", "FirstTick", "Period", "HalfTime"}) {
    TQsmRegNode node("t");
    TimerValues(node);
    node.DeleteValue(missing);
    EXPECT_EQ(CSystemTimer::CreateFromNode(nullptr, nullptr, node), nullptr) << missing;
  }
}

TEST(SystemTimer, ReadAndTemplates) {
  TQsmRegNode node("t");
  TimerValues(node);
  Template(*node.OpenKey("2", true), 100, "second");
  node.OpenKey("1", true);  // an empty node yields no template
  CSystemTimer* timer = CSystemTimer::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(timer, nullptr);  // Period 0 loads; the scheduler never runs it
  EXPECT_EQ(timer->GetGlobalID(), 3);
  EXPECT_EQ(timer->Period, 0);
  EXPECT_TRUE(timer->Aperiodic);
  EXPECT_FALSE(timer->FirstTick);
  EXPECT_EQ(timer->GetStartAction(), nullptr);
  ASSERT_NE(timer->GetSecondAction(), nullptr);
  EXPECT_EQ(timer->GetSecondAction()->GetTypeID(), 100);

  TQsmRegNode saved("t");
  timer->Save(saved);
  ASSERT_NE(saved.OpenKey("1"), nullptr);
  EXPECT_EQ(saved.OpenKey("1")->ChildCount(), 0);
  std::string name;
  EXPECT_TRUE(saved.OpenKey("2")->ReadString("@", name, 100));
  EXPECT_EQ(name, "second");
  timer->Release();
}

TEST(TaviEvent, RequiredAndOptionalValues) {
  for (const char* missing : {"EventID", "Name", "Description", "Enabled", "AutoStopOnLeave", "Retriggerable",
                              "RepeateActions", "AutoStopAfter", "AutoStopTime"}) {
    TQsmRegNode node("e");
    EventValues(node);
    node.DeleteValue(missing);
    EXPECT_EQ(CTaviEvent::CreateFromNode(nullptr, nullptr, node), nullptr) << missing;
  }
  TQsmRegNode node("e");
  EventValues(node);
  CTaviEvent* event = CTaviEvent::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(event, nullptr);
  EXPECT_FALSE(event->StopBefore);
  EXPECT_FALSE(event->AdjustStartTime);
  EXPECT_FALSE(event->AdjustAutoStopTime);
  EXPECT_FALSE(event->AutoStopOnLeave);
  EXPECT_EQ(event->AutoStopTime, 500);
  event->Release();
}

TEST(TaviEvent, TemplateListsAndTimeRanges) {
  TQsmRegNode node("e");
  EventValues(node);
  TQsmRegNode& startBy = *node.OpenKey("StartBy", true);
  Template(*startBy.OpenKey("1", true), 203, "a");
  startBy.OpenKey("2", true)->WriteInt("@@", 1);  // no name and delay: no template
  Template(*startBy.OpenKey("3", true), 1, "c");
  Template(*startBy.OpenKey("5", true), 1, "after a gap");
  TQsmRegNode& livesIn = *node.OpenKey("LivesIn", true);
  livesIn.WriteInt64("1", 7);
  livesIn.WriteInt("2", 8);  // only int64 values count
  livesIn.WriteInt64("3", -1);
  livesIn.OpenKey("4", true);

  CTaviEvent* event = CTaviEvent::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->StartBy().Count(), 2);
  EXPECT_EQ(event->StopBy().Count(), 0);
  EXPECT_EQ(event->LivesIn().Count(), 2);
  EXPECT_TRUE(event->LivesIn().Contains(7));
  EXPECT_TRUE(event->LivesIn().Contains(-1));
  EXPECT_FALSE(event->LivesIn().Contains(8));
  EXPECT_FALSE(event->LivesIn().Contains(int64_t{7} | (int64_t{1} << 32)));

  TQsmRegNode saved("e");
  event->Save(saved);
  std::string name;
  EXPECT_TRUE(saved.OpenKey("StartBy")->OpenKey("2")->ReadString("@", name, 100));
  EXPECT_EQ(name, "c");
  EXPECT_EQ(saved.OpenKey("StartBy")->OpenKey("3"), nullptr);
  int64_t id = 0;
  EXPECT_TRUE(saved.OpenKey("LivesIn")->ReadInt64("2", id));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(saved.OpenKey("LivesIn")->ChildCount(), 2);
  for (const char* list : {"StopBy", "OnStart", "OnStop"}) EXPECT_NE(saved.OpenKey(list), nullptr) << list;
  event->Release();
}

TEST(ReportText, TextIsCutAndKeptInTheDescription) {
  TQsmRegNode node("r");
  node.WriteInt("TextID", 2);
  node.WriteString("Name", "Fire");
  node.WriteString("ReportText", std::string(2000, 'x'));
  node.WriteBool("Enabled", true);
  CReportText* report = CReportText::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetText(), std::string(1023, 'x'));
  EXPECT_EQ(report->GetDescription(), report->GetText());
  TQsmRegNode saved("r");
  report->Save(saved);
  std::string text;
  EXPECT_TRUE(saved.ReadString("ReportText", text, 5000));
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_FALSE(saved.ValueExists("Description"));
  report->Release();

  node.DeleteValue("ReportText");
  EXPECT_EQ(CReportText::CreateFromNode(nullptr, nullptr, node), nullptr);
}

}  // namespace
