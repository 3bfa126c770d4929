// Queues of the server's threads: overflow rule, level reports, event signalling,
// block queue recipients and time-outs.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "base/event_report.h"
#include "messages/message_queue.h"
#include "base/tests/test_support.h"
#include "messages/tests/probe_action.h"

using TaviAPI_Namespace::CCommandMessage;
using TaviAPI_Namespace::CTaviMessage;
using test_support::FdCapture;

namespace {

// Raised by each CountedMessage constructor and lowered by its destructor, so a leak leaves it
// above zero and a double release takes it below. Atomic because several tests create messages on
// producer threads and release them on a consumer thread.
std::atomic<int> g_alive{0};

// A command that counts the live instances, to see what the queues release.
class CountedMessage final : public CCommandMessage {
 public:
  // The recipient goes into the message before a queue sees it, since the block queue's
  // one-argument AddMessage reads it from the message. The tag identifies the message when it
  // comes out again.
  explicit CountedMessage(int32_t tag, int64_t recipient = 0) : CCommandMessage(99), m_tag(tag) {
    SetRecipient(recipient);
    ++g_alive;
  }
  ~CountedMessage() override { --g_alive; }
  int32_t Tag() const { return m_tag; }

 private:
  int32_t m_tag;
};

// The cast is unchecked, so this may be used only on messages made as CountedMessage; the probe
// actions further down have ActionTag instead. No reference is taken: the message must still be
// held by someone while its tag is read.
int32_t TagOf(CTaviMessage* message) { return static_cast<CountedMessage*>(message)->Tag(); }

// Each entry is the report's type, a colon and the text with its line end, for example "2:queue
// 'q' is over 200\n". Expected strings must therefore end in a newline too.
std::vector<std::string> g_events;
void RecordEvent(int32_t type, const char* text) { g_events.push_back(std::to_string(type) + ":" + text); }

class MessageQueueTest : public ::testing::Test {
 protected:
  // The counter and the event list are shared by all the tests here, so they are emptied before
  // the reporter goes in. Output is sent to the console because several tests look for the queue's
  // texts in captured stdout.
  void SetUp() override {
    g_alive = 0;
    g_events.clear();
    DebugOutLevelMask = 0xFE;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    SetProcessEventReporter(&RecordEvent);
  }
  // Runs after the test body has returned, when the queues it declared as locals are already
  // destroyed. Messages a test leaves in a queue on purpose are thus released by then, and any
  // count other than zero is a real imbalance.
  void TearDown() override {
    SetProcessEventReporter(nullptr);
    DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
    EXPECT_EQ(g_alive.load(), 0) << "messages leaked or released twice";
  }
};

TEST_F(MessageQueueTest, TheMessageAfterFiveThousandTrashesTheQueueAndIsKept) {
  // Capturing begins before the queue exists and Finish is called after the inner scope has
  // closed, so whatever the queue prints while it is destroyed is part of the text as well.
  FdCapture out(STDOUT_FILENO);
  {
    CMessageQueue queue("dispatch normal");
    // Fills the queue exactly to the limit with tags 0 to 4999. Nothing is dropped yet: the rule
    // acts on the add that finds 5000 messages waiting, not on the one that brings the count to
    // 5000.
    for (int i = 0; i < QUEUE_TRASH_LIMIT; ++i) queue.AddMessage(new CountedMessage(i));
    EXPECT_EQ(queue.GetCount(), 5000);
    EXPECT_EQ(queue.GetDroppedCount(), 0);
    // This add finds the queue full: the 5000 waiting messages are released first and the new one
    // goes in afterwards. That leaves a count of 1, and the highest count stays at 5000 instead of
    // reaching 5001.
    queue.AddMessage(new CountedMessage(7777));
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(g_alive.load(), 1) << "the 5000 old messages are released";
    EXPECT_EQ(queue.GetDroppedCount(), 5000);
    EXPECT_TRUE(queue.GetEvent().IsSet());
    int32_t count = 0, highest = 0;
    queue.GetStatistics(count, highest);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(highest, 5000);
    CTaviMessage* message = nullptr;
    ASSERT_TRUE(queue.GetFirstMessage(message));
    EXPECT_EQ(TagOf(message), 7777);
    // A message taken out of the queue belongs to the taker, which has to give up the reference
    // itself; the queue no longer counts it.
    message->Release();
  }
  const std::string text = out.Finish();
  EXPECT_NE(text.find("### ERROR: queue 'dispatch normal' is above 5000, ALL MESSAGES THERE ARE TRASHED!\n"),
            std::string::npos);
  // The first number is what this trash dropped, the second the running total of the queue. They
  // are equal here because the queue was trashed only once.
  EXPECT_NE(text.find("queue 'dispatch normal': 5000 messages trashed, 5000 since start\n"), std::string::npos);
  bool logged = false;
  for (const auto& e : g_events) {
    // The reported event has type 1 and the bare text, while the console line for the same
    // overflow carries the "### ERROR: " prefix.
    if (e == "1:queue 'dispatch normal' is above 5000, ALL MESSAGES THERE ARE TRASHED!\n") logged = true;
  }
  EXPECT_TRUE(logged);
}

TEST_F(MessageQueueTest, BlockQueueKeepsTheSameOverflowRule) {
  FdCapture out(STDOUT_FILENO);
  CBlockMessageQueue queue("Operator [127.0.0.1]");
  // Tag and recipient are the same number, so the recipient 5000 read below proves that the 5001st
  // add is the one that survived and that it kept its own recipient.
  for (int i = 0; i < 5001; ++i) queue.AddMessage(new CountedMessage(i, i));
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(queue.GetDroppedCount(), 5000);
  EXPECT_EQ(g_alive.load(), 1);
  CTaviMessage* message = nullptr;
  int64_t recipient = 0;
  ASSERT_TRUE(queue.WaitForMessage(message, recipient));
  EXPECT_EQ(recipient, 5000);
  message->Release();
  EXPECT_NE(out.Finish().find("queue 'Operator [127.0.0.1]' is above 5000, ALL MESSAGES THERE ARE TRASHED!"),
            std::string::npos);
}

TEST_F(MessageQueueTest, BlockQueueKeepsOrderWhileItsEntriesWrapGrowAndAreTrashed) {
  // Adds, single takes and batch takes in an irregular mix run the queue's
  // entry storage round many times, grow it while it is wrapped and pass the
  // 5000 rule; a plain list says what must come out.
  FdCapture out(STDOUT_FILENO);
  // The time-out is left at its infinite default, so each wait in this test must be made only when
  // the model says that something is queued; otherwise the test would hang.
  CBlockMessageQueue queue("wrap");
  std::deque<int32_t> expected;
  int64_t trashed = 0;
  int32_t next = 0;
  uint32_t seed = 12345;
  // A fixed seed gives the same mix on each run, so a failure can be repeated. The upper bits are
  // used because the low bits of such a generator repeat after short periods; the unsigned
  // multiplication wraps by definition.
  auto random = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  // Mirrors the queue's rule in the model: the limit is checked before the add. A flood of 5200
  // onto 100 queued entries fills up to 5000 after 4900 adds, trashes those 5000 and leaves 300.
  // The recipient is three times the tag, so a mix-up of entries shows even if the tags look
  // right.
  auto add = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i, ++next) {
      if (expected.size() >= static_cast<size_t>(QUEUE_TRASH_LIMIT)) {
        trashed += static_cast<int64_t>(expected.size());
        expected.clear();
      }
      queue.AddMessage(new CountedMessage(next, 3 * int64_t{next}));
      expected.push_back(next);
    }
  };
  std::vector<BlockMessageEntry> taken;
  // Taken into by exchange: its slots become the queue's. Sometimes it still
  // holds part of the last take, which the next take appends to.
  CRingQueue<BlockMessageEntry> ring;
  std::deque<int32_t> in_ring;
  bool in_order = true;
  // Floods come in rounds 50, 147, 244, 341, 438 and 535, and 5200 adds exceed the limit whatever
  // was queued before. The loop stops at the first wrong order, since the model and the queue
  // would disagree from there on.
  for (int round = 0; round < 600 && in_order; ++round) {
    // Now and then a flood that passes the limit.
    add(round % 97 == 50 ? 5200 : static_cast<int32_t>(random(120)));
    ASSERT_EQ(queue.GetCount(), static_cast<int32_t>(expected.size()));
    // A round may add nothing, and a take from the empty queue would then wait without end.
    if (expected.empty()) continue;
    const uint32_t way = random(8);
    if (way == 0) {
      // Gives up the messages of the previous batch take, so the comparison below sees only what
      // this take brings.
      taken.clear();
      ASSERT_TRUE(queue.WaitForMessages(taken));
      for (const BlockMessageEntry& entry : taken) {
        in_order = in_order && !expected.empty() && TagOf(entry.Message) == expected.front() &&
                   entry.Recipient == 3 * int64_t{expected.front()};
        if (!expected.empty()) expected.pop_front();
      }
      EXPECT_TRUE(expected.empty());
      continue;
    }
    if (way == 1) {
      // What the ring still held comes first, then everything queued; part of
      // it stays in the ring for the next ring take.
      queue.WaitReady();
      // The ring may still hold entries from an earlier take. The expected order is therefore
      // in_ring followed by everything queued, and the model of the queue is emptied because one
      // take gets it all.
      ASSERT_TRUE(queue.TakeMessages(ring));
      std::deque<int32_t> order = in_ring;
      order.insert(order.end(), expected.begin(), expected.end());
      expected.clear();
      ASSERT_EQ(ring.Size(), order.size());
      // About one time in three only half is popped, so that the next ring take meets a ring that
      // is not empty. With 7 entries, 3 are popped and 4 stay.
      for (uint32_t n = random(3) == 0 ? static_cast<uint32_t>(ring.Size()) / 2 : static_cast<uint32_t>(ring.Size());
           n > 0; --n) {
        const BlockMessageEntry entry = ring.PopFront();
        in_order = in_order && TagOf(entry.Message) == order.front() && entry.Recipient == 3 * int64_t{order.front()};
        order.pop_front();
      }
      in_ring = order;
      continue;
    }
    // Takes at most 129 single messages and stops as soon as the model is empty, because one more
    // wait would block.
    for (uint32_t n = random(130); n > 0 && !expected.empty(); --n) {
      CTaviMessage* message = nullptr;
      int64_t recipient = 0;
      ASSERT_TRUE(queue.WaitForMessage(message, recipient));
      in_order = in_order && TagOf(message) == expected.front() && recipient == 3 * int64_t{expected.front()};
      expected.pop_front();
      message->Release();
    }
  }
  EXPECT_TRUE(in_order);
  EXPECT_GT(trashed, 0);
  EXPECT_EQ(queue.GetDroppedCount(), trashed);
  // The vector and the ring own what was taken into them. Both are emptied first, so that the live
  // count afterwards covers the queue's own messages alone.
  taken.clear();
  EXPECT_EQ(ring.Clear(), in_ring.size());
  EXPECT_EQ(g_alive.load(), static_cast<int>(expected.size())) << "only what is still queued is alive";
  EXPECT_EQ(queue.Clear(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(g_alive.load(), 0);
}

// The level rises and falls at different counts, which keeps a queue that hovers around one
// threshold from reporting again and again. Level 1 is reached at 200 and left only below 50, so
// counts from 50 to 199 change nothing in either direction.
TEST_F(MessageQueueTest, LevelReportsRiseAndFallAtTheirThresholds) {
  struct Step {
    int32_t count;
    int32_t level_after;
    const char* report;  // nullptr: none
  };
  // On the way up the text carries the count handed in, on the way down the threshold that was
  // passed. A count of 2000 at level 1 says "over 2000" although it only reaches level 2, and the
  // same count once more reaches level 3; a count of 10 at level 3 says "below 700", then "below
  // 300". Falling needs a count strictly below the threshold: 2000 at level 4 reports nothing,
  // 1999 does.
  const Step steps[] = {
      {199, 0, nullptr},
      {200, 1, "2:queue 'q' is over 200\n"},
      {499, 1, nullptr},
      {2000, 2, "2:queue 'q' is over 2000\n"},  // one level per call
      {2000, 3, "2:queue 'q' is over 2000\n"},
      {3000, 4, "2:queue 'q' is over 3000\n"},
      {9000, 4, nullptr},
      {2000, 4, nullptr},
      {1999, 3, "4:queue 'q' is below 2000\n"},
      {700, 3, nullptr},
      {10, 2, "4:queue 'q' is below 700\n"},
      {10, 1, "4:queue 'q' is below 300\n"},
      {50, 1, nullptr},
      {49, 0, "4:queue 'q' is below 50\n"},
      {0, 0, nullptr},
  };
  // Carried from step to step, as the caller owns the level and ReportQueueLevel only moves it.
  // The steps therefore depend on their order and can't be shuffled or run alone.
  int32_t level = 0;
  for (const Step& step : steps) {
    g_events.clear();
    ReportQueueLevel(step.count, "q", &level);
    EXPECT_EQ(level, step.level_after) << "count " << step.count;
    if (step.report == nullptr) {
      EXPECT_TRUE(g_events.empty()) << "count " << step.count;
    } else {
      ASSERT_EQ(g_events.size(), 1u) << "count " << step.count;
      EXPECT_EQ(g_events[0], step.report);
    }
  }
}

TEST_F(MessageQueueTest, MessagesComeOutInOrderAndTheEventFollowsTheFill) {
  CMessageQueue queue("event thread");
  // A value that is not null, so that the check after the failed take proves the queue cleared the
  // pointer. It is never dereferenced.
  CTaviMessage* message = reinterpret_cast<CTaviMessage*>(1);
  EXPECT_FALSE(queue.GetFirstMessage(message));
  EXPECT_EQ(message, nullptr);
  EXPECT_FALSE(queue.GetEvent().IsSet());

  for (int i = 1; i <= 3; ++i) queue.AddMessage(new CountedMessage(i));
  // A null message is ignored: the count stays at 3 and no empty slot comes out later.
  queue.AddMessage(nullptr);
  EXPECT_EQ(queue.GetCount(), 3);
  EXPECT_TRUE(queue.GetEvent().IsSet());
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(queue.GetFirstMessage(message));
    EXPECT_EQ(TagOf(message), i);
    message->Release();
    // The event stays set as long as something waits and is reset by the take that empties the
    // queue, here the third one. A consumer that waits on the event thus can't sleep over a
    // message left behind.
    EXPECT_EQ(queue.GetEvent().IsSet(), i < 3);
  }
  queue.AddMessage(new CountedMessage(4));
  queue.AddMessage(new CountedMessage(5));
  EXPECT_EQ(queue.Clear(), 2);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  queue.AddMessage(new CountedMessage(6));  // released by the destructor
}

