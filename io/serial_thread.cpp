#include "io/serial_thread.h"

#include <cstring>

#include "base/debug_out.h"
#include "compat/wait.h"

namespace {

constexpr int32_t kColorReceived = 2;
constexpr int32_t kColorSent = 4;

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort(const TComPortParams& params) {
  if (params.ConnectionType != 0) return std::make_unique<SerialPort>(params.IpHost.c_str(), params.IpPort);
  return std::make_unique<SerialPort>(SerialPortParams(params));
}

void TracePortBytes(const std::string& port_name, const void* bytes, int32_t count, bool received) {
  if (count <= 0) return;
  const std::string line = ByteTraceLine(received, port_name, static_cast<const uint8_t*>(bytes), count);
  DebugOutColor(received ? kColorReceived : kColorSent, "%s %s\n", received ? "<<<<<" : ">>>>>", line.c_str());
}

int32_t WritePortData(SerialPort& port, const void* data, int32_t count, bool echo, const std::string& port_name) {
  port.WriteDataAsync(data, count);
  const int32_t written = port.WriteDataComplete(0);
  if (echo) TracePortBytes(port_name, data, written, false);
  return written;
}

int32_t ReadPortData(SerialPort& port, void* buffer, int32_t size, int32_t timeout_ms, bool echo,
                     const std::string& port_name) {
  port.ReadDataAsync(buffer, size);
  const int32_t count = port.ReadDataComplete(timeout_ms);
  if (echo) TracePortBytes(port_name, buffer, count, true);
  return count;
}

TTaviSerialPortParams SerialPortParams(const TComPortParams& params) {
  TTaviSerialPortParams record{};
  record.com_number = params.PortNr;
  record.baud_rate = static_cast<uint32_t>(params.Baud);
  record.data_bits = params.Databits;
  record.parity = params.Parity;
  record.stop_bits = params.Stopbits;
  record.handshake = static_cast<uint32_t>(params.Handshake);
  return record;
}

std::string SerialPortName(const TComPortParams& params) {
  if (params.ConnectionType != 0) return params.IpHost + ":" + std::to_string(params.IpPort);
  return "COM" + std::to_string(params.PortNr);
}

CSerialThread::CSerialThread(const TComPortParams& params, int32_t read_limit)
    : CThread(true),
      m_readLimit(read_limit),
      m_port(MakeSerialPort(params)),
      m_echo(params.Echo),
      m_portName(SerialPortName(params)) {}

void CSerialThread::Open() {
  try {
    m_port->Initialize(GetStopEvent().fd());
  } catch (const ClientError& error) {
    DebugOutWarning("CSerialThread::Open: %s\n", error.what());
    throw;
  }
}

void CSerialThread::TraceBytes(const void* bytes, int32_t count, bool received) {
  TracePortBytes(m_portName, bytes, count, received);
}

int32_t CSerialThread::SendData(const void* data, int32_t count) {
  std::lock_guard<std::mutex> guard(m_sendLock);
  try {
    return WritePortData(*m_port, data, count, m_echo, m_portName);
  } catch (const ClientError& error) {
    DebugOutWarning("CSerialThread::SendData: %s\n", error.what());
    ReportInterfaceLost();
    return -1;
  }
}

int32_t CSerialThread::Receive(void* buffer, int32_t size, int32_t timeout_ms, bool report) {
  try {
    return ReadPortData(*m_port, buffer, size, timeout_ms, m_echo, m_portName);
  } catch (const ClientError& error) {
    if (report) {
      DebugOutWarning("CSerialThread::ReceiveData: %s\n", error.what());
      ReportInterfaceLost();
    }
    return -1;
  }
}

int32_t CSerialThread::ReceiveData(void* buffer, int32_t size, int32_t timeout_ms) {
  return Receive(buffer, size, timeout_ms, true);
}

int32_t CSerialThread::ReceiveDataSilent(void* buffer, int32_t size, int32_t timeout_ms) {
  return Receive(buffer, size, timeout_ms, false);
}

int32_t CSerialThread::NextReadSize() const {
  const int32_t free_space = kBufferSize - m_fill;
  return m_readLimit != 0 && free_space > m_readLimit ? m_readLimit : free_space;
}

void CSerialThread::Deliver(int32_t count) {
  const int32_t total = m_fill + count;
  int32_t consumed = HandleReceivedData(m_buffer, total);
  if (consumed < 0) consumed = 0;
  if (consumed > total) consumed = total;
  if (consumed != 0) {
    const int32_t rest = total - consumed;
    if (rest > 0) std::memmove(m_buffer, m_buffer + consumed, static_cast<size_t>(rest));
    m_fill = rest;
    m_buffer[rest] = '\0';
  } else {
    m_fill = total;
    if (m_fill >= kBufferSize) m_fill = 0;
  }
}

void CSerialThread::Execute() {
  if (m_startEvent) {
    compat::WaitAny({*m_startEvent, GetStopEvent()}, compat::kInfinite);
    m_startEvent.reset();
  }
  while (!IsStopRequested()) {
    int32_t count = 0;
    try {
      m_port->ReadDataAsync(m_buffer + m_fill, NextReadSize());
      count = m_port->ReadDataComplete(0);
      if (m_echo) TraceBytes(m_buffer + m_fill, count, true);
    } catch (const ClientError& error) {
      DebugOutWarning("CSerialThread::Execute: %s\n", error.what());
      ReportInterfaceLost();
      break;
    }
    if (count < 0) break;
    if (count == 0) continue;
    Deliver(count);
  }
}
