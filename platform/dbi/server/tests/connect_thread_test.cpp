/*
 * Drives the connect thread of a test server through its idle, running, finished and stopped
 * states. Apart from the percent test, each test installs a body lambda before it starts a
 * connect. Most bodies set some progress and then block until they are released or asked to stop,
 * which lets a test look at a running connect without sleeping. The results and progress are then
 * read back through GetConnectResult, Connect or the progress callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/debug_out.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/server/tests/test_server.h"

namespace {

using Zantor::ReferencePointer;

// Sets the progress to 3 of 4, reports that, and ends with `result` when
// released, or without storing one when asked to stop.
void ThreeOfFourThenResult(TestConnectThread& thread, int32_t result) {
  thread.SetProgressMax(4);
  thread.SetProgressPosition(3);
  // Signalled after both progress calls, so a test that has waited for it can count on reading 75
  // percent.
  thread.reached.Set();
  if (thread.WaitReleaseOrStop()) thread.SetResult(result);
}

TEST(ConnectThread, ProgressPercent) {
  ReferencePointer<TestConnectThread> thread(new TestConnectThread);
  EXPECT_EQ(thread->GetProgressPercent(), 0.0);
  thread->SetProgressMax(4);
  thread->SetProgressPosition(3);
  EXPECT_EQ(thread->GetProgressPercent(), 75.0);
  // A position past the maximum is capped: 10 of 4 reads as 100 percent, not 250.
  thread->SetProgressPosition(10);
  EXPECT_EQ(thread->GetProgressPercent(), 100.0);
  thread->SetProgressMax(uint64_t(1) << 63);  // unsigned comparison: position 0 of a huge maximum
  thread->SetProgressPosition((uint64_t(1) << 63) + 1);
  EXPECT_EQ(thread->GetProgressPercent(), 100.0);
  // A maximum of 0 gives 0 percent whatever the position, so there is no division by zero.
  thread->SetProgressMax(0);
  thread->SetProgressPosition(3);
  EXPECT_EQ(thread->GetProgressPercent(), 0.0);
  thread->SetProgressMax(8);
  thread->SetProgressComplete();
  EXPECT_EQ(thread->GetProgressPercent(), 100.0);
}

TEST(ConnectThread, ResultIdleRunningThenTheBodys) {
  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) { ThreeOfFourThenResult(thread, 0); };
  // With a timeout of 0 the call only polls: 0x7FFFFFFF means no connect has been started,
  // 0x7FFFFFFE below means one is running.
  EXPECT_EQ(server->GetConnectResult(0, nullptr), 0x7FFFFFFF);
  const int fd = server->ConnectAsync();
  EXPECT_GE(fd, 0);
  ASSERT_TRUE(server->thread->reached.Wait(30000));
  double progress = -1;
  EXPECT_EQ(server->GetConnectResult(0, &progress), 0x7FFFFFFE);
  EXPECT_EQ(progress, 75.0);
  server->thread->release.Set();
  EXPECT_EQ(server->GetConnectResult(-1, &progress), 0);
  // The test has not called Disconnect yet, so this single entry with timeout -1 comes from the
  // connect itself.
  EXPECT_EQ(server->Disconnects(), std::vector<int32_t>{-1});
  server->Disconnect(-1);  // stop after the end: idle again, progress 0 of 0
  EXPECT_EQ(server->GetConnectResult(0, &progress), 0x7FFFFFFF);
  EXPECT_EQ(progress, 0.0);
}

// Shared by the progress callback and the test. The lock guards the two vectors during the
// connect; the test reads them without it once Connect has returned.
struct Calls {
  std::mutex lock;
  std::vector<uint32_t> positions;
  std::vector<uint32_t> totals;
  TestServer* server = nullptr;
  std::function<bool(Calls&, uint32_t)> answer;
};

bool Progress(void* context, uint32_t position, uint32_t total) {
  auto& calls = *static_cast<Calls*>(context);
  {
    std::lock_guard<std::mutex> guard(calls.lock);
    calls.positions.push_back(position);
    calls.totals.push_back(total);
  }
  // Called after the guard's block has ended, so an answer may take the same lock without a
  // deadlock.
  return calls.answer(calls, position);
}

TEST(ConnectThread, CallbackSeesTheFraction) {
  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) {
    thread.SetProgressMax(2);
    thread.SetProgressPosition(1);
    if (thread.WaitReleaseOrStop()) thread.SetResult(0);
  };
  Calls calls;
  calls.server = server.Get();
  calls.answer = [](Calls& c, uint32_t position) {
    // Position 1 of 2 arrives scaled to 500000000 of 1000000000. The body is released only on that
    // value, so the connect cannot end before the callback has seen it.
    if (position == 500000000) c.server->thread->release.Set();
    return true;
  };
  EXPECT_EQ(server->Connect(&Progress, &calls), 0);
  EXPECT_NE(std::find(calls.positions.begin(), calls.positions.end(), 500000000u), calls.positions.end());
  // The half is also the last report: a successful end does not add a call with the full total.
  EXPECT_EQ(calls.positions.back(), 500000000u);
  for (uint32_t total : calls.totals) EXPECT_EQ(total, 1000000000u);
  EXPECT_EQ(server->thread->aborts, 0);
}

TEST(ConnectThread, FalseFromTheCallbackCancels) {
  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) { ThreeOfFourThenResult(thread, 0); };
  Calls calls;
  calls.answer = [](Calls&, uint32_t) { return false; };
  // Nothing releases this body, so it can end only through the stop request. It stores no result
  // in that case, and Connect returns 100.
  EXPECT_EQ(server->Connect(&Progress, &calls), 100);
  EXPECT_GE(server->thread->aborts, 1);  // each false answer asks again
}

TEST(ConnectThread, ThrowingCallbackIsLoggedAndTheConnectCompletes) {
  Zantor::DebugOutStreamer::SetInstance(new Zantor::DebugOutStreamer);
  Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
  streamer->SetOutputTypes(Zantor::kOutputDebugWindow, Zantor::DebugOutStreamer::kSetTypes);
  // Keeps what is written to standard error during the connect out of the test output; the check
  // below reads the streamer's history instead.
  testing::internal::CaptureStderr();

  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) { ThreeOfFourThenResult(thread, 0); };
  Calls calls;
  calls.server = server.Get();
  calls.answer = [](Calls& c, uint32_t) -> bool {
    // Released before the throw, because an exception does not cancel the connect: the body must
    // be able to run to its end and store 0.
    c.server->thread->release.Set();
    throw std::runtime_error("callback failed");
  };
  EXPECT_EQ(server->Connect(&Progress, &calls), 0);
  testing::internal::GetCapturedStderr();

  bool found = false;
  for (const auto& entry : streamer->History().Entries()) {
    if (entry.text.find(u"CallConnectProgress: (...) exception occurred.") == std::u16string::npos) continue;
    found = true;
    EXPECT_EQ(entry.source, u"PlxDBI");
    EXPECT_EQ(entry.level, Zantor::kDebugOutError);
  }
  EXPECT_TRUE(found);
  // The instance is shared by the whole process, so it is taken out again once the history has
  // been read.
  Zantor::DebugOutStreamer::SetInstance(nullptr);
}

TEST(ConnectThread, ConnectDuringARunWaitsForIt) {
  ReferencePointer<TestServer> server(new TestServer);
  std::mutex lock;
  std::vector<std::string> order;
  std::atomic<int> runs{0};
  server->thread->body = [&](TestConnectThread& thread) {
    const int run = ++runs;
    {
      std::lock_guard<std::mutex> guard(lock);
      order.push_back("start " + std::to_string(run));
    }
    // The first run is not released by the test. It ends because the second connect asks it to
    // stop, so it stores no 0, and Connect returns the 7 of run 2.
    if (run == 1) ThreeOfFourThenResult(thread, 0);
    if (run == 2) thread.SetResult(7);
    std::lock_guard<std::mutex> guard(lock);
    order.push_back("end " + std::to_string(run));
  };
  server->ConnectAsync();
  ASSERT_TRUE(server->thread->reached.Wait(30000));
  EXPECT_EQ(server->Connect(nullptr, nullptr), 7);
  // "end 1" ahead of "start 2" proves that the two runs do not overlap.
  EXPECT_EQ(order, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST(ConnectThread, StopTimeOutKeepsResultAndProgress) {
  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) {
    thread.SetProgressMax(4);
    thread.SetProgressPosition(3);
    thread.reached.Set();
    thread.release.Wait(compat::kInfinite);  // deaf to stop requests
  };
  server->ConnectAsync();
  ASSERT_TRUE(server->thread->reached.Wait(30000));
  // The body ignores the request, so this call gives up after its timeout while the thread is
  // still running.
  server->thread->Stop(20);
  double progress = -1;
  EXPECT_EQ(server->GetConnectResult(0, &progress), 100);  // the stop request's result, not idle
  EXPECT_EQ(progress, 75.0);
  server->thread->release.Set();
  // Now the thread can end, and the unlimited wait sees it end. Only after that do the result and
  // the progress go back to idle and 0.
  server->thread->Stop(-1);
  EXPECT_EQ(server->GetConnectResult(0, &progress), 0x7FFFFFFF);
  EXPECT_EQ(progress, 0.0);
}

TEST(ConnectThread, StopOnTheThreadItselfReturnsAtOnce) {
  ReferencePointer<TestServer> server(new TestServer);
  server->thread->body = [](TestConnectThread& thread) {
    // An unlimited wait for the thread's own end could not finish on that thread. The call returns
    // instead, and the 5 stored afterwards is reported rather than the 100 of a stop request.
    thread.Stop(-1);
    thread.SetResult(5);
  };
  server->ConnectAsync();
  EXPECT_EQ(server->GetConnectResult(-1, nullptr), 5);
}

}  // namespace
