// A framework connection of the harnesses that drive a server's connection
// handling: the peer's bytes on a real TCP connection on 127.0.0.1, accepted
// and served by a communication thread with the handler until it ends and its
// threads are gone.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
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
  Talk(peer, bytes);
  thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  thread.Release();
  request.Release();
  AwaitThreadsEnded(threads);
  // The process's list of the latest exceptions drops its oldest as it takes
  // each new one, which allocates more or less than it frees.
  Zantor::ClearGlobalExceptionList();
}

}  // namespace fuzz_peer
