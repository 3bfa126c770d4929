#include "base/thread_map.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/thread.h"

namespace {

// Serial numbers far above those that real threads of the test program take.
constexpr int32_t kSerial = 2000000000;

TEST(ThreadMapTest, RegisterAndUnregisterBySerialNumber) {
  CThreadMapList& map = CThreadMapList::Instance();
  ASSERT_TRUE(map.IsStarted());
  EXPECT_TRUE(map.Register("first", kSerial, 111, pthread_self()));
  EXPECT_FALSE(map.Register("second", kSerial, 222, pthread_self()));  // same serial number
  bool found = false;
  for (const auto& [serial, entry] : map.Snapshot()) {
    if (serial == kSerial) {
      found = true;
      EXPECT_EQ(entry.name, "first");
      EXPECT_EQ(entry.thread_id, 111);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(map.Unregister(kSerial));
  EXPECT_FALSE(map.Unregister(kSerial));
}

TEST(ThreadMapTest, WorksOnlyWhileStarted) {
  CThreadMapList& map = CThreadMapList::Instance();
  map.Startup();  // a second user
  ASSERT_TRUE(map.Register("kept", kSerial + 1, 1, pthread_self()));
  map.Shutdown();  // one user is left
  EXPECT_TRUE(map.IsStarted());
  EXPECT_TRUE(map.Unregister(kSerial + 1));
  ASSERT_TRUE(map.Register("dropped", kSerial + 2, 1, pthread_self()));
  map.Shutdown();  // the last user: the map is emptied and stops
  EXPECT_FALSE(map.IsStarted());
  EXPECT_FALSE(map.Register("late", kSerial + 3, 1, pthread_self()));
  EXPECT_FALSE(map.Unregister(kSerial + 2));
  map.Startup();
  EXPECT_TRUE(map.IsStarted());
  EXPECT_FALSE(map.Unregister(kSerial + 2));  // emptied at shut-down
}

class ParkedThread : public CThread {
 public:
  explicit ParkedThread(compat::Event& started) : CThread(true), m_started(started) {}
  const char* GetTypeName() const override { return "CParkedThread"; }

 protected:
  void Execute() override {
    m_started.Set();
    GetStopEvent().Wait(compat::kInfinite);
  }

 private:
  compat::Event& m_started;
};

TEST(ThreadMapTest, ListsRunningThreads) {
  compat::Event started(compat::EventReset::kManual);
  auto* thread = new ParkedThread(started);
  ASSERT_TRUE(thread->StartThread());
  ASSERT_TRUE(started.Wait(5000));

  std::string list = "before\r\n";
  CThreadMapList::Instance().OutputThreadList(list);
  char expected[128];
  snprintf(expected, sizeof expected, "%-35s   ID: %8d   SYSID: %8d\r\n", "CParkedThread", thread->GetSerialNumber(),
           thread->GetThreadId());
  EXPECT_EQ(list.rfind("before\r\n", 0), 0u);  // appended
  EXPECT_NE(list.find(expected), std::string::npos) << list;

  std::string times;
  CThreadMapList::Instance().OutputThreadTimeList(times);
  std::regex line("CParkedThread +" + std::to_string(thread->GetSerialNumber()) + "/ *" +
                  std::to_string(thread->GetThreadId()) +
                  " KT: \\d\\d:\\d\\d:\\d\\d:\\d{6}  UT: \\d\\d:\\d\\d:\\d\\d:\\d{6}\r\n");
  EXPECT_TRUE(std::regex_search(times, line)) << times;

  EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
  list.clear();
  CThreadMapList::Instance().OutputThreadList(list);
  EXPECT_EQ(list.find("CParkedThread"), std::string::npos) << list;
  thread->Release();
}

}  // namespace
