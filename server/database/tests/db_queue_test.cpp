// The database thread's command queue: log requests used again, takes of
// several commands, and the count the log refusal reads.
#include <vector>

#include <gtest/gtest.h>

#include "messages/actions/actions.h"
#include "server/database/db_messages.h"

using TaviAPI_Namespace::CActCustomAction;

namespace {

// The cast is unchecked, so pass it only commands that were posted through AddLog.
CDBLogActionBase* AsLog(CDBMessage* message) { return static_cast<CDBLogActionBase*>(message); }

// The first posting leaves a text, alarm key 77 and action key 12345 in the request. The second
// posts no text and key 0, so a field that was not reset would show up.
TEST(DBQueueTest, AReusedLogRequestCarriesOnlyWhatItWasPostedWith) {
  CDBMessageQueue queue;
  auto* first = new CActCustomAction(1, "first");
  auto* second = new CActCustomAction(2, "second");
  queue.AddLog(DBMSG_LOG_ALARM_ACTION_START, first, 100, 739000, "an alarm text", 77);
  std::vector<CDBMessage*> taken;
  std::vector<CDBLogActionBase*> spares;
  ASSERT_EQ(queue.TakeMessages(taken, 10, spares), 1u);
  CDBLogActionBase* request = AsLog(taken[0]);
  // One reference is the test's own, the other is held by the request.
  EXPECT_EQ(first->RefCount(), 2);
  queue.Started();
  // Carried out as the database thread does, then handed back.
  request->ActionKey = 12345;
  request->Finish(0);
  request->DropAction();
  EXPECT_EQ(first->RefCount(), 1);
  spares.push_back(request);
  taken.clear();
  // Nothing is queued, so the count is 0, yet the call still moves the spare from the vector into
  // the queue.
  EXPECT_EQ(queue.TakeMessages(taken, 10, spares), 0u);
  EXPECT_TRUE(spares.empty()) << "the queue keeps it";

  queue.AddLog(DBMSG_LOG_ACTION, second, 200, 739001, nullptr, 0);
  ASSERT_EQ(queue.TakeMessages(taken, 10, spares), 1u);
  ASSERT_EQ(taken[0], request) << "the same request again";
  EXPECT_EQ(request->GetType(), DBMSG_LOG_ACTION);
  EXPECT_EQ(request->Action, second);
  EXPECT_EQ(second->RefCount(), 2);
  EXPECT_EQ(request->TimeMs, 200);
  EXPECT_EQ(request->Day, 739001);
  EXPECT_EQ(request->TextOrNone(), nullptr);
  EXPECT_EQ(request->AlarmKey, 0);
  EXPECT_EQ(request->ActionKey, 0);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetResult(), DBRES_NOT_CARRIED_OUT);
  EXPECT_EQ(request->RefCount(), 1);
  // This drops the last reference to the request, and with it the one it held on its action:
  // second goes from 2 to 1.
  request->Release();
  EXPECT_EQ(second->RefCount(), 1) << "the request gave its reference back";
  first->Release();
  second->Release();
}

TEST(DBQueueTest, TakenCommandsCountUntilStartedAndComeInOrder) {
  CDBMessageQueue queue;
  auto* action = new CActCustomAction(1, "");
  // The index serves as the time, so the order can be read back later. Commands 0, 2 and 4 carry a
  // text, 1 and 3 none.
  for (int i = 0; i < 5; ++i) queue.AddLog(DBMSG_LOG_ACTION, action, i, 739000, i % 2 == 0 ? "even" : nullptr, 0);
  EXPECT_TRUE(queue.GetEvent().IsSet());
  std::vector<CDBMessage*> taken;
  std::vector<CDBLogActionBase*> spares;
  ASSERT_EQ(queue.TakeMessages(taken, 3, spares), 3u);
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "two still queued";
  // Two queued and three taken make 5. Each Started then takes one off, whatever the number taken
  // at once.
  EXPECT_EQ(queue.Count(), 5u) << "taken but not started still counts for the refusal";
  queue.Started();
  EXPECT_EQ(queue.Count(), 4u);
  // The two are appended behind the three already in taken, so indexes 0 to 4 follow the order of
  // posting.
  ASSERT_EQ(queue.TakeMessages(taken, 10, spares), 2u);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(AsLog(taken[i])->TimeMs, i);
    EXPECT_EQ(AsLog(taken[i])->HasText, i % 2 == 0);
  }
  // One of the five was already reported as started above, so the loop begins at 1.
  for (int i = 1; i < 5; ++i) queue.Started();
  EXPECT_EQ(queue.Count(), 0u);
  for (CDBMessage* message : taken) message->Release();
  // A cleared queue gives every reference back and counts nothing.
  queue.AddLog(DBMSG_LOG_ACTION, action, 0, 0, nullptr, 0);
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(action->RefCount(), 1);
  action->Release();
}

TEST(DBQueueTest, WhileTheConsumerPollsOnlyCommandsSetTheEvent) {
  CDBMessageQueue queue;
  auto* action = new CActCustomAction(1, "");
  std::vector<CDBMessage*> taken;
  std::vector<CDBLogActionBase*> spares;
  // The limit of 100 is above what a step queues, so one call empties the queue and the next step
  // begins with the event unset.
  auto takeAll = [&] {
    queue.TakeMessages(taken, 100, spares);
    for (CDBMessage* message : taken) message->Release();
    taken.clear();
    EXPECT_FALSE(queue.GetEvent().IsSet());
  };
  queue.Poll().Start();
  queue.AddLog(DBMSG_LOG_ACTION, action, 0, 0, nullptr, 0);
  EXPECT_FALSE(queue.GetEvent().IsSet()) << "the polling consumer finds it itself";
  queue.AddMessage(new CDBPlainCommand(DBMSG_STOP_DB, false));
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "a command behind it sets the event";
  takeAll();
  queue.Poll().Stop();
  queue.AddLog(DBMSG_LOG_ACTION, action, 0, 0, nullptr, 0);
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "a sleeping consumer is woken";
  takeAll();
  {
    // Polling has been stopped by now, so it is the deferral alone that keeps the event unset
    // until Flush.
    CWakeDeferral deferral;
    queue.AddLog(DBMSG_LOG_ACTION, action, 0, 0, nullptr, 0);
    EXPECT_FALSE(queue.GetEvent().IsSet());
    deferral.Flush();
    EXPECT_TRUE(queue.GetEvent().IsSet()) << "woken at the adder's flush";
  }
  takeAll();
  EXPECT_EQ(action->RefCount(), 1);
  action->Release();
}

}  // namespace