TEST_F(MessageQueueTest, ATakeOfSeveralKeepsOrderLimitEventAndEveryLevelOnTheWayDown) {
  CMessageQueue queue("q");
  std::vector<CTaviMessage*> taken;
  // An empty queue gives 0 at once and leaves the vector alone; this take does not wait.
  EXPECT_EQ(queue.TakeMessages(taken, 10), 0);
  EXPECT_TRUE(taken.empty());
  // 600 adds pass the thresholds 200 and 500, which takes the queue to level 2. The next report on
  // the way down comes only below 300.
  for (int i = 1; i <= 600; ++i) queue.AddMessage(new CountedMessage(i));
  ASSERT_EQ(g_events.size(), 2u) << "over 200 and over 500 on the way up";
  g_events.clear();

  EXPECT_EQ(queue.TakeMessages(taken, 250), 250);
  EXPECT_EQ(queue.GetCount(), 350);
  EXPECT_TRUE(queue.GetEvent().IsSet());
  EXPECT_TRUE(g_events.empty()) << "350 is not below 300";
  // Asks for more than there is and gets the 350 that remain, appended behind the first 250. The
  // count falls from 350 to 0 in one step, so two thresholds are passed and both are reported, the
  // higher one first.
  EXPECT_EQ(queue.TakeMessages(taken, 1000), 350);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_EQ(g_events, (std::vector<std::string>{"4:queue 'q' is below 300\n", "4:queue 'q' is below 50\n"}))
      << "a take of many reports each level passed, as single takes do";
  ASSERT_EQ(taken.size(), 600u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(TagOf(taken[i]), i + 1);
  // The vector holds plain pointers, unlike BlockMessageEntry, so clearing it would release
  // nothing; each message has to be given up by hand.
  for (CTaviMessage* message : taken) message->Release();

  queue.AddMessage(new CountedMessage(601));
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "the step from empty signals again";
}

TEST_F(MessageQueueTest, ConsumerThatTakesUntilEmptyMissesNothing) {
  CMessageQueue queue("alarm thread");
  constexpr int kProducers = 4;
  // Four times 1200 is 4800, so even a consumer that doesn't run until all producers are done
  // loses nothing to the 5000 rule.
  constexpr int kEach = 1200;  // below the trash limit in all
  std::atomic<int> received{0};
  std::thread consumer([&] {
    while (received.load() < kProducers * kEach) {
      // The limit of five seconds turns a lost wake-up into a failed count instead of a test that
      // hangs.
      if (!queue.GetEvent().Wait(5000)) break;
      CTaviMessage* message = nullptr;
      // Empties the queue before it waits again. The event tells only that something is there, not
      // how much, so one take for each wake-up would be the wrong measure.
      while (queue.GetFirstMessage(message)) {
        message->Release();
        ++received;
      }
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) queue.AddMessage(new CountedMessage(i));
    });
  }
  for (auto& t : producers) t.join();
  consumer.join();
  EXPECT_EQ(queue.GetDroppedCount(), 0);
  EXPECT_EQ(received.load(), kProducers * kEach);
}

