// The server's notifications: posted from the library's thread, handled on the
// window thread, dispatched to the log, the counters and the targets.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "messages/action.h"
#include "messages/actions/action_samples.h"
#include "messages/queries/state_answers.h"
#include "notification_support.h"
#include "tools/testclient/statistics_page.h"

namespace testclient_test {
namespace {

using TaviAPI_Namespace::CSAClientInfo;
using TaviAPI_Namespace::g_ActionSampleCount;
using TaviAPI_Namespace::g_ActionSamples;
using TaviAPI_Namespace::TActionSample;

// Searches the sample table from the start and gives a pointer into it, or null when no sample has
// the type id, which the callers assert on before they use it.
const TActionSample* SampleOf(int32_t typeId) {
  for (int32_t i = 0; i < g_ActionSampleCount; ++i)
    if (g_ActionSamples[i].TypeId == typeId) return &g_ActionSamples[i];
  return nullptr;
}

// An action of a foreign product's range that no list names.
class TWrappedAction final : public CAction {
 public:
  explicit TWrappedAction(int32_t typeId) : CAction(4096 + 1, typeId) {}
  bool Write(TaviAPI_Namespace::CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
    // Nothing is written between start and finish, so the action carries no parameters.
    WriteStart(buffer);
    return FinishWrite(buffer, error, used);
  }
  const char* GetName() const override { return "WrappedAction"; }
};

// AddRef returns the count after its own increment, so one less is the count before the call, and
// Release restores it. With one holder AddRef gives 2 and the result is 1. The caller must hold a
// reference, or the Release here would be the last one.
int32_t References(CTaviMessage* message) {
  const int32_t count = message->AddRef() - 1;
  message->Release();
  return count;
}

TEST_F(NotificationTest, EachReceivedActionGoesToItsTargetAndToTheRecorder) {
  struct TRow {
    const char* Text;
    const char* Call;  // "" for none
  };
  // Opposite actions share a target and differ in the flag: CloseContact(8) gives true,
  // OpenContact(8) false. Pan and tilt moves make the position unknown, while their stops have no
  // target and go to the recorder alone.
  const TRow rows[] = {
      {"CrossSwitch(3,6,0)", "ShowCrossSwitch(3,6,false)"},
      {"CrossSwitchWithAlarm(3,6)", "ShowCrossSwitch(3,6,true)"},
      {"ClearVideoOutput(4)", "ShowOutputCleared(4)"},
      {"ClearAlarmFlagVideoOutput(4)", "ShowOutputAlarmCleared(4)"},
      {"VideoSyncFailure(2)", "ShowSyncState(2,true)"},
      {"VideoSyncOk(2)", "ShowSyncState(2,false)"},
      {"InputContact(5,true)", "ShowInputContact(5,true)"},
      {"InputContactSabotage(5)", "ShowInputSabotage(5)"},
      {"CloseContact(8)", "ShowOutputContact(8,true)"},
      {"OpenContact(8)", "ShowOutputContact(8,false)"},
      {"PanRight(2,0)", "ShowPositionUnknown(2)"},
      {"PanLeft(2,0)", "ShowPositionUnknown(2)"},
      {"TiltUp(2,0)", "ShowPositionUnknown(2)"},
      {"TiltDown(2,0)", "ShowPositionUnknown(2)"},
      {"PrePosCallUp(2,7)", "ShowPresetPosition(2,7)"},
      {"DefaultPosCallUp(2)", "ShowBasePosition(2)"},
      {"ZoomIn(2,0)", "ShowTelemetryActivity(2)"},
      {"DefaultPosClear(3)", "ShowTelemetryActivity(3)"},
      {"VSAlarmInField(1,3,A)", "ShowSensorAlarm(1,3,A)"},
      {"VSAlarmEnd(1)", "ShowSensorAlarmEnd(1)"},
      {"VSArmed(1,true)", "ShowSensorArmed(1,true)"},
      {"IlluminatorDimLevel(1,50)", "ShowDimLevel(IlluminatorDimLevel)"},
      {"PanStop(2)", ""},
      {"TiltStop(2)", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    targets_.Calls.clear();
    const std::vector<uint8_t> bytes = BinaryForm(row.Text);
    ASSERT_FALSE(bytes.empty());
    // Takes the way of a real callback: this call only queues an event, and the window sees
    // nothing of it until the queue runs.
    NotifyMessage(bytes);
    queue_.Run();
    // A second parse of the same text supplies the name for the recorder. The name is copied into
    // a string first, because the release may end the message.
    CTaviMessage* parsed = Parse(row.Text);
    const std::string name = static_cast<CAction*>(parsed)->GetName();
    parsed->Release();
    Texts expected;
    if (*row.Call) expected.push_back(row.Call);
    // The recorder comes after the target, and the comparison of the whole list holds that order.
    expected.push_back("RecordReceivedAction(" + name + ")");
    EXPECT_EQ(targets_.Calls, expected);
    EXPECT_EQ(Lines().back(), Received(TextForm(row.Text)));
  }
}

TEST_F(NotificationTest, EachSystemActionCountsItsEventAndNothingElse) {
  for (const TStatisticsEvent& event : kStatisticsEvents) {
    // An event with a negative type id has no action that could raise it.
    if (event.TypeId < 0) continue;
    SCOPED_TRACE(event.Name);
    const TActionSample* sample = SampleOf(event.TypeId);
    ASSERT_NE(sample, nullptr);
    targets_.Calls.clear();
    CAction* action = sample->MakeAction();
    NotifyMessage(BinaryOf(action));
    action->Release();
    queue_.Run();
    // Each event has a counter of its own, so it reads 1 although the window has already handled
    // the earlier events of the loop.
    EXPECT_EQ(Counter(std::string(event.Name)), "1");
    EXPECT_EQ(targets_.Calls, Texts{std::string("RecordReceivedAction(") + sample->Name + ")"});
  }
  // One notification for each event of the table that has a type id; this total is not reset
  // between the rounds.
  EXPECT_EQ(Counter("NotificationsReceived"), "14");
}

TEST_F(NotificationTest, AlarmActionsArePostedToTheAlarmDialogWithAReferenceOfTheirOwn) {
  for (int32_t id : {343, 346, 347, 348, 349, 350, 351, 352}) {
    SCOPED_TRACE(id);
    const TActionSample* sample = SampleOf(id);
    ASSERT_NE(sample, nullptr);
    targets_.Calls.clear();
    // Without this the events of earlier rounds would remain and the size below would not be 1.
    targets_.AlarmEvents.clear();
    CAction* action = sample->MakeAction();
    NotifyMessage(BinaryOf(action));
    action->Release();
    queue_.Run();
    // Two references as it arrives: the dialog's and the window's, which the
    // window has released since.
    EXPECT_EQ(targets_.Calls, (Texts{"PostAlarmAction(32878,refs 2)",
                                     std::string("RecordReceivedAction(") + sample->Name + ")"}));
    ASSERT_EQ(targets_.AlarmEvents.size(), 1u);
    // The count was 2 at the time of the post; after the window's release the recorded event holds
    // the remaining reference.
    EXPECT_EQ(References(targets_.AlarmEvents[0]->Message()), 1);
    EXPECT_EQ(static_cast<CAction*>(targets_.AlarmEvents[0]->Message())->GetTypeId(), id);
  }
}

TEST_F(NotificationTest, AnUncheckedFilterItemHidesTheLineButNotTheSetterOrTheRecorder) {
  auto& list = Form().Get<TListViewState>("LvFilterHalcyra");
  list.Clear();
  // Data holds the action's type id as a number in the pointer, not an address. CrossSwitch has
  // the id 100, so the first of the two items with 100, an unchecked one, decides.
  for (intptr_t id : {101, 100, 100}) {
    TListItem& item = list.Add();
    item.Data = reinterpret_cast<void*>(id);
    item.Checked = id == 101;
  }
  list.Item(2).Checked = true;  // a later item of the same id does not count
  const size_t before = Lines().size();
  Receive("CrossSwitch(3,6,0)");
  // The filter concerns the log line alone; the target and the recorder still get the action.
  EXPECT_EQ(Lines().size(), before);
  EXPECT_EQ(targets_.Calls, (Texts{"ShowCrossSwitch(3,6,false)", "RecordReceivedAction(CrossSwitch)"}));

  Receive("CrossSwitchWithAlarm(3,6)");
  EXPECT_EQ(Lines().back(), Received(TextForm("CrossSwitchWithAlarm(3,6)")));
  // Without an item the action shows.
  Receive("ClearVideoOutput(4)");
  EXPECT_EQ(Lines().back(), Received(TextForm("ClearVideoOutput(4)")));
}

TEST_F(NotificationTest, TheForeignRangesSearchTheirOwnListsByTheCodeAndShowWithoutAnItem) {
  auto& mirrane = Form().Get<TListViewState>("LvFilterMirrane");
  mirrane.Clear();
  mirrane.Add().Data = reinterpret_cast<void*>(intptr_t{6});  // unchecked
  auto& plavik = Form().Get<TListViewState>("LvFilterPlavik");
  plavik.Clear();
  plavik.Add().Data = reinterpret_cast<void*>(intptr_t{5});  // unchecked
  struct TCase {
    int32_t Id;
    bool Passes;
  };
  // The range picks the list and the rest of the id is looked up in it. 4096 + 6 finds the
  // unchecked 6 in the first list and is hidden; 4096 + 5 passes, as the 5 stands in the other
  // list. For 8192 it is the other way round. A plain 5 belongs to neither range, so neither list
  // hides it.
  for (const TCase& c : {TCase{4096 + 5, true}, TCase{4096 + 6, false}, TCase{8192 + 5, false}, TCase{8192 + 6, true},
                         TCase{5, true}}) {
    SCOPED_TRACE(c.Id);
    auto* action = new TWrappedAction(c.Id);
    EXPECT_EQ(window_->PassesDisplayFilter(*action), c.Passes);
    action->Release();
  }
  const size_t before = Lines().size();
  // Here the action is handed over with its one reference, so the test does not release it as the
  // loop above does.
  window_->OnMessageReceived(new TWrappedAction(4096 + 5));
  ASSERT_EQ(Lines().size(), before + 1);
  EXPECT_EQ(Lines().back(), Received("WrappedAction()"));
  EXPECT_EQ(targets_.Calls, Texts{"RecordReceivedAction(WrappedAction)"});
}

TEST_F(NotificationTest, AStateAnswerIsLoggedAndDoesNothingElse) {
  auto* answer = new CSAClientInfo(1, "sysadmin", "", "", 1, 0, false, 1, 2);
  const std::vector<uint8_t> bytes = BinaryOf(answer);
  std::vector<char> text(4096);
  int32_t error = 0, used = 0;
  // The expected line is written from the original answer, so it has to be made before the
  // release. The logged text comes from the decoded bytes and must be equal to it.
  ASSERT_TRUE(CTaviMessage::WriteText(answer, text.data(), 4096, error, used));
  answer->Release();
  NotifyMessage(bytes);
  queue_.Run();
  EXPECT_EQ(Lines(), Texts{Received(text.data())});
  // Not even the recorder is called, as it takes actions and this message is a state answer.
  EXPECT_EQ(targets_.Calls, Texts{});
  EXPECT_EQ(Counter("NotificationsReceived"), "1");
}

TEST_F(NotificationTest, ABufferThatDoesNotDecodeIsOnlyCounted) {
  const std::vector<uint8_t> junk{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  NotifyMessage(junk);
  Notify(kNotifyMessage, 0);  // no record at all
  // Both calls post an event whatever their content, so a bad or absent record shows up in the
  // count and nowhere else.
  ASSERT_EQ(queue_.Size(), 2u);
  queue_.Run();
  EXPECT_EQ(Counter("NotificationsReceived"), "2");
  EXPECT_EQ(Lines(), Texts{});
  EXPECT_EQ(targets_.Calls, Texts{});
}

TEST_F(NotificationTest, TheServersOwnNotificationsAreLoggedAndCounted) {
  // Setup modified queries the rights again, so the double needs an answer ready; bit 8 is the one
  // that lights the Supervisor label.
  auto* info = new CSAClientInfo(1, "sysadmin", "", "", 1, 0, false, 1, 1 << 8);
  api_.QueryBlock = BinaryOf(info);
  info->Release();
  Notify(kNotifyDisconnected);
  Notify(kNotifyGoingShutdown);
  Notify(kNotifySetupModified);
  // Neither 7 nor -1 is a known notification, so both end as a callback error.
  Notify(7);
  Notify(-1);
  queue_.Run();
  const Texts lines = Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], ServerNotify("Disconnected"));
  EXPECT_EQ(lines[1], ServerNotify("Going shutdown"));
  EXPECT_EQ(lines[2], ServerNotify("Setup modified"));
  // The rights query may log lines of its own after "Setup modified", so the two errors are found
  // from the end of the log and not by a fixed index.
  EXPECT_EQ(lines[lines.size() - 2], Error("Unknown server notification"));
  EXPECT_EQ(lines.back(), Error("Unknown server notification"));
  EXPECT_EQ(Counter("DisconnectedNotify"), "1");
  EXPECT_EQ(Counter("GoingShutdown"), "1");
  EXPECT_EQ(Counter("SetupModified"), "1");
  EXPECT_EQ(Counter("CallbackError"), "2");
  // The unknown ones count as received too: three known and two unknown make 5.
  EXPECT_EQ(Counter("NotificationsReceived"), "5");
  // Setup modified refreshed the panels and the rights; the handle stayed.
  EXPECT_EQ(targets_.Calls, Texts{"RefreshAllStates"});
  EXPECT_EQ(Form().Get<TLabelState>("Lab_RightSupervisor").Colour, TColour::Lime);
  // Disconnected and going shutdown are reported but do not end the client; the handle stays in
  // use.
  EXPECT_EQ(window_->ClientHandle(), kHandle);
}

// Counts the copies of the form to the screen.
class TCountingView : public IFormView {
 public:
  // The count lives outside the view, because the window takes ownership of the view and the test
  // still has to read the number.
  explicit TCountingView(int& refreshes) : m_refreshes(refreshes) {}
  void Refresh() override { ++m_refreshes; }

