// Hands the text forms of carried-out actions to the text action server on a
// thread of its own, so that the dispatcher thread does not wait for the
// server's clients and debug lines. One thread, so the texts go in the order
// they were posted. A message posted as such gets its text form written on
// that thread too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compat/event.h"
#include "messages/message_queue.h"
#include "messages/tavi_message.h"

class CTextActionRelay {
 public:
  // The text action server's distribute call.
  using Sink = bool (*)(const char* text, int32_t length, int32_t origin);
  // Texts queued at most; a post beyond waits until the thread takes them.
  static constexpr size_t kDefaultCapacity = 4096;

  // A text form is at most this long (with its end); a longer one is not handed on.
  static constexpr size_t kTextFormSize = 2048;

  explicit CTextActionRelay(size_t capacity = kDefaultCapacity);
  ~CTextActionRelay();
  CTextActionRelay(const CTextActionRelay&) = delete;
  CTextActionRelay& operator=(const CTextActionRelay&) = delete;

  // Starts the thread that calls sink; false when it already runs.
  bool Start(Sink sink);
  // Hands on everything posted, then ends the thread.
  void Stop();

  // Queues a copy of the text for the thread; false (nothing queued) while
  // the thread does not run or is stopping. The thread is woken when the
  // queue turns non-empty while it sleeps (at the caller's wake deferral's
  // flush when one lives; after work it polls for a while) and, in a long
  // burst, every kWakeEvery texts.
  bool Post(std::string_view text, int32_t origin);
  // The same for a message that nobody changes any more: it keeps a
  // reference, and the thread writes the text form in its turn. While
  // kWriteHereFrom or more wait, the thread is behind and the text form is
  // written here instead.
  bool PostMessage(TaviAPI_Namespace::CTaviMessage* message, int32_t origin);
  static constexpr size_t kWriteHereFrom = 256;
  // The message's text form into text; false when it cannot be written or is
  // too long. length: without the end.
  static bool WriteTextForm(TaviAPI_Namespace::CTaviMessage* message, char (&text)[kTextFormSize], size_t& length);
  // Text forms written by WriteTextForm in this process.
  static uint64_t TextFormsWritten();
  // Waits until everything posted before has been handed to the sink.
  void Drain();

 private:
  static constexpr size_t kWakeEvery = 128;
  struct TEntry {
    size_t Offset;
    int32_t Length;
    int32_t Origin;
    TaviAPI_Namespace::CTaviMessage* Message;  // its text form is still to be written
  };
  struct TBatch {
    std::string Texts;
    std::vector<TEntry> Entries;
  };
  bool Queue(std::string_view text, int32_t origin, TaviAPI_Namespace::CTaviMessage* message);
  void Run(Sink sink);

  const size_t m_capacity;
  std::mutex m_lock;
  std::condition_variable m_progress;  // texts taken or handed on
  TBatch m_pending;
  std::atomic<size_t> m_waiting{0};  // m_pending's entries, read without the lock
  uint64_t m_posted = 0;
  uint64_t m_handed = 0;
  bool m_stop = false;
  bool m_running = false;
  compat::Event m_work;
  CWorkerPoll m_poll;
  std::thread m_thread;
};