TEST_F(MessageQueueTest, BlockQueueHandsOutTheRecipientOfTheMomentOfAdding) {
  CBlockMessageQueue queue("x");
  auto* message = new CountedMessage(1, 42);
  // The queue takes over the reference that came with new. The second one keeps the message valid
  // while the test changes its recipient after the add.
  message->AddRef();
  queue.AddMessage(message);
  // The queue stored 42 beside the message when it was added, so this later change to 77 must not
  // show in what the consumer gets.
  message->SetRecipient(77);
  message->Release();
  CTaviMessage* taken = nullptr;
  int64_t recipient = 0;
  ASSERT_TRUE(queue.WaitForMessage(taken, recipient));
  EXPECT_EQ(taken, message);
  EXPECT_EQ(recipient, 42);
  taken->Release();
  EXPECT_FALSE(queue.GetEvent().IsSet());
  queue.AddMessage(new CountedMessage(2, 1));  // the destructor releases it
}

TEST_F(MessageQueueTest, BlockQueueWaitEndsOnTimeOutOrTheExtraHandle) {
  CBlockMessageQueue queue("x");
  EXPECT_EQ(queue.GetWaitTimeout(), compat::kInfinite);
  // Changing the time-out sets the event, so the first wait below ends at once with nothing, and
  // only the second one measures the time-out. The bounds of 90 and 3000 ms around the 100 ms
  // leave room for the clock and a busy machine.
  queue.SetWaitTimeout(1);  // raised to 100 ms; wakes the (absent) waiter
  CTaviMessage* message = nullptr;
  int64_t recipient = -1;
  EXPECT_FALSE(queue.WaitForMessage(message, recipient)) << "the wake-up of the changed time-out";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.WaitForMessage(message, recipient));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_EQ(message, nullptr);

  queue.SetWaitTimeout(0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The byte is written before the wait begins, so the read end is readable from the start and the
  // infinite time-out can't hold the test up.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_FALSE(queue.WaitForMessage(message, recipient, fds[0]));  // infinite, but the pipe is readable
  EXPECT_EQ(message, nullptr);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(MessageQueueTest, WaitTimeoutIsClampedAndOnlyAChangeWakesTheWaiter) {
  struct Case {
    int32_t set;
    int32_t expected;
  };
  // Zero stands for no time-out; other values are forced into the range 100 to 60000, so -5 and 50
  // give 100 and 70000 gives 60000. The order matters: each result must differ from the one before
  // it, or the first set of a case would be no change and would not wake the waiter.
  const Case cases[] = {{50, 100}, {0, compat::kInfinite}, {70000, 60000}, {100, 100},
                        {60000, 60000}, {1234, 1234}, {-5, 100}};
  CBlockMessageQueue queue("x");
  for (const Case& c : cases) {
    queue.GetEvent().Reset();
    queue.SetWaitTimeout(c.set);
    EXPECT_EQ(queue.GetWaitTimeout(), c.expected) << c.set;
    EXPECT_TRUE(queue.GetEvent().IsSet()) << "a change wakes the waiter: " << c.set;
    // The event is reset by hand so that the second set of the same value can be judged on its
    // own.
    queue.GetEvent().Reset();
    queue.SetWaitTimeout(c.set);
    EXPECT_FALSE(queue.GetEvent().IsSet()) << "the same value again does not: " << c.set;
  }
}

TEST_F(MessageQueueTest, BatchTakeEmptiesTheQueueInOrderAndSignalsOnlyAnIdleConsumer) {
  CBlockMessageQueue queue("x");
  queue.SetWaitTimeout(100);
  std::vector<BlockMessageEntry> taken;
  // Uses up the event that SetWaitTimeout has set; otherwise the first batch take could not be
  // told from that wake-up.
  EXPECT_FALSE(queue.WaitForMessages(taken)) << "the wake-up of the changed time-out";
  for (int i = 1; i <= 3; ++i) queue.AddMessage(new CountedMessage(i, 10 * i));
  ASSERT_TRUE(queue.WaitForMessages(taken));
  ASSERT_EQ(taken.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(TagOf(taken[i].Message), i + 1);
    EXPECT_EQ(taken[i].Recipient, 10 * (i + 1));
  }
  EXPECT_EQ(queue.GetCount(), 0);
  taken.clear();
  EXPECT_EQ(g_alive.load(), 0) << "the caller's entries own the messages";

  // The consumer is busy (it has not come back to wait): no new signal needed.
  EXPECT_FALSE(queue.AddMessageQuietly(new CountedMessage(4), 0));
  // The message is found although its add asked for no wake-up: a consumer that comes back looks
  // into the queue before it sleeps. This is what lets the queue leave out signals while the
  // consumer is busy.
  ASSERT_TRUE(queue.WaitForMessages(taken));
  ASSERT_EQ(taken.size(), 1u);
  taken.clear();
  // It came back, found nothing and waited out its time-out: the next message signals.
  EXPECT_FALSE(queue.WaitForMessages(taken));
  EXPECT_FALSE(queue.GetEvent().IsSet());
  // True tells the caller that it now owes the queue a Signal. The next quiet add returns false,
  // because that one wake-up covers both messages, and the take gets the two together.
  EXPECT_TRUE(queue.AddMessageQuietly(new CountedMessage(5), 0));
  EXPECT_FALSE(queue.GetEvent().IsSet()) << "quiet adds leave the wake-up to Signal";
  queue.Signal();
  EXPECT_TRUE(queue.GetEvent().IsSet());
  EXPECT_FALSE(queue.AddMessageQuietly(new CountedMessage(6), 0));
  ASSERT_TRUE(queue.WaitForMessages(taken));
  EXPECT_EQ(taken.size(), 2u);
}

// Quiet adds leave the wake-up to the caller's Signal, but not for long: the
// queue wakes its consumer itself once kWakeAtOnce messages wait.
TEST_F(MessageQueueTest, QuietAddsWakeTheConsumerOnceEnoughWait) {
  CBlockMessageQueue queue("x");
  std::vector<BlockMessageEntry> taken;
  // A new queue counts its consumer as idle, so the first quiet add already asks for a wake-up,
  // without any wait having been made before.
  EXPECT_TRUE(queue.AddMessageQuietly(new CountedMessage(0), 0));
  // Brings the queue to one message below kWakeAtOnce. If that were 4, tags 0, 1 and 2 would wait
  // with the event unset, and tag 3 added below would set it. That add still returns false, as the
  // queue has done the waking itself.
  for (int i = 1; i < CBlockMessageQueue::kWakeAtOnce - 1; ++i) {
    EXPECT_FALSE(queue.AddMessageQuietly(new CountedMessage(i), 0));
  }
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_FALSE(queue.AddMessageQuietly(new CountedMessage(CBlockMessageQueue::kWakeAtOnce - 1), 0));
  EXPECT_TRUE(queue.GetEvent().IsSet());
  queue.Signal();  // the late Signal of the deferring caller changes nothing
  ASSERT_TRUE(queue.WaitForMessages(taken));
  ASSERT_EQ(taken.size(), static_cast<size_t>(CBlockMessageQueue::kWakeAtOnce));
  for (int i = 0; i < CBlockMessageQueue::kWakeAtOnce; ++i) EXPECT_EQ(TagOf(taken[i].Message), i);
  taken.clear();
  // The consumer went on working: the next quiet add needs no wake-up.
  EXPECT_FALSE(queue.AddMessageQuietly(new CountedMessage(100), 0));
  ASSERT_TRUE(queue.WaitForMessages(taken));
  EXPECT_EQ(taken.size(), 1u);
}

// An add for a caller that holds locks of its own never sets the event: a
// wake-up it reports is claimed once, and the caller sets it later.
TEST_F(MessageQueueTest, AnAddForAWakeLaterLeavesTheEventToTheCaller) {
  using Wake = CBlockMessageQueue::EWake;
  CBlockMessageQueue queue("x");
  queue.SetWaitTimeout(100);
  std::vector<BlockMessageEntry> taken;
  EXPECT_FALSE(queue.WaitForMessages(taken)) << "the wake-up of the changed time-out";
  EXPECT_FALSE(queue.WaitForMessages(taken)) << "an idle consumer, event reset";

  // With true as the last argument the add claims the wake-up itself and answers kNow: the caller
  // has only to call Wake. The second add gets kNone, since the claim is already taken.
  EXPECT_EQ(queue.AddMessageForWake(new CountedMessage(1), 0, true), Wake::kNow);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_EQ(queue.AddMessageForWake(new CountedMessage(2), 0, true), Wake::kNone);
  EXPECT_FALSE(queue.ClaimSignal()) << "claimed by the first add";
  // Wake sets the event without asking whether a claim exists, which is why it may be called only
  // by whoever holds the claim.
  queue.Wake();
  ASSERT_TRUE(queue.WaitForMessages(taken));
  EXPECT_EQ(taken.size(), 2u);
  taken.clear();
  // A wait that finds nothing makes the consumer idle again, so that the next add has a wake-up to
  // report.
  EXPECT_FALSE(queue.WaitForMessages(taken));

  // With false the add leaves the claim open and answers kLater. The caller has to win ClaimSignal
  // before it calls Wake, and only the first try succeeds.
  EXPECT_EQ(queue.AddMessageForWake(new CountedMessage(3), 0, false), Wake::kLater);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_TRUE(queue.ClaimSignal());
  EXPECT_FALSE(queue.ClaimSignal()) << "one wake-up per idle spell";
  queue.Wake();
  ASSERT_TRUE(queue.WaitForMessages(taken));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(TagOf(taken[0].Message), 3);
}

// Producers set the event after they let go of the lock, so it can come for
// messages the consumer took already. Such a wake-up neither ends the wait
// early (an empty return means a ping) nor restarts the time-out.
TEST_F(MessageQueueTest, AWakeUpWithoutMessagesWaitsOnForTheRestOfTheTimeOut) {
  CBlockMessageQueue queue("x");
  queue.SetWaitTimeout(300);
  std::vector<BlockMessageEntry> taken;
  EXPECT_FALSE(queue.WaitForMessages(taken)) << "the wake-up of the changed time-out";
  // The bare event comes at 20 ms and the message at about 80 ms, both well inside the 300 ms. A
  // wait that gave up at the first wake-up would return false here.
  std::thread producer([&queue] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.GetEvent().Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    queue.AddMessage(new CountedMessage(7));
  });
  ASSERT_TRUE(queue.WaitForMessages(taken)) << "woken early, it came back empty-handed";
  producer.join();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(TagOf(taken[0].Message), 7);
  taken.clear();

  const auto start = std::chrono::steady_clock::now();
  // The stray event comes at 250 ms of a 300 ms wait. Ending there would miss the lower bound of
  // 290 ms, and starting the time-out over would end at about 550 ms, above the upper bound of 500
  // ms.
  std::thread stray([&queue] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    queue.GetEvent().Set();
  });
  EXPECT_FALSE(queue.WaitForMessages(taken));
  const auto waited = std::chrono::steady_clock::now() - start;
  stray.join();
  EXPECT_GE(waited, std::chrono::milliseconds(290));
  EXPECT_LT(waited, std::chrono::milliseconds(500)) << "the stray wake-up did not start the time-out over";
}

