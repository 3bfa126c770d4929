#include "server/sender_pool.h"

#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "base/debug_out.h"
#include "base/release_batch.h"
#include "base/thread.h"
#include "compat/event.h"
#include "messages/message_queue.h"
#include "server/server_options.h"

namespace {

constexpr int kEventsPerWait = 64;

}  // namespace

class CSenderThread;

namespace {

// A sender thread's kick: an eventfd written only by the kick that finds it
// clear. Unlike compat::Event it takes no lock, so the woken thread never
// waits for the kicking one to come back from its write.
class CKick {
 public:
  CKick() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  CKick(const CKick&) = delete;
  CKick& operator=(const CKick&) = delete;
  ~CKick() {
    // A kick still writing keeps the descriptor until it is done.
    while (m_writing.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    if (m_fd >= 0) close(m_fd);
  }

  int fd() const { return m_fd; }

  // Any thread; what the kick is for is in place before it.
  void Set() {
    m_writing.fetch_add(1, std::memory_order_acq_rel);
    if (!m_set.exchange(true, std::memory_order_acq_rel)) {
      const uint64_t one = 1;
      while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    m_writing.fetch_sub(1, std::memory_order_acq_rel);
  }

  // The thread, after its wait saw the descriptor readable and before it looks
  // at what kicks bring: a kick that came meanwhile is seen then, or writes again.
  void Reset() {
    uint64_t count;
    while (read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    m_set.exchange(false, std::memory_order_acq_rel);
  }

 private:
  int m_fd;
  std::atomic<bool> m_set{false};
  std::atomic<int> m_writing{0};
};

// The sender threads that the thread's wake deferral is to kick at its flush.
thread_local std::vector<CSenderThread*> t_toKick;
// A sender thread that was awake at a wake under the deferral: it can pass the
// kicks on instead of the flushing thread.
thread_local CSenderThread* t_awake = nullptr;

}  // namespace

// One sender thread: its epoll set (the stop event, the kick and the watched
// sockets), the tasks woken for it, its tasks' deadlines.
class CSenderThread final : public CThread {
 public:
  explicit CSenderThread(int32_t number) : CThread(true), m_number(number) {}

  const char* GetTypeName() const override { return "CSenderThread"; }
  std::string GetName() const override { return "Sender " + std::to_string(m_number); }

  bool Open() {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return false;
    epoll_event kick{};
    kick.events = EPOLLIN;
    kick.data.ptr = &m_kick;
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.ptr = &GetStopEvent();
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_kick.fd(), &kick) == 0 &&
           epoll_ctl(m_epoll, EPOLL_CTL_ADD, GetStopEvent().fd(), &stop) == 0;
  }

  // Any thread.
  void Adopt(CSenderTask& task) {
    task.m_sender.store(this);
    task.TaskAddRef();
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      m_tasks.push_back(&task);
    }
    task.Wake();
  }

  // No lost wake-up: m_ready, m_relay and m_sleeping change only under
  // m_readyLock. A thread announces its sleep (SleepTimeout) only after it
  // found both lists empty under the lock, and it looks at them again after
  // every wait. So a push (or a relay) that finds the thread not sleeping
  // comes before that look, and the thread finds it there; one that finds it
  // sleeping kicks it.
  void Push(CSenderTask& task) {
    bool kick = false;
    bool awake = false;
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      awake = !m_sleeping;
      kick = m_ready.empty() && m_sleeping;
      m_ready.push_back(&task);
    }
    if (!kick) {
      // Awake: it may kick the others at the flush.
      if (awake && CWakeDeferral::DeferCall(&KickDeferred, nullptr)) t_awake = this;
      return;
    }
    m_kicks.fetch_add(1, std::memory_order_relaxed);
    if (!CWakeDeferral::DeferCall(&KickDeferred, nullptr)) {
      m_kick.Set();
    } else if (std::find(t_toKick.begin(), t_toKick.end(), this) == t_toKick.end()) {
      t_toKick.push_back(this);
    }
  }