 private:
  int& m_refreshes;
};

TEST_F(NotificationTest, TheCallbackOnAnotherThreadPostsOneEventPerCallAndNeverCallsTheWindow) {
  constexpr int kCalls = 200;
  int refreshes = 0;
  window_->SetView(std::make_unique<TCountingView>(refreshes));
  const std::vector<uint8_t> crossSwitch = BinaryForm("CrossSwitch(1,2,0)");
  // Even rounds send a message and odd ones a plain notification, so both ways through the
  // callback are used 100 times.
  std::thread library([&] {
    for (int i = 0; i < kCalls; ++i) {
      if (i % 2 == 0)
        NotifyMessage(crossSwitch);
      else
        Notify(kNotifyDisconnected);
    }
  });
  // The join ends all posting before the queue runs. The checks that follow therefore see 200
  // waiting events and a window that none of them has touched: no line, no count, no target call,
  // no refresh.
  library.join();
  EXPECT_EQ(queue_.Size(), static_cast<size_t>(kCalls));
  EXPECT_EQ(Lines(), Texts{});
  EXPECT_EQ(Counter("NotificationsReceived"), "0");
  EXPECT_EQ(targets_.Calls, Texts{});
  EXPECT_EQ(refreshes, 0);

  queue_.Run();
  // Each handled event is shown.
  EXPECT_EQ(refreshes, kCalls);
  const Texts lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCalls));
  // The events are handled in the order of their posts, so the parity of the index tells which
  // line to expect.
  for (int i = 0; i < kCalls; ++i)
    EXPECT_EQ(lines[static_cast<size_t>(i)], i % 2 == 0 ? Received("CrossSwitch(1,2,0)") : ServerNotify("Disconnected"));
  EXPECT_EQ(Counter("NotificationsReceived"), std::to_string(kCalls));
}