TEST_F(MessageQueueTest, BatchConsumerWithoutTimeOutMissesNoWakeUp) {
  CBlockMessageQueue queue("x");  // infinite wait: a lost wake-up would hang it
  constexpr int kProducers = 4;
  constexpr int kEach = 1200;  // below the trash limit in all
  // The pipe is the way out for a consumer that waits without a time-out: a byte in it ends the
  // wait through the extra handle, so a lost wake-up fails the test instead of hanging it.
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::atomic<int> received{0};
  std::atomic<bool> in_order{true};
  std::thread consumer([&] {
    // The last tag seen from each producer, -1 before the first. Order is promised only within one
    // producer, since the four of them may mix in any way.
    std::vector<int> last(kProducers, -1);
    std::vector<BlockMessageEntry> taken;
    while (received.load() < kProducers * kEach) {
      taken.clear();
      // False can mean a wake-up without messages or the test's stop byte. The poll with no
      // waiting time tells them apart: a readable pipe ends the thread, anything else goes back to
      // waiting.
      if (!queue.WaitForMessages(taken, stop[0])) {
        pollfd released{stop[0], POLLIN, 0};
        if (poll(&released, 1, 0) == 1) return;  // released by the test: it failed
        continue;
      }
      for (auto& entry : taken) {
        const auto producer = static_cast<size_t>(entry.Recipient);
        if (TagOf(entry.Message) != last[producer] + 1) in_order = false;
        last[producer] = TagOf(entry.Message);
        ++received;
      }
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // Odd producers signal when their add reports an owed wake-up and also at every seventh
    // message, so needless signals are mixed in with the needed ones.
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i) {
        // Half the producers wake the consumer later, as a deferring sender does.
        if (p % 2 == 0) {
          queue.AddMessage(new CountedMessage(i, p));
        } else if (queue.AddMessageQuietly(new CountedMessage(i, p), p) || i % 7 == 0) {
          queue.Signal();
        }
      }
      queue.Signal();
    });
  }
  for (auto& t : producers) t.join();
  // The received count is polled up to a deadline because joining a consumer that missed its
  // wake-up would block for ever. The stop byte is written only after the count was checked, and
  // the join comes last.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.load() < kProducers * kEach && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(received.load(), kProducers * kEach);
  ASSERT_EQ(write(stop[1], "x", 1), 1);
  consumer.join();
  close(stop[0]);
  close(stop[1]);
  EXPECT_TRUE(in_order.load());
  EXPECT_EQ(queue.GetDroppedCount(), 0);
}

TEST_F(MessageQueueTest, DeferredWakeWaitsForTheFlushOnlyOnQueuesThatTakePart) {
  CMessageQueue taking("dispatch normal");
  // Taking part is a setting of the single queue. Without it a deferral on the thread has no
  // effect, as the second queue shows.
  taking.SetDeferredWake(true);
  CMessageQueue plain("event handler");
  {
    CWakeDeferral outer;
    {
      CWakeDeferral inner;
      taking.AddMessage(new CountedMessage(1));
      taking.AddMessage(new CountedMessage(2));
      plain.AddMessage(new CountedMessage(3));
      EXPECT_FALSE(taking.GetEvent().IsSet());
      EXPECT_TRUE(plain.GetEvent().IsSet()) << "a queue that does not take part wakes at once";
    }
    EXPECT_FALSE(taking.GetEvent().IsSet()) << "an inner scope's end leaves the flush to the outer one";
    // An explicit flush sets the held-back event but doesn't end the deferral: message 4, added
    // after it, waits again until the outer scope closes.
    outer.Flush();
    EXPECT_TRUE(taking.GetEvent().IsSet());
    CTaviMessage* message = nullptr;
    for (int expected : {1, 2}) {
      ASSERT_TRUE(taking.GetFirstMessage(message));
      EXPECT_EQ(TagOf(message), expected);
      message->Release();
    }
    EXPECT_FALSE(taking.GetEvent().IsSet());
    taking.AddMessage(new CountedMessage(4));
    EXPECT_FALSE(taking.GetEvent().IsSet());
  }
  EXPECT_TRUE(taking.GetEvent().IsSet()) << "the outermost scope's end flushes";
  taking.Clear();
  // A deferral covers only the thread that created it. The add on the other thread sets the event
  // at once although this object is alive at the same time.
  CWakeDeferral elsewhere;  // lives on this thread only
  std::thread other([&] { taking.AddMessage(new CountedMessage(5)); });
  other.join();
  EXPECT_TRUE(taking.GetEvent().IsSet()) << "a thread without a deferral wakes at once";
}

