#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Whether any session has a second user follows every change: a set, the
// same name again, another name, a clear, a session's end.
TEST(MQList, AnySecondUserFollowsTheSessionsThatHaveOne) {
  TwoSessions s;
  struct Step {
    const char* what;
    std::function<bool()> change;
    bool any;
  };
  const std::vector<Step> steps = {
      {"a gets one", [&] { return s.list.SetSecondUser(s.sa, "admin"); }, true},
      {"a gets it again", [&] { return s.list.SetSecondUser(s.sa, "admin"); }, true},
      {"b gets one", [&] { return s.list.SetSecondUser(s.sb, "guard"); }, true},
      {"a changes its own", [&] { return s.list.SetSecondUser(s.sa, "chief"); }, true},
      {"a clears its own", [&] { return s.list.SetSecondUser(s.sa, ""); }, true},
      {"a clears it again", [&] { return s.list.SetSecondUser(s.sa, ""); }, true},
      {"b ends", [&] { return s.list.Unregister(s.sb); }, false},
      {"an ended session cannot get one", [&] { return !s.list.SetSecondUser(s.sb, "guard"); }, false},
      {"a gets one once more", [&] { return s.list.SetSecondUser(s.sa, "admin"); }, true},
      {"a ends", [&] { return s.list.Unregister(s.sa); }, false},
  };
  EXPECT_FALSE(s.list.AnySecondUser());
  for (const Step& step : steps) {
    ASSERT_TRUE(step.change()) << step.what;
    EXPECT_EQ(s.list.AnySecondUser(), step.any) << step.what;
  }
}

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

namespace {
struct CountingWake final : CBlockMessageQueue::CConsumerWake {
  std::atomic<int> calls{0};
  void WakeConsumer() override { calls.fetch_add(1); }
};

// The recipients of what the queue holds, oldest first, taken out as a
// consumer does: until the queue is found empty.
std::vector<int64_t> TakeRecipients(CBlockMessageQueue& queue) {
  CRingQueue<BlockMessageEntry> taken;
  std::vector<int64_t> recipients;
  while (queue.TakeMessages(taken)) {
    while (!taken.Empty()) recipients.push_back(taken.PopFront().Recipient);
  }
  return recipients;
}
}  // namespace

// On a thread with a deferral, sends of every kind reach the queues only at the
// flush, each queue's share in the order sent and with one wake-up; a session
// that ended before the flush gets nothing and its references come back.
TEST(MQList, SendsOfADeferralReachTheQueuesAtTheFlushInTheOrderSent) {
  TwoSessions two;
  auto& [list, a, b, sa, sb] = two;
  CBlockMessageQueue c("c");
  const TSessionID sc = NewSessionID();
  ASSERT_TRUE(list.Register(sc, &c));
  CountingWake wake_a;
  CountingWake wake_b;
  a.SetConsumerWake(&wake_a);
  b.SetConsumerWake(&wake_b);
  auto* action = new CActCustomAction(1, "shared");
  auto* command = new CCommandDisconnect();
  command->SetRecipient(99);
  {
    CMQList::CDeferredSignals deferral(list);
    for (int round = 0; round < 2; ++round) {
      action->AddRef();
      list.SendToEach(action, {{sa, 10 * round + 1}, {sb, 10 * round + 2}, {sc, 10 * round + 3}});
      action->AddRef();
      list.SendTo(action, sb, 10 * round + 4);
      if (round == 0) {
        command->AddRef();
        list.SendToAll(command);
      }
      action->AddRef();
      list.SendToEach(action, {{sb, 10 * round + 5}, {sa, 10 * round + 6}});
    }
    EXPECT_EQ(a.GetCount(), 0) << "kept until the flush";
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(action->RefCount(), 13) << "one per kept send and the test's own";
    ASSERT_TRUE(list.Unregister(sc));
    deferral.Flush();
    EXPECT_EQ(wake_a.calls.load(), 1) << "one wake-up per queue and flush";
    EXPECT_EQ(wake_b.calls.load(), 1);
    EXPECT_EQ(c.GetCount(), 0) << "the ended session gets nothing";
    EXPECT_EQ(action->RefCount(), 11);
    EXPECT_EQ(command->RefCount(), 3);
    EXPECT_EQ(TakeRecipients(a), (std::vector<int64_t>{1, 99, 6, 11, 16}));
    EXPECT_EQ(TakeRecipients(b), (std::vector<int64_t>{2, 4, 99, 5, 12, 14, 15}));
    // After the flush the next sends are kept again.
    action->AddRef();
    list.SendTo(action, sa, 30);
    EXPECT_EQ(a.GetCount(), 0);
  }
  EXPECT_EQ(TakeRecipients(a), (std::vector<int64_t>{30})) << "the deferral's end flushes";
  EXPECT_EQ(wake_a.calls.load(), 2);
  EXPECT_EQ(action->RefCount(), 1);
  EXPECT_EQ(command->RefCount(), 1);
  action->Release();
  command->Release();
  a.SetConsumerWake(nullptr);
  b.SetConsumerWake(nullptr);
}

