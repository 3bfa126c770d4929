// The serial port of the send run: ISendPort as the send module sees it, and
// TSerialSendPort over the serial library ("COMn" is its port n).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SerialPort;

namespace tavitext {

// The error code of a line that the port did not take within its time-out.
inline constexpr int kWriteTimeoutError = 1460;

struct TPortSettings {
  std::string Name = "COM2";
  uint32_t BaudRate = 115200;
  bool RtsCts = true;  // RTS/CTS flow control; off leaves DTR and RTS raised
};

class ISendPort {
 public:
  virtual ~ISendPort() = default;
  // 0, or the error code of the failed call (-1 when the library gives none).
  virtual int Open(const TPortSettings& settings) = 0;
  virtual int Close() = 0;
  // Writes the bytes and waits for them up to the time-out.
  virtual int Write(const std::string& bytes, int timeoutMs) = 0;
};

class TSerialSendPort : public ISendPort {
 public:
  TSerialSendPort();
  ~TSerialSendPort() override;

  // The port number of "COMn" (1 to 255), 0 for another name.
  static int PortNumber(const std::string& name);

  int Open(const TPortSettings& settings) override;
  int Close() override;
  int Write(const std::string& bytes, int timeoutMs) override;

 private:
  std::unique_ptr<SerialPort> m_port;
  std::string m_name;
};

}  // namespace tavitext