TEST_F(MessageQueueTest, AddsInABatchGoInTogetherAtTheFlushInTheirOrder) {
  CMessageQueue taking("dispatch normal");
  taking.SetDeferredWake(true);
  CMessageQueue plain("event handler");
  // Empties a queue and returns the tags in the order they came out. The take that finds nothing
  // ends the loop, so the queue is empty and its event reset for the next part.
  const auto take_all = [](CMessageQueue& queue) {
    std::vector<int> tags;
    CTaviMessage* message = nullptr;
    while (queue.GetFirstMessage(message)) {
      tags.push_back(TagOf(message));
      message->Release();
    }
    return tags;
  };
  {
    CWakeDeferral wake;
    // Declared after the deferral and therefore destroyed before it: the batch puts its messages
    // into the queue first, and the deferral then sets the event. The other way round the two
    // would end as separate steps.
    CQueueAddBatch batch;
    taking.AddMessage(new CountedMessage(1));
    plain.AddMessage(new CountedMessage(2));
    taking.AddMessage(new CountedMessage(3));
    EXPECT_EQ(taking.GetCount(), 0) << "kept in the batch";
    EXPECT_EQ(plain.GetCount(), 1) << "a queue that does not take part gets the add at once";
    // Flush is static and works on the batch of the current thread, so code without access to the
    // object can have its adds go in.
    CQueueAddBatch::Flush();
    EXPECT_EQ(taking.GetCount(), 2);
    EXPECT_FALSE(taking.GetEvent().IsSet()) << "the wake waits for the deferral's flush";
    taking.AddMessage(new CountedMessage(4));
    EXPECT_EQ(taking.GetCount(), 2);
    wake.Flush();
    EXPECT_EQ(taking.GetCount(), 3) << "the deferral's flush adds what waits first";
    EXPECT_TRUE(taking.GetEvent().IsSet());
    EXPECT_EQ(take_all(taking), (std::vector<int>{1, 3, 4}));
    // Message 5 waits in the outer batch and 6 is added under the inner one. Both go in when the
    // outer batch ends, in the order they were added.
    taking.AddMessage(new CountedMessage(5));
    {
      CQueueAddBatch inner;
      taking.AddMessage(new CountedMessage(6));
    }
    EXPECT_EQ(taking.GetCount(), 0) << "an inner batch's end leaves the adds to the outer one";
  }
  EXPECT_EQ(take_all(taking), (std::vector<int>{5, 6})) << "the batch's end adds what waits";
  EXPECT_EQ(take_all(plain), (std::vector<int>{2}));
  {
    CQueueAddBatch batch;  // without a deferral the flush sets the event itself
    taking.AddMessage(new CountedMessage(7));
    EXPECT_FALSE(taking.GetEvent().IsSet());
  }
  EXPECT_TRUE(taking.GetEvent().IsSet());
  taking.Clear();
  std::thread other([&] { taking.AddMessage(new CountedMessage(8)); });
  other.join();
  CQueueAddBatch here;  // lives on this thread only
  std::thread another([&] { taking.AddMessage(new CountedMessage(9)); });
  another.join();
  // Message 8 was added with no batch anywhere, message 9 while the main thread had one. Both are
  // in the queue at once, because a batch holds back only the adds of its own thread.
  EXPECT_EQ(take_all(taking), (std::vector<int>{8, 9})) << "a thread without a batch adds at once";
}

TEST_F(MessageQueueTest, ABatchOfAddsKeepsTheFiveThousandRuleAndTheReports) {
  CMessageQueue queue("dispatch normal");
  queue.SetDeferredWake(true);
  {
    CQueueAddBatch batch;
    // The loop runs to the limit inclusive, which makes 5001 adds. Put in together they still have
    // to act one after the other: 5000 go in, the last one trashes them and stays alone.
    for (int i = 0; i <= QUEUE_TRASH_LIMIT; ++i) queue.AddMessage(new CountedMessage(i));
  }
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(queue.GetDroppedCount(), QUEUE_TRASH_LIMIT);
  EXPECT_EQ(g_alive.load(), 1) << "the trashed messages are released";
  int32_t count = 0;
  int32_t highest = 0;
  queue.GetStatistics(count, highest);
  EXPECT_EQ(highest, QUEUE_TRASH_LIMIT);
  CTaviMessage* message = nullptr;
  ASSERT_TRUE(queue.GetFirstMessage(message));
  EXPECT_EQ(TagOf(message), QUEUE_TRASH_LIMIT) << "the add after the limit is kept";
  message->Release();
  bool over_3000 = false;
  // Only one of the reports on the way up is looked for. A flush that compared just the final
  // count of 1 with the thresholds would report none of them.
  for (const std::string& event : g_events) over_3000 |= event.find("is over 3000") != std::string::npos;
  EXPECT_TRUE(over_3000) << "the levels are reported on the way up as one add at a time does";
}

TEST_F(MessageQueueTest, DeferringProducersLoseNoWakeUpAndKeepTheirOrder) {
  CMessageQueue queue("dispatch normal");
  queue.SetDeferredWake(true);
  constexpr int kProducers = 4;
  constexpr int kEach = 1200;  // below the trash limit in all
  std::atomic<int> received{0};
  std::atomic<bool> in_order{true};
  std::thread consumer([&] {
    std::vector<int> last(kProducers, -1);
    while (received.load() < kProducers * kEach) {
      if (!queue.GetEvent().Wait(10000)) break;  // a lost wake-up ends it early
      CTaviMessage* message = nullptr;
      while (queue.GetFirstMessage(message)) {
        // The recipient carries the producer's number, so the consumer can follow the order of
        // each producer separately.
        const auto producer = static_cast<size_t>(message->GetRecipient());
        if (TagOf(message) != last[producer] + 1) in_order = false;
        last[producer] = TagOf(message);
        message->Release();
        ++received;
      }
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      // Bursts of different lengths, each woken once at its end; half the
      // producers also add each burst in one step.
      for (int i = 0; i < kEach;) {
        // Both objects live for one burst. The batch, if there is one, goes first and adds the
        // messages; the deferral then wakes the consumer once for the whole burst.
        CWakeDeferral wake;
        std::optional<CQueueAddBatch> batch;
        if (p % 2 == 0) batch.emplace();
        // The bound is worked out anew on each pass, as i moves along with n. Producer 1 starts
        // with a burst of 8: at i = 8 the bound is 1 + 9 % 9 = 1 and n is already 8. From there
        // its bursts are 9 long until kEach cuts the last one short.
        for (int n = 0; n < 1 + (i + p) % 9 && i < kEach; ++n, ++i) queue.AddMessage(new CountedMessage(i, p));
      }
    });
  }
  for (auto& t : producers) t.join();
  consumer.join();
  EXPECT_EQ(received.load(), kProducers * kEach);
  EXPECT_TRUE(in_order.load());
  EXPECT_EQ(queue.GetDroppedCount(), 0);
}

TEST_F(MessageQueueTest, ForgottenRegistrationIsReportedOnDestruction) {
  FdCapture out(STDOUT_FILENO);
  {
    CMessageQueue queue("q");
    // The queue is destroyed while still marked as registered, which has to be reported. The
    // message inside must be released all the same, as TearDown checks.
    queue.SetRegistered(true);
    queue.AddMessage(new CountedMessage(1));
  }
  {
    int entry = 0;
    CBlockMessageQueue queue("b");
    // Any address that is not null counts as a registration. The variable is declared before the
    // queue and so outlives it.
    queue.SetRegistration(&entry);
    queue.AddMessage(new CountedMessage(2));
  }
  const std::string text = out.Finish();
  EXPECT_NE(text.find("CMessageQueue::~CMessageQueue: forgot to unregister"), std::string::npos);
  EXPECT_NE(text.find("CBlockMessageQueue::~CBlockMessageQueue: forgot to unregister"), std::string::npos);
}

