#pragma once

#include <cstdint>

#include "framework/base/reference.h"

// The ports behind the serial library's handles: a start call and a completion
// call per read or write; the caller's stop event ends a wait with -1 bytes.

struct TTaviSerialPortParams {
  uint8_t com_number;
  uint32_t baud_rate;
  uint8_t data_bits;
  uint8_t parity;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stop_bits;  // 0 one, 1 one and a half, 2 two
  uint32_t handshake;  // bit 0 DTR/DSR, bit 1 RTS/CTS, bit 2 XON/XOFF
};

// Purge flags.
inline constexpr uint32_t kPurgeAbortTransmit = 1;
inline constexpr uint32_t kPurgeAbortReceive = 2;
inline constexpr uint32_t kPurgeClearTransmit = 4;
inline constexpr uint32_t kPurgeClearReceive = 8;
inline constexpr uint32_t kPurgeAll = 15;

class TTaviSerialPortBase : public Zantor::ReferenceBaseClass<> {
 public:
  // The stop event is the pollable descriptor of the caller's manual-reset
  // event (-1: none); the port only watches it and never closes it.
  virtual void Initialize(int stop_event) {
    stop_event_ = stop_event;
    Open();
  }
  virtual void Purge(uint32_t flags) = 0;
  virtual void ReadAsync(void* buffer, int32_t size, int32_t* bytes) = 0;
  virtual void ReadComplete(int32_t* bytes, int32_t timeout_ms) = 0;
  virtual void WriteAsync(const void* buffer, int32_t size, int32_t* bytes) = 0;
  virtual void WriteComplete(int32_t* bytes, int32_t timeout_ms) = 0;
  virtual void Open() = 0;

 protected:
  int stop_event_ = -1;
};
