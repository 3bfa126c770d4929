// The relay that hands action texts to the text action server on its own
// thread: order, back-pressure, draining and ending, against a recording sink.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/actions/actions.h"
#include "messages/message_queue.h"
#include "server/plugins/text_action_relay.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_seen;
std::atomic<int> g_delayMicros{0};

bool Record(const char* text, int32_t length, int32_t origin) {
  if (const int delay = g_delayMicros.load()) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  std::lock_guard<std::mutex> lock(g_lock);
  g_seen.push_back(std::to_string(origin) + " " + std::string(text, static_cast<size_t>(length)));
  return true;
}

std::vector<std::string> Seen() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_seen;
}

class TextActionRelay : public testing::Test {
 protected:
  TextActionRelay() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
    g_delayMicros = 0;
  }
  // Texts of several lengths (a long one makes the shared buffer grow) and both origins.
  static std::string Text(int i) { return "CustomAction(" + std::to_string(i) + ",\"" + std::string(i % 7 * 150, 'x') + "\")"; }
  static std::string Expected(int i) { return std::to_string(i % 3 == 0) + " " + Text(i); }
  void Post(CTextActionRelay& relay, int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::string text = Text(i);
      ASSERT_TRUE(relay.Post(text, i % 3 == 0 ? 1 : 0)) << i;
    }
  }
  static std::vector<std::string> ExpectedRange(int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i < to; ++i) texts.push_back(Expected(i));
    return texts;
  }
};

TEST_F(TextActionRelay, NothingIsQueuedWhileTheThreadDoesNotRun) {
  CTextActionRelay relay;
  EXPECT_FALSE(relay.Post("CustomAction(1,\"x\")", 0));
  EXPECT_FALSE(relay.Start(nullptr));
  ASSERT_TRUE(relay.Start(Record));
  EXPECT_FALSE(relay.Start(Record));
  relay.Stop();
  EXPECT_FALSE(relay.Post("CustomAction(2,\"x\")", 0));
  relay.Drain();  // returns at once
  EXPECT_EQ(Seen(), std::vector<std::string>{});
}

TEST_F(TextActionRelay, TextsArriveOnceInOrderThroughAFullQueue) {
  // A slow sink and room for 4: most posts wait for the thread.
  g_delayMicros = 20;
  CTextActionRelay relay(4);
  ASSERT_TRUE(relay.Start(Record));
  Post(relay, 0, 500);
  relay.Drain();
  EXPECT_EQ(Seen(), ExpectedRange(0, 500));
}

TEST_F(TextActionRelay, StopHandsOnEverythingQueued) {
  g_delayMicros = 50;
  CTextActionRelay relay(1000);
  ASSERT_TRUE(relay.Start(Record));
  Post(relay, 0, 300);
  relay.Stop();
  EXPECT_EQ(Seen(), ExpectedRange(0, 300));
  // A relay can start again after it ended.
  g_delayMicros = 0;
  ASSERT_TRUE(relay.Start(Record));
  Post(relay, 300, 310);
  relay.Drain();
  EXPECT_EQ(Seen(), ExpectedRange(0, 310));
}

TEST_F(TextActionRelay, ADeferredWakeDoesNotHoldADrainOrAFullQueue) {
  // Under a wake deferral the first post's wake waits for the flush; a drain
  // and a post into a full queue must wake the thread themselves.
  CTextActionRelay relay(2);
  ASSERT_TRUE(relay.Start(Record));
  {
    CWakeDeferral deferral;
    Post(relay, 0, 1);
    relay.Drain();
    EXPECT_EQ(Seen(), ExpectedRange(0, 1));
    Post(relay, 1, 20);
    relay.Drain();
  }
  EXPECT_EQ(Seen(), ExpectedRange(0, 20));
}

TEST_F(TextActionRelay, TextsPostedAroundThePollingPauseArriveWithoutADrain) {
  // After work the thread polls for a while and a post does not wake it; one
  // made before, during or after that pause still arrives.
  CTextActionRelay relay;
  ASSERT_TRUE(relay.Start(Record));
  for (int i = 0; i < 48; ++i) {
    Post(relay, i, i + 1);
    std::this_thread::sleep_for(std::chrono::microseconds(i % 8 * 300));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Seen().size() < size_t(i + 1) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(Seen(), ExpectedRange(0, i + 1));
  }
}