TEST(CommandMessageTest, KindCodesAndNoTransferForm) {
  using namespace TaviAPI_Namespace;
  auto* shutdown = new CCommandShutdown(10000, 0);
  auto* info = new CCommandNotifyClientInfo("10.0.0.1", 5);
  auto* master = new CCommandSetMasterServer("srv");
  const std::pair<CCommandMessage*, int32_t> cases[] = {{new CCommandSetupChanged, 0},
                                                        {shutdown, 1},
                                                        {new CCommandDisconnect, 2},
                                                        {info, 20},
                                                        {master, 21}};
  EXPECT_EQ(shutdown->GetTimeout(), 10000);
  EXPECT_EQ(info->GetAddress(), "10.0.0.1");
  EXPECT_EQ(info->GetValue(), 5);
  EXPECT_EQ(master->GetServerName(), "srv");
  for (const auto& [command, code] : cases) {
    EXPECT_EQ(command->GetKind(), 5);
    EXPECT_EQ(command->GetCommand(), code);
    // Both start at -1, so a value of 0 in used proves that the failed write did set it.
    int32_t error = -1, used = -1;
    uint8_t area[64];
    EXPECT_FALSE(CTaviMessage::WriteBinary(command, area, sizeof area, error, used)) << code;
    EXPECT_EQ(used, 0);
    command->Release();
  }
}

// An action whose video input is its tag; actions may be served on the
// producer's thread, commands not.
CTaviMessage* TaggedAction(int32_t tag) {
  probe::ProbeValues values;
  values.VideoInput = tag;
  return new probe::CActProbe(values);
}

// Counterpart of TagOf for the probe actions. The cast is unchecked here too, so a CountedMessage
// must not be passed in.
int32_t ActionTag(CTaviMessage* message) { return static_cast<probe::CActProbe*>(message)->Values().VideoInput; }

// A consumer served on the producer's thread; `lock` stands for the consumer
// thread's own lock, which it holds while it takes and delivers.
class ServedConsumer final : public CBlockMessageQueue::CDirectConsumer {
 public:
  // Only tries the lock, so a producer doesn't wait behind a busy consumer. On success the lock
  // stays held when this returns, and it is Serve that lets it go; the two calls must come in
  // pairs on the same thread.
  bool TryReserve() override { return lock.try_lock(); }
  // Entered with the lock from TryReserve. Take and delivery both happen under it, so nobody can
  // deliver newer messages in between. TakeFew may take nothing, and then serves isn't raised, but
  // the lock is released on either path. A result of false leaves the rest to the consumer's
  // thread.
  bool Serve(CBlockMessageQueue& queue) override {
    CRingQueue<BlockMessageEntry> taken;
    if (queue.TakeFew(taken, CBlockMessageQueue::kServeAtMost)) {
      ++serves;
      Deliver(taken);
    }
    lock.unlock();
    return finishes;
  }
  // Under lock: what the consumer or a serve took, in order.
  void Deliver(CRingQueue<BlockMessageEntry>& taken) {
    while (!taken.Empty()) delivered.push_back(ActionTag(taken.PopFront().Message));
  }

  // Guards delivered and serves while both sides are running. Being recursive, it can be locked
  // again by the thread that already holds it, so a busy consumer can only be acted out from
  // another thread.
  std::recursive_mutex lock;
  std::vector<int32_t> delivered;
  bool finishes = true;  // a serve leaves nothing to the consumer's thread
  int serves = 0;
};

// A producer's flush: claim the wake-up, serve or wake.
bool Flush(CBlockMessageQueue& queue) {
  // The claim decides who does the waking: when the consumer is busy or was claimed for already,
  // there is nothing to do. A claim that is won must be used up, either by a serve or by Wake.
  // True is returned only if no wake-up was needed after it.
  if (!queue.ClaimSignal()) return false;
  if (queue.ServeDirect()) return true;
  queue.Wake();
  return false;
}

// The consumer waits with the old time-out (infinite: pings off) when a new
// one comes; a producer's serve that empties the queue before the consumer ran
// must leave the wake-up set, or the consumer sleeps on and never pings.
TEST_F(MessageQueueTest, AServeKeepsTheWakeUpOfAChangedTimeOut) {
  CBlockMessageQueue queue("x");
  ServedConsumer consumer;
  queue.SetDirectConsumer(&consumer);
  // Sets the event for the change. The serve that follows empties the queue, which would normally
  // reset the event, but the consumer has not yet learned of its new time-out.
  queue.SetWaitTimeout(200);
  queue.AddMessageQuietly(TaggedAction(1), 0);
  EXPECT_TRUE(Flush(queue));
  EXPECT_EQ(consumer.delivered, (std::vector<int32_t>{1}));
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "the change still wakes the consumer";
  queue.WaitReady();  // the consumer takes the change in (and waits out the new time-out once)
  queue.AddMessageQuietly(TaggedAction(2), 0);
  EXPECT_TRUE(Flush(queue));
  EXPECT_FALSE(queue.GetEvent().IsSet()) << "once taken in, a serve resets the event again";
}

TEST_F(MessageQueueTest, AnIdleConsumerIsServedOnTheProducersThreadWhenFewActionsWait) {
  CBlockMessageQueue queue("x");
  ServedConsumer consumer;
  queue.AddMessageQuietly(TaggedAction(1), 0);
  EXPECT_FALSE(Flush(queue)) << "without a consumer set, the consumer is woken";
  EXPECT_TRUE(queue.GetEvent().IsSet());
  CRingQueue<BlockMessageEntry> taken;
  // Taking the message alone does not make the consumer count as idle. Only the take further down,
  // which finds the queue empty, lets the next add ask for a wake-up again.
  ASSERT_TRUE(queue.TakeMessages(taken));
  taken.Clear();

  queue.SetDirectConsumer(&consumer);
  EXPECT_FALSE(queue.TakeMessages(taken)) << "the consumer found the queue empty: the next add signals";
  EXPECT_TRUE(queue.AddMessageQuietly(TaggedAction(2), 0));
  EXPECT_FALSE(queue.AddMessageQuietly(TaggedAction(3), 0));
  EXPECT_TRUE(Flush(queue));
  EXPECT_EQ(consumer.delivered, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_TRUE(queue.AddMessageQuietly(TaggedAction(4), 0)) << "the serve dropped its claim";
  // The consumer's thread took the message between the claim and the serve:
  // nothing to serve and no wake-up needed, and the claim is dropped.
  ASSERT_TRUE(queue.ClaimSignal());
  // Plays the consumer's thread getting in between claim and serve. ServeDirect then finds
  // nothing, still answers true, and gives the claim back so that a later add can ask for a
  // wake-up.
  ASSERT_TRUE(queue.TakeMessages(taken));
  taken.Clear();
  EXPECT_TRUE(queue.ServeDirect());
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_EQ(consumer.serves, 1);
  EXPECT_TRUE(queue.AddMessageQuietly(TaggedAction(4), 0)) << "the claim was dropped";

  // Each case makes one serve impossible, after which the flush must fall back to waking the
  // thread. The flag marks the case that leaves a thread holding the lock, which the loop has to
  // release and join.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool arrange_locks = false;
  };
  // The consumer's lock is held by another thread while it is busy.
  std::thread holder;
  std::atomic<bool> held{false}, release{false};
  const Case refused[] = {
      {"the consumer is busy",
       [&] {
         // A thread of its own is needed because the recursive lock would let the test's thread in
         // a second time. The flush starts only once held is set, so the lock is surely taken when
         // TryReserve runs.
         holder = std::thread([&] {
           std::lock_guard<std::recursive_mutex> lock(consumer.lock);
           held.store(true);
           while (!release.load()) std::this_thread::yield();
         });
         while (!held.load()) std::this_thread::yield();
       },
       true},
      {"more than kServeAtMost wait",
       [&] {
         // At least the action with tag 7 is waiting already, so kServeAtMost more bring the queue
         // to one or more above the limit.
         for (int i = 0; i < CBlockMessageQueue::kServeAtMost; ++i) queue.AddMessageQuietly(TaggedAction(5), 0);
       }},
      {"a command waits", [&] { queue.AddMessageQuietly(new CountedMessage(6), 0); }},
      {"the consumer was cleared", [&] { queue.SetDirectConsumer(nullptr); }},
  };
  for (const Case& c : refused) {
    queue.SetDirectConsumer(&consumer);
    consumer.delivered.clear();
    queue.AddMessageQuietly(TaggedAction(7), 0);
    const int32_t before = queue.GetCount();
    c.arrange();
    const int32_t waiting = queue.GetCount();
    EXPECT_FALSE(Flush(queue)) << c.name;
    EXPECT_TRUE(queue.GetEvent().IsSet()) << c.name << ": the consumer's thread is woken";
    EXPECT_EQ(queue.GetCount(), waiting) << c.name << ": nothing was taken";
    EXPECT_TRUE(consumer.delivered.empty()) << c.name;
    EXPECT_GE(waiting, before) << c.name;
    if (c.arrange_locks) {
      // Let go only after the checks, so the lock was held during the whole flush. The join also
      // makes the lock free for the next case.
      release.store(true);
      holder.join();
    }
    // The first take removes what the refused serve left, the second finds the queue empty.
    // Without the second the consumer would count as busy, and the next case's flush would win no
    // claim.
    ASSERT_TRUE(queue.TakeMessages(taken));
    taken.Clear();
    EXPECT_FALSE(queue.TakeMessages(taken));
  }
}