// A session that is sent kWakeAtOnce messages before the flush gets them then,
// woken, as an unsignalled queue would wake its consumer; the others keep
// theirs, and the order per session holds across both appends.
TEST(MQList, ALongRunOfADeferralReachesItsQueueBeforeTheFlush) {
  TwoSessions two;
  auto& [list, a, b, sa, sb] = two;
  CountingWake wake_a;
  a.SetConsumerWake(&wake_a);
  constexpr int kAtOnce = CBlockMessageQueue::kWakeAtOnce;
  {
    CMQList::CDeferredSignals deferral(list);
    for (int i = 0; i < kAtOnce - 1; ++i) list.SendTo(new CActCustomAction(1, ""), sa, i);
    list.SendTo(new CActCustomAction(1, ""), sb, 1000);
    EXPECT_EQ(a.GetCount(), 0);
    list.SendTo(new CActCustomAction(1, ""), sa, kAtOnce - 1);
    EXPECT_EQ(a.GetCount(), kAtOnce);
    EXPECT_EQ(wake_a.calls.load(), 1);
    EXPECT_EQ(b.GetCount(), 0) << "the other session waits for the flush";
    for (int i = kAtOnce; i < kAtOnce + 5; ++i) list.SendTo(new CActCustomAction(1, ""), sa, i);
    EXPECT_EQ(a.GetCount(), kAtOnce);
  }
  std::vector<int64_t> expected(kAtOnce + 5);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int64_t>(i);
  EXPECT_EQ(TakeRecipients(a), expected);
  EXPECT_EQ(TakeRecipients(b), (std::vector<int64_t>{1000}));
  EXPECT_EQ(wake_a.calls.load(), 1) << "still woken: the flush needs no second wake-up";
  a.SetConsumerWake(nullptr);
}

namespace {
// How a test producer sends: alone or to both sessions, woken at once or
// deferred with a flush every flush_every messages (0: at the end only).
struct TWakeCase {
  const char* Name;
  bool Each;
  bool Deferred;
  int FlushEvery;
};
}  // namespace

