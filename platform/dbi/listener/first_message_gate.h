#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "framework/base/reference.h"

// Where the accepted connections of a listener wait, without a pool thread,
// until their peer has sent something: one thread polls them all and queues a
// connection's handshake on the pool once bytes (or the peer's close) arrive.
// A connection without login counts from its accept to the end of its
// handshake; the limits bound how many there are in all and per peer address
// (a new one first closes the oldest of them that has sent nothing, else it is
// closed itself), how many handshakes run at once (the others wait here), and
// how long the first message may take.

class CommunicationLogginBase;

struct ListenerLimits {
  size_t total = 256;
  size_t per_address = 64;
  size_t handshakes = 16;
  // From the accept to the whole first message (no Part gives the calling
  // server a login time-out).
  int first_message_ms = 10000;
};

class FirstMessageGate {
 public:
  FirstMessageGate(int32_t port, const ListenerLimits& limits);
  // Stops the thread and closes the connections still waiting; running
  // handshakes go on.
  ~FirstMessageGate();
  FirstMessageGate(const FirstMessageGate&) = delete;
  FirstMessageGate& operator=(const FirstMessageGate&) = delete;

  // Takes the handshake of a connection from `address` (IPv4, network order).
  void Admit(const Zantor::ReferencePointer<CommunicationLogginBase>& item, uint32_t address);

  struct State;

 private:
  void Serve();

  std::shared_ptr<State> state_;
  std::thread thread_;
};
