#include "base/thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "base/debug_out.h"
#include "base/thread_map.h"
#include "base/tests/test_support.h"
#include "compat/thread_name.h"

using test_support::DatagramListener;
using test_support::FdCapture;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::WaitUntil;

namespace {

// What a test thread did, kept outside the object so that it can be read after
// the object is gone.
struct Record {
  std::atomic<int> destroyed{0};
  std::atomic<int> terminated{0};  // OnTerminate calls
  std::string calls;               // written by the thread only
  std::string os_name;
  int32_t running_state = -1;
  std::atomic<int32_t> thread_id{0};
  compat::Event started{compat::EventReset::kManual};
  compat::Event release{compat::EventReset::kManual};  // lets an obstinate thread end
};

class TestThread : public CThread {
 public:
  enum class Mode { kWaitForStop, kIgnoreStop, kThrowInExecute, kThrowInExit };

  TestThread(Record& record, Mode mode, bool keep_extra_reference = false)
      : CThread(keep_extra_reference), m_record(record), m_mode(mode) {}

  const char* GetTypeName() const override { return "CTestThread"; }
  CThreadStateRef* m_state_seen = nullptr;

 protected:
  ~TestThread() override { m_record.destroyed.fetch_add(1); }

  void OnTerminate() override { m_record.terminated.fetch_add(1); }
  void Init() override { m_record.calls += "I"; }
  void Execute() override {
    m_record.calls += "E";
    m_record.os_name = compat::CurrentThreadName();
    m_record.thread_id = static_cast<int32_t>(syscall(SYS_gettid));
    if (m_state_seen != nullptr) m_record.running_state = m_state_seen->GetState();
    m_record.started.Set();
    switch (m_mode) {
      case Mode::kWaitForStop:
        GetStopEvent().Wait(compat::kInfinite);
        break;
      case Mode::kIgnoreStop:
        m_record.release.Wait(compat::kInfinite);
        break;
      case Mode::kThrowInExecute:
        throw std::runtime_error("broken");
      case Mode::kThrowInExit:
        break;
    }
  }
  void Exit() override {
    m_record.calls += "X";
    if (m_mode == Mode::kThrowInExit) throw 42;
  }

 private:
  Record& m_record;
  Mode m_mode;
};

TEST(ThreadTest, RunsInitExecuteExitAndStopsOnRequest) {
  Record record;
  auto* thread = new TestThread(record, TestThread::Mode::kWaitForStop, true);
  EXPECT_EQ(thread->GetThreadId(), -1);
  EXPECT_EQ(thread->GetName(), "CTestThread");
  ASSERT_TRUE(thread->StartThread());
  EXPECT_FALSE(thread->StartThread());  // started once only
  ASSERT_TRUE(record.started.Wait(5000));
  EXPECT_TRUE(thread->IsRunning());
  EXPECT_FALSE(thread->IsStopRequested());
  EXPECT_EQ(thread->GetThreadId(), record.thread_id.load());
  EXPECT_EQ(record.os_name, "CTestThread");

  EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
  EXPECT_TRUE(thread->IsStopRequested());
  EXPECT_TRUE(thread->GetEndedEvent().IsSet());
  EXPECT_EQ(record.terminated.load(), 1);
  EXPECT_EQ(record.calls, "IEX");
  EXPECT_FALSE(thread->IsRunning());
  EXPECT_EQ(record.destroyed.load(), 0);  // our extra reference keeps it
  thread->Release();
  EXPECT_EQ(record.destroyed.load(), 1);
}

TEST(ThreadTest, SerialNumbersCountUpAndThreadObjectsAreCounted) {
  Record a_record, b_record;
  int32_t live = CThread::LiveThreadCount();
  auto* a = new TestThread(a_record, TestThread::Mode::kWaitForStop);
  auto* b = new TestThread(b_record, TestThread::Mode::kWaitForStop);
  EXPECT_GT(a->GetSerialNumber(), 0);
  EXPECT_EQ(b->GetSerialNumber(), a->GetSerialNumber() + 1);
  EXPECT_EQ(CThread::LiveThreadCount(), live + 2);
  a->Release();
  b->Release();
  EXPECT_EQ(a_record.destroyed.load() + b_record.destroyed.load(), 2);
  EXPECT_EQ(CThread::LiveThreadCount(), live);
}

TEST(ThreadTest, StopOnTimeOutReturnsFalseAndTheThreadLivesOn) {
  Record record;
  auto* thread = new TestThread(record, TestThread::Mode::kIgnoreStop, true);
  ASSERT_TRUE(thread->StartThread());
  ASSERT_TRUE(record.started.Wait(5000));
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread->TerminateAndWaitForEnd(50));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50));
  EXPECT_TRUE(thread->IsStopRequested());
  EXPECT_TRUE(thread->IsRunning());
  EXPECT_FALSE(thread->GetEndedEvent().IsSet());
  record.release.Set();
  EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
  thread->Release();
  EXPECT_EQ(record.destroyed.load(), 1);
}