// A serve that could not finish (the socket took only part) leaves the rest to
// the consumer's thread: its next wait ends at once though the queue is empty.
TEST_F(MessageQueueTest, AServeThatLeavesWorkEndsTheConsumersNextWait) {
  CBlockMessageQueue queue("x");
  queue.SetWaitTimeout(1000);
  CRingQueue<BlockMessageEntry> taken;
  ServedConsumer consumer;
  consumer.finishes = false;
  queue.SetDirectConsumer(&consumer);
  queue.AddMessageQuietly(TaggedAction(1), 0);
  // The serve delivers the action but reports that it did not finish, so ServeDirect refuses and
  // Flush wakes the consumer's thread, although the queue is empty by now.
  EXPECT_FALSE(Flush(queue));
  EXPECT_EQ(consumer.delivered, (std::vector<int32_t>{1}));
  auto start = std::chrono::steady_clock::now();
  queue.WaitReady();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "no wait for the time-out";
  EXPECT_FALSE(queue.TakeMessages(taken));
  start = std::chrono::steady_clock::now();
  // The early end was good for one wait only. This one has to last out the 1000 ms; 900 leaves
  // some room for the clock.
  queue.WaitReady();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "only once";
}

// The producer serves while the consumer's thread takes on its own: every
// action arrives once, in the order added, whichever side delivered it.
TEST_F(MessageQueueTest, ServesAndTheConsumersOwnTakesKeepTheOrder) {
  constexpr int32_t kTotal = 20000;
  CBlockMessageQueue queue("x");
  // The time-out matters for the end of the test: if the last actions are served by the producer,
  // no wake-up may follow, and the thread must come back by itself to see that all have arrived.
  queue.SetWaitTimeout(100);
  ServedConsumer consumer;
  queue.SetDirectConsumer(&consumer);
  std::atomic<bool> done{false};
  std::thread thread([&] {
    CRingQueue<BlockMessageEntry> taken;
    while (!done.load()) {
      queue.WaitReady();
      std::lock_guard<std::recursive_mutex> lock(consumer.lock);
      // Take and delivery share one hold of the lock. If the lock were released between them, a
      // serve could deliver newer actions before the older ones taken here.
      if (queue.TakeMessages(taken)) consumer.Deliver(taken);
      done.store(consumer.delivered.size() == static_cast<size_t>(kTotal));
    }
  });
  for (int32_t i = 0; i < kTotal; ++i) {
    if (queue.AddMessageQuietly(TaggedAction(i), 0)) Flush(queue);
    // Extra flushes without an owed wake-up. Most of them find nothing to claim, and they must not
    // disturb the order.
    if (i % 7 == 0) Flush(queue);
    if (i % 1000 == 0) std::this_thread::yield();
  }
  Flush(queue);
  thread.join();
  // The consumer is declared after the queue and is destroyed first, so the queue's pointer to it
  // is cleared before that.
  queue.SetDirectConsumer(nullptr);
  ASSERT_EQ(consumer.delivered.size(), static_cast<size_t>(kTotal));
  for (int32_t i = 0; i < kTotal; ++i) ASSERT_EQ(consumer.delivered[i], i) << "at " << i;
  EXPECT_GT(consumer.serves, 0) << "some were served on the producer's thread";
}

}  // namespace

namespace {
// Counts the calls instead of waking anything, which shows how many wake-ups a consumer would get.
// It must be cleared from the queue before it is destroyed.
struct CountingWake final : CBlockMessageQueue::CConsumerWake {
  std::atomic<int> calls{0};
  void WakeConsumer() override { calls.fetch_add(1); }
};
}  // namespace

// A consumer with a wake object is called where the event would be set: once
// per idle spell, for a changed time-out, and never once it is cleared.
TEST_F(MessageQueueTest, AConsumerWakeIsCalledInsteadOfTheEvent) {
  CBlockMessageQueue queue("woken");
  CountingWake wake;
  queue.SetConsumerWake(&wake);
  queue.AddMessage(new CountedMessage(1));
  queue.AddMessage(new CountedMessage(2));
  EXPECT_EQ(wake.calls.load(), 1) << "once until the consumer finds the queue empty";
  EXPECT_FALSE(queue.GetEvent().IsSet());
  CRingQueue<BlockMessageEntry> taken;
  ASSERT_TRUE(queue.TakeMessages(taken));
  queue.AddMessage(new CountedMessage(3));
  EXPECT_EQ(wake.calls.load(), 1) << "a consumer that took finds this one without a wake";
  taken.Clear();
  ASSERT_TRUE(queue.TakeMessages(taken));
  taken.Clear();
  EXPECT_FALSE(queue.TakeMessages(taken)) << "found empty: the next add wakes";
  // Quiet adds leave the wake to the caller; a claimed one calls the object.
  EXPECT_TRUE(queue.AddMessageQuietly(new CountedMessage(4), 0));
  EXPECT_EQ(wake.calls.load(), 1);
  // Signal claims the wake-up that the quiet add left open and makes the second call to the
  // object.
  queue.Signal();
  EXPECT_EQ(wake.calls.load(), 2);
  EXPECT_FALSE(queue.TakeTimeoutChange());
  queue.SetWaitTimeout(500);
  EXPECT_EQ(wake.calls.load(), 3);
  // The change is kept in a flag of its own, apart from the wake-up, and reading it resets it. The
  // consumer can so tell a new time-out from new messages.
  EXPECT_TRUE(queue.TakeTimeoutChange());
  EXPECT_FALSE(queue.TakeTimeoutChange()) << "once per change";
  queue.SetWaitTimeout(500);
  EXPECT_EQ(wake.calls.load(), 3) << "the same value is no change";
  queue.SetConsumerWake(nullptr);
  // Message 4 is still queued here. Clearing it and then taking from the empty queue makes the
  // consumer idle, so that the add of message 5 has a wake-up to give, now to the event.
  queue.Clear();
  EXPECT_FALSE(queue.TakeMessages(taken));
  queue.AddMessage(new CountedMessage(5));
  EXPECT_EQ(wake.calls.load(), 3);
  EXPECT_TRUE(queue.GetEvent().IsSet()) << "without the object the event is set again";
}

namespace {
std::vector<std::string> g_calls;
// Takes the void pointer that DeferCall passes on and reads it as a C string. Only such strings
// may be deferred with this function.
void NoteCall(void* name) { g_calls.push_back(static_cast<const char*>(name)); }
}  // namespace

