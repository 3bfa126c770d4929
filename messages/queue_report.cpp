#include "messages/queue_report.h"

#include <pthread.h>

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_out.h"
#include "base/debug_out_batch.h"
#include "base/event_report.h"
#include "base/format_string.h"
#include "compat/thread_end.h"
#include "compat/thread_name.h"

namespace {

constexpr size_t kDefaultLimit = 4096;
// While lines flow, the thread collects them for this long instead of being
// woken per line; idle, it sleeps until a caller wakes it.
constexpr std::chrono::milliseconds kGather{2};

void WriteLine(EQueueLine kind, const char* name, int32_t number, int64_t total) {
  char text[1024];
  switch (kind) {
    case EQueueLine::kOver:
      FormatString(text, sizeof text, "queue '%s' is over %d\n", name, number);
      DebugOutWarning("%s", text);
      ReportProcessEvent(DEBUGOUT_EVENT_WARNING, text);
      break;
    case EQueueLine::kBelow:
      FormatString(text, sizeof text, "queue '%s' is below %d\n", name, number);
      DebugOutWarning("%s", text);
      ReportProcessEvent(DEBUGOUT_EVENT_INFORMATION, text);
      break;
    case EQueueLine::kTrashed:
      FormatString(text, sizeof text, "queue '%s' is above 5000, ALL MESSAGES THERE ARE TRASHED!\n", name);
      DebugOutError("%s", text);
      ReportProcessEvent(DEBUGOUT_EVENT_ERROR, text);
      DebugOutError("queue '%s': %d messages trashed, %" PRId64 " since start\n", name, number, total);
      break;
  }
}

struct Line {
  EQueueLine kind = EQueueLine::kOver;
  int32_t number = 0;
  int64_t total = 0;
  std::string name;
};

// Lines in call order. The names keep their room from one batch to the next:
// a steady stream of lines allocates nothing.
struct Batch {
  std::vector<Line> lines;
  size_t used = 0;

  void Append(EQueueLine kind, const char* name, int32_t number, int64_t total) {
    if (used == lines.size()) lines.emplace_back();
    Line& line = lines[used++];
    line.kind = kind;
    line.number = number;
    line.total = total;
    line.name.assign(name);
  }
  void Write() const {
    for (size_t i = 0; i < used; ++i) WriteLine(lines[i].kind, lines[i].name.c_str(), lines[i].number, lines[i].total);
  }
};

// Set while this thread writes lines: a line that a destination reports meanwhile
// is written at once rather than into the batch being written.
thread_local bool t_writing = false;

class CQueueReports {
 public:
  static CQueueReports& Get() {
    // Never destroyed: lines from late static destructors still find it.
    static CQueueReports* reports = [] {
      auto* made = new CQueueReports;
      pthread_atfork(&Prepare, &Parent, &Child);
      return made;
    }();
    return *reports;
  }

  void Queue(EQueueLine kind, const char* name, int32_t number, int64_t total) {
    if (!t_writing) {
      std::unique_lock guard(m_queueLock);
      if (m_thread != nullptr && !m_stopping && m_queue.used < m_limit) {
        m_queue.Append(kind, name, number, total);
        bool wake = false;
        if (m_sleeping) {
          m_sleeping = false;
          wake = true;
        } else if (!m_nudged && m_queue.used >= m_limit / 2) {
          m_nudged = true;
          wake = true;
        }
        guard.unlock();
        if (wake) m_wake.notify_one();
        return;
      }
    }
    // No thread, or the queue is full: what is queued goes first.
    WriteQueued(kind, name, number, total);
  }

  void Start() {
    std::lock_guard guard(m_queueLock);
    if (m_thread != nullptr) return;
    m_stopping = false;
    try {
      m_thread = new std::thread([this] { Run(); });
    } catch (...) {
      m_thread = nullptr;
      return;
    }
    if (!m_atExit) {
      m_atExit = true;
      std::atexit([] { Get().Stop(); });
    }
  }

