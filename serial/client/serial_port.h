// The callers' side of the serial port library: the port wrapper that turns the
// library's handle calls into members and its failures into ClientError, and
// the byte trace line of the readers and writers.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "serial/port_base.h"

// A failed port or driver call, with one error text.
class ClientError : public std::exception {
 public:
  explicit ClientError(std::string text) : m_text(std::move(text)) {}
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  std::string m_text;
};

class SerialPort {
 public:
  // A TCP port "host:port".
  SerialPort(const char* host, int32_t port);
  // A serial device.
  explicit SerialPort(const TTaviSerialPortParams& params);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The library's handle; 0 when the port could not be created.
  uint32_t Handle() const { return m_handle; }

  // The stop event is the pollable descriptor of a manual-reset event.
  void Initialize(int stop_event);
  // The start calls return the count the library reported; a failure shows at completion.
  int32_t ReadDataAsync(void* buffer, int32_t size);
  // The count, -1 when the stop event ended the wait; throws ClientError.
  int32_t ReadDataComplete(int32_t timeout_ms);
  int32_t WriteDataAsync(const void* buffer, int32_t size);
  int32_t WriteDataComplete(int32_t timeout_ms);
  bool Purge(uint32_t flags);

 private:
  [[noreturn]] void Raise() const;

  uint32_t m_handle;
};

// One trace line of bytes received or sent: "Recv@port[name] " or
// "Send@port[name] ", bytes 33..127 as they are, the others as "<0x%02x>", cut
// where the buffer of (name + 6 * count + 21) bytes would overflow.
std::string ByteTraceLine(bool received, const std::string& port_name, const uint8_t* bytes, int32_t count);