  // At a wake deferral's flush: a sender thread that is still awake kicks the
  // sleeping ones before it sleeps itself, so that the flushing thread writes
  // no kick; else the first sender thread to kick is kicked and kicks the
  // others, so that the flushing thread wakes one thread at most.
  static void KickDeferred(void*) {
    CSenderThread* const awake = std::exchange(t_awake, nullptr);
    if (t_toKick.empty()) return;
    if (awake != nullptr) {
      std::lock_guard<std::mutex> lock(awake->m_readyLock);
      if (!awake->m_sleeping) {
        awake->m_relay.insert(awake->m_relay.end(), t_toKick.begin(), t_toKick.end());
        awake->m_passedOn.fetch_add(t_toKick.size(), std::memory_order_relaxed);
        t_toKick.clear();
        return;
      }
    }
    CSenderThread* first = t_toKick.front();
    if (t_toKick.size() > 1) {
      std::lock_guard<std::mutex> lock(first->m_readyLock);
      first->m_relay.insert(first->m_relay.end(), t_toKick.begin() + 1, t_toKick.end());
    }
    t_toKick.clear();
    first->m_kick.Set();
  }

  // On the thread.
  void Watch(CSenderTask& task, int fd, uint32_t events) {
    if (task.m_fd >= 0 && (fd != task.m_fd || events == 0)) {
      epoll_ctl(m_epoll, EPOLL_CTL_DEL, task.m_fd, nullptr);
      task.m_fd = -1;
      task.m_events = 0;
    }
    if (fd < 0 || events == 0) return;
    if (task.m_fd == fd && task.m_events == events) return;
    epoll_event event{};
    event.events = events;
    event.data.ptr = &task;
    const int op = task.m_fd == fd ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (epoll_ctl(m_epoll, op, fd, &event) != 0) {
      DebugOutError("CSenderThread: cannot watch socket %d (%d)\n", fd, errno);
      return;
    }
    task.m_fd = fd;
    task.m_events = events;
  }

  void SetDeadline(CSenderTask& task, int64_t due) {
    if (task.m_hasDeadline) {
      if (due == task.m_deadline->first) return;
      m_deadlines.erase(task.m_deadline);
      task.m_hasDeadline = false;
    }
    if (due < 0) return;
    task.m_deadline = m_deadlines.emplace(due, &task);
    task.m_hasDeadline = true;
  }

