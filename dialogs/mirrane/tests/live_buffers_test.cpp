// The set of live message buffers: a handle is refused once its buffer is
// gone, also while other threads use and destroy buffers.
#include "dialogs/mirrane/live_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::LiveBuffers;

TEST(LiveBuffers, AHandleLivesFromAddToDestroy) {
  LiveBuffers live;
  void* handle = live.Add(std::make_unique<CInternalDlgsMessageBuffer>());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(live.With(handle, -1, [](CInternalDlgsMessageBuffer& b) { return static_cast<int>(b.Bytes().size()); }),
            0);
  EXPECT_TRUE(live.Destroy(handle));
  EXPECT_FALSE(live.Destroy(handle));
  bool ran = false;
  EXPECT_EQ(live.With(handle, -1, [&](CInternalDlgsMessageBuffer&) { return ran = true, 0; }), -1);
  EXPECT_FALSE(ran);
  int other = 0;
  EXPECT_FALSE(live.Destroy(&other));
  EXPECT_EQ(live.Count(), 0u);
}

// Threads race to destroy the same buffers while others write to them: each
// buffer is destroyed exactly once, and a write lands only on a live buffer.
TEST(LiveBuffers, RacingDestroysSucceedOncePerBuffer) {
  constexpr int kBuffers = 200;
  constexpr int kThreads = 4;
  LiveBuffers live;
  std::vector<void*> handles;
  for (int i = 0; i < kBuffers; ++i) handles.push_back(live.Add(std::make_unique<CInternalDlgsMessageBuffer>()));
  std::atomic<int> destroyed{0};
  std::latch start(2 * kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (void* handle : handles) destroyed += live.Destroy(handle) ? 1 : 0;
    });
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int round = 0; round < 3; ++round) {
        for (void* handle : handles) {
          live.With(handle, false, [](CInternalDlgsMessageBuffer& b) {
            b.WriteInt32(1);
            return b.Valid();
          });
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(destroyed.load(), kBuffers);
  EXPECT_EQ(live.Count(), 0u);
}

}  // namespace