// A deferred call runs once per flush however often it was deferred, and only
// at the outermost deferral's end or at an explicit Flush.
TEST_F(MessageQueueTest, ADeferredCallRunsOncePerFlushAndOnlyAtTheOutermostEnd) {
  g_calls.clear();
  // Two arrays with addresses of their own, so that the two deferred calls differ in their
  // argument although the function is the same. The const_cast is needed only for the void pointer
  // parameter; NoteCall just reads.
  static const char kA[] = "a";
  static const char kB[] = "b";
  EXPECT_FALSE(CWakeDeferral::DeferCall(&NoteCall, const_cast<char*>(kA))) << "no deferral on this thread";
  compat::Event event(compat::EventReset::kManual);
  {
    CWakeDeferral outer;
    {
      CWakeDeferral inner;
      // Deferred as a, b, a, and run as a, b: the repeated call is dropped and the first keeps its
      // place.
      EXPECT_TRUE(CWakeDeferral::DeferCall(&NoteCall, const_cast<char*>(kA)));
      EXPECT_TRUE(CWakeDeferral::DeferCall(&NoteCall, const_cast<char*>(kB)));
      EXPECT_TRUE(CWakeDeferral::DeferCall(&NoteCall, const_cast<char*>(kA)));
      EXPECT_TRUE(CWakeDeferral::Defer(event));
    }
    EXPECT_TRUE(g_calls.empty()) << "an inner deferral's end flushes nothing";
    EXPECT_FALSE(event.IsSet());
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(event.IsSet());
  {
    CWakeDeferral again;
    CWakeDeferral::DeferCall(&NoteCall, const_cast<char*>(kA));
    again.Flush();
    EXPECT_EQ(g_calls.size(), 3u) << "Flush runs it";
  }
  EXPECT_EQ(g_calls.size(), 3u) << "and the end has nothing left";
}

namespace {
// Gives the deferred call a way to look at the event, as it is run with a null argument. Set
// before the deferral begins and cleared at the end, because the event is a local of the test.
compat::Event* g_seenEvent = nullptr;
std::vector<bool> g_eventSetAtCall;
void NoteEventAtCall(void*) { g_eventSetAtCall.push_back(g_seenEvent->IsSet()); }
}  // namespace

// The calls go before the events: a call wakes a thread that writes to a
// client, which must not wait for the wake-ups of workers nobody waits for.
TEST_F(MessageQueueTest, ADeferredCallRunsBeforeTheDeferredEventsAreSet) {
  compat::Event event(compat::EventReset::kManual);
  g_seenEvent = &event;
  g_eventSetAtCall.clear();
  {
    CWakeDeferral deferral;
    // The event is deferred before the call on purpose. The recorded false then shows that the
    // calls run first by rule and not by the order in which they were deferred.
    EXPECT_TRUE(CWakeDeferral::Defer(event));
    EXPECT_TRUE(CWakeDeferral::DeferCall(&NoteEventAtCall, nullptr));
  }
  EXPECT_EQ(g_eventSetAtCall, (std::vector<bool>{false}));
  EXPECT_TRUE(event.IsSet());
  g_seenEvent = nullptr;
}

// Entries added in one step come out as the same adds one by one would leave
// them: the same order, the 5000 rule at the same entry, the same level reports
// and trash texts. The wake-up is claimed only for an idle consumer.
TEST_F(MessageQueueTest, AnAddOfManyAtOnceKeepsTheOrderTheFiveThousandRuleAndTheReports) {
  struct TCase {
    int32_t Queued;  // added one by one before
    int32_t AtOnce;
  };
  // Chosen around the limit: 4990 + 10 stops exactly at 5000 and trashes nothing, 4990 + 11
  // trashes 5000 and keeps 1, and 12000 at once trash twice and keep 2000. The pair 180 and 40
  // passes the first report level in the middle of the step.
  const TCase cases[] = {{0, 1},    {0, 250},  {180, 40},  {4990, 10}, {4990, 11},
                         {4999, 3}, {5000, 1}, {3000, 4500}, {0, 12000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Queued << " queued, " << c.AtOnce << " at once");
    // What the queue holds afterwards, what it logged and reported.
    struct TResult {
      std::vector<int32_t> Tags;
      std::vector<int64_t> Recipients;
      int64_t Dropped = 0;
      std::string Logged;
      std::vector<std::string> Events;
    };
    // Builds a fresh queue of the same name for each way of adding, so that the logged texts and
    // events can be compared as they are. The first c.Queued messages are added singly in both
    // runs; only the rest differs.
    auto run = [&c](bool at_once) {
      TResult result;
      g_events.clear();
      FdCapture out(STDOUT_FILENO);
      CBlockMessageQueue queue("Operator [127.0.0.1]");
      int32_t next = 0;
      for (; next < c.Queued; ++next) queue.AddMessage(new CountedMessage(next, 7 * int64_t{next}));
      if (at_once) {
        std::vector<BlockMessageEntry> entries;
        for (int32_t i = 0; i < c.AtOnce; ++i, ++next) {
          // The recipient is given to the entry while the message itself keeps 0, so the
          // comparison also shows that the entry's value is the one that counts.
          entries.emplace_back(new CountedMessage(next, 0), 7 * int64_t{next});
        }
        const bool claimed = queue.AddEntriesForWake(entries);
        EXPECT_TRUE(entries.empty());
        // Messages added singly before have already woken the consumer, which has not been back
        // since, so the step of many may claim only on a queue that was empty and new.
        EXPECT_EQ(claimed, c.Queued == 0) << "only a consumer nobody has woken yet";
      } else {
        for (int32_t i = 0; i < c.AtOnce; ++i, ++next) queue.AddMessage(new CountedMessage(next, 0), 7 * int64_t{next});
      }
      EXPECT_EQ(queue.GetCount(), queue.Count());
      std::vector<BlockMessageEntry> taken;
      queue.WaitForMessages(taken);
      for (const BlockMessageEntry& entry : taken) {
        result.Tags.push_back(TagOf(entry.Message));
        result.Recipients.push_back(entry.Recipient);
      }
      result.Dropped = queue.GetDroppedCount();
      taken.clear();
      result.Logged = out.Finish();
      // Copied after the take, so the reports on the way down from emptying the queue are compared
      // as well as those on the way up.
      result.Events = g_events;
      return result;
    };
    const TResult one_by_one = run(false);
    const TResult at_once = run(true);
    EXPECT_EQ(at_once.Tags, one_by_one.Tags);
    EXPECT_EQ(at_once.Recipients, one_by_one.Recipients);
    EXPECT_EQ(at_once.Dropped, one_by_one.Dropped);
    EXPECT_EQ(at_once.Logged, one_by_one.Logged);
    EXPECT_EQ(at_once.Events, one_by_one.Events);
    // The formula for the dropped count takes one off the total because a full queue alone trashes
    // nothing: 5000 give 0, 5001 give 5000 / 5000 = 1 trash, and 12000 give 11999 / 5000 = 2
    // trashes, thus 10000 dropped and 2000 kept.
    const int32_t total = c.Queued + c.AtOnce;
    ASSERT_FALSE(at_once.Tags.empty());
    EXPECT_EQ(at_once.Tags.back(), total - 1);
    // The last trash left exactly what came after it.
    const int64_t dropped = total > QUEUE_TRASH_LIMIT ? (total - 1) / QUEUE_TRASH_LIMIT * int64_t{QUEUE_TRASH_LIMIT} : 0;
    EXPECT_EQ(at_once.Dropped, dropped);
    EXPECT_EQ(static_cast<int64_t>(at_once.Tags.size()), total - dropped);
  }
}

// A wake object is called for entries added at once only when the caller
// claimed the wake-up, and a consumer already woken is not woken again.
TEST_F(MessageQueueTest, AnAddOfManyAtOnceLeavesTheWakeToTheCaller) {
  CBlockMessageQueue queue("woken");
  CountingWake wake;
  queue.SetConsumerWake(&wake);
  std::vector<BlockMessageEntry> entries;
  // An empty list must not claim the wake-up: the caller would have nothing to wake for, and the
  // add after it would wrongly be told that the consumer is taken care of.
  EXPECT_FALSE(queue.AddEntriesForWake(entries)) << "nothing added, nothing to wake";
  entries.emplace_back(new CountedMessage(1), 1);
  entries.emplace_back(new CountedMessage(2), 2);
  ASSERT_TRUE(queue.AddEntriesForWake(entries));
  EXPECT_EQ(wake.calls.load(), 0) << "the caller wakes, after letting go of its own locks";
  queue.Wake();
  EXPECT_EQ(wake.calls.load(), 1);
  // The vector can be filled again right away, because the add before has moved its entries out
  // and left it empty.
  entries.emplace_back(new CountedMessage(3), 3);
  EXPECT_FALSE(queue.AddEntriesForWake(entries)) << "woken and not yet found empty";
  CRingQueue<BlockMessageEntry> taken;
  ASSERT_TRUE(queue.TakeMessages(taken));
  EXPECT_EQ(taken.Size(), 3u);
  taken.Clear();
  EXPECT_FALSE(queue.TakeMessages(taken));
  entries.emplace_back(new CountedMessage(4), 4);
  EXPECT_TRUE(queue.AddEntriesForWake(entries)) << "found empty: the next add needs a wake-up again";
  // The wake object is destroyed before the queue, so it is taken out first. Message 4 is still
  // queued, and Clear releases it.
  queue.SetConsumerWake(nullptr);
  queue.Clear();
}