  void Leave(CSenderTask& task) {
    if (task.m_left) return;
    Watch(task, -1, 0);
    SetDeadline(task, -1);
    task.m_left = true;
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      m_tasks.erase(std::find(m_tasks.begin(), m_tasks.end(), &task));
    }
    m_leaving.push_back(&task);
  }

  int32_t TaskCount() {
    std::lock_guard<std::mutex> lock(m_readyLock);
    return static_cast<int32_t>(m_tasks.size());
  }
  uint64_t KickCount() const { return m_kicks.load(std::memory_order_relaxed); }
  uint64_t PassedOnCount() const { return m_passedOn.load(std::memory_order_relaxed); }
  bool IsSleeping() {
    std::lock_guard<std::mutex> lock(m_readyLock);
    return m_sleeping;
  }
  bool Asleep() const { return m_asleep.load(std::memory_order_acquire); }

  ~CSenderThread() override {
    if (m_epoll >= 0) close(m_epoll);
  }

 protected:
  void Execute() override {
    epoll_event events[kEventsPerWait];
    while (!IsStopRequested()) {
      const int n = epoll_wait(m_epoll, events, kEventsPerWait, SleepTimeout());
      // The kick is reset before the threads to kick are taken: a kick set
      // after the reset brings its threads along, or stays for the next wait.
      for (int i = 0; i < n; ++i) {
        if (events[i].data.ptr == &m_kick) m_kick.Reset();
      }
      {
        std::lock_guard<std::mutex> lock(m_readyLock);
        SetSleeping(false);
        m_kicking.swap(m_relay);
      }
      for (CSenderThread* other : m_kicking) other->m_kick.Set();
      m_kicking.clear();
      for (int i = 0; i < n; ++i) {
        void* what = events[i].data.ptr;
        if (what == &m_kick || what == &GetStopEvent()) continue;
        auto* task = static_cast<CSenderTask*>(what);
        if (!task->m_left) Call([&] { task->OnSocket(events[i].events); });
      }
      ServeWoken();
      ServeDeadlines();
      ReleaseLeft();
    }
    // What was woken last is served; whatever is left ends with the pool. The
    // thread looks at its relays no more: a flush kicks the others itself.
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      SetSleeping(true);
      m_kicking.swap(m_relay);
    }
    for (CSenderThread* other : m_kicking) other->m_kick.Set();
    ServeWoken();
    std::vector<CSenderTask*> tasks;
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      tasks = m_tasks;
    }
    for (CSenderTask* task : tasks) {
      Call([&] { task->OnPoolStop(); });
      Leave(*task);
    }
    ReleaseLeft();
  }

 private:
  // Announces the sleep when nothing is woken: the time to the next deadline,
  // else no end; 0 (a look without a wait) when tasks wait already.
  int SleepTimeout() {
    int timeout = -1;
    if (!m_deadlines.empty()) {
      const int64_t left = m_deadlines.begin()->first - CSenderTask::SteadyMs();
      timeout = left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 60000));
    }
    std::lock_guard<std::mutex> lock(m_readyLock);
    // The look again that makes pushes and relays to an awake thread safe.
    if (!m_ready.empty() || !m_relay.empty()) return 0;
    SetSleeping(true);
    return timeout;
  }

  void ServeWoken() {
    // The channels served here mostly send the same messages: each message's
    // count changes once, when the round ends.
    CReleaseBatch::CGather gather(m_releases);
    {
      std::lock_guard<std::mutex> lock(m_readyLock);
      m_serving.swap(m_ready);
    }
    for (CSenderTask* task : m_serving) {
      task->m_woken.store(false, std::memory_order_seq_cst);
      if (!task->m_left) Call([&] { task->OnWake(); });
      task->TaskRelease();
    }
    m_serving.clear();
  }

  void ServeDeadlines() {
    const int64_t now = CSenderTask::SteadyMs();
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
      CSenderTask* task = m_deadlines.begin()->second;
      m_deadlines.erase(m_deadlines.begin());
      task->m_hasDeadline = false;
      if (!task->m_left) Call([&] { task->OnDeadline(); });
    }
  }

  void ReleaseLeft() {
    for (CSenderTask* task : m_leaving) task->TaskRelease();
    m_leaving.clear();
  }

  // A task's call never takes the thread down.
  template <class F>
  void Call(F call) {
    try {
      call();
    } catch (...) {
      DebugOutError("UNHANDLED EXCEPTION IN %s\n", GetName().c_str());
    }
  }

  // Under m_readyLock.
  void SetSleeping(bool sleeping) {
    m_sleeping = sleeping;
    m_asleep.store(sleeping, std::memory_order_release);
  }

  int32_t m_number;
  int m_epoll = -1;
  CKick m_kick;
  std::atomic<uint64_t> m_kicks{0};
  std::atomic<uint64_t> m_passedOn{0};  // kicks of other threads passed on to this one while awake
  std::mutex m_readyLock;
  std::vector<CSenderTask*> m_ready;  // woken, one reference each
  bool m_sleeping = false;             // in (or about to enter) a wait with nothing woken
  std::atomic<bool> m_asleep{false};   // m_sleeping, for readers without the lock
  std::vector<CSenderTask*> m_tasks;   // adopted and not left
  std::vector<CSenderThread*> m_relay;  // sender threads this one is to kick
  // The thread's own.
  std::vector<CSenderTask*> m_serving;
  std::vector<CSenderThread*> m_kicking;
  std::vector<CSenderTask*> m_leaving;
  std::multimap<int64_t, CSenderTask*> m_deadlines;
  CReleaseBatch m_releases;
};

// ---- CSenderTask

int64_t CSenderTask::SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CSenderTask::Wake() {
  CSenderThread* sender = m_sender.load();
  if (sender == nullptr || m_woken.exchange(true, std::memory_order_seq_cst)) return;
  TaskAddRef();
  sender->Push(*this);
}

bool CSenderTask::ThreadAsleep() const {
  CSenderThread* sender = m_sender.load();
  return sender != nullptr && sender->Asleep();
}