TEST_F(TextActionRelay, PostsFromSeveralThreadsKeepEachThreadsOrder) {
  CTextActionRelay relay(16);
  ASSERT_TRUE(relay.Start(Record));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&relay, t] {
      for (int i = 0; i < 2000; ++i) relay.Post("T" + std::to_string(t) + " " + std::to_string(i), 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  relay.Drain();
  const std::vector<std::string> seen = Seen();
  ASSERT_EQ(seen.size(), 8000u);
  std::vector<int> next(4, 0);
  for (const std::string& line : seen) {
    const int t = line[3] - '0';
    ASSERT_EQ(line, "0 T" + std::to_string(t) + " " + std::to_string(next[t]));
    ++next[t];
  }
}

// The text form a message gets on the posting thread, as the sink is to see it.
std::string TextFormOf(TaviAPI_Namespace::CTaviMessage* message, int32_t origin) {
  char text[CTextActionRelay::kTextFormSize];
  size_t length = 0;
  if (!CTextActionRelay::WriteTextForm(message, text, length)) return "";
  return std::to_string(origin) + " " + std::string(text, length);
}

std::atomic<bool> g_hold{false};
std::atomic<bool> g_inSink{false};

bool RecordWhenLetGo(const char* text, int32_t length, int32_t origin) {
  g_inSink = true;
  while (g_hold.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  return Record(text, length, origin);
}

TEST_F(TextActionRelay, PostedMessagesGetTheirTextFormsOnTheThreadInOrderWithTexts) {
  using TaviAPI_Namespace::CActCustomAction;
  // Room for 8 and a held sink: messages wait queued, each with a reference
  // of the relay's, and their text forms are written only when their turn comes.
  g_hold = true;
  CTextActionRelay relay(8);
  ASSERT_TRUE(relay.Start(RecordWhenLetGo));
  std::vector<CActCustomAction*> actions;
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) {
    auto* action = new CActCustomAction(i, Text(i).c_str());
    actions.push_back(action);
    ASSERT_TRUE(relay.PostMessage(action, i % 2));
    expected.push_back(TextFormOf(action, i % 2));
  }
  for (CActCustomAction* action : actions) EXPECT_EQ(action->RefCount(), 2);
  g_hold = false;
  // Then texts and messages mixed, through the full queue.
  for (int i = 4; i < 400; ++i) {
    if (i % 3 == 0) {
      Post(relay, i, i + 1);
      expected.push_back(Expected(i));
      continue;
    }
    auto* action = new CActCustomAction(i, Text(i).c_str());
    actions.push_back(action);
    ASSERT_TRUE(relay.PostMessage(action, 0));
    expected.push_back(TextFormOf(action, 0));
  }
  relay.Drain();
  EXPECT_EQ(Seen(), expected);
  // Every reference the relay took went back.
  for (CActCustomAction* action : actions) {
    EXPECT_EQ(action->RefCount(), 1);
    action->Release();
  }
}

TEST_F(TextActionRelay, AMessageIsKeptOnlyWhileTheThreadRuns) {
  using TaviAPI_Namespace::CActCustomAction;
  auto* first = new CActCustomAction(1, "first");
  auto* second = new CActCustomAction(2, "second");
  CTextActionRelay relay;
  EXPECT_FALSE(relay.PostMessage(first, 0));
  EXPECT_EQ(first->RefCount(), 1);
  g_hold = true;
  ASSERT_TRUE(relay.Start(RecordWhenLetGo));
  EXPECT_FALSE(relay.PostMessage(nullptr, 0));
  ASSERT_TRUE(relay.PostMessage(first, 0));
  ASSERT_TRUE(relay.PostMessage(second, 1));
  g_hold = false;
  // The end hands on what was queued and lets go of it.
  relay.Stop();
  EXPECT_EQ(Seen(), (std::vector<std::string>{TextFormOf(first, 0), TextFormOf(second, 1)}));
  EXPECT_FALSE(relay.PostMessage(first, 0));
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 1);
  first->Release();
  second->Release();
}

TEST_F(TextActionRelay, WhileTheThreadIsBehindThePosterWritesTheTextForms) {
  using TaviAPI_Namespace::CActCustomAction;
  g_hold = true;
  g_inSink = false;
  CTextActionRelay relay;
  ASSERT_TRUE(relay.Start(RecordWhenLetGo));
  std::vector<CActCustomAction*> actions;
  std::vector<std::string> expected;
  auto post = [&](int i) {
    auto* action = new CActCustomAction(i, Text(i).c_str());
    actions.push_back(action);
    ASSERT_TRUE(relay.PostMessage(action, i % 2));
    expected.push_back(TextFormOf(action, i % 2));
  };
  // The thread holds the first one in the sink; then kWriteHereFrom wait with
  // the relay's references, and those after them were written at their post.
  post(0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_inSink.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_TRUE(g_inSink.load());
  const int waiting = static_cast<int>(CTextActionRelay::kWriteHereFrom);
  for (int i = 1; i <= waiting + 40; ++i) post(i);
  for (int i = 0; i <= waiting + 40; ++i) {
    EXPECT_EQ(actions[i]->RefCount(), i <= waiting ? 2 : 1) << i;
  }
  g_hold = false;
  relay.Drain();
  EXPECT_EQ(Seen(), expected);
  for (CActCustomAction* action : actions) {
    EXPECT_EQ(action->RefCount(), 1);
    action->Release();
  }
}

}  // namespace
