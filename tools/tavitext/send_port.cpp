/*
 * Opens a COM port through the serial library and writes lines to it, turning the library's
 * exceptions into error codes. Open must succeed before Write; until then, and after Close, Write
 * answers -1.
 */
#include "tools/tavitext/send_port.h"

#include <cstdio>

#include "serial/client/serial_port.h"

namespace tavitext {

namespace {

constexpr uint32_t kHandshakeRtsCts = 1u << 1;

int Failed(const std::string& port, const std::string& text) {
  std::fprintf(stderr, "TaviText: %s: %s\n", port.c_str(), text.c_str());
  return -1;
}

}  // namespace

TSerialSendPort::TSerialSendPort() = default;
TSerialSendPort::~TSerialSendPort() = default;

// "COM7" gives 7, while "COM07", "COM256" and "com7" give 0. The length limit allows at most three
// digits, so the sum cannot overflow, and the result fits the 8-bit com_number.
int TSerialSendPort::PortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number >= 1 && number <= 255 && name[3] != '0' ? number : 0;
}

int TSerialSendPort::Open(const TPortSettings& settings) {
  // The earlier port goes first, so a failed Open leaves none behind.
  m_port.reset();
  m_name = settings.Name;
  const int number = PortNumber(settings.Name);
  if (number == 0) return Failed(settings.Name, "no such port");
  TTaviSerialPortParams params{};
  params.com_number = static_cast<uint8_t>(number);
  params.baud_rate = settings.BaudRate;
  params.data_bits = 8;
  params.parity = 0;
  params.stop_bits = 0;
  params.handshake = settings.RtsCts ? kHandshakeRtsCts : 0;
  auto port = std::make_unique<SerialPort>(params);
  if (port->Handle() == 0) return Failed(settings.Name, "the port could not be created");
  try {
    port->Initialize(-1);
  } catch (const ClientError& error) {
    return Failed(settings.Name, error.what());
  }
  // Kept only once initialised, so Write never meets a half-opened port.
  m_port = std::move(port);
  return 0;
}

int TSerialSendPort::Close() {
  m_port.reset();
  return 0;
}

int TSerialSendPort::Write(const std::string& bytes, int timeoutMs) {
  if (!m_port) return Failed(m_name, "the port is not open");
  try {
    // The write only starts here; bytes must stay alive until WriteDataComplete returns, which the
    // caller's reference ensures.
    m_port->WriteDataAsync(bytes.data(), static_cast<int32_t>(bytes.size()));
    const int32_t written = m_port->WriteDataComplete(timeoutMs);
    // A partly written line counts as timed out too.
    if (written != static_cast<int32_t>(bytes.size())) return kWriteTimeoutError;
  } catch (const ClientError& error) {
    return Failed(m_name, error.what());
  }
  return 0;
}

}  // namespace tavitext
