// A session's prepare stamps and its cooperative aborts: an abort requested
// before a fetch, and a close from another thread during a waiting fetch,
// with the pauses taken by a clock that notes them instead of sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "compat/clock.h"
#include "framework/base/system_time.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

constexpr const char* kEvents =
    "EventID:INT64:key\tLevel:INT32\n"
    "1\t3\n"
    "2\t7\n"
    "3\t5\n";

// Notes every pause; on the pause numbered `hold_at` (from 1) it lets the
// test go on and waits until the test releases it.
class HoldingClock final : public compat::Clock {
 public:
  uint64_t TickCount64() override { return real_.TickCount64(); }
  std::chrono::system_clock::time_point Now() override { return real_.Now(); }
  void Sleep(uint32_t ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    pauses_.push_back(ms);
    if (pauses_.size() != hold_at_) return;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }

  void HoldAt(size_t pause) { hold_at_ = pause; }
  // False when the pause was not reached within the time.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  void Release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<uint32_t> Pauses() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
  }

 private:
  compat::SystemClock real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> pauses_;
  size_t hold_at_ = 0;
  bool held_ = false;
  bool released_ = false;
};

class SessionAbortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events_ = AddTsvTable(catalog_.Tables(), "Events", kEvents);
    compat::SetClock(&clock_);
  }
  void TearDown() override { compat::SetClock(nullptr); }

  ReferencePointer<CSQLSession> Open(const char* text) {
    ReferencePointer<CSQLSession> session;
    TSqlError error;
    EXPECT_TRUE(catalog_.OpenSession(text, session, error)) << error.text;
    return session;
  }

  HoldingClock clock_;
  CSQLCatalog catalog_{nullptr};
  CMemoryTable* events_ = nullptr;
};

TEST_F(SessionAbortTest, PrepareStampsTheFileTimeAndTheNextSerial) {
  ReferencePointer<CSQLSession> first = Open("SELECT EventID FROM Events");
  ReferencePointer<CSQLSession> second = Open("SELECT EventID FROM Events");
  EXPECT_EQ(second->Serial, first->Serial + 1);
  compat::ManualClock manual(0, std::chrono::system_clock::time_point(std::chrono::seconds(1797455954)));
  compat::SetClock(&manual);
  CResultColumns columns = nullptr;
  TSqlError error;
  ASSERT_TRUE(second->Prepare("SELECT Level FROM Events", columns, error));
  compat::SetClock(&clock_);
  // 2026-12-16 21:19:14 UTC in 100-ns units since 1601, low word.
  EXPECT_EQ(second->TimeStamp, static_cast<uint32_t>((1797455954ull + 11644473600ull) * 10000000ull));
  EXPECT_EQ(second->Serial, first->Serial + 2);
  EXPECT_EQ(second->Position, kBeforeFirst);
  ASSERT_NE(columns, nullptr);
  EXPECT_STREQ(columns[0]->FieldName, "LEVEL");
}

TEST_F(SessionAbortTest, AnAbortRequestedBeforeAFetchReturnsAtOnceWithoutRows) {
  for (const int32_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    ReferencePointer<CSQLSession> session = Open("SELECT EventID FROM Events WHERE Level > 4");
    CTestAbortHandler abort;
    abort.SetAbortLevel(0);
    events_->Reads = {};
    int32_t count = 2;
    int64_t position = 0;
    CResultColumns columns = nullptr;
    TSqlError error;
    TSQLBookmark bookmark;
    EXPECT_TRUE(session->Fetch(mode, count, position, columns, &abort, error, bookmark));
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(position, mode == 3 ? kBeforeFirst : kAfterLast);
    EXPECT_EQ(error.error_class, kErrNoErr);
    EXPECT_EQ(events_->Reads.moves, 0);
    EXPECT_EQ(bookmark.position, position);
    EXPECT_TRUE(clock_.Pauses().empty());
  }
}

TEST_F(SessionAbortTest, CloseFromAnotherThreadEndsAWaitingFetchAtItsNextAbortTest) {
  ReferencePointer<CSQLSession> session = Open("SELECT EventID FROM Events WHERE Level > 10");
  const uint32_t handle = session->Handle;
  CTestAbortHandler abort;
  // The first 100 ms step of the 320 ms pause (10, 20, 40, 80, 60 + 100, 20 + 100).
  clock_.HoldAt(8);
  bool closed = false;
  std::thread closer([&] {
    if (!clock_.WaitUntilHeld()) {
      clock_.Release();
      return;
    }
    closed = catalog_.CloseSession(handle);
    clock_.Release();
  });
  int32_t count = 0;
  int64_t position = 0;
  CResultColumns columns = nullptr;
  TSqlError error;
  TSQLBookmark bookmark;
  const bool fetched = session->Fetch(CSQLSession::kFetchWaitLast, count, position, columns, &abort, error, bookmark);
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(fetched);
  EXPECT_EQ(columns, nullptr);
  EXPECT_EQ(position, kBeforeFirst);
  EXPECT_EQ(abort.Requested(), CSQLSession::kCloseLevel);
  // The abort test after the held step ends the pause and the fetch.
  EXPECT_EQ(clock_.Pauses(), (std::vector<uint32_t>{10, 20, 40, 80, 60, 100, 20, 100}));
  EXPECT_EQ(session->ReferenceCount(), 1);
  EXPECT_EQ(catalog_.SessionCount(), 0u);
}

}  // namespace
}  // namespace Zantor::Sql