// Consumers wait without a time-out while the list appends under its lock and
// wakes after letting go of it: every message arrives, in order per queue,
// and each queue's references come back.
TEST(MQList, ConsumersWaitingWithoutTimeOutMissNoWakeUp) {
  constexpr int kCount = 4000;  // below the trash limit even if never taken
  const TWakeCase cases[] = {
      {"SendTo at once", false, false, 0},
      {"SendToEach at once", true, false, 0},
      {"deferred, flushed per message", true, true, 1},
      {"deferred, flushed per 300 (wakes at 128 in between)", true, true, 300},
      {"deferred, flushed at the end", true, true, 0},
  };
  for (const TWakeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TwoSessions two;
    auto& [list, a, b, sa, sb] = two;
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::atomic<int> received{0};
    std::atomic<bool> in_order{true};
    auto consume = [&](CBlockMessageQueue& queue) {
      int64_t next = 0;
      std::vector<BlockMessageEntry> taken;
      while (next < kCount) {
        taken.clear();
        if (!queue.WaitForMessages(taken, stop[0])) {
          pollfd released{stop[0], POLLIN, 0};
          if (poll(&released, 1, 0) == 1) return;  // released by the test: it failed
          continue;
        }
        for (const auto& entry : taken) {
          if (entry.Recipient != next) in_order = false;
          next = entry.Recipient + 1;
          ++received;
        }
      }
    };
    std::thread ca(consume, std::ref(a));
    std::thread cb(consume, std::ref(b));
    auto* shared = new CActCustomAction(1, "shared");
    const TSessionID gone = NewSessionID();
    {
      std::unique_ptr<CMQList::CDeferredSignals> deferral;
      if (c.Deferred) deferral = std::make_unique<CMQList::CDeferredSignals>(list);
      for (int i = 0; i < kCount; ++i) {
        shared->AddRef();
        if (c.Each) {
          list.SendToEach(shared, {{sa, i}, {gone, i}, {sb, i}});
        } else {
          list.SendTo(shared, sa, i);
          shared->AddRef();
          list.SendTo(shared, sb, i);
        }
        if (deferral && c.FlushEvery > 0 && (i + 1) % c.FlushEvery == 0) deferral->Flush();
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.load() < 2 * kCount && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(received.load(), 2 * kCount) << "a consumer missed its wake-up";
    EXPECT_TRUE(in_order.load());
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    ca.join();
    cb.join();
    close(stop[0]);
    close(stop[1]);
    EXPECT_EQ(shared->RefCount(), 1) << "one reference per append, none for the ended session";
    shared->Release();
  }
}

// A producer wakes a queue after letting go of the list's lock, with the queue
// pinned: unregistering waits for that, so the queue can go right after.
TEST(MQList, UnregisterWaitsForAPinnedWakeUp) {
  CMQList list;
  auto queue = std::make_unique<CBlockMessageQueue>("q");
  const TSessionID session = NewSessionID();
  ASSERT_TRUE(list.Register(session, queue.get()));
  queue->Pin();
  std::atomic<bool> unregistered{false};
  std::thread ender([&] {
    EXPECT_TRUE(list.Unregister(session));
    unregistered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(unregistered.load()) << "returned while a producer still held the queue";
  EXPECT_FALSE(list.IsRegistered(session)) << "new producers no longer find it";
  queue->Unpin();
  ender.join();
  EXPECT_TRUE(unregistered.load());
  queue.reset();
}

namespace {
// Notes which queue was woken, in the order of the wake-ups.
struct LoggedWake final : CBlockMessageQueue::CConsumerWake {
  LoggedWake(std::vector<char>& log, char name) : log(log), name(name) {}
  void WakeConsumer() override { log.push_back(name); }
  std::vector<char>& log;
  char name;
};
}  // namespace

// A flush under CLastAtFlush wakes (and serves) that session after all others;
// each session's share keeps its order, and the scope's end restores the one
// outside it.
TEST(MQList, AFlushWakesTheSessionItWasToldLast) {
  CMQList list;
  CBlockMessageQueue a("a");
  CBlockMessageQueue b("b");
  CBlockMessageQueue c("c");
  const TSessionID sa = NewSessionID();
  const TSessionID sb = NewSessionID();
  const TSessionID sc = NewSessionID();
  ASSERT_TRUE(list.Register(sa, &a));
  ASSERT_TRUE(list.Register(sb, &b));
  ASSERT_TRUE(list.Register(sc, &c));
  std::vector<char> log;
  LoggedWake wa(log, 'a');
  LoggedWake wb(log, 'b');
  LoggedWake wc(log, 'c');
  a.SetConsumerWake(&wa);
  b.SetConsumerWake(&wb);
  c.SetConsumerWake(&wc);
  struct TCase {
    TSessionID Last;
    std::vector<char> Woken;
  };
  const TCase cases[] = {
      {0, {'a', 'b', 'c'}}, {sa, {'b', 'c', 'a'}}, {sb, {'a', 'c', 'b'}}, {sc, {'a', 'b', 'c'}},
      {NewSessionID(), {'a', 'b', 'c'}},
  };
  auto* action = new CActCustomAction(1, "x");
  for (const TCase& t : cases) {
    SCOPED_TRACE(::testing::Message() << "last " << t.Last);
    log.clear();
    {
      CMQList::CLastAtFlush outer(sb);
      CMQList::CLastAtFlush last(t.Last);
      CMQList::CDeferredSignals deferral(list);
      for (int64_t n = 1; n <= 2; ++n) {
        action->AddRef();
        list.SendToEach(action, {{sa, n}, {sb, 10 + n}, {sc, 20 + n}});
      }
      deferral.Flush();
    }
    EXPECT_EQ(log, t.Woken);
    EXPECT_EQ(TakeRecipients(a), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(TakeRecipients(b), (std::vector<int64_t>{11, 12}));
    EXPECT_EQ(TakeRecipients(c), (std::vector<int64_t>{21, 22}));
  }
  // Outside every scope the order sent holds again.
  log.clear();
  {
    CMQList::CDeferredSignals deferral(list);
    action->AddRef();
    list.SendToEach(action, {{sb, 1}, {sa, 2}});
  }
  EXPECT_EQ(log, (std::vector<char>{'b', 'a'}));
  TakeRecipients(a);
  TakeRecipients(b);
  action->Release();
  for (CBlockMessageQueue* q : {&a, &b, &c}) q->SetConsumerWake(nullptr);
  ASSERT_TRUE(list.Unregister(sa));
  ASSERT_TRUE(list.Unregister(sb));
  ASSERT_TRUE(list.Unregister(sc));
}
