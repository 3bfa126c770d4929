// The page "System statistics": counters, circles and totals.
#include <string>
#include <utility>
#include <vector>

#include "test_client_support.h"
#include "tools/testclient/statistics_page.h"

namespace testclient_test {
namespace {

// The events top to bottom, with the type id of the system action each counts.
const std::vector<std::pair<std::string, int>> kEvents = {
    {"DisconnectedNotify", -1}, {"GoingShutdown", -1}, {"SetupModified", -1}, {"CallbackError", -1},
    {"SystemError", 61},        {"SystemStarted", 1},  {"SystemStopped", 2},  {"SystemWarning", 62},
    {"UserLogin", 81},          {"UserLogout", 82},    {"UserLoginFailed", 80}, {"DatabaseFailure", 5},
    {"DatabaseMissing", 4},     {"DatabaseReady", 3},  {"TimeRangeEnd", 301}, {"TimeRangeStart", 300},
    {"EventStarted", 58},       {"EventStopped", 59}};

class StatisticsTest : public TestClientTest {
 protected:
  void SetUp() override {
    window_ = Window();
    statistics_ = &window_->Statistics();
  }
  TFormState& Form() { return window_->Form(); }
  std::string Counter(const std::string& name) { return Form().Get<TLabelState>("Lab_" + name).Caption; }
  TColour Circle(const std::string& name) { return Form().Get<TShapeState>("Sh_" + name).Brush; }
  // Every counter that is not "0", as "name=count", and the red circles.
  std::string Counted() {
    std::string text;
    for (const auto& [name, id] : kEvents)
      if (Counter(name) != "0") text += name + "=" + Counter(name) + " ";
    for (const char* total : {"NotificationsReceived", "MessagesSent"})
      if (Counter(total) != "0") text += std::string(total) + "=" + Counter(total) + " ";
    return text;
  }
  std::string Red() {
    std::string text;
    for (const auto& [name, id] : kEvents) {
      if (Circle(name) == TColour::Red) text += name + " ";
      else if (Circle(name) != TColour::Lime) text += name + "(neither) ";
    }
    return text;
  }

