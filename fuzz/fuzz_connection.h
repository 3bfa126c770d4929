// A framework connection of the harnesses that drive a server's connection
// handling: the peer's bytes on a real TCP connection on 127.0.0.1, accepted
// and served by a communication thread with the handler until it ends and its
// threads are gone. The peer closes its side only once the server has done
// all it will do with the bytes: a connection that ends takes the packets its
// handler has not taken yet with it, so an earlier close would leave the
// handling of an input to how the threads happened to run.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat/wait.h"
#include "framework/base/exception.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tcp_listener.h"
#include "fuzz/fuzz_peer.h"

namespace fuzz_peer {

// The process's thread count, read without allocating.
inline int ThreadCount() {
  char text[1024];
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  // The fields after the command's closing parenthesis: state is the 3rd, threads the 20th.
  const char* p = std::strrchr(text, ')');
  for (int field = 2; p != nullptr && field < 20; ++field) p = std::strchr(p + 1, ' ');
  return p != nullptr ? std::atoi(p + 1) : -1;
}

// Returns once the process has no more threads than `count`: a thread's end
// event is set before its thread-local data is freed, and what is freed after
// the input would look like a leak of the input.
inline void AwaitThreadsEnded(int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (ThreadCount() > count && std::chrono::steady_clock::now() < deadline) sched_yield();
}

// A small /proc file into text (terminated); its length, or -1.
inline int ReadSmallFile(const char* path, char* text, int room) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, text, static_cast<size_t>(room - 1));
  close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  return static_cast<int>(n);
}

// A thread as the scheduler shows it: asleep (state S), and its processor
// time and number of turns on a processor so far.
struct ThreadSample {
  int tid;
  bool asleep;
  unsigned long long run_ns;
  unsigned long long turns;
};

// The process's threads but the caller's, read without allocating; -1 when
// /proc cannot be read or there are more than room.
inline int SampleThreads(ThreadSample* samples, int room) {
  const int self = static_cast<int>(syscall(SYS_gettid));
  const int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  int count = 0;
  char entries[4096];
  for (;;) {
    const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n == 0) break;
    if (n < 0) count = -1;
    for (long at = 0; at < n && count >= 0;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const int tid = std::atoi(entry->d_name);
      if (tid <= 0 || tid == self) continue;
      char path[64];
      char text[1024];
      ThreadSample sample{tid, false, 0, 0};
      std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
      const char* state = ReadSmallFile(path, text, sizeof text) > 0 ? std::strrchr(text, ')') : nullptr;
      sample.asleep = state != nullptr && state[1] == ' ' && state[2] == 'S';
      std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
      if (ReadSmallFile(path, text, sizeof text) <= 0 ||
          std::sscanf(text, "%llu %*u %llu", &sample.run_ns, &sample.turns) != 2) {
        sample.asleep = false;  // a thread that ended meanwhile
      }
      if (count == room) count = -1;
      if (count >= 0) samples[count++] = sample;
    }
    if (count < 0) break;
  }
  close(dir);
  return count;
}

// True when every other thread of the process slept all through two looks at
// it (the same processor time and turns at both): then none of them is about
// to do anything that a wake-up from outside does not start.
inline bool OthersAsleep() {
  constexpr int kRoom = 256;
  ThreadSample first[kRoom];
  ThreadSample second[kRoom];
  const int n = SampleThreads(first, kRoom);
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    if (!first[i].asleep) return false;
  }
  if (SampleThreads(second, kRoom) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!second[i].asleep || second[i].tid != first[i].tid || second[i].run_ns != first[i].run_ns ||
        second[i].turns != first[i].turns) {
      return false;
    }
  }
  return true;
}

inline void ServeConnection(Listener& listener, Zantor::IPacketHandlerEntry* handler, const std::string& bytes,
                            const Zantor::ReferencePointer<Zantor::CommunicationCryptHelper>& cipher = nullptr) {
  int accepted = -1;
  sockaddr_in from{};
  const int peer = listener.Connect(&accepted, &from);
  Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request(new Zantor::TCPReceivedConnectionRequest(
      accepted, listener.Port(), reinterpret_cast<const sockaddr*>(&from), sizeof from));
  Zantor::ReferencePointer<Zantor::CommunicationThread> thread(
      new Zantor::CommunicationThread(*request, handler, cipher));
  const int threads = ThreadCount();
  if (threads < 1) abort();  // without the count, an input would end before its threads
  thread->Start();
  // The peer has read what came back and the server's threads all wait:
  // the server has handled the bytes. A server that does not settle within
  // the time (a thread that keeps running) meets the close as before.
  std::chrono::steady_clock::time_point deadline{};
  Talk(peer, bytes, [&] {
    if (deadline == std::chrono::steady_clock::time_point{}) {
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    int unread = 0;
    if (ioctl(peer, FIONREAD, &unread) == 0 && unread > 0) return false;
    if (OthersAsleep()) return true;
    sched_yield();
    return std::chrono::steady_clock::now() >= deadline;
  });
  thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  thread.Release();
  request.Release();
  AwaitThreadsEnded(threads);
  // The process's list of the latest exceptions drops its oldest as it takes
  // each new one, which allocates more or less than it frees.
  Zantor::ClearGlobalExceptionList();
}

}  // namespace fuzz_peer
