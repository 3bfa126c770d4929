#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/tests/test_support.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/connection_state.h"

// Small builders of the channel layer's tests.

namespace Zantor::channel_test {

// True when the connection's channels have nothing queued to send.
inline bool NothingToSend(BufferQueueList& list) {
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  int32_t channel = 0;
  return !list.TakeNextToSend(info, buffer, channel);
}

inline Buffer::PtrType NewBuffer(std::initializer_list<uint8_t> bytes = {}) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  for (uint8_t byte : bytes) buffer->AppendUInt8(byte);
  return buffer;
}

inline ReferencePointer<ConnectionState> NewState(int32_t value = ConnectionState::kConnected) {
  ReferencePointer<ConnectionState> state(new ConnectionState(nullptr, nullptr));
  state->SetState(value);
  return state;
}

// A channel queue of its own connection, with its own events and markers.
inline ReferencePointer<BufferQueue> NewQueue(const ReferencePointer<ConnectionState>& state, int32_t channel = 0) {
  return ReferencePointer<BufferQueue>(new BufferQueue(state, channel, -1, 1, u"test",
                                                       new SharedInt32(-1), new SharedInt32(-1),
                                                       new SharedAutoResetEvent, nullptr));
}

// Polls with a deadline long enough for a loaded machine.
template <class Condition>
bool Eventually(Condition condition) {
  return test_support::WaitUntil(condition, 20000);
}

}  // namespace Zantor::channel_test
