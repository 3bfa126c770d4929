// CServerStatus: the listen status table. One entry per listening thread of
// the server (user, device and setup port, their three back channels, the UDP
// port); the thread that owns an entry sets its state and signals its event
// when it is ready, so that the start can wait for every port.
#pragma once

#include <cstdint>

#include "base/listen_thread.h"

// Entries of the table.
constexpr int32_t SERVER_STATUS_USER_PORT = WAIT_PORT_USER;
constexpr int32_t SERVER_STATUS_DEVICE_PORT = WAIT_PORT_DEVICE;
constexpr int32_t SERVER_STATUS_SETUP_PORT = WAIT_PORT_SETUP;
constexpr int32_t SERVER_STATUS_USER_MESSAGE = WAIT_PORT_USER_MESSAGE;
constexpr int32_t SERVER_STATUS_DEVICE_MESSAGE = WAIT_PORT_DEVICE_MESSAGE;
constexpr int32_t SERVER_STATUS_SETUP_MESSAGE = WAIT_PORT_SETUP_MESSAGE;
constexpr int32_t SERVER_STATUS_UDP = 6;
constexpr int32_t SERVER_STATUS_COUNT = 7;

// State of an entry before its thread reported.
constexpr int32_t WAIT_STATE_CREATED = 1;

class CWaitThreadEntry : public TWaitThreadState {
 public:
  CWaitThreadEntry() { state.store(WAIT_STATE_CREATED); }

  void SetState(int32_t value) { state.store(value); }
  int32_t GetState() const { return state.load(); }
  void Signal() { event.Set(); }
  // True when the entry has left state 1, at once or within the time-out.
  bool WaitForStart(int32_t timeout_ms);
};

class CServerStatus {
 public:
  CWaitThreadEntry& Entry(int32_t index) { return m_entries[index]; }
  // Back to state 1, for a start after a stop.
  void Reset();

 private:
  CWaitThreadEntry m_entries[SERVER_STATUS_COUNT];
};