TEST(ThreadTest, StoppingAThreadThatNeverStartedReturnsAtOnce) {
  Record record;
  auto* thread = new TestThread(record, TestThread::Mode::kWaitForStop);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread->TerminateAndWaitForEnd(60000));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_TRUE(thread->IsStopRequested());
  EXPECT_TRUE(thread->GetStopEvent().IsSet());
  EXPECT_EQ(record.terminated.load(), 1);
  thread->Release();
  EXPECT_EQ(record.destroyed.load(), 1);
  EXPECT_EQ(record.calls, "");
}

// The owner's release of a thread made with the thread's own reference: one
// that never started goes with it (no end of the thread drops that one, and a
// start afterwards is refused); one that ran has dropped it at its end.
TEST(ThreadTest, TheOwnersReleaseOfAThreadThatNeverStartedDestroysIt) {
  Record never;
  auto* idle = new TestThread(never, TestThread::Mode::kWaitForStop, true);
  idle->AddRef();
  idle->ReleaseOwner();
  EXPECT_EQ(never.destroyed.load(), 0);
  EXPECT_FALSE(idle->StartThread(false, true));
  idle->Release();
  EXPECT_EQ(never.destroyed.load(), 1);

  Record ran;
  auto* worker = new TestThread(ran, TestThread::Mode::kWaitForStop, true);
  ASSERT_TRUE(worker->StartThread(false, true));
  ASSERT_TRUE(ran.started.Wait(5000));
  EXPECT_TRUE(worker->TerminateAndWaitForEnd(5000));
  worker->ReleaseOwner();
  EXPECT_TRUE(WaitUntil([&] { return ran.destroyed.load() == 1; }));
  EXPECT_EQ(ran.destroyed.load(), 1);
}

// The last reference of a running thread goes away: the object must live until
// its thread has ended, then be destroyed exactly once.
TEST(ThreadTest, LastReleaseOfARunningThreadDefersDestructionToItsEnd) {
  struct Case {
    bool keep_extra_reference;
    bool delete_when_ended;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    Record record;
    auto* thread = new TestThread(record, TestThread::Mode::kIgnoreStop, c.keep_extra_reference);
    ASSERT_TRUE(thread->StartThread(false, c.delete_when_ended));
    ASSERT_TRUE(record.started.Wait(5000));
    EXPECT_FALSE(thread->TerminateAndWaitForEnd(10));
    thread->Release();  // our last reference
    EXPECT_EQ(record.destroyed.load(), 0);
    record.release.Set();  // the thread may end now (and uses its object until then)
    EXPECT_TRUE(WaitUntil([&] { return record.destroyed.load() == 1; }));
    EXPECT_EQ(record.calls, "IEX");
  }
}

TEST(ThreadTest, SelfDeletingThreadIsDestroyedOnceWhileSomeoneWaitsForIt) {
  for (int round = 0; round < 50; ++round) {
    Record record;
    auto* thread = new TestThread(record, TestThread::Mode::kWaitForStop);
    ASSERT_TRUE(thread->StartThread(false, true));
    ASSERT_TRUE(record.started.Wait(5000));
    EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));  // the object is not ours afterwards
    EXPECT_TRUE(WaitUntil([&] { return record.destroyed.load() == 1; }));
    EXPECT_EQ(record.destroyed.load(), 1);
  }
}

TEST(ThreadTest, SharedStateFollowsTheThreadAndOutlivesIt) {
  int32_t live_states = CThreadStateRef::LiveCount();
  {
    CThreadState state;
    EXPECT_EQ(state->GetState(), THREAD_STATE_NOT_YET_STARTED);
    Record record;
    auto* thread = new TestThread(record, TestThread::Mode::kWaitForStop, true);
    thread->m_state_seen = state.Get();
    thread->AttachState(state);
    ASSERT_TRUE(thread->StartThread());
    ASSERT_TRUE(record.started.Wait(5000));
    EXPECT_EQ(record.running_state, THREAD_STATE_RUNNING);
    thread->Terminate();
    EXPECT_TRUE(state->GetStopEvent().IsSet());
    EXPECT_TRUE(state->GetEndedEvent().Wait(5000));
    EXPECT_EQ(state->GetState(), THREAD_STATE_TERMINATED);
    thread->Release();  // the thread has dropped its own reference by now
    EXPECT_EQ(record.destroyed.load(), 1);
    EXPECT_EQ(CThreadStateRef::LiveCount(), live_states + 1);  // ours is still held
  }
  // The ending thread lets go of its own reference last.
  EXPECT_TRUE(WaitUntil([&] { return CThreadStateRef::LiveCount() == live_states; }));
}

TEST(ThreadTest, StateTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "NOT_YET_STARTED"}, {1, "START_PENDING"},   {2, "RUNNING"},         {3, "TERMINATE_PENDING"},
      {4, "TERMINATED"},      {5, "UNDEFINED STATE"}, {-1, "UNDEFINED STATE"},
  };
  for (const auto& [state, text] : cases) EXPECT_STREQ(CThreadStateRef::StateText(state), text);
}

