// CSenderPool: a few sender threads that serve many tasks, the back channels of
// the client sessions. Each task belongs to one thread (handed out in turn) and
// is called only there: when it was woken, when its socket is ready for what it
// watches, and when its deadline has come. A thread waits for all of its tasks
// at once with epoll; one kick (an eventfd) wakes it for any number of tasks
// woken meanwhile, and only when it sleeps. A thread that wakes tasks while a
// CWakeDeferral lives on it kicks each sender thread once, at its flush, or
// leaves the kicks to a sender thread that is awake.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CSenderThread;

class CSenderTask {
 public:
  virtual ~CSenderTask() = default;

  // Any thread: OnWake runs soon on the task's thread (once for any number
  // of wakes before it). The caller holds a reference of the task.
  void Wake();

 protected:
  // On the task's thread only.
  virtual void OnWake() = 0;
  // The socket is ready for what the task watches (epoll events).
  virtual void OnSocket(uint32_t events) = 0;
  virtual void OnDeadline() = 0;
  // The pool stops while the task is still served: it ends now (Leave).
  virtual void OnPoolStop() = 0;
  virtual void TaskAddRef() = 0;
  virtual void TaskRelease() = 0;

  // On the task's thread only. Watch: the socket and the epoll events to
  // watch it for (0 watches nothing); a closed socket must be unwatched first.
  void Watch(int fd, uint32_t events);
  // The watched socket was closed (which took it out of the wait): the task
  // watches nothing; no call is made with its number, which may be another
  // socket's by now.
  void ForgetWatch() {
    m_fd = -1;
    m_events = 0;
  }
  // Any thread, without a lock: the task's thread has announced its sleep
  // (a moment ago); a wake would cost it a thread switch.
  bool ThreadAsleep() const;
  // Steady-clock milliseconds (SteadyMs), or -1 for no deadline.
  void SetDeadline(int64_t due_ms);
  // The task is done: none of its calls come again, and the pool lets go of
  // its reference once the current call has returned.
  void Leave();
  bool HasLeft() const { return m_left; }

 public:
  static int64_t SteadyMs();

 private:
  friend class CSenderThread;
  friend class CSenderPool;

  // Set once by the pool's Adopt, read by wakes from any thread.
  std::atomic<CSenderThread*> m_sender{nullptr};
  std::atomic<bool> m_woken{false};
  bool m_left = false;
  int m_fd = -1;
  uint32_t m_events = 0;
  bool m_hasDeadline = false;
  std::multimap<int64_t, CSenderTask*>::iterator m_deadline;
};

class CSenderPool {
 public:
  static constexpr int32_t kMinThreads = 1;
  static constexpr int32_t kMaxThreads = 64;
  // A third of the cores the process may run on (rounded up), at most 8.
  static int32_t DefaultThreads();
  static int32_t DefaultThreads(int32_t cores);
  // The server option "SenderThreads" (1..64; a value outside is taken to the
  // nearest end), else DefaultThreads.
  static int32_t ConfiguredThreads();

  // A thread takes this many tasks before the next one gets any: a message
  // for several receivers is fetched into one more cache, and one more thread
  // is woken, per thread its receivers are spread over.
  static constexpr int32_t kTasksPerThread = 6;

  // fill: the tasks a thread takes before the next one gets any; once each
  // has as many, a task goes to the thread with the fewest.
  explicit CSenderPool(int32_t threads, int32_t fill = kTasksPerThread);
  ~CSenderPool();
  CSenderPool(const CSenderPool&) = delete;
  CSenderPool& operator=(const CSenderPool&) = delete;

  // False when a thread could not be started (those started are stopped).
  bool Start();
  // Every task still served gets OnPoolStop, then the threads end.
  void Stop();
  // Hands the task to the first thread that has fewer than fill tasks, else
  // to the one with the fewest; the thread takes a reference and calls its
  // OnWake first. False when the pool does not run.
  bool Adopt(CSenderTask& task);
  // The same with the thread given (0 to ThreadCount() - 1).
  bool AdoptOn(CSenderTask& task, int32_t index);

  int32_t ThreadCount() const { return static_cast<int32_t>(m_threads.size()); }
  // Tasks served now, and kicks asked for, over all threads.
  int32_t TaskCount() const;
  uint64_t KickCount() const;
  // Kicks that a flush left to a sender thread that was awake, over all threads.
  uint64_t PassedOnCount() const;
  // The thread (0 to ThreadCount() - 1) has announced its sleep: it waits with
  // nothing woken, and only a kick wakes it.
  bool IsSleeping(int32_t index) const;

 private:
  std::vector<CSenderThread*> m_threads;
  int32_t m_fill;
  // One adoption at a time: each counts the tasks the others handed out.
  std::mutex m_adopting;
  std::atomic<bool> m_running{false};
};