void CSenderTask::Watch(int fd, uint32_t events) { m_sender.load()->Watch(*this, fd, events); }

void CSenderTask::SetDeadline(int64_t due_ms) { m_sender.load()->SetDeadline(*this, due_ms); }

void CSenderTask::Leave() { m_sender.load()->Leave(*this); }

// ---- CSenderPool

int32_t CSenderPool::DefaultThreads(int32_t cores) {
  // A third of the cores: each message's bytes are fetched into one more
  // cache, and one more thread is woken, per sender thread its receivers are
  // spread over; a third of eight cores wrote ten receivers with a fifth less
  // CPU than eight threads, and as fast.
  return std::clamp((cores + 2) / 3, 1, 8);
}

int32_t CSenderPool::DefaultThreads() {
  // The cores this process may run on: a server pinned to a few of the
  // machine's cores gains nothing from threads for the others.
  int32_t cores = 0;
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) == 0) cores = CPU_COUNT(&usable);
  if (cores <= 0) cores = static_cast<int32_t>(std::thread::hardware_concurrency());
  return DefaultThreads(cores);
}

int32_t CSenderPool::ConfiguredThreads() {
  uint32_t value = 0;
  if (!ReadServerOptionDword("SenderThreads", &value)) return DefaultThreads();
  return static_cast<int32_t>(std::clamp<uint32_t>(value, kMinThreads, kMaxThreads));
}

CSenderPool::CSenderPool(int32_t threads, int32_t fill) : m_fill(std::max(fill, 1)) {
  const int32_t count = std::clamp(threads, kMinThreads, kMaxThreads);
  for (int32_t i = 0; i < count; ++i) m_threads.push_back(new CSenderThread(i + 1));
}

CSenderPool::~CSenderPool() {
  Stop();
  // Threads of a pool that never started (or failed to) go with their own references.
  for (CSenderThread* thread : m_threads) thread->ReleaseOwner();
}

bool CSenderPool::Start() {
  if (m_running.load()) return true;
  for (CSenderThread* thread : m_threads) {
    if (!thread->Open() || !thread->StartThread(false, true)) {
      DebugOutError("CSenderPool: cannot start %s\n", thread->GetName().c_str());
      Stop();
      return false;
    }
  }
  m_running.store(true);
  return true;
}

void CSenderPool::Stop() {
  m_running.store(false);
  for (CSenderThread* thread : m_threads) {
    if (!thread->TerminateAndWaitForEnd(10000))
      DebugOutError("CSenderPool: %s did not end\n", thread->GetName().c_str());
  }
}

bool CSenderPool::Adopt(CSenderTask& task) {
  if (!m_running.load()) return false;
  std::lock_guard<std::mutex> lock(m_adopting);
  CSenderThread* fewest = nullptr;
  int32_t fewestCount = 0;
  for (CSenderThread* thread : m_threads) {
    const int32_t count = thread->TaskCount();
    if (count < m_fill) {
      thread->Adopt(task);
      return true;
    }
    if (fewest == nullptr || count < fewestCount) {
      fewest = thread;
      fewestCount = count;
    }
  }
  fewest->Adopt(task);
  return true;
}

bool CSenderPool::AdoptOn(CSenderTask& task, int32_t index) {
  if (!m_running.load() || index < 0 || index >= ThreadCount()) return false;
  std::lock_guard<std::mutex> lock(m_adopting);
  m_threads[static_cast<size_t>(index)]->Adopt(task);
  return true;
}

int32_t CSenderPool::TaskCount() const {
  int32_t count = 0;
  for (CSenderThread* thread : m_threads) count += thread->TaskCount();
  return count;
}

uint64_t CSenderPool::KickCount() const {
  uint64_t count = 0;
  for (CSenderThread* thread : m_threads) count += thread->KickCount();
  return count;
}

uint64_t CSenderPool::PassedOnCount() const {
  uint64_t count = 0;
  for (CSenderThread* thread : m_threads) count += thread->PassedOnCount();
  return count;
}

bool CSenderPool::IsSleeping(int32_t index) const {
  return index >= 0 && index < ThreadCount() && m_threads[static_cast<size_t>(index)]->IsSleeping();
}
