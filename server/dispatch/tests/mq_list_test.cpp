#include <gtest/gtest.h>

#include "messages/command_message.h"
#include "messages/actions/actions.h"
#include "server/dispatch/mq_list.h"

using namespace TaviAPI_Namespace;

namespace {
int32_t Drain(CBlockMessageQueue& queue) {
  int32_t n = 0;
  queue.SetWaitTimeout(100);
  CTaviMessage* message = nullptr;
  int64_t recipient = 0;
  while (queue.GetCount() > 0 && queue.WaitForMessage(message, recipient)) {
    message->Release();
    ++n;
  }
  return n;
}
}  // namespace

TEST(MQList, SendsOnlyToRegisteredSessions) {
  CMQList list;
  CBlockMessageQueue a("a");
  CBlockMessageQueue b("b");
  const TSessionID sa = NewSessionID();
  const TSessionID sb = NewSessionID();
  ASSERT_TRUE(list.Register(sa, &a));
  ASSERT_TRUE(list.Register(sb, &b));
  EXPECT_FALSE(list.Register(sa, &b)) << "a session id registers once";
  EXPECT_FALSE(list.Register(0, &b));
  EXPECT_NE(a.GetRegistration(), nullptr);

  auto* action = new CActCustomAction(7, "x");
  action->AddRef();
  list.SendTo(action, sb);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(b.GetCount(), 1);

  ASSERT_TRUE(list.Unregister(sb));
  EXPECT_EQ(b.GetRegistration(), nullptr);
  EXPECT_FALSE(list.IsRegistered(sb));
  action->AddRef();
  list.SendTo(action, sb);  // ended session: dropped silently
  EXPECT_EQ(b.GetCount(), 1);
  action->Release();
  EXPECT_EQ(Drain(b), 1);
  list.Unregister(sa);
}

TEST(MQList, AnIdOfAnEndedSessionNeverReachesANewOne) {
  // The same queue object used by a later session (as an address reused after
  // free would be) is not reached through the old session's id.
  CMQList list;
  CBlockMessageQueue queue("q");
  const TSessionID old_session = NewSessionID();
  ASSERT_TRUE(list.Register(old_session, &queue));
  ASSERT_TRUE(list.Unregister(old_session));
  const TSessionID new_session = NewSessionID();
  ASSERT_NE(new_session, old_session);
  ASSERT_TRUE(list.Register(new_session, &queue));
  list.SendTo(new CActCustomAction(1, "stale"), old_session);
  EXPECT_EQ(queue.GetCount(), 0);
  list.SendTo(new CActCustomAction(2, "live"), new_session);
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(Drain(queue), 1);
  list.Unregister(new_session);
}

TEST(MQList, SendToAllAndTheSessionEndedListener) {
  CMQList list;
  std::vector<TSessionID> ended;
  list.SetSessionEndedListener([&](TSessionID s) { ended.push_back(s); });
  list.SendToAll(new CCommandDisconnect());  // nobody registered: only released

  CBlockMessageQueue a("a");
  CBlockMessageQueue b("b");
  const TSessionID sa = NewSessionID();
  const TSessionID sb = NewSessionID();
  list.Register(sa, &a);
  list.Register(sb, &b);
  auto* command = new CCommandDisconnect();
  command->AddRef();
  list.SendToAll(command);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(b.GetCount(), 1);
  EXPECT_EQ(command->RefCount(), 3);
  command->Release();
  list.Unregister(sa);
  list.Unregister(sb);
  EXPECT_EQ(ended, (std::vector<TSessionID>{sa, sb}));
  EXPECT_FALSE(list.Unregister(sb));
  EXPECT_EQ(ended.size(), 2u);
  Drain(a);
  Drain(b);
}

TEST(MQList, AQueueRegisteredByItselfGetsASessionId) {
  CMQList list;
  CBlockMessageQueue queue("q");
  const TSessionID session = list.Register(queue);
  ASSERT_NE(session, 0u);
  EXPECT_EQ(list.Register(queue), session) << "registering twice keeps the id";
  EXPECT_EQ(list.GetSession(queue), session);
  list.SendTo(new CActCustomAction(1, ""), session);
  EXPECT_EQ(Drain(queue), 1);
  ASSERT_TRUE(list.Unregister(session));
  EXPECT_EQ(list.GetSession(queue), 0u);
}

// Two queues registered under sessions of their own for the test's life.
struct TwoSessions {
  CMQList list;
  CBlockMessageQueue a{"a"};
  CBlockMessageQueue b{"b"};
  TSessionID sa = NewSessionID();
  TSessionID sb = NewSessionID();
  TwoSessions() {
    list.Register(sa, &a);
    list.Register(sb, &b);
  }
  ~TwoSessions() {
    list.Unregister(sa);
    list.Unregister(sb);
  }
};

TEST(MQList, SendToEachAppendsPerDeliveryInOrderWithItsRecipient) {
  TwoSessions two;
  auto& [list, a, b, sa, sb] = two;
  const TSessionID gone = NewSessionID();
  auto* first = new CActCustomAction(1, "first");
  auto* second = new CActCustomAction(2, "second");
  first->AddRef();
  second->AddRef();
  list.SendToEach(first, {{sa, 11}, {gone, 12}, {sb, 13}, {sa, 14}});
  list.SendToEach(second, {{sb, 21}});
  list.SendToEach(new CActCustomAction(3, "nobody"), {});
  EXPECT_EQ(first->RefCount(), 4) << "one per delivered entry and the test's own";
  EXPECT_EQ(second->RefCount(), 2);

  std::vector<BlockMessageEntry> taken;
  ASSERT_TRUE(a.WaitForMessages(taken));
  ASSERT_TRUE(b.WaitForMessages(taken));
  ASSERT_EQ(taken.size(), 4u);
  const std::pair<CTaviMessage*, int64_t> expected[] = {{first, 11}, {first, 14}, {first, 13}, {second, 21}};
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].Message, expected[i].first) << i;
    EXPECT_EQ(taken[i].Recipient, expected[i].second) << i;
  }
  taken.clear();
  EXPECT_EQ(first->RefCount(), 1);
  first->Release();
  second->Release();
}