TEST_F(NotificationTest, AnEventNeverHandledReleasesItsMessage) {
  CTaviMessage* message = Parse("CrossSwitch(1,2,0)");
  // The event takes over this extra reference and gives it back in its destructor. The test keeps
  // the one from Parse, so the count can still be read afterwards.
  message->AddRef();
  {
    const TServerNotification event(kEventMessageReceived, message);
  }
  EXPECT_EQ(References(message), 1);

  // Queued for a window that went before its turn: not handled, released.
  message->AddRef();
  {
    // The queue is declared outside the port's scope so that it outlives the port with the event
    // still waiting. The count stays 2 until Run takes the event out, skips the handler and
    // destroys it, which leaves 1.
    TWindowQueue queue;
    {
      TNotificationPort port([&queue](std::function<void()> call) { return queue.Post(std::move(call)); },
                             [](TServerNotification&) { ADD_FAILURE() << "handled after the window went"; });
      port.Post(std::make_unique<TServerNotification>(kEventMessageReceived, message));
    }
    EXPECT_EQ(References(message), 2);
    queue.Run();
    EXPECT_EQ(References(message), 1);
  }
  // A post the window thread refuses drops the event at once.
  message->AddRef();
  queue_.Refuse = true;
  // The event is moved into Post, so after a refusal nobody else could free it; Post returns false
  // and the message is back at one reference.
  EXPECT_FALSE(window_->NotificationPort().Post(std::make_unique<TServerNotification>(kEventMessageReceived, message)));
  EXPECT_EQ(References(message), 1);
  message->Release();
}

}  // namespace
}  // namespace testclient_test