  std::unique_ptr<TForm_TaviAPITestMain> window_;
  TStatisticsPage* statistics_ = nullptr;
};

TEST_F(StatisticsTest, ThePageShowsEveryEventCheckedLimeAndAtZero) {
  ASSERT_EQ(kStatisticsEvents.size(), kEvents.size());
  const std::vector<TControlState*> controls = Form().Children("TabSheet2");
  size_t row = 0;
  for (const auto& [name, id] : kEvents) {
    SCOPED_TRACE(name);
    const auto& box = Form().Get<TCheckBoxState>("CB_" + name);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(box.Caption, kStatisticsEvents[row].Caption);
    const auto& circle = Form().Get<TShapeState>("Sh_" + name);
    EXPECT_EQ(circle.Shape, TShapeKind::Circle);
    EXPECT_EQ(circle.Brush, TColour::Lime);
    EXPECT_EQ(Counter(name), "0");
    // Top to bottom, check box, circle and counter on one line.
    EXPECT_EQ(box.Bounds.Top, 6 + 17 * static_cast<int>(row));
    EXPECT_LT(box.Bounds.Left + box.Bounds.Width, circle.Bounds.Left);
    EXPECT_EQ(Form().Get<TLabelState>("Lab_" + name).Bounds.Top, circle.Bounds.Top);
    ++row;
  }
  const std::vector<std::string> captions = {
      "Disconnected notify", "Going shutdown",   "Setup modified",   "Callback error",   "System error",
      "System started",      "System stopped",   "System warning",   "User login",       "User logout",
      "User login failed",   "Database failure", "Database missing", "Database ready",   "Time range end",
      "Time range start",    "Event started",    "Event stopped"};
  for (size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(kStatisticsEvents[i].Caption, captions[i]);
  EXPECT_EQ(Form().Get<TLabelState>("Label_NotificationsReceived").Caption, "Notifications received");
  EXPECT_EQ(Form().Get<TLabelState>("Label_MessagesSent").Caption, "Messages sent");
  EXPECT_EQ(Counted(), "");
  const auto& reset = Form().Get<TButtonState>("Btn_ResetDisplay");
  EXPECT_EQ(reset.Caption, "Reset");
  EXPECT_GT(reset.Bounds.Top, Form().Get<TCheckBoxState>("CB_EventStopped").Bounds.Top);
  EXPECT_EQ(controls.size(), 18u * 3 + 4 + 1);  // the rows, the two totals with their captions, Reset
}

TEST_F(StatisticsTest, EachSystemActionRaisesItsOwnCounterAndPaintsOnlyItsCircleRed) {
  for (const auto& [name, id] : kEvents) {
    if (id < 0) continue;
    SCOPED_TRACE(name);
    statistics_->Btn_ResetDisplayClick();
    statistics_->CountSystemAction(id);
    EXPECT_EQ(Counted(), name + "=1 ");
    EXPECT_EQ(Red(), name + " ");
  }
  // Other type ids, the notifications' -1 among them, count nothing.
  statistics_->Btn_ResetDisplayClick();
  for (int id : {-1, 0, 6, 60, 63, 83, 302, 4096 + 81}) statistics_->CountSystemAction(id);
  EXPECT_EQ(Counted(), "");
  EXPECT_EQ(Red(), "");
}

TEST_F(StatisticsTest, AnUncheckedEventChangesNothingWhileTheNotificationStillCounts) {
  statistics_->CountSystemAction(61);  // SystemError red
  Form().Get<TCheckBoxState>("CB_UserLogin").SetChecked(false);
  statistics_->CountNotification(12, false);  // the message that carries the action
  statistics_->CountSystemAction(81);
  EXPECT_EQ(Counted(), "SystemError=1 NotificationsReceived=1 ");
  EXPECT_EQ(Red(), "SystemError ");
  Form().Get<TCheckBoxState>("CB_UserLogin").SetChecked(true);
  statistics_->CountSystemAction(81);
  EXPECT_EQ(Counted(), "SystemError=1 UserLogin=1 NotificationsReceived=1 ");
}

TEST_F(StatisticsTest, TwoCountedEventsLeaveOnlyTheSecondCircleRed) {
  statistics_->CountSystemAction(58);
  statistics_->CountSystemAction(58);
  EXPECT_EQ(Counted(), "EventStarted=2 ");
  statistics_->CountSystemAction(59);
  EXPECT_EQ(Red(), "EventStopped ");
  // The totals repaint no circle.
  statistics_->CountNotification(12, false);
  statistics_->CountMessageSent();
  statistics_->CountMessageSent();
  EXPECT_EQ(Red(), "EventStopped ");
  EXPECT_EQ(Counted(), "EventStarted=2 EventStopped=1 NotificationsReceived=1 MessagesSent=2 ");
}

TEST_F(StatisticsTest, NotificationsCountTheirEventAndTheTotal) {
  struct TNotification {
    int Type;
    bool Error;
    std::string Event;  // "" for none
  };
  const std::vector<TNotification> notifications = {
      {0, false, "SetupModified"}, {10, false, "DisconnectedNotify"}, {11, false, "GoingShutdown"},
      {12, false, ""},             {7, true, "CallbackError"},       {11, true, "CallbackError"},
      {7, false, ""},              {0, true, "CallbackError"}};
  for (const TNotification& n : notifications) {
    SCOPED_TRACE(std::to_string(n.Type) + (n.Error ? " error" : ""));
    statistics_->CountSystemAction(3);  // DatabaseReady red
    statistics_->CountEvent(nullptr, nullptr, true, nullptr);
    statistics_->CountSystemAction(3);
    statistics_->CountNotification(n.Type, n.Error);
    if (n.Event.empty()) {
      EXPECT_EQ(Counted(), "DatabaseReady=1 NotificationsReceived=1 ");
      EXPECT_EQ(Red(), "DatabaseReady ");
    } else {
      EXPECT_EQ(Counted(), n.Event + "=1 DatabaseReady=1 NotificationsReceived=1 ");  // in the page's order
      EXPECT_EQ(Red(), n.Event + " ");
    }
  }
}

TEST_F(StatisticsTest, ResetWritesZeroIntoAllTwentyNumbersAndPaintsEveryCircleLime) {
  for (const auto& [name, id] : kEvents)
    if (id > 0) statistics_->CountSystemAction(id);
  for (int type : {0, 10, 11}) statistics_->CountNotification(type, false);
  statistics_->CountNotification(5, true);
  statistics_->CountMessageSent();
  EXPECT_EQ(Red(), "CallbackError ");
  std::string all;
  for (const auto& [name, id] : kEvents) all += name + "=1 ";
  EXPECT_EQ(Counted(), all + "NotificationsReceived=4 MessagesSent=1 ");
  EXPECT_TRUE(window_->Click("Btn_ResetDisplay"));
  EXPECT_EQ(Counted(), "");
  EXPECT_EQ(Red(), "");
  // An unchecked box does not stop a reset.
  Form().Get<TCheckBoxState>("CB_SystemError").SetChecked(false);
  statistics_->CountNotification(0, false);
  statistics_->Btn_ResetDisplayClick();
  EXPECT_EQ(Counted(), "");
}

TEST_F(StatisticsTest, ACounterThatHoldsNoNumberIsRefused) {
  Form().Get<TLabelState>("Lab_UserLogin").Caption = "many";
  EXPECT_THROW(statistics_->CountSystemAction(81), std::runtime_error);
  EXPECT_EQ(Counter("UserLogin"), "many");
}

}  // namespace
}  // namespace testclient_test