  void Stop() {
    std::thread* thread = nullptr;
    {
      std::lock_guard guard(m_queueLock);
      m_stopping = true;
      thread = std::exchange(m_thread, nullptr);
    }
    m_wake.notify_one();
    compat::EndThread(thread);
    Flush();
  }

  void Flush() {
    if (!t_writing) WriteQueued();
  }

  void SetLimit(int32_t lines) {
    std::lock_guard guard(m_queueLock);
    m_limit = lines > 0 ? static_cast<size_t>(lines) : kDefaultLimit;
  }

 private:
  // Takes what is queued and writes it, then the given line (if any), under
  // the write lock: lines taken earlier are written before those taken later.
  void WriteQueued(EQueueLine kind = EQueueLine::kOver, const char* name = nullptr, int32_t number = 0,
                   int64_t total = 0) {
    if (t_writing) {
      if (name != nullptr) WriteLine(kind, name, number, total);
      return;
    }
    std::lock_guard writing(m_writeLock);
    {
      std::lock_guard guard(m_queueLock);
      std::swap(m_queue, m_writing);
    }
    t_writing = true;
    {
      // The batch's console lines go out in one write.
      CDebugOutBatch batch;
      m_writing.Write();
      if (name != nullptr) WriteLine(kind, name, number, total);
    }
    t_writing = false;
    m_writing.used = 0;
  }

  void Run() {
    compat::SetCurrentThreadName("QueueReports");
    std::unique_lock guard(m_queueLock);
    for (;;) {
      if (m_queue.used == 0) {
        if (m_stopping) return;
        m_sleeping = true;
        m_wake.wait(guard, [this] { return m_queue.used != 0 || m_stopping; });
        m_sleeping = false;
        continue;
      }
      guard.unlock();
      WriteQueued();
      guard.lock();
      // More lines are likely on their way: gather them rather than be woken for each.
      if (!m_stopping) m_wake.wait_for(guard, kGather, [this] { return m_nudged || m_stopping; });
      m_nudged = false;
    }
  }

  // A fork waits until no batch is being written; the child writes by itself
  // (the parent writes what was queued).
  static void Prepare() {
    CQueueReports& reports = Get();
    reports.m_writeLock.lock();
    reports.m_queueLock.lock();
  }
  static void Parent() {
    CQueueReports& reports = Get();
    reports.m_queueLock.unlock();
    reports.m_writeLock.unlock();
  }
  static void Child() {
    CQueueReports& reports = Get();
    reports.m_queue.used = 0;
    // The thread does not exist here; its object is left alone.
    reports.m_thread = nullptr;
    reports.m_sleeping = false;
    reports.m_nudged = false;
    reports.m_queueLock.unlock();
    reports.m_writeLock.unlock();
  }

  std::mutex m_writeLock;  // held while a batch is taken and written: keeps the order
  Batch m_writing;         // under m_writeLock
  std::mutex m_queueLock;  // callers queue under it; never held during a write
  std::condition_variable m_wake;
  Batch m_queue;
  size_t m_limit = kDefaultLimit;
  std::thread* m_thread = nullptr;
  bool m_sleeping = false;  // the thread waits for a caller's wake-up
  bool m_nudged = false;    // a caller woke the gathering thread: the queue is half full
  bool m_stopping = false;
  bool m_atExit = false;
};

}  // namespace

void QueueLine(EQueueLine kind, const char* name, int32_t number, int64_t total) {
  CQueueReports::Get().Queue(kind, name != nullptr ? name : "", number, total);
}

void StartQueueReports() { CQueueReports::Get().Start(); }

void StopQueueReports() { CQueueReports::Get().Stop(); }

void FlushQueueReports() { CQueueReports::Get().Flush(); }

void SetQueueReportLimit(int32_t lines) { CQueueReports::Get().SetLimit(lines); }
