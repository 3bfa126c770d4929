// CSerialThread: the worker thread of every serial driver. It owns one port of
// the serial port library, reads without pause into a 1024-byte buffer, hands
// the bytes to the driver's parser and offers serialised writes and
// synchronous reads for request and answer exchanges.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/thread.h"
#include "compat/event.h"
#include "serial/client/serial_port.h"
#include "setupmodel/interface_setup.h"

// The library's port record of a setup's port values.
TTaviSerialPortParams SerialPortParams(const TComPortParams& params);
// "COM<n>" for a serial port, "<host>:<port>" for a TCP port.
std::string SerialPortName(const TComPortParams& params);
// The port of a setup's port values (not yet opened).
std::unique_ptr<SerialPort> MakeSerialPort(const TComPortParams& params);
// The byte trace line of bytes read or written on the named port.
void TracePortBytes(const std::string& port_name, const void* bytes, int32_t count, bool received);
// Writes all bytes and waits with the port's default time-out; read one buffer
// with the time-out. Both trace the bytes when echo is on and throw ClientError.
int32_t WritePortData(SerialPort& port, const void* data, int32_t count, bool echo, const std::string& port_name);
int32_t ReadPortData(SerialPort& port, void* buffer, int32_t size, int32_t timeout_ms, bool echo,
                     const std::string& port_name);

class CSerialThread : public CThread {
 public:
  static constexpr int32_t kBufferSize = 1024;

  // read_limit 0: a read asks for the whole free buffer space.
  CSerialThread(const TComPortParams& params, int32_t read_limit);

  const char* GetTypeName() const override { return "CSerialThread"; }

  // Opens the device or connects; writes the failure and throws ClientError.
  void Open();
  // Writes all bytes and waits for them; the count, -1 on failure (reported lost).
  int32_t SendData(const void* data, int32_t count);
  // One synchronous read (only while Execute does not read); -1 on failure.
  int32_t ReceiveData(void* buffer, int32_t size, int32_t timeout_ms);
  int32_t ReceiveDataSilent(void* buffer, int32_t size, int32_t timeout_ms);
  void TraceBytes(const void* bytes, int32_t count, bool received);

  const std::string& PortName() const { return m_portName; }
  int32_t ReadLimit() const { return m_readLimit; }
  bool Echo() const { return m_echo; }

 protected:
  ~CSerialThread() override = default;

  void Init() override { OnThreadStart(); }
  void Execute() override;
  // Runs on the new thread before Execute.
  virtual void OnThreadStart() {}
  // The parser: how many bytes from the start it consumed (0..count).
  virtual int32_t HandleReceivedData(char* bytes, int32_t count) = 0;
  virtual void ReportInterfaceLost() = 0;

  // A driver that needs a start-up dialogue creates the start event in its
  // constructor and sets it when the dialogue is done.
  void CreateStartEvent() { m_startEvent = std::make_unique<compat::Event>(compat::EventReset::kManual); }
  compat::Event* StartEvent() { return m_startEvent.get(); }

  // Hands count new bytes behind the kept ones to the parser and keeps the rest.
  void Deliver(int32_t count);
  int32_t Fill() const { return m_fill; }
  char* Buffer() { return m_buffer; }
  // The size of the next read.
  int32_t NextReadSize() const;

 private:
  int32_t Receive(void* buffer, int32_t size, int32_t timeout_ms, bool report);

  int32_t m_readLimit;
  std::unique_ptr<compat::Event> m_startEvent;
  std::unique_ptr<SerialPort> m_port;
  std::mutex m_sendLock;
  char m_buffer[kBufferSize + 1] = {};
  int32_t m_fill = 0;
  bool m_echo;
  std::string m_portName;
};
