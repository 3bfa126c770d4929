/*
 * Wraps the handle functions of the serial library in a class that creates the handle in its
 * constructor and destroys it in its destructor. A transfer takes two steps, an Async call and
 * then its Complete call, which delivers the final count. Initialize and the Complete calls turn a
 * false result into a ClientError through Raise, while the Async calls and Purge do not throw.
 * ByteTraceLine stands apart and formats bytes for a trace.
 */
#include "serial/client/serial_port.h"

#include <cstdio>

extern "C" {
uint32_t TaviSerialCreateSerialPort(const TTaviSerialPortParams* params);
uint32_t TaviSerialCreateIpPort(const char* host, int32_t port);
bool TaviSerialDestroyPort(uint32_t handle);
const char* TaviSerialGetLastError(uint32_t handle);
bool TaviSerialInitializePort(uint32_t handle, int stop_event);
bool TaviSerialIPurgePort(uint32_t handle, uint32_t flags);
bool TaviSerialReadDataAsync(uint32_t handle, void* buffer, int32_t size, int32_t* count);
bool TaviSerialReadDataComplete(uint32_t handle, int32_t* count, int32_t timeout_ms);
bool TaviSerialWriteDataAsync(uint32_t handle, const void* buffer, int32_t size, int32_t* count);
bool TaviSerialWriteDataComplete(uint32_t handle, int32_t* count, int32_t timeout_ms);
}

SerialPort::SerialPort(const char* host, int32_t port) : m_handle(TaviSerialCreateIpPort(host, port)) {}

SerialPort::SerialPort(const TTaviSerialPortParams& params) : m_handle(TaviSerialCreateSerialPort(&params)) {}

SerialPort::~SerialPort() {
  TaviSerialDestroyPort(m_handle);
  m_handle = 0;
}

void SerialPort::Raise() const {
  // A null text becomes an empty one, because a std::string cannot be built from null.
  const char* text = TaviSerialGetLastError(m_handle);
  throw ClientError(text != nullptr ? text : "");
}

void SerialPort::Initialize(int stop_event) {
  if (!TaviSerialInitializePort(m_handle, stop_event)) Raise();
}

int32_t SerialPort::ReadDataAsync(void* buffer, int32_t size) {
  // Starts at 0, so the caller gets a defined count even if the library writes none.
  int32_t count = 0;
  TaviSerialReadDataAsync(m_handle, buffer, size, &count);
  return count;
}

int32_t SerialPort::ReadDataComplete(int32_t timeout_ms) {
  int32_t count = 0;
  if (!TaviSerialReadDataComplete(m_handle, &count, timeout_ms)) Raise();
  return count;
}

int32_t SerialPort::WriteDataAsync(const void* buffer, int32_t size) {
  int32_t count = 0;
  TaviSerialWriteDataAsync(m_handle, buffer, size, &count);
  return count;
}

int32_t SerialPort::WriteDataComplete(int32_t timeout_ms) {
  int32_t count = 0;
  if (!TaviSerialWriteDataComplete(m_handle, &count, timeout_ms)) Raise();
  return count;
}

bool SerialPort::Purge(uint32_t flags) { return TaviSerialIPurgePort(m_handle, flags); }

std::string ByteTraceLine(bool received, const std::string& port_name, const uint8_t* bytes, int32_t count) {
  // Each byte takes at most six characters. For the name "COM1" and 2 bytes the capacity is 4 + 12
  // + 21 = 37, of which the prefix uses 16.
  const size_t capacity = port_name.size() + 6 * static_cast<size_t>(count) + 21;
  std::string line = (received ? "Recv@port[" : "Send@port[") + port_name + "] ";
  for (int32_t i = 0; i < count; ++i) {
    // A space counts as unprintable: 0x41 is written as A, but 0x20 as <0x20>.
    if (bytes[i] > 32 && bytes[i] < 128) {
      if (capacity - line.size() < 2) break;
      line.push_back(static_cast<char>(bytes[i]));
    } else {
      if (capacity - line.size() < 7) break;
      char form[8];
      std::snprintf(form, sizeof form, "<0x%02x>", bytes[i]);
      line += form;
    }
  }
  return line;
}