// Exceptions from the thread's work are logged to the event log (and its copy on
// the debugger); the thread still leaves the map and ends.
class ThreadExceptionTest : public ::testing::Test {
 protected:
  ThreadExceptionTest() : m_env("HALCYRA_SYSLOG_SOCKET", m_dir.File("syslog")), m_syslog(m_dir.File("syslog")) {}

  TempDir m_dir;
  ScopedEnv m_env;
  DatagramListener m_syslog;
};

TEST_F(ThreadExceptionTest, ExceptionInTheWorkIsLoggedAndTheThreadEndsCleanly) {
  struct Case {
    TestThread::Mode mode;
    bool with_state;
    const char* text;
    int32_t final_state;
  };
  const Case cases[] = {
      {TestThread::Mode::kThrowInExecute, false, "Exception in PreExecute in Thread CTestThread of Type: CTestThread",
       -1},
      {TestThread::Mode::kThrowInExecute, true, "Exception in PreExecute in Thread CTestThread of Type: CTestThread",
       THREAD_STATE_TERMINATED},
      {TestThread::Mode::kThrowInExit, true, "Exception in PreExecute.Exit in Thread CTestThread of Type: CTestThread",
       THREAD_STATE_TERMINATED},
      {TestThread::Mode::kThrowInExit, false,
       "Exception in PreExecute.Exit.NoState in Thread CTestThread of Type: CTestThread", -1},
  };
  ASSERT_TRUE(m_syslog.valid());
  for (const Case& c : cases) {
    Record record;
    CThreadState state;
    auto* thread = new TestThread(record, c.mode, true);
    if (c.with_state) thread->AttachState(state);
    int32_t serial = thread->GetSerialNumber();
    std::string err;
    {
      FdCapture capture(STDERR_FILENO);
      ASSERT_TRUE(thread->StartThread());
      EXPECT_TRUE(thread->GetEndedEvent().Wait(5000));
      err = capture.Finish();
    }
    EXPECT_EQ(err, std::string(c.text) + " \n");
    auto line = m_syslog.Receive(5000);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("<27>", 0), 0u) << *line;
    EXPECT_NE(line->find(c.text), std::string::npos) << *line;
    EXPECT_EQ(record.calls, "IEX");  // Exit runs after a failed Execute
    for (const auto& entry : CThreadMapList::Instance().Snapshot()) EXPECT_NE(entry.first, serial);
    if (c.with_state) {
      EXPECT_TRUE(state->GetEndedEvent().Wait(5000));
      EXPECT_EQ(state->GetState(), c.final_state);
    }
    EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
    thread->Release();
    EXPECT_EQ(record.destroyed.load(), 1);
  }
}

// Exceptions that escape the thread procedure's own steps.
class EscapingThread : public CThread {
 public:
  enum class Where { kReport, kEnd };
  EscapingThread(Where where, std::atomic<int>& destroyed) : CThread(true), m_where(where), m_destroyed(destroyed) {}
  std::string GetName() const override { return "CEscaping"; }
  const char* GetTypeName() const override {
    // Throws while the failure of Execute is being reported.
    if (m_where == Where::kReport && m_executed) throw std::runtime_error("no type");
    return "CEscapingThread";
  }

 protected:
  ~EscapingThread() override { m_destroyed.fetch_add(1); }
  void Execute() override {
    m_executed = true;
    if (m_where == Where::kReport) throw std::runtime_error("work failed");
  }
  int EndThread(int result) override {
    bool fail = m_where == Where::kEnd;
    int r = CThread::EndThread(result);  // the object is not to be touched after this
    if (fail) throw std::runtime_error("end failed");
    return r;
  }

 private:
  Where m_where;
  std::atomic<bool> m_executed{false};
  std::atomic<int>& m_destroyed;
};

TEST(ThreadEscapeTest, EscapingExceptionsAreLoggedWithTheThreadName) {
  DebugOutLevelMask = 0xFF;
  SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, DEBUGOUT_DEST_DEBUGGER);
  struct Case {
    EscapingThread::Where where;
    const char* text;
  };
  for (Case c : {Case{EscapingThread::Where::kReport, "### ERROR: UNHANDLED THREAD_EXCEPTION IN THREAD CEscaping\n"},
                 Case{EscapingThread::Where::kEnd, "### ERROR: UNHANDLED THREAD_END_EXCEPTION IN THREAD CEscaping\n"}}) {
    std::atomic<int> destroyed{0};
    auto* thread = new EscapingThread(c.where, destroyed);
    int32_t serial = thread->GetSerialNumber();
    FdCapture capture(STDERR_FILENO);
    ASSERT_TRUE(thread->StartThread());
    EXPECT_TRUE(thread->GetEndedEvent().Wait(5000));
    EXPECT_TRUE(WaitUntil([&] { return capture.Peek().find(c.text) != std::string::npos; }));
    std::string err = capture.Finish();
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
    for (const auto& entry : CThreadMapList::Instance().Snapshot()) EXPECT_NE(entry.first, serial);
    thread->Release();
    EXPECT_EQ(destroyed.load(), 1);
  }
  DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
  SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
}

}  // namespace
